// The table list engine: a list object holds rows of typed cells described by column
// descriptors; ListRun lays the columns out, draws the visible part (frame, title,
// separators, heading, footer, scroll bars), moves a selection bar or scrolls a plain
// view, marks rows, searches them (Find, Next Find) and prints them to a file. Callers
// supply rows, columns, optional callbacks and a key routine; the engine knows nothing
// about what the rows mean. PickList, the chooser for a list of texts, runs on it.
//
// Life of a list:
//   ListCreate -> ListAddColumn ... -> ListAlloc -> (ListRowSlot + ListAddRow) ...
//   -> ListRun (possibly several times) -> ListFree
//
// Rows are numbered from 0 inside the engine (top, bottom, current); the position line
// and PickList count from 1. A row is an array of cell pointers, one per column, each
// pointing at a value of its column's type (a null pointer shows blanks). The storage
// of a row normally comes from ListRowSlot, which the engine owns and frees; the cells
// may point into it or into the caller's own data, which must outlive the list.
//
// Only the rows of the page are formatted and drawn, so a page and a bar move cost the
// same for 16 rows as for 16,000.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/input.h"

struct Button;  // ui/box.h

// ---- Options ---------------------------------------------------------------------------

enum : std::uint16_t {
    LO_FRAME = 0x0001,        // single frame around the box
    LO_DFRAME = 0x0002,       // double frame around the box
    LO_SELECT = 0x0004,       // Esc leaves; Enter, a row's key value or a click on a row
                              // leaves with that row's key value
    LO_SHADOW = 0x0020,       // shadow under the box
    LO_HBAR = 0x0040,         // horizontal scroll bar
    LO_VBAR = 0x0080,         // vertical scroll bar
    LO_MARKS = 0x0100,        // rows can be marked (Space, mouse)
    LO_DRAGMARK = 0x0200,     // clicks and drags toggle the marks of the rows they touch
    LO_FIND = 0x0400,         // Find (F) and Next Find (N)
                              // 0x0800 is accepted (the comparison results set it) and
                              // has no effect
    LO_SCROLL = 0x1000,       // no bar, the keys move the view; position line "Line :"
    LO_NOCLICKMARK = 0x2000,  // a click does not clear the marks
};

// What the next round draws (ListTable::redraw); several may be set, the widest wins.
enum : std::uint16_t {
    LR_ALL = 1,         // layout and everything
    LR_PAGE = 2,        // the heading and the rows of the page
    LR_SCROLLUP = 4,    // the rows move up one line; the new bottom line is drawn
    LR_SCROLLDOWN = 8,  // the rows move down one line; the new top line is drawn
    LR_BAR = 16,        // only the old and the new bar rows are recoloured
};

// ListTable::state.
enum : std::int16_t {
    LS_LEAVE = 0,    // ListRun returns
    LS_REFILL = 2,   // the rows are discarded (rowCount 0) and another round runs, in
                     // which a callback fills the list anew
    LS_RUNNING = 4,
};

// The value of a geometry field that is derived from the box.
constexpr std::int16_t LIST_DERIVED = 999;

// ---- Columns ---------------------------------------------------------------------------

// Column flags: the type of the cells and how they are shown.
enum : std::uint16_t {
    CF_CHAR = 0x0001,       // char: the character; width 1
    CF_TEXT = 0x0002,       // const char* text: cut to textWidth (whole when 0); searched by Find
    CF_LONG = 0x0004,       // int32: FormatNumber with numberWidth
    CF_SHORT = 0x0008,      // int16: the same
    CF_MARK = 0x0010,       // int16 flag: markChar when non-zero, else blank; width 1
    CF_FREE = 0x0020,       // const char* text: the whole text; width textWidth or its length
    CF_KEY = 0x0040,        // int16: not shown; the row's key value in LO_SELECT mode
    CF_HIDDEN = 0x0080,     // not shown (width 0)
    CF_DATETIME = 0x0100,   // int32 seconds since 1970-01-01 00:00 UTC: DateTimeText; width 17
    CF_GROUP = 0x0200,      // numbers with group separators: width + numberWidth / 3
    CF_DURATION = 0x0400,   // uint32 seconds: DurationText; width 8
    CF_DAYS = 0x0800,       // int32 seconds: the whole days with FormatNumber
    CF_AUTOWIDTH = 0x1000,  // textWidth becomes the longest text of the column
    CF_FIXED = 0x2000,      // this column and those before it do not scroll horizontally
};

constexpr std::size_t LIST_TITLE_MAX = 80;

// One column descriptor (ListAddColumn allocates it cleared; the caller fills it).
struct ListColumn {
    std::uint16_t flags = 0;
    std::uint16_t textWidth = 0;    // text columns; 0 = the text's own length
    std::uint16_t numberWidth = 0;  // digits of a number column
    std::uint16_t gap = 0;          // blank columns in front of this column
    std::uint16_t start = 0;        // computed: start column within the line
    std::string title;              // heading above the column (at most 80 characters); "" none
};

using ListCell = const void*;
using ListRow = ListCell*;  // columnCount cell pointers

// ---- The list --------------------------------------------------------------------------

struct ListTable;
// Callbacks (list, key, mouse event). The key routine may replace the key (0 drops it),
// set redraw, or set state (LS_LEAVE, LS_REFILL).
using ListHook = std::function<void(ListTable& list, KeyCode& key, MouseEvent& event)>;

// Rows stored in the engine's own blocks (ListRowSlot).
struct ListRowBlock {
    std::unique_ptr<std::max_align_t[]> data;
    std::size_t size = 0;
};

struct ListTable {
    Button* keyBar = nullptr;     // row 24, shown and polled while the list runs; null: none
    // Scroll-bar places (0: derived by the layout). Horizontal bar: row, first and last
    // column, thumb column; vertical bar: column, first and last row, thumb row.
    std::int16_t hBarRow = 0, hBarLeft = 0, hBarRight = 0, hThumb = 0;
    std::int16_t vBarCol = 0, vBarTop = 0, vBarBottom = 0, vThumb = 0;
    Button* buttons = nullptr;    // interpreted together with the keys
    std::string title;            // centred on the box's top row; "" none
    std::string footer;           // below the list (under the horizontal bar); "" none
    std::int16_t headingRow = 0;  // screen row of the heading line (0: none)
    std::array<std::int16_t, 2> separatorRows{};  // rows of separator lines across the box; 0 none
    std::string searchText;       // Find's text, 40 characters, blank-padded
    std::vector<char> lineBuffer; // one drawn or printed line
    std::uint16_t lineBufferSize = 0;  // default 1024
    std::vector<ListRow> rows;    // maxRows entries after ListAlloc
    std::array<ListColumn*, 256> columns{};  // display order; null after the last
    std::vector<std::uint8_t> marks;  // one per row (non-zero marked); LO_MARKS only
    std::int16_t columnCount = 0;
    // Row counts and positions are 32-bit: an archive's listing can hold far more rows
    // than a 16-bit count reaches.
    std::int32_t maxRows = 0;         // capacity of rows and marks; default 16,000
    std::int32_t rowsAllocated = 0;   // rows whose slot has storage (the slots' high mark)
    std::int32_t rowCount = 0;        // rows in the list
    std::uint16_t lineWidth = 0;      // width of a whole line
    std::int16_t hOffset = 0;         // horizontal scroll offset
    std::uint8_t attrNormal = 0;      // the box
    std::uint8_t attrRow = 0;         // the rows
    std::uint8_t attrBar = 0;         // the row under the bar
    std::uint8_t attrMarked = 0;      // marked rows
    std::uint8_t attrHeading = 0;     // the heading line (0: attrNormal)
    std::uint8_t markChar = 0;        // shown in CF_MARK columns
    // The box rectangle and the rows' rectangle inside it, inclusive; LIST_DERIVED (the
    // initial value) means derived from the box.
    std::int16_t boxTop = LIST_DERIVED, boxLeft = LIST_DERIVED, boxBottom = LIST_DERIVED,
                 boxRight = LIST_DERIVED;
    std::int16_t listTop = LIST_DERIVED, listLeft = LIST_DERIVED, listBottom = LIST_DERIVED,
                 listRight = LIST_DERIVED;
    std::uint16_t fixedWidth = 0;     // leading columns that do not scroll (CF_FIXED)
    std::uint16_t options = 0;        // LO_*
    std::int32_t top = 0;             // first visible row
    std::int32_t bottom = 0;          // last visible row (top + visible rows - 1)
    std::int32_t current = 0;         // the row under the bar
    std::int32_t previous = 0;        // the row under the bar before the last key
    std::uint16_t redraw = LR_ALL;    // LR_*
    ListHook roundHook;               // start of every round, before the drawing
    ListHook keyHook;                 // after a key was read and mouse handling done
    std::int16_t state = LS_RUNNING;  // LS_*

    // Engine state: the storage behind ListRowSlot by slot, and the heading line built
    // by the layout.
    std::vector<ListRowBlock> rowBlocks;
    std::string headingLine;
};

// Allocates a cleared list with markChar, the LIST_DERIVED geometry and searchText
// (from TextSearchText). Returns 0.
int ListCreate(ListTable*& list);
// Appends a cleared descriptor (at most 255 columns; null beyond) and returns it in out.
int ListAddColumn(ListTable& list, ListColumn*& out);
// The row array (maxRows, default 16,000), the marks (LO_MARKS) and the line buffer
// (lineBufferSize, default 1024). Call after the columns and options are set, before
// the rows. Returns 0.
int ListAlloc(ListTable& list);
// The storage of the next row (zero-filled, at least size bytes): the slot's block when
// it has one that large, else a new one. null when the list is full.
int ListRowSlot(ListTable& list, std::size_t size, void*& out);
// Stores the row at the next index. Returns 0, or 1 (nothing stored) when the list
// already holds maxRows rows.
int ListAddRow(ListTable& list, ListRow row);
// Runs the list until state becomes LS_LEAVE; the last key (or the chosen row's key
// value in LO_SELECT mode) is left in key. Returns 0.
int ListRun(ListTable& list, KeyCode& key);
// Frees every row, column and buffer and the list itself (and its buttons and key bar);
// list becomes null.
void ListFree(ListTable*& list);

// Find (newSearch 1: asks for the text, searches from row 0) or Next Find (0: from the
// row after current). No wrap: "Not found" at the end. Returns 1 on a hit, else 0.
int ListFind(ListTable& list, int newSearch);
// Asks for the print file and writes the heading and the rows (only the marked ones
// with onlyMarked), CR LF after each line. Returns 0, the key that closed the name
// dialog, or the OS/2 code of a failed open or write.
int ListPrint(ListTable& list, int onlyMarked);

int ListAnyMarked(const ListTable& list);
int ListCountMarked(const ListTable& list);
void ListSetAllMarks(ListTable& list, std::uint8_t value);

// The standard key routine: P prints all rows; Enter leaves unless LO_SCROLL; Esc
// leaves; F and N run ListFind with LO_FIND.
void ListStdKeys(ListTable& list, KeyCode& key, MouseEvent& event);
// "Entry:" (or "Line :" under LO_SCROLL), the current row (1-based, 0 when empty) in 4
// characters, "/" and rowCount in 4 characters, at (listBottom + 2, listRight - 14);
// numbers of five digits and more move its start left by what they add.
void ListPositionLine(ListTable& list);

// ---- Cell texts -----------------------------------------------------------------------

// "dd.mm.yy hh:mm:ss" of the local time of t (seconds since 1970-01-01 00:00 UTC; values
// before 1980-01-01 00:00 UTC count as that); the day blank-padded. 17 characters.
std::string DateTimeText(std::int32_t t);
// 8 characters. Up to 24 hours: hours (blank-padded, 2), ".", minutes, ".", seconds
// (" 1.05.08", "24.00.00"). Above 24 hours: days (blank-padded, 2; "**" above 99), "D",
// the hours of the last day, ".", minutes (" 1D02.03"): beyond a day the seconds say
// less than the hours, so they give way.
std::string DurationText(std::uint32_t s);

// The text of row (0-based) as drawn: the whole line, no horizontal offset, trailing
// blanks kept (lineWidth characters, at most lineBufferSize). Valid after ListRun's
// layout or ListLayout.
std::string ListLineText(ListTable& list, int row);
// Lays the columns out and derives the geometry (ListRun does this itself).
void ListLayout(ListTable& list);

// ---- Pick lists ------------------------------------------------------------------------

// Options of a pick-list description.
enum : std::uint16_t {
    PO_SORT = 0x01,      // sort the texts (program's upper-casing order) before showing
    PO_FIND = 0x04,      // Find and Next Find (key bar items and LO_FIND)
    PO_NOSELECT = 0x10,  // no "RETURN Select" key-bar item
};

struct PickDesc {
    Button* keyBar = nullptr;        // null: built ("ESC", "RETURN Select", Find, "Print")
    std::int16_t width = 60;         // box width (right = left + width)
    std::int16_t height = 18;        // box height (bottom = top + height)
    std::int32_t maxEntries = 0;     // 0 = 225; texts beyond it are not added
    std::int16_t headerLines = 0;    // rows above the list: the heading (0 or 1)
    std::int16_t footerLines = 0;    // rows below the list: the footer (0 or 1)
    std::uint8_t attr = 0;           // 0 = AttrPanel
    std::uint8_t barAttr = 0;        // 0 = AttrPanelBar
    std::uint16_t pickOptions = 0;   // PO_*
    std::uint16_t listOptions = 0;   // LO_*; 0 = LO_FRAME | LO_SHADOW | LO_HBAR | LO_VBAR (0x00E1)
    std::string title;
    std::string heading;             // title of the single text column
    std::string footer;
    ListHook keyHook;                // null: ListStdKeys
    std::int32_t current = 1;        // item to start on (1-based)
    std::vector<std::string> texts;  // the lines
    KeyCode lastKey = 0;             // out: the key that ended the list
};

// A new, empty description. Returns 0.
int PickDescCreate(PickDesc*& desc);
// Appends one line; 1 when the description holds maxEntries lines already (not added).
int PickDescAddText(PickDesc& desc, const std::string& text);
// Frees the description with its texts (and a key bar it was given); desc becomes null.
void PickDescFree(PickDesc*& desc);
// The chooser: a box centred on the screen with the texts. Returns the chosen item
// (1-based, into desc.texts, which PO_SORT has sorted) after Enter or a double click,
// 0 when left with Esc (or any other way).
int PickList(PickDesc& desc);
