// V, Ctrl+V and Ctrl+F of the file panel.
#include "viewer/commands.h"

#include <vector>

#include "base/shared.h"
#include "console/console.h"
#include "panel/entries.h"
#include "ui/box.h"
#include "ui/form.h"
#include "ui/menu.h"
#include "ui/progress.h"
#include "viewer/archivelist.h"
#include "viewer/search.h"
#include "viewer/view.h"

namespace {

bool IsMarkedFile(const FileEntry& e) { return e.marked && e.name && !(e.attr & FILE_DIRECTORY); }

// "V": the cursor entry in the viewer.
void CmdView()
{
    const FileEntry* e = CursorEntry(ActivePanelState());
    if (e != nullptr)
        ViewEntry(EntryName(*e));
}

// Ctrl+V: the marked files one after the other, from the first again after the last,
// until the viewer is left with Esc. Directories are passed over; a file that cannot be
// opened shows its error and the next one follows.
void CmdViewMarked()
{
    PanelState& p = ActivePanelState();
    int markedFiles = 0;
    for (int i = 1; i <= p.count; ++i)
        if (IsMarkedFile((*p.entries)[i]))
            ++markedFiles;
    if (markedFiles == 0)
        return;
    ScreenCopy screen;
    // When none of them can be opened, one round of error boxes ends the command
    // instead of showing them again and again.
    int failedInARow = 0;
    for (int i = 1, key = 0; key != VIEW_LEFT; i = i % p.count + 1) {
        const FileEntry& e = (*p.entries)[i];
        if (!IsMarkedFile(e))
            continue;
        const std::string name = EntryName(e);
        HFILE file = 0;
        bool empty = false;
        if (const APIRET rc = OpenViewedFile(name, file, empty)) {
            ErrorBox(rc, name.c_str(), 0);
            if (++failedInARow >= markedFiles)
                break;
            continue;
        }
        failedInARow = 0;
        std::uint64_t position = 0;
        key = empty ? ShowEmptyFile(name) : ViewFile(file, name, position, 0);
        if (!empty)
            DosClose(file);
    }
    screen.Restore();
}

// Ctrl+F: the search text in every marked file; each hit opens the viewer there, and a
// Next that finds nothing more goes on with the next file.
void CmdSearchMarked()
{
    PanelState& p = ActivePanelState();
    ScreenCopy screen;
    std::vector<char> text = FieldBuffer(TextSearchText, 40);
    IgnoreCase = true;
    if (InputDialog(text.data(), 40, "@C@!@S40", "Find:", "Text Search") != 0) {
        screen.Restore();
        return;
    }
    TextSearchText = text.data();
    MenuBarNormalClearKeys();
    bool cancelled = false;
    for (int i = 1; i <= p.count && !cancelled; ++i) {
        if (TextSearchWindow == nullptr || TopWindow() != TextSearchWindow)
            TextSearchBox(1);
        const FileEntry& e = (*p.entries)[i];
        if (!IsMarkedFile(e))
            continue;
        const std::string name = EntryName(e);
        HFILE file = 0;
        bool empty = false;
        if (const APIRET rc = OpenViewedFile(name, file, empty)) {
            ErrorBox(rc, name.c_str(), 0);
            continue;
        }
        if (empty)
            continue;  // nothing to find
        std::uint64_t position = 0;
        const std::int64_t hit = SearchInFile(file, name, position, SEARCH_NEW);
        if (hit == RC_CANCELLED) {
            cancelled = true;
        } else if (hit >= 0) {
            if (TextSearchWindow != nullptr && TopWindow() == TextSearchWindow)
                TextSearchBox(0);
            std::uint64_t at = static_cast<std::uint64_t>(hit);
            if (ViewFile(file, name, at, VIEW_FOUND | VIEW_NEXT_OR_LEAVE) == VIEW_LEFT)
                cancelled = true;
            screen.Restore();
            MenuBarNormalClearKeys();
        }
        DosClose(file);
    }
    if (TextSearchWindow != nullptr && TopWindow() == TextSearchWindow)
        TextSearchBox(0);
    screen.Restore();
}

constexpr Command Rows[] = {
    {'V', When::RealEntries, CmdView},
    {KEY_CTRL_V, When::Entries, CmdViewMarked},
    {KEY_CTRL_F, When::Entries, CmdSearchMarked},
};

}  // namespace

CommandTable ViewerCommands() { return Rows; }

void ViewEntry(const std::string& name)
{
    // An archive is listed instead of viewed; a file that is none, or whose structure
    // cannot be read, goes on to the viewer; -1 was an error box already.
    if (ListArchive(name) != 0)
        return;
    HFILE file = 0;
    bool empty = false;
    if (const APIRET rc = OpenViewedFile(name, file, empty)) {
        ErrorBox(rc, name.c_str(), 0);
        return;
    }
    ScreenCopy screen;
    std::uint64_t position = 0;
    if (empty) {
        ShowEmptyFile(name);
    } else {
        ViewFile(file, name, position, 0);
        DosClose(file);
    }
    screen.Restore();
}
