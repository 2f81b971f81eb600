// Buttons and button rows.
#include "console/button.h"

#include <algorithm>
#include <new>

#include "base/memory.h"
#include "console/screen.h"
#include "os2/dosproc.h"

namespace {

// The current button style; the colours are taken from it when a row is drawn, so that
// they follow the colour scheme.
int CurrentButtonStyle = 4;

struct StyleColours {
    std::uint8_t face;  // face, frame and label
    std::uint8_t hot;   // hotkey part of the label
};

// Style 4 takes the default branch. The other hot colours OR the bright foreground bits into the
// face, which keeps its background.
StyleColours ColoursOf(int style)
{
    const std::uint8_t bright = static_cast<std::uint8_t>(0x08 | ColorTable.lightGrey);
    switch (style) {
    case 1: return {AttrWindow, static_cast<std::uint8_t>(AttrWindow | bright)};
    case 2: return {ColorTable.redBg, static_cast<std::uint8_t>(ColorTable.redBg | bright)};
    case 8: return {ColorTable.greenBg, static_cast<std::uint8_t>(ColorTable.greenBg | bright)};
    default: return {AttrButton, AttrButtonHot};
    }
}

// The label without "~", and the columns of its hotkey part (hotEnd == hotStart: none).
struct VisibleLabel {
    std::string text;
    std::size_t hotStart = 0;
    std::size_t hotEnd = 0;
};

// "E~x~it" gives "Exit" with first = 1 and second = 3, so the hot part is column 1 up to, not
// including, 2.
VisibleLabel Visible(const std::string& label)
{
    VisibleLabel v;
    const std::size_t first = label.find('~');
    if (first == std::string::npos) {
        v.text = label;
        return v;
    }
    const std::size_t second = label.find('~', first + 1);
    for (char c : label) {
        if (c != '~') v.text += c;
    }
    v.hotStart = first;
    // The second "~" moves one column left because the first is gone from the text. With a single
    // "~" at the very end, min() makes the part empty.
    v.hotEnd = second == std::string::npos ? std::min(first + 1, v.text.size()) : second - 1;
    return v;
}

bool Inside(const Button& b, int row, int col)
{
    return row >= b.top && row <= b.bottom && col >= b.left && col <= b.right;
}

}  // namespace

Button* AddButton(Button* listEnd, const char* label, KeyCode key, int row, int col, std::uint16_t flags)
{
    // Built in place in a segment, so a button must go back through FreeButtons, not delete. The
    // result serves as listEnd for the next call.
    auto* b = new (GetSegMem(sizeof(Button))) Button;
    b->label = label ? label : "";
    b->key = key;
    b->row = static_cast<std::int16_t>(row);
    b->col = static_cast<std::int16_t>(col);
    b->flags = flags;
    if (listEnd) {
        // Insert behind listEnd, keeping whatever followed it.
        b->next = listEnd->next;
        if (b->next) b->next->prev = b;
        listEnd->next = b;
        b->prev = listEnd;
    }
    return b;
}

void FreeButtons(Button* button)
{
    if (!button) return;
    while (button->prev) button = button->prev;
    while (button) {
        Button* next = button->next;
        // The explicit destructor call releases the label's own memory before the segment goes;
        // next was read beforehand because the button is gone afterwards.
        button->~Button();
        FreeSegMem(button);
        button = next;
    }
}

void SetButtonStyle(int style)
{
    if (style == 1 || style == 2 || style == 4 || style == 8) CurrentButtonStyle = style;
}

// Two passes: the widths of the whole row must be known before the first button can be placed. The
// rectangles stored here are what ButtonHit tests, so a row must be laid out before it can take
// clicks.
void LayoutButtons(Button* first, int left, int vPadding, int hPadding, std::uint16_t options)
{
    const bool framed = options & BL_FRAMED;
    const bool distribute = options & BL_DISTRIBUTE;
    int n = 0;
    int total = 0;
    for (Button* b = first; b; b = b->next) {
        const VisibleLabel v = Visible(b->label);
        b->width = static_cast<std::int16_t>(v.text.size() + 2 * hPadding + (framed ? 2 : 0));
        total += b->width;
        ++n;
    }
    if (n == 0) return;
    // One gap goes before, between and after the buttons. With left = 5 and widths 6 and 10, gap
    // is (70 - 16) / 3 = 18; it is cut to 5 and left grows by 13 * 3 / 2 = 19 to 24, so the
    // buttons start at columns 29 and 40.
    int gap = ((40 - left) * 2 - total) / (n + 1);
    if (gap > 5) {
        left += ((gap - 5) * (n + 1)) / 2;
        gap = 5;
    }

    const StyleColours colours = ColoursOf(CurrentButtonStyle);
    int x = left;
    for (Button* b = first; b; b = b->next) {
        int start = b->col;
        if (distribute) {
            x += gap;
            start = x;
        }
        const int extra = framed ? 1 : 0;
        b->top = static_cast<std::int16_t>(b->row - vPadding - extra);
        b->bottom = static_cast<std::int16_t>(b->row + vPadding + extra);
        b->left = static_cast<std::int16_t>(start);
        b->right = static_cast<std::int16_t>(start + b->width - 1);

        // Clearing comes first, as it covers the whole rectangle and would wipe out the frame and
        // label.
        ClearRect(b->top, b->left, b->bottom, b->right, colours.face);
        if (framed) {
            if (b->flags & BF_DEFAULT)
                DrawDoubleFrame(b->top, b->left, b->bottom, b->right, colours.face);
            else
                DrawFrame(b->top, b->left, b->bottom, b->right, colours.face);
        }
        const VisibleLabel v = Visible(b->label);
        const int labelCol = start + hPadding + extra;
        const std::uint8_t old = SetAttr(colours.face);
        PutStrAt(v.text, b->row, labelCol);
        SetAttr(old);
        // hotEnd is exclusive but the rectangle's right column is inclusive, hence the - 1; an
        // empty hot part must be skipped.
        if (v.hotEnd > v.hotStart)
            SetAttrRect(b->row, labelCol + static_cast<int>(v.hotStart), b->row,
                        labelCol + static_cast<int>(v.hotEnd) - 1, colours.hot);
        x = start + b->width;
    }
}

int PointInRect(const MouseEvent& event, int top, int left, int bottom, int right)
{
    return event.row >= top && event.row <= bottom && event.col >= left && event.col <= right ? 1 : 0;
}

// Leaves key as it came when no button is chosen; CancelClicked relies on this. Blocks while a
// mouse button is held.
void ButtonHit(Button* first, KeyCode& key, const MouseEvent& event)
{
    if (key == KEY_ENTER) {
        for (Button* b = first; b; b = b->next) {
            if (b->flags & BF_DEFAULT) {
                key = b->key;
                break;
            }
        }
        return;
    }
    if (event.fs == 0) return;
    Button* hit = nullptr;
    for (Button* b = first; b; b = b->next) {
        if (PointInRect(event, b->top, b->left, b->bottom, b->right)) {
            hit = b;
            break;
        }
    }
    if (!hit) return;

    // Follow the pointer while a button is held: lit while on the button, as it was
    // while off it. Only a release on the button chooses it.
    ScreenBuffer saved;
    // Saved before any highlight, so that restoring brings back the button's own colours.
    SaveScreen(saved.get());
    bool lit = false;
    const std::uint32_t pause = hit->key != 0 ? 50 : 20;
    // The input thread updates these flags and the pointer position. If the button is already up,
    // the loop is skipped and the current position decides.
    while (Button1Down || Button2Down) {
        const bool on = Inside(*hit, MouseRow, MouseCol);
        if (on && !lit) SetAttrRect(hit->top, hit->left, hit->bottom, hit->right, 0x0F);
        if (!on && lit) RestoreScreen(saved.get());
        lit = on;
        DosSleep(pause);
    }
    if (lit) RestoreScreen(saved.get());

    // Copied once, so that the test and the character lookup below use the same cell even if the
    // mouse moves on.
    const int row = MouseRow;
    const int col = MouseCol;
    if (!Inside(*hit, row, col)) return;
    if (hit->key != 0) {
        key = hit->key;
        DosSleep(100);
        // Drops mouse events queued up to now, so that they do not act on whatever the chosen key
        // opens.
        FlushMouse();
        return;
    }
    // A key-bar item acts through the arrow character under the pointer.
    std::uint8_t under = ReadChar(row, col);
    // Where the pointer is drawn on this very cell, the screen may hold the pointer's character,
    // so the covered one is taken from UnderPointer.
    GInfoSeg* global = nullptr;
    LInfoSeg* local = nullptr;
    if (MousePresent && DosGetInfoSeg(global, local) == NO_ERROR && local && local->typeProcess == 0 &&
        PointerRow == row && PointerCol == col)
        under = UnderPointer[0];
    // "Ctrl" anywhere in the label turns the left and right arrows into their Ctrl keys; up and
    // down are not affected.
    const bool ctrl = hit->label.find("Ctrl") != std::string::npos;
    switch (under) {
    case 0x18: key = KEY_UP; break;
    case 0x19: key = KEY_DOWN; break;
    case 0x1A: key = ctrl ? KEY_CTRL_RIGHT : KEY_RIGHT; break;
    case 0x1B: key = ctrl ? KEY_CTRL_LEFT : KEY_LEFT; break;
    default: break;
    }
}

