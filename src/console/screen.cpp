// Screen geometry, the colour scheme and the drawing primitives. All output goes straight
// into the session's cells through VIO; return codes of the drawing calls are not
// checked (a failed write simply shows nothing).
#include "console/screen.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "console/input.h"
#include "console/input_internal.h"
#include "base/memory.h"
#include "os2/dosproc.h"
#include "os2/vio.h"
#include "base/format.h"

// Draws text, lines, frames and scrolled or cleared rectangles as character and attribute cells,
// and saves and restores parts of the screen. InitScreenGeometry and SetupColors fill the shared
// geometry and colour variables at start-up; the drawing routines clip against the geometry, so it
// has to be right before anything is drawn or a buffer is allocated. Text and single lines take
// their colour from CurAttr, while frames, clearing and recolouring are handed an attribute.
// Routines that save, recolour or scroll cells first take the mouse pointer off the screen.
// Restoring row 0 brings back an old time, so the clock is then drawn again.
std::uint16_t ScreenCols = 80;
std::uint16_t ScreenRows = 25;
// Size of a full screen image at two bytes a cell, 4000 for 80 x 25. The screen buffers are
// allocated and copied by this number, so a buffer must not outlive a change of geometry.
std::uint16_t ScreenBytes = 80 * 25 * 2;

// Attribute layout is background in the high four bits and foreground in the low four; 0x07 is
// light grey on black.
std::uint8_t CurAttr = 0x07;
// 1 for the colour scheme, 0 for the monochrome one; set by SetupColors.
std::uint16_t ColorMode = 1;

namespace {

// Which entry of the colour table a role takes its background and foreground from.
enum Entry : std::uint8_t {
    // The order is the index into both columns below, so a new entry needs a value at the same
    // place in each of them and in FillTable.
    BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHT_GREY, DARK_GREY, YELLOW,
    BLUE_BG, GREEN_BG, CYAN_BG, RED_BG, MAGENTA_BG, BROWN_BG, LIGHT_GREY_BG, BLINK,
    ENTRY_COUNT
};

constexpr std::uint8_t kColorColumn[ENTRY_COUNT] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0E,
    0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80,
};
constexpr std::uint8_t kMonoColumn[ENTRY_COUNT] = {
    0x00, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x0F,
    0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70,
};

// Foreground intensity bit, ORed in by Compose for a bright recipe: CYAN 0x03 becomes 0x0B.
constexpr std::uint8_t kIntensity = 0x08;

// background | foreground (| intensity), per scheme. The monochrome scheme shows boxes
// and notices as plain light grey on black, so several roles are composed differently
// there rather than being the colour composition read through the monochrome column.
struct Recipe {
    Entry bg;
    Entry fg;
    bool bright;
};
// Ties one attribute variable to its two recipes. SetupColors writes through the pointer, so other
// code can go on reading the plain variable.
struct RoleRecord {
    std::uint8_t* role;
    Recipe color;
    Recipe mono;
};

}  // namespace

// Starts with the same values as kColorColumn, so the table is usable before SetupColors runs.
ColorTableRecord ColorTable = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0E,
                               0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};

// These initial values equal what the colour recipes in kRoles compose to. When a recipe changes,
// change the value here too, or drawing before SetupColors will look different from drawing after
// it.
std::uint8_t AttrWindow = 0x1E;
std::uint8_t AttrPanel = 0x71;
std::uint8_t AttrPanelBar = 0x70;
std::uint8_t AttrPanelFrame = 0x70;
std::uint8_t AttrError = 0x4F;
std::uint8_t AttrMenuBar = 0x30;
std::uint8_t AttrMenuHot = 0x3F;
std::uint8_t AttrMenuSel = 0x1F;
std::uint8_t AttrSubMenu = 0x20;
std::uint8_t AttrSubMenuHot = 0x2F;
std::uint8_t AttrKeyHot = 0x1B;
std::uint8_t AttrButton = 0x30;
std::uint8_t AttrButtonHot = 0x3F;
std::uint8_t AttrField = 0x70;
std::uint8_t AttrFieldActive = 0x30;
std::uint8_t AttrPointer = 0x0E;
std::uint8_t AttrListBar = 0x0A;
std::uint8_t AttrHighlight = 0x7E;
std::uint8_t AttrPanelAccent = 0x74;
std::uint8_t AttrNotice = 0x4E;
std::uint8_t AttrEaText = 0x17;
std::uint8_t AttrEaBar = 0x30;

namespace {

// One row per role: variable, colour recipe, monochrome recipe. A role missing here would keep its
// initial colour value even in the monochrome scheme.
const RoleRecord kRoles[] = {
    {&AttrWindow,      {BLUE_BG, YELLOW, false},           {BLACK, LIGHT_GREY, false}},
    {&AttrPanel,       {LIGHT_GREY_BG, BLUE, false},       {LIGHT_GREY_BG, BLACK, false}},
    {&AttrPanelBar,    {LIGHT_GREY_BG, BLACK, false},      {LIGHT_GREY_BG, BLACK, false}},
    {&AttrPanelFrame,  {LIGHT_GREY_BG, BLACK, false},      {LIGHT_GREY_BG, BLACK, false}},
    {&AttrError,       {RED_BG, LIGHT_GREY, true},         {RED_BG, BLACK, false}},
    {&AttrMenuBar,     {CYAN_BG, BLACK, false},            {CYAN_BG, BLACK, false}},
    {&AttrMenuHot,     {CYAN_BG, LIGHT_GREY, true},        {CYAN_BG, LIGHT_GREY, true}},
    {&AttrMenuSel,     {BLUE_BG, LIGHT_GREY, true},        {BLACK, LIGHT_GREY, false}},
    {&AttrSubMenu,     {GREEN_BG, BLACK, false},           {GREEN_BG, BLACK, false}},
    {&AttrSubMenuHot,  {GREEN_BG, LIGHT_GREY, true},       {GREEN_BG, LIGHT_GREY, true}},
    {&AttrKeyHot,      {BLUE_BG, CYAN, true},              {BLACK, YELLOW, false}},
    {&AttrButton,      {CYAN_BG, BLACK, false},            {CYAN_BG, BLACK, false}},
    {&AttrButtonHot,   {CYAN_BG, LIGHT_GREY, true},        {CYAN_BG, LIGHT_GREY, true}},
    {&AttrField,       {LIGHT_GREY_BG, BLACK, false},      {LIGHT_GREY_BG, BLACK, false}},
    {&AttrFieldActive, {CYAN_BG, BLACK, false},            {CYAN_BG, BLACK, false}},
    {&AttrPointer,     {BLACK, YELLOW, false},             {BLACK, YELLOW, false}},
    {&AttrListBar,     {BLACK, GREEN, true},               {BLACK, GREEN, true}},
    {&AttrHighlight,   {LIGHT_GREY_BG, YELLOW, false},     {LIGHT_GREY_BG, YELLOW, false}},
    {&AttrPanelAccent, {LIGHT_GREY_BG, RED, false},        {LIGHT_GREY_BG, BLACK, false}},
    {&AttrNotice,      {RED_BG, YELLOW, false},            {BLACK, LIGHT_GREY, false}},
    {&AttrEaText,      {BLUE_BG, LIGHT_GREY, false},       {BLUE_BG, BLACK, false}},
    {&AttrEaBar,       {CYAN_BG, BLACK, false},            {BLACK, LIGHT_GREY, false}},
};

std::uint8_t Compose(const std::uint8_t* column, const Recipe& r)
{
    // The parts are ORed, so a background entry must come first and leave the low bits clear.
    // AttrWindow in colour is 0x10 | 0x0E = 0x1E; AttrMenuHot in monochrome is 0x70 | 0x07 | 0x08
    // = 0x7F.
    return static_cast<std::uint8_t>(column[r.bg] | column[r.fg] | (r.bright ? kIntensity : 0));
}

void FillTable(const std::uint8_t* c)
{
    // Filled by position, so this order must stay that of the fields of ColorTableRecord.
    ColorTable = {c[BLACK],   c[BLUE],     c[GREEN],    c[CYAN],       c[RED],
                  c[MAGENTA], c[BROWN],    c[LIGHT_GREY], c[DARK_GREY], c[YELLOW],
                  c[BLUE_BG], c[GREEN_BG], c[CYAN_BG],  c[RED_BG],     c[MAGENTA_BG],
                  c[BROWN_BG], c[LIGHT_GREY_BG], c[BLINK]};
}

// VIO takes unsigned coordinates; anything off the screen is not written at all.
bool OnScreen(int row, int col)
{
    return row >= 0 && col >= 0 && row < ScreenRows && col < ScreenCols;
}

// Clips a rectangle to the screen; false when nothing of it is left.
bool ClipRect(int& top, int& left, int& bottom, int& right)
{
    // The caller's variables are changed in place; whatever it computes afterwards, such as a
    // row's byte count, is based on the clipped rectangle.
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, ScreenRows - 1);
    right = std::min(right, ScreenCols - 1);
    return top <= bottom && left <= right;
}

// Writes text at (row, col), dropping what lies left of column 0 or above row 0.
void WriteText(std::string_view text, int row, int col, std::uint8_t attr)
{
    // A row off the screen drops the whole text. The right edge is not clipped here: a text that
    // starts on the screen is passed to VIO at its full remaining length.
    if (row < 0 || row >= ScreenRows) return;
    if (col < 0) {
        if (static_cast<std::size_t>(-col) >= text.size()) return;
        // "Hello" at column -3 loses three characters and "lo" is written at column 0. The test
        // above ensures that at least one character is left.
        text.remove_prefix(static_cast<std::size_t>(-col));
        col = 0;
    }
    if (col >= ScreenCols || text.empty()) return;
    VioWrtCharStrAtt(text, static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(col), attr);
}

// Moves the cursor to the cell at linear offset (row, col); a column past the end of the
// row continues on the next one, the last cell of the screen is as far as it goes.
void CursorAfter(int row, int col)
{
    // On an 80 x 25 screen (3, 85) is offset 325 and gives (4, 5); (24, 80) is offset 2000, is
    // held at 1999 and gives (24, 79). Negative offsets end at (0, 0).
    long pos = static_cast<long>(row) * ScreenCols + col;
    pos = std::clamp(pos, 0L, static_cast<long>(ScreenRows) * ScreenCols - 1);
    VioSetCurPos(static_cast<std::uint16_t>(pos / ScreenCols), static_cast<std::uint16_t>(pos % ScreenCols));
}

void WriteRun(std::uint8_t ch, std::uint8_t attr, int row, int col1, int col2)
{
    col1 = std::max(col1, 0);
    col2 = std::min(col2, ScreenCols - 1);
    // An empty run (col1 > col2) must stop here: the count below is unsigned, and a negative
    // length would turn into a very large one.
    if (row < 0 || row >= ScreenRows || col1 > col2) return;
    const std::uint8_t cell[2] = {ch, attr};
    VioWrtNCell(cell, static_cast<std::uint16_t>(col2 - col1 + 1), static_cast<std::uint16_t>(row),
                static_cast<std::uint16_t>(col1));
}

void WriteColumn(std::uint8_t ch, std::uint8_t attr, int col, int row1, int row2)
{
    if (col < 0 || col >= ScreenCols) return;
    const std::uint8_t cell[2] = {ch, attr};
    for (int r = std::max(row1, 0); r <= std::min(row2, ScreenRows - 1); ++r)
        VioWrtNCell(cell, 1, static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(col));
}

// The pointer must not be moved with the cells; only when a mouse is present and the
// pointer (as the mouse subsystem reports it) lies inside the rectangle is it taken off.
void HidePointerIfInside(int top, int left, int bottom, int right)
{
    if (!MousePresent) return;
    int row = 0, col = 0;
    if (!MousePointerPosition(row, col)) return;
    if (row >= top && row <= bottom && col >= left && col <= right) HidePointer();
}

std::size_t CellOffset(int row, int col)
{
    // Offset of the character byte in a screen image; the attribute is the byte after it. With 80
    // columns (1, 2) is (80 + 2) * 2 = 164. Callers check OnScreen first, since a negative
    // coordinate would become a huge offset.
    return (static_cast<std::size_t>(row) * ScreenCols + static_cast<std::size_t>(col)) * 2;
}

}  // namespace

void InitScreenGeometry()
{
    VioModeInfo mode;
    // When the mode cannot be read, the 80 x 25 defaults stay in force.
    if (VioGetMode(mode) != NO_ERROR) return;
    ScreenCols = mode.col;
    ScreenRows = mode.row;
    // The byte count has to fit in 16 bits, which limits the screen to 32767 cells.
    ScreenBytes = static_cast<std::uint16_t>(ScreenRows * ScreenCols * 2);
}

void SetupColors(bool monoRequested)
{
    // A monochrome display overrides the caller's wish; the argument can force the monochrome
    // scheme but not the colour one.
    const bool mono = IsColorDisplay() == 0 || monoRequested;
    ColorMode = mono ? 0 : 1;
    const std::uint8_t* column = mono ? kMonoColumn : kColorColumn;
    FillTable(column);
    for (const RoleRecord& r : kRoles) *r.role = Compose(column, mono ? r.mono : r.color);
}

// ---- Attribute and cursor --------------------------------------------------------------

std::uint8_t SetAttr(std::uint8_t attr)
{
    // The old attribute is returned so that a caller can put it back when done, as DrawFrame does.
    const std::uint8_t old = CurAttr;
    CurAttr = attr;
    return old;
}

std::uint8_t GetAttr() { return CurAttr; }

std::uint8_t BrightOfBackground(std::uint8_t attr)
{
    // Makes the foreground the bright form of the background colour and keeps the background: 0x1E
    // gives 0x01 | 0x10 | 0x08 = 0x19, bright blue on blue.
    return static_cast<std::uint8_t>((attr >> 4) | (attr & 0xF0) | 0x08);
}

namespace {

// Byte part (0 character, 1 attribute) of the cell at row, col; 0 off the screen.
std::uint8_t ReadCellByte(int row, int col, int part)
{
    if (!OnScreen(row, col)) return 0;
    // Zeroed first, so that a read that delivers nothing also yields 0.
    std::uint8_t cell[2] = {0, 0};
    std::uint16_t bytes = 2;
    VioReadCellStr(cell, bytes, static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(col));
    return cell[part];
}

}  // namespace

std::uint8_t ReadAttr(int row, int col) { return ReadCellByte(row, col, 1); }

std::uint8_t ReadChar(int row, int col) { return ReadCellByte(row, col, 0); }

int GetCursorRow()
{
    std::uint16_t row = 0, col = 0;
    VioGetCurPos(row, col);
    return row;
}

int GetCursorCol()
{
    std::uint16_t row = 0, col = 0;
    VioGetCurPos(row, col);
    return col;
}

void SetCursor(int row, int col)
{
    // A position off the screen leaves the cursor where it was, unlike CursorAfter, which moves it
    // to the nearest end of the screen.
    if (OnScreen(row, col)) VioSetCurPos(static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(col));
}

int ShowCursor(bool visible)
{
    VioCursorInfo info;
    // The current type is read first so that only the attribute changes and the cursor keeps its
    // shape. Attribute 0xFFFF means hidden; the result, 1 or 0, tells whether it was visible
    // before and can be passed back later to restore it.
    VioGetCurType(info);
    const int wasVisible = info.attr != 0xFFFF ? 1 : 0;
    info.attr = visible ? 0 : 0xFFFF;
    VioSetCurType(info);
    return wasVisible;
}

int IsColorDisplay()
{
    VioModeInfo mode;
    // An unreadable mode counts as a colour display.
    if (VioGetMode(mode) != NO_ERROR) return 1;
    return mode.fbType == 0 ? 0 : 1;
}

// ---- Text output -------------------------------------------------------------------------

void PutStr(std::string_view text, int row, int col)
{
    WriteText(text, row, col, CurAttr);
    // Counted from the unclipped column and the full length, so it is also right for text cut at
    // the left: "Hello" at column -2 shows "llo" and the cursor goes to column 3.
    CursorAfter(row, col + static_cast<int>(text.size()));
}

void PutStrAt(std::string_view text, int row, int col) { WriteText(text, row, col, CurAttr); }

void PutField(std::string_view text, int row, int col, int n)
{
    // A negative n would become an enormous size in the casts below.
    if (n < 0) n = 0;
    std::string field(text.substr(0, static_cast<std::size_t>(n)));
    // Cuts or pads to exactly n characters, so that a shorter text wipes out the rest of a longer
    // one: "abc" with n = 5 is written with two blanks behind it.
    field.resize(static_cast<std::size_t>(n), ' ');
    WriteText(field, row, col, CurAttr);
    CursorAfter(row, col + n);
}

int PutCentered(std::string_view text, int row)
{
    // Centred on an 80-column line: 10 characters start at 40 - 5 = 35. A text longer than 80
    // starts at column 0. The column is returned for callers that go on from there.
    const int col = std::max(40 - static_cast<int>(text.size()) / 2, 0);
    PutStr(text, row, col);
    return col;
}

void PutChar(char ch, int row, int col)
{
    WriteText(std::string_view(&ch, 1), row, col, CurAttr);
    CursorAfter(row, col + 1);
}

void PutNumber(std::int32_t value, int row, int col, int width, unsigned style)
{
    // Grouping adds one separator for every three digits after the first: width 7 needs 7 + 6 / 3
    // = 9 cells.
    const int field = (style & NumGrouped) ? width + (width - 1) / 3 : width;
    std::string text;
    if (value >= 0) {
        text = FormatNumber(static_cast<std::uint64_t>(value), width, style);
    } else {
        // The formatter knows no sign: the sign goes before the digits, then the text is
        // aligned in the field as the style asks.
        const auto magnitude = static_cast<std::uint64_t>(-static_cast<std::int64_t>(value));
        const std::string digits = FormatNumber(magnitude, 0, style & NumGrouped);
        // One cell is kept for the sign. For -42 in width 6 the pad is 6 - 1 - 2 = 3, giving
        // "-42", "-00042" or "   -42" by style. A number too long for the field gets no pad and is
        // written uncut.
        const auto pad = static_cast<std::size_t>(std::max(field - 1 - static_cast<int>(digits.size()), 0));
        if (style & NumLeft) text = "-" + digits;
        else if (style & NumZeroPad) text = "-" + std::string(pad, '0') + digits;
        else text = std::string(pad, ' ') + "-" + digits;
    }
    // Left-aligned text is filled up with blanks so that the digits of an earlier, longer number
    // do not remain.
    if ((style & NumLeft) && static_cast<int>(text.size()) < field)
        text.append(static_cast<std::size_t>(field) - text.size(), ' ');
    PutStr(text, row, col);
}

// ---- Lines, clearing and scrolling -----------------------------------------------------------

void HLineFull(int row)
{
    WriteRun(0xC4, CurAttr, row, 0, 79);
    // The cursor goes to the start of the line just drawn, except after row 24, where it goes to
    // the top left corner.
    if (row == 24) SetCursor(0, 0);
    else SetCursor(row, 0);
}

void HLine(int row, int col1, int col2)
{
    WriteRun(0xC4, CurAttr, row, col1, col2);
    // Leaves the cursor one cell right of the line, or on its last cell when that is column 79 or
    // beyond, since the next cell would be past an 80-column row.
    SetCursor(row, col2 >= 79 ? col2 : col2 + 1);
}

void VLine(int col, int row1, int row2)
{
    WriteColumn(0xB3, CurAttr, col, row1, row2);
    SetCursor(row2, col >= 79 ? col : col + 1);
}

// The double lines, unlike HLine and VLine, leave the cursor alone.
void HLineDouble(int row, int col1, int col2) { WriteRun(0xCD, CurAttr, row, col1, col2); }

void VLineDouble(int col, int row1, int row2) { WriteColumn(0xBA, CurAttr, col, row1, row2); }

void ClearScreen(std::uint8_t attr)
{
    const std::uint8_t cell[2] = {' ', attr};
    // A scroll count of 0xFFFF makes VIO fill the whole rectangle with the given cell instead of
    // moving lines. The cursor stays where it is.
    VioScrollUp(0, 0, static_cast<std::uint16_t>(ScreenRows - 1), static_cast<std::uint16_t>(ScreenCols - 1),
                0xFFFF, cell);
}

void ClearRect(int top, int left, int bottom, int right, std::uint8_t attr)
{
    if (!ClipRect(top, left, bottom, right)) return;
    const std::uint8_t cell[2] = {' ', attr};
    VioScrollUp(static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(left),
                static_cast<std::uint16_t>(bottom), static_cast<std::uint16_t>(right), 0xFFFF, cell);
}

namespace {

using VioScrollCall = decltype(&VioScrollUp);

// Scrolls the clipped rectangle by n cells, backward (up, left) for n < 0 and forward
// (down, right) otherwise, filling with blanks in the current attribute.
void ScrollRect(int top, int left, int bottom, int right, int n, VioScrollCall backward, VioScrollCall forward)
{
    if (!ClipRect(top, left, bottom, right)) return;
    // After clipping and before the scroll: otherwise the pointer's cell would move along with the
    // text, and the cell saved from under it would later be put back in the wrong place.
    HidePointerIfInside(top, left, bottom, right);
    const std::uint8_t cell[2] = {' ', CurAttr};
    const auto t = static_cast<std::uint16_t>(top), l = static_cast<std::uint16_t>(left);
    const auto b = static_cast<std::uint16_t>(bottom), r = static_cast<std::uint16_t>(right);
    // The closing 0 is the VIO handle. It must be written out because default arguments do not
    // apply to a call through a function pointer.
    if (n < 0) backward(t, l, b, r, static_cast<std::uint16_t>(std::min(-n, 0xFFFF)), cell, 0);
    else forward(t, l, b, r, static_cast<std::uint16_t>(std::min(n, 0xFFFF)), cell, 0);
}

}  // namespace

void ScrollVert(int top, int left, int bottom, int right, int n)
{
    ScrollRect(top, left, bottom, right, n, VioScrollUp, VioScrollDn);
}

void ScrollHorz(int top, int left, int bottom, int right, int n)
{
    ScrollRect(top, left, bottom, right, n, VioScrollLf, VioScrollRt);
}

void SetAttrRect(int top, int left, int bottom, int right, std::uint8_t attr)
{
    if (!ClipRect(top, left, bottom, right)) return;
    // The pointer keeps a copy of the cell it covers. Recolouring with it still on the screen
    // would miss that copy, and the old colour would return when the pointer moves on.
    HidePointer();
    for (int row = top; row <= bottom; ++row)
        VioWrtNAttr(attr, static_cast<std::uint16_t>(right - left + 1), static_cast<std::uint16_t>(row),
                    static_cast<std::uint16_t>(left));
}

// ---- Whole-screen and rectangle buffers -------------------------------------------------------

void SaveScreen(std::uint8_t* buffer)
{
    // Must come before the read, or the pointer character would become part of the saved image.
    // The buffer needs ScreenBytes bytes.
    HidePointer();
    // A copy, because VIO also uses the length argument to report how much it read; ScreenBytes
    // itself must not change.
    std::uint16_t bytes = ScreenBytes;
    VioReadCellStr(buffer, bytes, 0, 0);
}

void RestoreScreenNoClock(const std::uint8_t* buffer) { VioWrtCellStr(buffer, ScreenBytes, 0, 0); }

void RestoreScreen(const std::uint8_t* buffer)
{
    RestoreScreenNoClock(buffer);
    // The image holds the time at which it was saved.
    DrawClock();
}

void SaveRect(std::uint8_t* buffer, int top, int left, int bottom, int right)
{
    if (!ClipRect(top, left, bottom, right)) return;
    HidePointer();
    const int rowBytes = (right - left + 1) * 2;
    for (int row = top; row <= bottom; ++row) {
        std::uint16_t bytes = static_cast<std::uint16_t>(rowBytes);
        // Rows are stored at their screen row number, not counted from top: rows 5 to 7 with 10
        // columns go to offsets 100, 120 and 140. The buffer therefore needs (bottom + 1) *
        // rowBytes bytes, here 160, and RestoreRect must be given the same rectangle.
        VioReadCellStr(buffer + static_cast<std::size_t>(row) * rowBytes, bytes, static_cast<std::uint16_t>(row),
                       static_cast<std::uint16_t>(left));
    }
}

void RestoreRect(const std::uint8_t* buffer, int top, int left, int bottom, int right)
{
    if (!ClipRect(top, left, bottom, right)) return;
    const int rowBytes = (right - left + 1) * 2;
    for (int row = top; row <= bottom; ++row)
        VioWrtCellStr(buffer + static_cast<std::size_t>(row) * rowBytes, static_cast<std::uint16_t>(rowBytes),
                      static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(left));
    // Tested after clipping, so a rectangle that began above the screen counts as well.
    if (top == 0) DrawClock();
}

void DrawClock()
{
    const std::string text = ClockNow();
    // Takes the attribute already in the clock's first cell, so the clock keeps the colour of
    // whatever was just restored beneath it. The 17 characters fill columns 63 to 79.
    VioWrtCharStrAtt(text, CLOCK_ROW, CLOCK_COL, ReadAttr(CLOCK_ROW, CLOCK_COL));
}

// ---- Frames and shadow ------------------------------------------------------------------------

void DrawFrame(int top, int left, int bottom, int right, std::uint8_t attr)
{
    // The line routines draw in CurAttr, so it is switched for the duration and put back at the
    // end.
    const std::uint8_t old = SetAttr(attr);
    HLine(top, left + 1, right - 1);
    HLine(bottom, left + 1, right - 1);
    VLine(left, top + 1, bottom - 1);
    VLine(right, top + 1, bottom - 1);
    // The edges above leave out the corners, which are set here. The cursor ends up just after the
    // bottom right one.
    PutChar(static_cast<char>(0xDA), top, left);
    PutChar(static_cast<char>(0xBF), top, right);
    PutChar(static_cast<char>(0xC0), bottom, left);
    PutChar(static_cast<char>(0xD9), bottom, right);
    SetAttr(old);
}

void DrawDoubleFrame(int top, int left, int bottom, int right, std::uint8_t attr)
{
    ScreenBuffer copy;
    std::uint8_t* cells = copy.get();
    // The frame is put into a copy of the whole screen and written back in one go; the inside of
    // the frame keeps its contents.
    SaveScreen(cells);
    auto put = [&](int row, int col, std::uint8_t ch) {
        // Parts of the frame off the screen are skipped; without this test the offset could fall
        // outside the buffer.
        if (!OnScreen(row, col)) return;
        cells[CellOffset(row, col)] = ch;
        cells[CellOffset(row, col) + 1] = attr;
    };
    for (int row = top; row <= bottom; ++row) {
        put(row, left, 0xBA);
        put(row, right, 0xBA);
    }
    for (int col = left; col <= right; ++col) {
        put(top, col, 0xCD);
        put(bottom, col, 0xCD);
    }
    // Corners come last because both loops above have put plain line characters there.
    put(top, left, 0xC9);
    put(top, right, 0xBB);
    put(bottom, left, 0xC8);
    put(bottom, right, 0xBC);
    // This also redraws the clock, which therefore covers a frame edge running through its cells
    // on row 0.
    RestoreScreen(cells);
}

void DrawShadow(int top, int left, int bottom, int right)
{
    // The shadow needs a free row below and a free column to the right; without both none is
    // drawn.
    if (bottom >= ScreenRows - 1 || right >= ScreenCols - 1) return;
    if (bottom < 0 || right < 0) return;
    ScreenCopy copy;
    std::uint8_t* cells = copy.get();
    auto darken = [&](int row, int col) {
        // Keeps the character and the three low foreground bits, dropping background and
        // brightness: 0x1E becomes 0x06, brown on black.
        if (OnScreen(row, col)) cells[CellOffset(row, col) + 1] &= 0x07;
    };
    // A box from (5, 10) to (8, 20) darkens row 9 from column 11 to 21 and then column 21 from row
    // 6 to 8. Starting one cell in gives the offset look.
    for (int col = left + 1; col <= right + 1; ++col) darken(bottom + 1, col);
    for (int row = top + 1; row <= bottom; ++row) darken(row, right + 1);
    RestoreScreenNoClock(cells);
}

// ---- Allocation -----------------------------------------------------------------------------------

std::uint8_t* GetScrMem()
{
    // The contents are undefined until SaveScreen fills them. Release it with FreeScrMem, not
    // FreeScreen, which belongs to a different allocator.
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(ScreenBytes));
    if (!buffer) OutOfMemory("GetScrMem()");
    return buffer;
}

void FreeScrMem(std::uint8_t* buffer) { std::free(buffer); }

std::uint8_t* AllocScreen()
{
    void* segment = nullptr;
    // The code below uses the segment at once, so it relies on OutOfMemory not returning.
    if (DosAllocSeg(ScreenBytes, segment) != NO_ERROR || !segment) OutOfMemory("AllocScreen()");
    auto* cells = static_cast<std::uint8_t*>(segment);
    // The caller gets the current screen already saved and can hand it to RestoreScreen later,
    // then to FreeScreen.
    SaveScreen(cells);
    return cells;
}

void FreeScreen(std::uint8_t* segment)
{
    if (segment) DosFreeSeg(segment);
}
