// The virtual terminal: a test installs it in place of the real terminal and then
// drives the program as a user would, without a tty and without real waiting.
//
// Typical use (gtest):
//     vterm::Install();                      // 80 x 25, colour; starts the layer
//     vterm::TypeKey(0, 0x3C);               // F2, straight into the key queue
//     vterm::TypeBytes("\x1b[1;5A");         // Ctrl+Up, through the real key decoder
//     vterm::Click(5, 10);                   // SGR mouse press and release at row 5, col 10
//     ASSERT_TRUE(vterm::WaitForInput());    // the program waits again, input consumed
//     EXPECT_EQ(vterm::Line(0), "...");      // the screen as UTF-8 text
//     vterm::Uninstall();
//
// A whole program body runs on a thread of its own with RunProgram; DosExit of the
// process ends only that run (the exit list runs, the threads it created are joined)
// and RunProgram returns the exit code:
//     int rc = vterm::RunProgram([] { Main(1, argv); });
//
// Rows and columns are 0-based program-screen coordinates (the 80 x 25 cell buffer).
// Screen readers (Line, Text, Attr, Char, Cursor) read the program's cell buffer; the
// Term* readers read what a terminal shows after interpreting the bytes the renderer
// sent (Output), which is how renderer tests compare the two.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "os2/dosproc.h"

namespace vterm {

struct Options {
    bool color = true;       // false: a terminal without colours (VioGetMode: monochrome)
    bool truecolor = false;  // COLORTERM=truecolor: colours as the VGA palette
    bool backColorErase = true;  // erases fill with the current background (bce)
};

// Installs the virtual terminal of rows x cols (the program's screen stays 80 x 25) and
// starts the layer's terminal side on it (as TermStart does for the real one). The
// screen starts blank (attribute 0x07), cursor at 0,0, visible.
void Install(int rows = 25, int cols = 80, const Options& options = {});
// Stops the terminal side, resets the layer's screen, input, exit list, fixed time and
// sleep scale. Safe to call when nothing is installed.
void Uninstall();
bool Installed();
// The terminal changes size (as SIGWINCH): the renderer repaints everything.
void Resize(int rows, int cols);

// ---- Input ----------------------------------------------------------------------

// Bytes as the terminal would send them, arriving in one read; they go through the
// key decoder. A lone "\x1b" is resolved as Esc after the decoder's pause.
void TypeBytes(std::string_view bytes);
// Text pasted into the terminal (UTF-8): in CSI 200~ ... CSI 201~ while the program
// has bracketed paste on, as a real terminal does, else as typed bytes; one read.
void Paste(std::string_view text);
// A key as the keyboard subsystem reports it (character, scan code, shift state),
// queued directly. Alt+X is TypeKey(0, 0x2D), F1 TypeKey(0, 0x3B), "a" TypeKey('a', 0x1E).
void TypeKey(std::uint8_t ch, std::uint8_t scan, std::uint16_t shift = 0);
// Mouse actions at a screen cell as SGR reports through the decoder. button: 1 left,
// 2 right, 3 middle. mods: KBDSTF_* bits (Shift, Ctrl, Alt) reported with the event.
void Press(int row, int col, int button = 1, std::uint16_t mods = 0);
void Release(int row, int col, int button = 1, std::uint16_t mods = 0);
// Motion without a button (reported as MOUSE_MOTION).
void Move(int row, int col);
// Press at the first cell, motion through every cell on the way, release at the last.
void Drag(int fromRow, int fromCol, int toRow, int toCol, int button = 1, std::uint16_t mods = 0);
void Click(int row, int col, int button = 1, std::uint16_t mods = 0);
// Two clicks about 30 ms apart (real time: double-click detection compares time stamps).
void DoubleClick(int row, int col, int button = 1, std::uint16_t mods = 0);
// Wheel up or down at a cell (the program gets three Up or Down keys).
void Wheel(int row, int col, bool up);

// Waits until every typed byte and key has been consumed and a thread of the program
// waits for input again (DosMuxSemWait, DosSemWait, KbdCharIn or MouReadEventQue
// with waiting), entered after the last key or mouse event was handed out; then
// flushes the renderer. False when that did not happen within timeoutMs (long enough
// for a machine loaded by a parallel test run).
bool WaitForInput(int timeoutMs = 20000);

// ---- The program's screen ---------------------------------------------------------

// One row as UTF-8, trailing blanks removed (as tmux capture-pane prints it).
std::string Line(int row);
// len cells from (row, col) as UTF-8, blanks kept.
std::string Text(int row, int col, int len);
// All 25 rows, each as Line() followed by "\n".
std::string Screen();
std::uint8_t Attr(int row, int col);
std::uint8_t Char(int row, int col);

struct CursorState {
    int row = 0;
    int col = 0;
    bool visible = true;
    std::uint16_t yStart = 0;
    std::uint16_t cEnd = 0;
};
CursorState Cursor();

// ---- What the terminal received -----------------------------------------------------

// All bytes the layer wrote to the terminal since Install or ClearOutput.
std::string Output();
void ClearOutput();
// The terminal's own picture, built from those bytes by a small VT interpreter:
// the visible screen's row (UTF-8, trailing blanks removed), a cell's attribute as
// reconstructed from SGR (0x07 where nothing was set), its cursor and modes.
std::string TermLine(int row);
std::uint8_t TermAttr(int row, int col);
struct TermModes {
    bool alternateScreen = false;
    bool cursorVisible = true;
    int cursorShape = 0;       // last DECSCUSR parameter (0 default)
    int cursorRow = 0;         // 0-based
    int cursorCol = 0;
    bool mouseButtons = false; // 1000 and 1002 on
    bool mouseSgr = false;     // 1006 on
    int kittyFlagsPushed = 0;  // CSI > n u pushes minus CSI < u pops
    int modifyOtherKeys = 0;   // last CSI > 4;n m
    bool bracketedPaste = false; // 2004 on
    bool raw = false;          // the layer asked for raw mode
};
TermModes Modes();

// ---- Time -------------------------------------------------------------------------

// DosGetDateTime returns this date and time from now on (the clock does not move).
void SetDateTime(const DateTime& dt);
// Back to the host's local time.
void ClearDateTime();
// DosSleep and the time-outs of the semaphore waits are multiplied by factor
// (e.g. 0.01 turns the program's 3-second pause into 30 ms).
void SetSleepScale(double factor);

// ---- Whole programs ----------------------------------------------------------------

// Runs body on a new thread as the program's thread 1. DosExit(EXIT_PROCESS) from any
// of the program's threads runs the exit list and ends the run; so does body
// returning (exit code 0). Threads made with DosCreateThread are stopped at their next
// layer call (DosSleep, semaphore waits, KbdCharIn, ...) and joined. Returns the exit code.
int RunProgram(std::function<void()> body);

}  // namespace vterm
