// The print file of the tree: a header with the volume, the directory count and the
// date, then every display line as the view draws it, in the code page's line bytes.
#include <functional>

#include "base/format.h"
#include "base/shared.h"
#include "console/console.h"
#include "os2/dosfile.h"
#include "panel/entries.h"
#include "tree/view.h"
#include "tree/view_internal.h"
#include "ui/box.h"
#include "ui/form.h"
#include "ui/hostpath.h"

// The callback must append its line to text and not assign it, because text is also the write
// buffer and still holds the header and earlier lines. It returns false when no line is left. The
// result is 0 or the error code, whose box has already been shown.
int WriteTreePrintFile(const std::string& fileName, std::uint16_t drive,
                       const std::function<bool(std::string& text)>& next)
{
    std::string label;
    QueryVolumeLabel(drive, label);  // no label: an empty text
    HFILE file = 0;
    std::uint16_t action = 0;
    const APIRET orc = DosOpen(fileName, file, action, 0, 0, OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                               OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE);
    if (orc != NO_ERROR) {
        ErrorBox(static_cast<int>(orc), "DosOpen()", 0);
        return static_cast<int>(orc);
    }
    // The range test guards the array index; for a drive outside 1 to 26 the header shows 0
    // directories.
    const std::uint32_t count = drive >= 1 && drive <= 26 ? TreeDrives[drive].dirCount : 0;
    std::string text = "Volume: " + label;
    PadTo(text, 35);
    text += "Directories: " + std::to_string(count);
    PadTo(text, 60);
    text += "Date: " + FormatDate(TodayDate(), 0) + "\r\n\r\n";
    int result = 0;
    auto flush = [&](bool last) {
        // Lines gather until the buffer holds 65536 bytes, which saves a write call per line; the
        // last call writes whatever remains.
        if (text.size() < 65536 && !last) return true;
        std::uint32_t written = 0;
        APIRET wrc = DosWrite(file, text.data(), static_cast<std::uint32_t>(text.size()), written);
        // A short write can come back without an error code, so it is turned into a full disk;
        // otherwise a cut-off file would count as a success.
        if (wrc == NO_ERROR && written != text.size()) wrc = ERROR_DISK_FULL;
        text.clear();
        if (wrc == NO_ERROR) return true;
        ErrorBox(static_cast<int>(wrc), fileName.c_str(), 0);
        result = static_cast<int>(wrc);
        return false;
    };
    while (next(text)) {
        text += "\r\n";
        if (!flush(false)) break;
    }
    // Skipped after a failed write, which would otherwise be tried again and could bring up a
    // second error box.
    if (result == 0) flush(true);
    DosClose(file);
    return result;
}

int PrintTree(const std::string& fileName, std::uint16_t drive, DirNode* root)
{
    TreeGeometry g = ScreenGeometry();
    g.screen = false;
    std::vector<DirNode*> heads;
    int depth = 0;
    CollectLines(root, heads, depth);
    std::vector<TreeCell> cells;
    std::size_t line = 0;
    return WriteTreePrintFile(fileName, drive, [&](std::string& text) {
        // line is captured by reference and keeps its place between calls, each of which delivers
        // one line.
        if (line == heads.size()) return false;
        RenderTreeLine(heads[line++], g, cells);
        for (const TreeCell& c : cells) text += c.ch;
        return true;
    });
}

// "P": the print file's name, then the file behind the box "Creating Printfile".
int PrintTreeCommand(std::uint16_t& drive)
{
    DirNode* root = TreeDrives[drive].treeRoot;
    if (!root) return TREE_KEY_STAY;
    ScreenCopy screen;
    std::vector<char> field = FieldBuffer(PrintFileName, 260);
    const int rc = InputDialog(field.data(), 50, "@B@C", "Print file:", "");
    if (rc != 0) {
        // Only -1 empties the remembered name; other nonzero results leave it for the next time.
        if (rc == -1) PrintFileName.clear();
        screen.Restore();
        return TREE_KEY_STAY;
    }
    // Remembered as typed, before trimming and TakeHostPath, so the text is kept even when the
    // path is refused.
    PrintFileName = field.data();
    std::string name = TrimRight(PrintFileName);
    if (TakeHostPath(name) == 0) {
        ShowMessage("Creating Printfile", AttrWindow, 0, 0);
        // The result can be dropped, since WriteTreePrintFile shows its own errors.
        PrintTree(name, drive, root);
    }
    screen.Restore();
    return TREE_KEY_STAY;
}
