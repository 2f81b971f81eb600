// The mouse on the file panel: marks and the cursor on the list rows, the hot areas of
// the frame and the status panel, the split line and the inactive panel, and the two
// scroll bars. Each action becomes the key of the command it stands for.
#include <algorithm>

#include "console/console.h"
#include "os2/dosproc.h"
#include "os2/kbd.h"
#include "panel/commands.h"
#include "panel/entries.h"
#include "panel/sort.h"
#include "panel/views.h"
#include "ui/listbox.h"

namespace {

constexpr std::uint16_t Button1Bits = MOUSE_BN1_DOWN | MOUSE_MOTION_WITH_BN1_DOWN;
constexpr std::uint16_t Button2Bits = MOUSE_BN2_DOWN | MOUSE_MOTION_WITH_BN2_DOWN;

// A press on a list row: a mark in column 0 or with Ctrl, a run of marks with the left
// Shift key, else the cursor (a double click is Enter, the second button the popup).
// Returns true when the event was used.
bool ListRowAction(MouseEvent& event, KeyCode& key)
{
    PanelState& p = ActivePanelState();
    const int row = event.row, col = event.col;
    if (row < FirstListRow || row > 24 || col > 57 || Loop.rowMap[row] < 1 || !HasEntries(p))
        return false;
    const bool b1 = (event.fs & Button1Bits) != 0;
    const bool b2 = (event.fs & Button2Bits) != 0;
    if (!b1 && !b2)
        return false;
    const int index = Loop.rowMap[row];
    EntryArray& e = *p.entries;
    // The keys held when the click was made; the keyboard's state now may still show
    // the Ctrl or Shift of an earlier click.
    const std::uint16_t shift = LastMouseState();
    const bool leftShift = (shift & KBDSTF_LEFTSHIFT) != 0;
    const bool ctrl = (shift & KBDSTF_CONTROL) != 0;
    key = KEY_NONE;
    if (b1 && ((col == 0 && !leftShift && !ctrl) || ctrl)) {
        if (SetMark(e, index, p.count, 2) == 0)
            NeedRedraw = true;
        return true;
    }
    if (b1 && leftShift) {
        const std::uint16_t m = e[index].marked;
        for (int i = index; i > 0 && e[i].marked == m; --i)
            SetMark(e, i, p.count, 2);
        NeedRedraw = true;
        return true;
    }
    p.cursorRow = static_cast<std::int16_t>(index - p.top);
    NeedRedraw = true;
    if (b1) {
        if (Button1Double || Loop.doubleClickSeen) {
            Loop.doubleClickSeen = false;
            key = KEY_ENTER;
            DosSleep(100);
            FlushMouse();
        }
    } else {
        Loop.popupRequest = 1;
    }
    return true;
}

struct HotArea {
    int row, firstCol, lastCol;
    KeyCode key;  // 0: Ctrl+Enter, or Tab when split
};
constexpr HotArea HotAreas[] = {
    {2, 0, 58, KEY_F2},       // date kind
    {2, 60, 79, '?'},         // masks
    {3, 69, 79, KEY_ALT_L},   // volume label
    {3, 60, 67, 'L'},         // drive
    {18, 68, 79, KEY_ALT_C},  // confirmation
    {18, 60, 67, KEY_NONE},   // split screen, or the panel switch when split
};

}  // namespace

KeyCode PanelMouseAction(KeyCode key, MouseEvent& event)
{
    if (key != 0 || event.fs == 0)
        return key;
    PanelState& p = ActivePanelState();
    const int row = event.row, col = event.col;
    const bool press = (event.fs & (Button1Bits | Button2Bits)) != 0;
    if (!press)
        return 0;
    // The list rows first, then the frame's hot areas, the split line and the inactive
    // panel, then the scroll bars.
    if (ListRowAction(event, key)) {
        event = MouseEvent{};
        return key;
    }
    if (event.fs & MOUSE_BN1_DOWN) {
        for (const HotArea& h : HotAreas) {
            if (row == h.row && col >= h.firstCol && col <= h.lastCol) {
                event = MouseEvent{};
                return h.key != 0 ? h.key : static_cast<KeyCode>(SplitScreen ? KEY_TAB : KEY_CTRL_ENTER);
            }
        }
        if (SplitScreen && col <= 58) {
            if (row == 12) {
                event = MouseEvent{};
                return KEY_CTRL_ENTER;
            }
            if ((row > LastListRow && row <= 20) || (row >= 3 && row < FirstListRow)) {
                event = MouseEvent{};
                return KEY_TAB;
            }
        }
    }
    // The scroll bars, while button 1 is held.
    if (event.fs & Button1Bits) {
        ScrollBarPos vbar;
        vbar.top = FirstListRow;
        vbar.bottom = LastListRow;
        vbar.left = vbar.right = 58;
        vbar.vertical = true;
        KeyCode bar = 0;
        const int thumb = ScrollThumb(FirstListRow, LastListRow, CursorIndex(p), 1, std::max<int>(1, p.count));
        if (ScrollBarHit(event, vbar, thumb, bar)) {
            event = MouseEvent{};
            if (bar == KEY_UP || bar == KEY_DOWN) {
                // The cursor goes to the edge first, so that the queued key scrolls.
                p.cursorRow = static_cast<std::int16_t>(bar == KEY_UP ? 1 : std::max(1, Loop.rowsShown));
                PutKey(0, static_cast<std::uint8_t>(bar - 256));
                return 0;
            }
            return bar;
        }
        ScrollBarPos hbar;
        hbar.top = hbar.bottom = 21;
        hbar.left = 0;
        hbar.right = 58;
        hbar.vertical = false;
        const int hthumb = ScrollThumb(0, 58, ColumnView, 0, ColumnViewCount);
        if (ScrollBarHit(event, hbar, hthumb, bar)) {
            event = MouseEvent{};
            if (bar == KEY_CTRL_LEFT) bar = KEY_LEFT;
            if (bar == KEY_CTRL_RIGHT) bar = KEY_RIGHT;
            return bar;
        }
    }
    return 0;
}

