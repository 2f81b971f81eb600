// The About box.
#include "disk/sysinfo.h"

#include <string>

#include "base/messages.h"
#include "console/console.h"
#include "ui/box.h"
#include "ui/menu.h"

void ShowAbout()
{
    const std::uint8_t old = SetAttr(AttrWindow);
    ScreenCopy copy;
    MenuBarNormalClearKeys();
    BoxRect r;
    FormBox("", AttrWindow, 76, 17, r);
    for (int i = 0, number = MSG_ABOUT_FIRST; number <= MSG_ABOUT_LAST && i < r.bottom - r.top; ++number, ++i) {
        std::string text;
        if (GetMessageText(number, text, 511, MSGFILE_KYP) != 0)
            break;
        const std::size_t colon = text.find(':');
        SetAttr(AttrWindow);
        PutStrAt(colon == std::string::npos ? std::string() : text.substr(colon + 1), r.top + 2 + i, r.left + 2);
    }
    // The framed button takes the rows above and below its label: the label goes on
    // the second row inside the frame, so that the button stays within the box.
    Button* ok = StdButtons(SB_OK, SB_OK, 4, r.bottom - 2, 0);
    WaitButton(ok);
    FreeButtons(ok);
    copy.Restore();
    SetAttr(old);
}
