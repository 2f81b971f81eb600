// Windows and the window stack. Each open window owns two full-screen buffers: the
// screen as it was before the window was drawn, and (on request) its own rectangle.
#include "console/window.h"

#include <cassert>

#include <cstdlib>
#include <cstring>
#include <string>

#include "console/screen.h"
#include "base/memory.h"
#include "console/button.h"

namespace {

// The stack head: an empty record that the open windows hang behind.
Window StackHead{};

// The bottom row and right column belong to the window: top 5 with height 10 gives row 15, so the
// window covers 11 rows.
int Bottom(const Window* win) { return win->top + win->height; }
int Right(const Window* win) { return win->left + win->width; }

// WF_NOCLEAR overrides the frame flags, as it does in WinDraw, so such a window scrolls without
// room for a frame.
bool Framed(const Window* win)
{
    return !(win->flags & WF_NOCLEAR) && (win->flags & (WF_DOUBLE | WF_SINGLE));
}

// In a scrolling window a text write first moves the interior by one line, filled with
// the attribute its first interior cell has.
void ScrollBeforeWrite(Window* win)
{
    if (!(win->flags & (WF_SCROLLUP | WF_SCROLLDOWN))) return;
    // The top row stays out of the scroll even without a frame, since WinDraw puts the title
    // there. A framed window at top 5, left 10, width 20, height 6 scrolls rows 6 to 10 and
    // columns 11 to 29.
    int top = win->top + 1, left = win->left, bottom = Bottom(win), right = Right(win);
    if (Framed(win)) {
        ++left;
        --bottom;
        --right;
    }
    if (top > bottom || left > right) return;
    // ScrollVert takes no attribute, so the fill colour is made current first; the cell must be
    // read before its content moves.
    const std::uint8_t old = SetAttr(ReadAttr(top, left));
    ScrollVert(top, left, bottom, right, (win->flags & WF_SCROLLUP) ? -1 : 1);
    SetAttr(old);
}

}  // namespace

int WinAlloc(Window*& win)
{
    auto* record = static_cast<Window*>(std::calloc(1, sizeof(Window)));
    auto* title = static_cast<char*>(std::calloc(WIN_TITLE_SIZE, 1));
    // Either failure ends the program, so the block that was obtained needs no release here.
    if (!record || !title) OutOfMemory("WinAlloc()");
    record->title = title;
    record->screenSave = GetScrMem();
    record->areaSave = GetScrMem();
    win = record;
    return 0;
}

void WinSetTitle(Window* win, std::string_view text)
{
    if (!win || !win->title) return;
    // A longer text is cut to 80 bytes, which leaves room for the terminator.
    const std::size_t n = std::min<std::size_t>(text.size(), WIN_TITLE_SIZE - 1);
    std::memcpy(win->title, text.data(), n);
    win->title[n] = '\0';
}

int WinOpen(Window* win)
{
    Window* top = TopWindow();
    // A window is on the stack once: opening it again would lose what it saved.
    assert(win != top && win->prev == nullptr && win->next == nullptr);
    // With no window open, top is the head record, so an open window has a non-null prev and
    // WinClose needs no special case for the first one.
    top->next = win;
    win->prev = top;
    win->next = nullptr;
    if (win->flags & WF_CENTER) {
        // Width and height must be set by now, and a top or left from the caller is overwritten.
        // Height 10 and width 40 give top 7 and left 19.
        win->top = static_cast<std::int16_t>(12 - win->height / 2);
        win->left = static_cast<std::int16_t>(39 - win->width / 2);
    }
    return 0;
}

int WinDraw(Window* win)
{
    // This comes before any drawing, so that mode 1 brings back a screen without the window. A
    // second WinDraw would save the window itself.
    SaveScreen(win->screenSave);
    const std::uint8_t old = SetAttr(win->attr);
    const int top = win->top, left = win->left, bottom = Bottom(win), right = Right(win);
    if (!(win->flags & WF_NOCLEAR)) {
        // Clearing comes first because it would wipe the frame; with both frame flags set, the
        // double frame wins.
        ClearRect(top, left, bottom, right, win->attr);
        if (win->flags & WF_DOUBLE) DrawDoubleFrame(top, left, bottom, right, win->attr);
        else if (win->flags & WF_SINGLE) DrawFrame(top, left, bottom, right, win->attr);
        if (win->flags & WF_SHADOW) DrawShadow(top, left, bottom, right);
    }
    if (win->buttons) {
        SetButtonStyle(win->buttonStyle);
        // The row follows from the window's final place and replaces what the caller stored: top 5
        // and height 10 put the buttons on row 13.
        for (Button* b = win->buttons; b; b = b->next) b->row = static_cast<std::int16_t>(bottom - 2);
        LayoutButtons(win->buttons, left + 1, 0, 0, BL_FRAMED | BL_DISTRIBUTE);
    }
    if (win->title && win->title[0]) {
        const std::string_view title(win->title);
        const int length = static_cast<int>(title.size());
        // The title goes over the finished frame. With left 10, width 40 and 6 characters it
        // starts at column 27, with a blank at 26 and a field reaching column 33.
        const int col = left + win->width / 2 - length / 2;
        PutChar(' ', top, col - 1);
        PutField(title, top, col, length + 1);
    }
    SetAttr(old);
    return 0;
}

void WinSaveArea(Window* win)
{
    SaveRect(win->areaSave, win->top, win->left, Bottom(win), Right(win));
    win->areaSaved = true;
}

void WinRestore(Window* win, int mode)
{
    if (!win) return;
    if (mode == 1) {
        if (win->screenSave) RestoreScreen(win->screenSave);
    } else if (mode == 2) {
        // Without a saved area there is nothing true to put back.
        if (!win->areaSave || !win->areaSaved) return;
        // The rectangle is computed anew, so position and size must not change between WinSaveArea
        // and this call.
        RestoreRect(win->areaSave, win->top, win->left, Bottom(win), Right(win));
        if (win->flags & WF_SHADOW) DrawShadow(win->top, win->left, Bottom(win), Right(win));
    }
}

void WinClose(Window* win, int mode)
{
    if (!win) return;
    // Windows close strictly nested: the one closed is the top one.
    assert(win->next == nullptr);
    // Restoring reads the buffers, so it has to precede their release.
    WinRestore(win, mode);
    if (win->prev) win->prev->next = win->next;
    if (win->next) win->next->prev = win->prev;
    win->prev = win->next = nullptr;
    std::free(win->title);
    FreeScrMem(win->areaSave);
    FreeScrMem(win->screenSave);
    // Null pointers turn a later WinSetTitle or WinRestore on this record into a no-op.
    win->title = nullptr;
    win->areaSave = win->screenSave = nullptr;
    win->areaSaved = false;
}

// Call WinClose first: a record freed while still linked would leave TopWindow walking through
// released memory.
void WinFree(Window* win) { std::free(win); }

Window* TopWindow()
{
    Window* w = &StackHead;
    while (w->next) w = w->next;
    return w;
}

// ---- Window-relative operations ---------------------------------------------------------

void WinPutStr(Window* win, std::string_view text, int row, int col, std::uint8_t attr)
{
    ScrollBeforeWrite(win);
    const std::uint8_t old = SetAttr(attr);
    PutStr(text, win->top + row, win->left + col);
    SetAttr(old);
}

void WinPutCentered(Window* win, std::string_view text, int row, std::uint8_t attr)
{
    ScrollBeforeWrite(win);
    const std::uint8_t old = SetAttr(attr);
    PutStr(text, win->top + row, win->left + win->width / 2 - static_cast<int>(text.size()) / 2);
    SetAttr(old);
}

void WinPutField(Window* win, std::string_view text, int row, int col, int n, std::uint8_t attr)
{
    ScrollBeforeWrite(win);
    // With width 20, col 15 and n 10, n becomes 5: the field ends at column 19 and spares the
    // right frame at column 20.
    if (col + n > win->width) n = win->width - col;
    const std::uint8_t old = SetAttr(attr);
    PutField(text, win->top + row, win->left + col, n);
    SetAttr(old);
}

void WinPutNumber(Window* win, std::int32_t value, int row, int col, int width, std::uint8_t attr)
{
    ScrollBeforeWrite(win);
    const std::uint8_t old = SetAttr(attr);
    PutNumber(value, win->top + row, win->left + col, width, NumPlain);
    SetAttr(old);
}

void WinClearRect(Window* win, int r0, int c0, int r1, int c1, std::uint8_t attr)
{
    ClearRect(win->top + r0, win->left + c0, win->top + r1, win->left + c1, attr);
}

// With no window open, the head record's zero top makes this the plain screen row.
int WinCursorRow() { return GetCursorRow() - TopWindow()->top; }

int WinCursorCol() { return GetCursorCol() - TopWindow()->left; }
