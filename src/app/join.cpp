// Joining the subsystems: their rows of the file panel's command table, their menus,
// their reset routines, and the routines through which the lower floors report to the
// user (the console and the base draw no dialog of their own).
#include <iterator>

#include "app/app.h"
#include "base/config.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/shared.h"
#include "console/console.h"
#include "disk/commands.h"
#include "disk/drives.h"
#include "ea/commands.h"
#include "ea/ea.h"
#include "ea/viewer.h"
#include "fileops/commands.h"
#include "fileops/compare.h"
#include "fileops/confirm.h"
#include "fileops/copy.h"
#include "fileops/delete.h"
#include "fileops/entryops.h"
#include "fileops/pathpick.h"
#include "find/commands.h"
#include "find/find.h"
#include "help/help.h"
#include "os2/dosproc.h"
#include "os2/vio.h"
#include "panel/display.h"
#include "panel/menus.h"
#include "programs/commands.h"
#include "programs/exec.h"
#include "tree/commands.h"
#include "tree/hooks.h"
#include "tree/menus.h"
#include "tree/tree.h"
#include "tree/view.h"
#include "ui/box.h"
#include "ui/menu.h"
#include "viewer/commands.h"
#include "viewer/menus.h"
#include "viewer/view.h"

namespace {

void ShowOutOfMemory(const std::string& text)
{
    // An empty text: the shortage came back while its box was being shown.
    if (!text.empty())
        MessageOK(text.c_str(), AttrError);
    Shutdown();
}

void ShowWorkerError(APIRET rc, const char* what) { ErrorBox(static_cast<int>(rc), what, 0); }

void ShowConfigUnreadable()
{
    ShowMessage("Error loading KYP.INI !", AttrPanel, 0, 0);
    VioFlush();  // on screen for the whole pause, not only at the next input wait
    DosSleep(3000);
    ClearScreen(AttrPanel);
}

// The tree view's D, R, F7, Shift+F7 and F8: the file operations' own routines with
// their questions and boxes; a case change there is one entry, not a batch.
TreeFileOps FileopsForTree()
{
    TreeFileOps ops;
    ops.deleteDirectory = DeleteDirectory;
    ops.renameEntry = RenameEntry;
    ops.renameCase = [](std::string& name, int toCase) { return RenameCase(name, toCase, 0); };
    ops.makeDirectory = MakeDirectory;
    return ops;
}

}  // namespace

std::span<const CommandTable> FilePanelCommandTables()
{
    // Searched in this order; a key's first row whose condition holds runs.
    static const CommandTable Tables[] = {
        PanelCommands(),
        DiskCommands(),
        EaCommands(),
        FileopsCommands(),
        CompareCommands(),
        HelpCommands(),
        ViewerCommands(),
        FindCommands(),
        ProgramCommands(),
        TreeCommands(),
        AppCommands(),
    };
    return Tables;
}

void JoinSubsystems()
{
    RegisterMenuMode(FilePanelBars);
    RegisterMenuMode(TreeBars);
    RegisterMenuMode(DirListBars);
    RegisterMenuMode(ViewerBars);
    RegisterMenuMode(HexEditBars);
    AddMenuSwitch(MODE_FILE_PANEL, KEY_ALT_C, ConfirmSetting);
    SetQuitHandler(ConfirmQuit);
    SetWorkerErrorHandler(ShowWorkerError);
    SetOutOfMemoryHandler(ShowOutOfMemory);
    SetMissingTextHandler(ShowMissingText);
    SetConfigUnreadableHandler(ShowConfigUnreadable);
    SetTreeDirectoryPicker(ChooseTreeDirectory);
    SetFileComparer(CompareFiles);
    SetDriveTreeForgetter(ForgetTree);
    SetTreeEaViewer(ShowEAs);
    SetTreeShell(RunShell);
    SetTreeHelp([] { ShowHelp(HELP_TOPIC_TREE); });
    SetTreeFileOps(FileopsForTree());
}

void ResetProgram()
{
    ResetShared();
    MenuBarNormalClearKeys();
    ResetPanel();
    ForgetStatusPanel();
    ResetDisk();
    ResetEa();
    ResetFileops();
    ResetViewer();
    ResetPrograms();
    ResetFind();
    ResetTree();
}
