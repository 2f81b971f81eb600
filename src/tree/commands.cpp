// The file panel's tree commands and the tree subsystem's reset.
#include "tree/commands.h"

#include "base/shared.h"
#include "console/console.h"
#include "os2/dosfile.h"
#include "tree/dirlist.h"
#include "tree/tree.h"
#include "tree/treefile.h"
#include "tree/view.h"
#include "tree/view_internal.h"

namespace {

// After the view: the panel is read again with its marks; a directory or drive that
// changed is read afresh.
void AfterView(int result)
{
    RereadKeepingMarks();
    RememberCursor = true;
    if (result == 1) NeedRead = true;
}

// Alt+T: the tree view of the current drive.
void CmdTreeView()
{
    std::uint16_t drive = CurrentDrive();
    AfterView(TreeView(drive));
}

// F9: the drive's tree read afresh from the current directory down, then the view.
void CmdReadSubtree()
{
    std::uint16_t drive = CurrentDrive();
    ForgetTree(drive);
    std::string dir;
    DosQCurDir(0, dir);
    RememberCursor = true;
    if (ScanTree(drive, "\\" + dir) == 27) return;
    AfterView(TreeView(drive));
}

// Alt+R: a tree file read, then the view of the drive it was assigned to.
void CmdRestoreTree()
{
    ScreenCopy screen;
    const std::uint16_t before = CurrentDrive();
    std::uint16_t drive = before;
    if (RestoreTreeFile(drive) == 0) {
        AfterView(TreeView(drive));
        // The tree's drive has become current: the panel shows that drive now.
        if (CurrentDrive() != before) NeedRead = true;
    }
    screen.Restore();
}

constexpr Command Rows[] = {
    {KEY_ALT_T, When::Always, CmdTreeView},
    {KEY_F9, When::Always, CmdReadSubtree},
    {KEY_ALT_R, When::Always, CmdRestoreTree},
};

}  // namespace

CommandTable TreeCommands() { return Rows; }

void ResetTree()
{
    for (std::uint16_t d = 1; d <= 26; ++d) {
        ForgetTree(d);
        TreeDrives[d] = TreeDriveState{};
    }
    TreeCursor = PanelDirNode = TreeViewRoot = nullptr;
    ScanCounter = 0;
    SetScanThreads(0);
    ResetTreeView();
    ResetTreeFiles();
    ResetDirList();
}
