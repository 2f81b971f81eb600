// Video calls (Vio*) of the OS/2 layer. The program's screen is an 80 x 25 buffer of
// cells (code-page byte, attribute byte) shared by all threads behind one mutex; a
// renderer sends only the changed cells to the terminal when the program waits for
// input (and at most about 60 times a second during long work). Handle 0 is the
// session's default video handle; others are not supported.
#pragma once

#include <cstdint>
#include <string_view>

#include "os2/os2def.h"

using HVIO = std::uint16_t;

// Video result codes besides those of os2def.h.
enum : APIRET {
    ERROR_VIO_ROW = 358,             // row outside the screen
    ERROR_VIO_COL = 359,             // column outside the screen
    ERROR_VIO_INVALID_HANDLE = 436,  // only handle 0 exists
};

struct VioModeInfo {
    std::uint8_t fbType = 1;   // bit 0 set: colour-capable mode; 0: monochrome-compatible
    std::uint8_t color = 4;    // colour bits (4 = 16 colours, 0 = monochrome)
    std::uint16_t col = 80;
    std::uint16_t row = 25;
};

struct VioCursorInfo {
    std::uint16_t yStart = 0;  // first scan line of the cursor (of 0..cEnd)
    std::uint16_t cEnd = 7;    // last scan line; yStart close to cEnd = underline, 0 = block/bar
    std::uint16_t cx = 1;
    std::uint16_t attr = 0;    // 0xFFFF hidden, else visible
};

APIRET VioGetMode(VioModeInfo& mode, HVIO hvio = 0);
APIRET VioGetCp(std::uint16_t reserved, std::uint16_t& codePage, HVIO hvio = 0);
APIRET VioGetCurPos(std::uint16_t& row, std::uint16_t& col, HVIO hvio = 0);
APIRET VioSetCurPos(std::uint16_t row, std::uint16_t col, HVIO hvio = 0);
APIRET VioGetCurType(VioCursorInfo& info, HVIO hvio = 0);
APIRET VioSetCurType(const VioCursorInfo& info, HVIO hvio = 0);

// Writes run on into the next row at the end of a row and stop at the end of the screen.
APIRET VioWrtCharStrAtt(std::string_view text, std::uint16_t row, std::uint16_t col,
                        std::uint8_t attr, HVIO hvio = 0);
APIRET VioWrtCharStr(std::string_view text, std::uint16_t row, std::uint16_t col, HVIO hvio = 0);
// cell: character byte then attribute byte.
APIRET VioWrtNCell(const std::uint8_t cell[2], std::uint16_t times, std::uint16_t row,
                   std::uint16_t col, HVIO hvio = 0);
APIRET VioWrtNChar(std::uint8_t ch, std::uint16_t times, std::uint16_t row, std::uint16_t col,
                   HVIO hvio = 0);
APIRET VioWrtNAttr(std::uint8_t attr, std::uint16_t times, std::uint16_t row, std::uint16_t col,
                   HVIO hvio = 0);
// cells: bytes / 2 cells, character and attribute alternating.
APIRET VioWrtCellStr(const std::uint8_t* cells, std::uint16_t bytes, std::uint16_t row,
                     std::uint16_t col, HVIO hvio = 0);
// bytes: in the buffer size, out the bytes read (clipped at the end of the screen).
APIRET VioReadCellStr(std::uint8_t* cells, std::uint16_t& bytes, std::uint16_t row,
                      std::uint16_t col, HVIO hvio = 0);
APIRET VioReadCharStr(char* text, std::uint16_t& length, std::uint16_t row, std::uint16_t col,
                      HVIO hvio = 0);
// Scroll the rectangle by lines (0xFFFF or more than its size: clear it), filling with cell.
APIRET VioScrollUp(std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right,
                   std::uint16_t lines, const std::uint8_t cell[2], HVIO hvio = 0);
APIRET VioScrollDn(std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right,
                   std::uint16_t lines, const std::uint8_t cell[2], HVIO hvio = 0);
APIRET VioScrollLf(std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right,
                   std::uint16_t cols, const std::uint8_t cell[2], HVIO hvio = 0);
APIRET VioScrollRt(std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right,
                   std::uint16_t cols, const std::uint8_t cell[2], HVIO hvio = 0);

// Not OS/2 calls; the layer's own terminal control.
// Sends what changed to the terminal now (the layer also does this by itself whenever
// the program waits for input).
void VioFlush();
// Leaves the program's screen for the user's own (the terminal's primary screen), e.g.
// to show it or to run a child program there; VioEnterProgramScreen comes back and
// repaints everything.
void VioShowUserScreen();
void VioEnterProgramScreen();
// Writes text (code page bytes; CR and LF as on a teletype) at the cursor of the
// user's screen while it is shown, e.g. a line above a command processor that runs
// there. 0; 50 while the program's own screen is shown (the cell buffer has its calls).
APIRET VioWrtTTYUser(const std::string& text);
