// List boxes: one generic engine, RunListBox, shows a list longer than its area. It
// knows nothing about the items: the caller describes the list in a ListBox record and
// draws one line on request; an optional key routine sees every event first and an
// optional move routine follows the current item. The engine moves the selection bar,
// scrolls vertically and horizontally, draws the scroll bars, handles clicks, drags and
// double clicks, and shows the "End of list reached" / "Top of list reached" notices.
//
// The scroll-bar helpers here are shared with the table lists and the file panel.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/input.h"
#include "ui/box.h"

// ---- List boxes ------------------------------------------------------------------------

enum : std::uint16_t {
    LB_SCROLL = 0x01,  // scroll mode: no selection bar, the keys scroll the view (texts)
};

// Flags returned by the key routine.
enum : int {
    LBK_REDRAW = 0x02,   // redraw every line (and the key bar)
    LBK_LEAVE4 = 0x04,   // leave with result 4
    LBK_LEAVE16 = 0x10,  // leave with result 16
};

struct ListBox;

// Draws item (1..count) on screen row row from column col over the list's width
// (right - left cells), starting at the list's hOffset, in attr.
using ListDrawLine = std::function<void(ListBox& list, int item, int row, int col, std::uint8_t attr)>;
// Sees every event before the engine acts on it; may change or clear key (0: the engine
// does nothing with it). Returns LBK_* flags.
using ListKeyRoutine = std::function<int(ListBox& list, KeyCode& key, MouseEvent& event)>;
// Called after each redraw and whenever the current item changed.
using ListMoveRoutine = std::function<void(ListBox& list, int current)>;

// Filled by the caller; the engine changes only hOffset, current and (when it built
// one) keyBar.
struct ListBox {
    const void* items = nullptr;    // the caller's item data (WinListBox: const std::vector<std::string>*)
    std::int16_t count = 0;         // number of items, numbered from 1
    std::string header;             // WinListBox: line above the list ("" = none)
    std::string footer;             // WinListBox: line below the list ("" = none)
    Button* keyBar = nullptr;       // row 24; built by the engine when null and mode is 0
    std::int16_t hScrollMax = 0;    // largest horizontal offset; 0 = no horizontal scrolling
    std::int16_t hOffset = 0;       // current horizontal offset
    std::int16_t current = 1;       // in: the item to start on; out: the item under the bar
    std::int16_t left = 0;          // list area: columns left .. right - 1,
    std::int16_t right = 0;         //            rows top .. bottom - 1
    std::int16_t top = 0;
    std::int16_t bottom = 0;
    std::uint16_t flags = 0;        // LB_SCROLL
    std::uint8_t attr = 0;          // attribute of the lines
    std::uint8_t barAttr = 0;       // attribute of the selection bar
    ListDrawLine drawLine;          // required
    ListKeyRoutine onKey;           // optional
    ListMoveRoutine onMove;         // optional
    std::int16_t mode = 0;          // GetCommand mode: 0 plain lists, 5 the allocation list
};

// Runs the list until it is left: 27 for Esc, 4 or 16 when the key routine asked to
// leave. current always holds the item under the bar. The vertical scroll bar is drawn
// in column right (rows top .. bottom - 1) while the items do not fit, the horizontal
// one on row bottom (columns left .. right - 1) while hScrollMax is above 0.
int RunListBox(ListBox& list);

// A list of texts in a framed box: box is the rectangle (inclusive) that is cleared in
// list.attr and gets a single frame and a shadow; a header and a footer line, when
// given, are set off by separator lines. list.items must point to a
// std::vector<std::string> (count is clipped to its size). The list area is derived
// from the box. Stores the final key of RunListBox through result (may be null) and
// returns the current item.
int WinListBox(ListBox& list, const BoxRect& box, int* result);

// Shows "End of list reached" (direction 1) or "Top of list reached" (any other value)
// in AttrError for 400 ms, discards keys typed meanwhile (waiting 300 ms more each time
// some are found) and restores the screen.
void EndOfList(int direction);

// ---- Scroll bars ----------------------------------------------------------------------

// Where a scroll bar lies on the screen: a vertical bar is the column left == right,
// rows top..bottom; a horizontal bar the row top == bottom, columns left..right.
struct ScrollBarPos {
    std::int16_t top = 0;
    std::int16_t left = 0;
    std::int16_t bottom = 0;
    std::int16_t right = 0;
    bool vertical = true;
};

// Thumb cell for value (1..count for a vertical bar, 0..maximum for a horizontal one):
// the first track cell for the first value, the last track cell for the last. first and
// last are the end cells (arrows) of the bar; -1 when the bar has no track.
int ScrollThumb(int first, int last, std::int32_t value, std::int32_t lowest, std::int32_t highest);

// 0x18 on top, 0x19 at the bottom in light grey, the track in AttrPanelBar and the thumb
// 0xDB in AttrListBar at the row of current within 1..count. Returns the thumb row.
int DrawVScrollBar(int col, int top, int bottom, int current, int count);
// The same along a row (0x1B left, 0x1A right) for offset within 0..maximum. Returns
// the thumb column.
int DrawHScrollBar(int row, int left, int right, int offset, int maximum);

// Turns a press on a scroll bar into a key. Vertical: the first cell Up, the last Down,
// the track before the thumb PgUp, after it PgDn. Horizontal: Left, Right, Ctrl+Left,
// Ctrl+Right. With the left Shift key held the directions are swapped. Page steps sleep
// 75 ms (so that a held button repeats at a readable pace). Returns 1 when the event
// lies on the bar (key is then the key, or 0 on the thumb), else 0 and key unchanged.
int ScrollBarHit(const MouseEvent& event, const ScrollBarPos& bar, int thumb, KeyCode& key);

// The scroll bars of a list as they are on the screen now; a bar not shown is left out.
struct ListScrollBars {
    bool vShown = false;
    ScrollBarPos v;
    int vThumb = -1;
    bool hShown = false;
    ScrollBarPos h;
    int hThumb = -1;
};

// A press on a list's scroll bar, repeated while button 1 stays down.
struct ScrollBarRepeat {
    KeyCode key = 0;     // the key the press gave; 0: no repeat
    MouseEvent press{};  // the press itself
};

// ScrollBarHit on the vertical bar, then on the horizontal one. A hit starts a repeat
// of its key; returns whether the event lies on a bar.
bool ListScrollBarHit(const MouseEvent& event, const ListScrollBars& bars, ScrollBarRepeat& repeat, KeyCode& key);

// While a repeat runs and button 1 stays down, the bar under the pointer decides again:
// key is the repeated key (line steps after 40 ms), or 0 once the pointer gives another
// key (paging stops when the thumb reaches the pointer, the direction would turn), which
// ends the repeat; returns true. Otherwise ends the repeat and returns false.
bool NextScrollBarRepeat(const ListScrollBars& bars, ScrollBarRepeat& repeat, KeyCode& key);
