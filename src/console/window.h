// Windows: rectangles with frame, shadow, title and a button row that save the screen
// they cover. Windows open and close strictly nested; the most recent one is closed
// first. Every user calls, in this order:
//   WinAlloc, fill title/top/left/width/height/flags/attr/buttons/buttonStyle,
//   WinOpen, WinDraw, [WinSaveArea], window-relative writes, WinClose, WinFree
// (and frees its button list itself, after WinClose).
#pragma once

#include <cstdint>
#include <string_view>

struct Button;  // ui/box.h

// Window flags.
enum : std::uint16_t {
    WF_SHADOW = 0x01,      // shadow below and right of the window
    WF_DOUBLE = 0x02,      // double-line frame
    WF_SINGLE = 0x04,      // single-line frame
    WF_NOCLEAR = 0x08,     // no clearing, no frame, no shadow
    WF_CENTER = 0x10,      // placed in the middle of the screen by WinOpen
    WF_SCROLLUP = 0x20,    // each window-relative text write first scrolls the interior up
    WF_SCROLLDOWN = 0x40,  // ... or down, by one line
};

constexpr int WIN_TITLE_SIZE = 81;  // bytes of the title buffer, terminator included

// The rectangle covers rows top..top+height and columns left..left+width, inclusive.
struct Window {
    Window* prev;              // previous window in the stack
    Window* next;              // next (more recent) window; null for the top window
    std::uint8_t* screenSave;  // the whole screen as it was before WinDraw
    std::uint8_t* areaSave;    // the window's rectangle, saved by WinSaveArea
    char* title;               // WIN_TITLE_SIZE bytes; "" for none
    std::int16_t top;
    std::int16_t left;
    std::int16_t width;        // right column = left + width
    std::int16_t height;       // bottom row = top + height
    std::uint16_t flags;       // WF_*
    std::uint8_t attr;         // attribute of the window area
    Button* buttons;           // drawn on the second-last row; null for none
    std::int16_t buttonStyle;  // button colour style (every window of the system uses 4)
    bool areaSaved;            // WinSaveArea has filled areaSave (WinRestore mode 2 needs it)
};

// A zero-filled window with an empty title buffer and two full-screen buffers, stored
// through win; returns 0. Failure ends the program ("WinAlloc()").
int WinAlloc(Window*& win);
// Copies at most 80 characters of text into the title buffer.
void WinSetTitle(Window* win, std::string_view text);
// Links the window to the top of the stack; with WF_CENTER sets top = 12 - height/2 and
// left = 39 - width/2 (fixed 80 x 25 centre). Returns 0.
int WinOpen(Window* win);
// Saves the screen, clears the area, draws frame, shadow, buttons and title. Returns 0.
int WinDraw(Window* win);
// Reads the window's rectangle into areaSave.
void WinSaveArea(Window* win);
// mode 1: the whole screen back as before WinDraw (clock redrawn); mode 2: the saved
// area back (WinSaveArea) and, for a WF_SHADOW window, its shadow again; other modes:
// nothing. A null window does nothing.
void WinRestore(Window* win, int mode);
// WinRestore with mode, unlinks the window and frees its title and both buffers.
void WinClose(Window* win, int mode);
// Frees the record (not its button list).
void WinFree(Window* win);
// The last window of the stack, or the empty head record when none is open.
Window* TopWindow();

// Window-relative operations: row and col count from the window's top and left; the
// attribute is used for this write only (CurAttr is put back). In a WF_SCROLLUP or
// WF_SCROLLDOWN window each text write first scrolls the interior by one line.
void WinPutStr(Window* win, std::string_view text, int row, int col, std::uint8_t attr);
// At column left + width/2 - length/2.
void WinPutCentered(Window* win, std::string_view text, int row, std::uint8_t attr);
// PutField with n reduced to width - col when it would pass the window's width.
void WinPutField(Window* win, std::string_view text, int row, int col, int n, std::uint8_t attr);
// Right-aligned, blank-padded number in width cells.
void WinPutNumber(Window* win, std::int32_t value, int row, int col, int width, std::uint8_t attr);
void WinClearRect(Window* win, int r0, int c0, int r1, int c1, std::uint8_t attr);
// Cursor row and column relative to the top window.
int WinCursorRow();
int WinCursorCol();
