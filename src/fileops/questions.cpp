#include "fileops/questions.h"

#include "console/console.h"
#include "ui/box.h"
#include "ui/menu.h"

KeyCode AskQuestion(const std::string& text, std::uint8_t attr, int width, int height, std::uint16_t mask,
                    std::uint16_t defaultBit)
{
    ScreenCopy screen;
    MenuBarNormalClearKeys();
    BoxRect r;
    FormBox(text.c_str(), attr, width, height, r);
    Button* buttons = StdButtons(mask, defaultBit, 4, r.bottom - 3, 0);
    // The answer decides over the user's files: no key typed ahead gives it.
    FlushKeys();
    FlushMouse();
    const KeyCode key = WaitButton(buttons);
    FreeButtons(buttons);
    screen.Restore();
    return key;
}
