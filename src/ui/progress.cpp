// Status boxes and progress windows.
#include "ui/progress.h"

#include <string>

#include "console/console.h"
#include "ui/box.h"
#include "ui/menu.h"

// Shared by all kinds: Open points it at the newest Cancel button and Close moves it back to an
// older one. The button belongs to its window, so pollers must read this pointer afresh and not
// keep a copy across a close.
Button* ProgressButtons = nullptr;

Window* DeletingWindow = nullptr;
Window* LastMatchWindow = nullptr;
Window* FileFindWindow = nullptr;
Window* TextSearchWindow = nullptr;
Window* CopyingWindow = nullptr;
Window* ComparingWindow = nullptr;
Window* ProgressWindow = nullptr;

namespace {

// A kind with this top must also set WF_CENTER: Open merely turns -1 into row 0, and without the
// flag nothing asks for centring.
constexpr int CENTRED = -1;

// One kind of progress window.
struct ProgressKind {
    Window** global;
    const char* title;  // null: given by the caller
    int top;            // CENTRED: placed by WF_CENTER
    int left;
    int width;
    int height;
    std::uint16_t flags;
    bool cancel;        // has the Cancel button
    bool lastMatch;     // bright white on blue instead of AttrWindow
};

constexpr std::uint16_t BOXED = WF_SHADOW | WF_DOUBLE;

const ProgressKind Deleting{&DeletingWindow, "Deleting", CENTRED, 0, 60, 9, BOXED | WF_CENTER, true, false};
const ProgressKind LastMatch{&LastMatchWindow, "Last Match", 9, 5, 68, 9, WF_SINGLE | WF_SCROLLUP, false, true};
const ProgressKind FileFind{&FileFindWindow, "File Find", 3, 2, 74, 19, BOXED, true, false};
const ProgressKind TextSearch{&TextSearchWindow, "Text Search", CENTRED, 0, 74, 8, BOXED | WF_CENTER, true, false};
const ProgressKind Copying{&CopyingWindow, "Copying File(s)", CENTRED, 0, 74, 11, BOXED | WF_CENTER, true, false};
const ProgressKind Comparing{&ComparingWindow, "Comparing Files", CENTRED, 0, 70, 11, BOXED | WF_CENTER, true, false};
const ProgressKind Progress{&ProgressWindow, nullptr, CENTRED, 0, 64, 8, BOXED | WF_CENTER, true, false};

// A new kind must be added here as well, or Close will never hand the Cancel button back to its
// window.
Window* const* const AllKinds[] = {&DeletingWindow, &LastMatchWindow, &FileFindWindow, &TextSearchWindow,
                                   &CopyingWindow,  &ComparingWindow, &ProgressWindow};

// win must not be null: the global of a kind that is not open is null and would match.
bool IsProgressWindow(const Window* win)
{
    for (Window* const* kind : AllKinds)
        if (*kind == win) return true;
    return false;
}

Window* Open(const ProgressKind& kind, std::string_view title)
{
    // A repeated open returns the existing window unchanged; a new title is ignored.
    if (*kind.global) return *kind.global;  // one window per kind
    Button* buttons = kind.cancel ? StdButtonsUnplaced(SB_CANCEL, 0) : nullptr;
    // A kind without Cancel leaves the pointer alone, so while Last Match lies over File Find the
    // File Find button stays the one being polled.
    if (buttons) ProgressButtons = buttons;

    Window* win = nullptr;
    WinAlloc(win);
    WinSetTitle(win, kind.title ? std::string_view(kind.title) : title);
    win->top = static_cast<std::int16_t>(kind.top == CENTRED ? 0 : kind.top);
    win->left = static_cast<std::int16_t>(kind.left);
    win->width = static_cast<std::int16_t>(kind.width);
    win->height = static_cast<std::int16_t>(kind.height);
    win->flags = kind.flags;
    win->attr = kind.lastMatch ? static_cast<std::uint8_t>(ColorTable.lightGrey | 0x08 | ColorTable.blueBg)
                               : AttrWindow;
    win->buttons = buttons;
    win->buttonStyle = 4;
    WinOpen(win);
    WinDraw(win);
    WinSaveArea(win);
    *kind.global = win;
    return win;
}

Window* Close(const ProgressKind& kind)
{
    // The button list is fetched before the window is freed and released only afterwards. The
    // kind's global is cleared before the search below, so the closed window cannot be found
    // again.
    Window* win = *kind.global;
    if (!win) return nullptr;
    Button* buttons = win->buttons;
    WinClose(win, 0);
    WinFree(win);
    *kind.global = nullptr;
    if (buttons) {
        FreeButtons(buttons);
        // If an outer window closes first, the pointer belongs to a newer one and stays as it is.
        if (ProgressButtons == buttons) {
            // The Cancel button passes to the most recent progress window still open
            // that has one, so that a nested pair keeps a live button.
            ProgressButtons = nullptr;
            // Walks from the top window to older ones, passing over windows of other code and
            // kinds without a button. With Copying opened over File Find, closing Copying makes
            // the File Find button current.
            for (Window* w = TopWindow(); w; w = w->prev) {
                if (IsProgressWindow(w) && w->buttons) {
                    ProgressButtons = w->buttons;
                    break;
                }
            }
        }
    }
    return nullptr;
}

Window* OpenOrClose(const ProgressKind& kind, int open, std::string_view title = {})
{
    // Only exactly 1 opens; 0, 2 or -1 all close.
    return open == 1 ? Open(kind, title) : Close(kind);
}

}  // namespace

Window* DeletingBox(int open) { return OpenOrClose(Deleting, open); }
Window* LastMatchBox(int open) { return OpenOrClose(LastMatch, open); }
Window* FileFindBox(int open) { return OpenOrClose(FileFind, open); }
Window* TextSearchBox(int open) { return OpenOrClose(TextSearch, open); }
Window* CopyingBox(int open) { return OpenOrClose(Copying, open); }
Window* ComparingBox(int open) { return OpenOrClose(Comparing, open); }

Window* ProgressBox(int open, std::string_view title)
{
    Window* win = OpenOrClose(Progress, open, title);
    // Closing yields null, so the bars are touched only on opening.
    if (win) MenuBarNormalClearKeys();
    return win;
}

void ShowPleaseWait(std::string_view text, std::uint8_t attr)
{
    std::string box(text);
    // The separator is added only after real text: "Reading" gives "Reading||Please Wait...",
    // while an empty text gives no leading "||".
    if (!box.empty()) box += "||";
    box += "Please Wait...";
    ShowMessage(box.c_str(), attr, 0, 0);
    MenuBarNormalClearKeys();
}

void ShowSortingData()
{
    ShowMessage("Sorting Data...", ColorTable.cyanBg, 0, 0);
}
