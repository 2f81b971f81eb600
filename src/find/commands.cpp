// Ctrl+S in the file panel: the form, the search, and the panel in File Find mode.
#include "find/commands.h"

#include "base/format.h"
#include "base/messages.h"
#include "base/shared.h"
#include "console/console.h"
#include "find/find.h"
#include "panel/entries.h"
#include "ui/box.h"
#include "ui/menu.h"

namespace {

// Runs one File Find from the key to the panel: the form edits FindParams in place, so typed
// values survive an Esc, and the search then refills the active panel's own entry array.
void CmdFileFind()
{
    PanelState& p = ActivePanelState();
    if (p.entries == nullptr)
        return;
    ScreenCopy screen;
    const int key = FileFindForm(FindParams);
    if (key == KEY_ESC || TrimRight(FindParams.mask).empty()) {
        screen.Restore();
        return;
    }
    TextSearchText = TrimRight(FindParams.findString);
    screen.Restore();
    MenuBarNormalClearKeys();
    int count = 0;
    FileFind(*p.entries, count, FindParams);
    p.count = static_cast<std::int16_t>(count);
    if (count == 0) {
        ShowProgramMessage(MSG_NO_FILE_MATCHES, "", AttrWindow);
        // FileFind cleared the old entry names before searching, so the panel's directory has to
        // be read again. A cancelled search that found something takes the other branch.
        NeedRead = true;
    } else {
        p.top = 0;
        p.cursorRow = 1;
        p.findResults = true;
        NeedRedraw = true;
    }
    screen.Restore();
}

constexpr Command Rows[] = {
    {KEY_CTRL_S, When::Always, CmdFileFind},
};

}  // namespace

CommandTable FindCommands() { return Rows; }
