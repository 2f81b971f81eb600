// The character-cell screen: geometry, the current attribute, the colour scheme and its
// role attributes, and the drawing primitives. There is no off-screen model: the
// session's screen (VIO handle 0) is the store, and whoever draws over cells saves them
// first and writes them back when done.
//
// Coordinates are 0-based screen rows and columns; a rectangle is top, left, bottom,
// right, all inclusive. Layouts use fixed 80 x 25 positions.
//
// A cell is two bytes, character then attribute. A full-screen cell buffer holds
// ScreenBytes bytes, row-major, row 0 first. Attribute bits: 0-3 foreground (0x08 the
// intensity bit), 4-6 background, 7 blink.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/format.h"

// ---- Geometry (set once at start-up by InitScreenGeometry) -------------------------

extern std::uint16_t ScreenCols;
extern std::uint16_t ScreenRows;
extern std::uint16_t ScreenBytes;  // ScreenRows * ScreenCols * 2
// VioGetMode into the three values above.
void InitScreenGeometry();

// ---- Attributes and colour scheme ------------------------------------------------

// Attribute of every write primitive below; starts as 0x07.
extern std::uint8_t CurAttr;
// 1 while the colour scheme is in use, 0 for the monochrome scheme.
extern std::uint16_t ColorMode;

// The 18 base values every role attribute is composed of; filled from the colour or the
// monochrome column by SetupColors.
struct ColorTableRecord {
    std::uint8_t black;
    std::uint8_t blue;
    std::uint8_t green;
    std::uint8_t cyan;
    std::uint8_t red;
    std::uint8_t magenta;
    std::uint8_t brown;
    std::uint8_t lightGrey;
    std::uint8_t darkGrey;
    std::uint8_t yellow;
    std::uint8_t blueBg;
    std::uint8_t greenBg;
    std::uint8_t cyanBg;
    std::uint8_t redBg;
    std::uint8_t magentaBg;
    std::uint8_t brownBg;
    std::uint8_t lightGreyBg;
    std::uint8_t blink;
};
extern ColorTableRecord ColorTable;

// Role attributes (colour value / monochrome value).
extern std::uint8_t AttrWindow;       // 0x1E / 0x07 boxes, dialogs, progress and start-up boxes
extern std::uint8_t AttrPanel;        // 0x71 / 0x70 full-screen views and key bars
extern std::uint8_t AttrPanelBar;     // 0x70 / 0x70 reverse-video bars
extern std::uint8_t AttrPanelFrame;   // 0x70 / 0x70 panel and tree frames
extern std::uint8_t AttrError;        // 0x4F / 0x70 error, warning and out-of-memory boxes
extern std::uint8_t AttrMenuBar;      // 0x30 / 0x70 menu bar and pull-down menus
extern std::uint8_t AttrMenuHot;      // 0x3F / 0x7F hotkey letters of menus
extern std::uint8_t AttrMenuSel;      // 0x1F / 0x07 selected menu title or entry
extern std::uint8_t AttrSubMenu;      // 0x20 / 0x70 submenu boxes
extern std::uint8_t AttrSubMenuHot;   // 0x2F / 0x7F hotkey letters of submenus
extern std::uint8_t AttrKeyHot;       // 0x1B / 0x0F hotkey of the selected entry, key names
extern std::uint8_t AttrButton;       // 0x30 / 0x70 buttons of button style 4
extern std::uint8_t AttrButtonHot;    // 0x3F / 0x7F hotkey letters of style-4 buttons
extern std::uint8_t AttrField;        // 0x70 / 0x70 input field not being edited
extern std::uint8_t AttrFieldActive;  // 0x30 / 0x70 input field being edited
extern std::uint8_t AttrPointer;      // 0x0E / 0x0F the software mouse pointer cell
extern std::uint8_t AttrListBar;      // 0x0A / 0x0F scroll marks of list boxes
extern std::uint8_t AttrHighlight;    // 0x7E / 0x7F highlighted text in tree and help
extern std::uint8_t AttrPanelAccent;  // 0x74 / 0x70 accent text in status lines, hex editor
extern std::uint8_t AttrNotice;       // 0x4E / 0x07 notices of viewer, panel and tree
extern std::uint8_t AttrEaText;       // 0x17 / 0x70 text of the EA viewer
extern std::uint8_t AttrEaBar;        // 0x30 / 0x07 bars of the EA viewer

// Chooses the scheme once at start-up, after the configuration is read: monochrome when
// the display is not a colour display (IsColorDisplay 0) or when monoRequested (the
// boolean "mono" of section "Misc"); then sets ColorMode, fills ColorTable and composes
// the role attributes. Until it is called the colour scheme is in place.
void SetupColors(bool monoRequested);

// ---- Attribute and cursor ----------------------------------------------------------

// Sets CurAttr; returns the previous value so that it can be put back.
std::uint8_t SetAttr(std::uint8_t attr);
std::uint8_t GetAttr();
// (attr >> 4) | (attr & 0xF0) | 0x08: the background as a bright foreground on itself.
std::uint8_t BrightOfBackground(std::uint8_t attr);
std::uint8_t ReadAttr(int row, int col);
std::uint8_t ReadChar(int row, int col);
int GetCursorRow();
int GetCursorCol();
void SetCursor(int row, int col);
// Makes the cursor visible or hidden, keeping its shape; returns 1 if it was visible
// before the call, else 0.
int ShowCursor(bool visible);
// 0 when VioGetMode reports a monochrome-compatible mode, else 1.
int IsColorDisplay();

// ---- Text output, all in CurAttr ------------------------------------------------------

// Writes text; the cursor moves to the cell after it.
void PutStr(std::string_view text, int row, int col);
// The same without moving the cursor.
void PutStrAt(std::string_view text, int row, int col);
// At most n characters of text, then blanks up to n cells; cursor to col + n.
void PutField(std::string_view text, int row, int col, int n);
// Writes at column 40 - length/2 of an 80-column line; returns that column (0 for a
// text wider than the line, which is then written from column 0).
int PutCentered(std::string_view text, int row);
// One cell; cursor to col + 1.
void PutChar(char ch, int row, int col);

// Formats value into a field of width characters in the number styles of
// base/format.h (NumGrouped, NumZeroPad, NumLeft: left-aligned, blanks appended up to
// the field) and writes it with PutStr. A negative value is written as "-" and its magnitude.
void PutNumber(std::int32_t value, int row, int col, int width, unsigned style);

// ---- Lines, clearing and scrolling ----------------------------------------------------

// Single line (0xC4) over 80 cells from column 0; cursor to (row, 0), or (0, 0) on row 24.
void HLineFull(int row);
// Single line col1..col2; cursor to (row, col2 + 1), or (row, col2) when col2 >= 79.
void HLine(int row, int col1, int col2);
// Single line (0xB3) row1..row2; cursor to (row2, col + 1), or (row2, col) when col >= 79.
void VLine(int col, int row1, int row2);
// Double lines (0xCD, 0xBA); the cursor stays.
void HLineDouble(int row, int col1, int col2);
void VLineDouble(int col, int row1, int row2);
// Blanks in attr over the whole screen / the rectangle.
void ClearScreen(std::uint8_t attr);
void ClearRect(int top, int left, int bottom, int right, std::uint8_t attr);
// n < 0: up by -n lines (left by -n columns); n >= 0: down (right) by n. New cells are
// blanks in CurAttr.
void ScrollVert(int top, int left, int bottom, int right, int n);
void ScrollHorz(int top, int left, int bottom, int right, int n);
// Sets the attribute of every cell of the rectangle; characters stay.
void SetAttrRect(int top, int left, int bottom, int right, std::uint8_t attr);

// ---- Whole-screen and rectangle buffers ------------------------------------------------

// buffer: ScreenBytes bytes.
void SaveScreen(std::uint8_t* buffer);
// Writes the whole screen back, then redraws the clock.
void RestoreScreen(const std::uint8_t* buffer);
void RestoreScreenNoClock(const std::uint8_t* buffer);
// Row r of the rectangle lives at buffer + r * (right - left + 1) * 2 (r the absolute
// row), so a full-screen buffer always suffices.
void SaveRect(std::uint8_t* buffer, int top, int left, int bottom, int right);
// Writes the rows back; with top 0 the clock is redrawn afterwards.
void RestoreRect(const std::uint8_t* buffer, int top, int left, int bottom, int right);
// The clock text (see input.h) at row 0, column 63, in the attribute cell (0, 63) has.
void DrawClock();

// ---- Frames and shadow -------------------------------------------------------------------

void DrawFrame(int top, int left, int bottom, int right, std::uint8_t attr);
// Composed in a copy of the screen and written in one piece.
void DrawDoubleFrame(int top, int left, int bottom, int right, std::uint8_t attr);
// One row below and one column right, darkened (attribute AND 0x07); nothing at all when
// the rectangle reaches the last row or the last column.
void DrawShadow(int top, int left, int bottom, int right);

// ---- Allocation (failures end the program with the routine's tag) -----------------------

// A ScreenBytes buffer from the heap, uninitialised ("GetScrMem()"). FreeScrMem frees it.
std::uint8_t* GetScrMem();
void FreeScrMem(std::uint8_t* buffer);
// A new segment of ScreenBytes holding a copy of the whole screen ("AllocScreen()").
// FreeScreen gives it back.
std::uint8_t* AllocScreen();
void FreeScreen(std::uint8_t* segment);

// Owners for the two kinds of buffer, for code that wants the release done for it.
class ScreenBuffer {  // GetScrMem / FreeScrMem
public:
    ScreenBuffer() : cells_(GetScrMem()) {}
    ~ScreenBuffer() { FreeScrMem(cells_); }
    ScreenBuffer(const ScreenBuffer&) = delete;
    ScreenBuffer& operator=(const ScreenBuffer&) = delete;
    std::uint8_t* get() const { return cells_; }

private:
    std::uint8_t* cells_;
};
class ScreenCopy {  // AllocScreen / FreeScreen
public:
    ScreenCopy() : cells_(AllocScreen()) {}
    ~ScreenCopy() { FreeScreen(cells_); }
    ScreenCopy(const ScreenCopy&) = delete;
    ScreenCopy& operator=(const ScreenCopy&) = delete;
    std::uint8_t* get() const { return cells_; }
    // Puts the copied screen back (with the clock).
    void Restore() const { RestoreScreen(cells_); }

private:
    std::uint8_t* cells_;
};
