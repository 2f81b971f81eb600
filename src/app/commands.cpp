// The commands the top of the program carries out in the file panel: the panel switch,
// the split screen, Esc (the quit question, or leaving File Find) and Alt+X.
#include "app/app.h"
#include "console/console.h"
#include "ui/box.h"
#include "ui/menu.h"

namespace {

void CmdEsc()
{
    if (!ActivePanelState().findResults) {
        ConfirmQuit(1);
        return;
    }
    ScreenCopy screen;
    ClearKeyBar();
    BoxRect r;
    FormBox("Exit File Find ?", AttrWindow, 44, 9, r);
    if (AskYesNoCancel(r.bottom - 2, SB_NO, 4) == 'Y')
        NeedRead = true;
    screen.Restore();
}

// The menu's " ~Quit Program " entry (the key itself ends the program in the keyboard
// thread already).
void CmdQuit() { ConfirmQuit(0); }

constexpr Command Rows[] = {
    {KEY_CTRL_ENTER, When::Always, ToggleSplitScreen},
    {KEY_CTRL_UP, When::Always, PanelSwitch},
    {KEY_ESC, When::Always, CmdEsc},
    {KEY_ALT_X, When::Always, CmdQuit},
};

}  // namespace

CommandTable AppCommands() { return Rows; }
