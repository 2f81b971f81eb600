// The terminal under the screen, keyboard and mouse calls. The layer talks to exactly
// one backend: the real terminal on standard input/output, or the virtual terminal of
// the tests (os2/vterm.h). Start-up code calls TermStart once; everything else reaches
// the terminal only through the Vio/Kbd/Mou calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "os2/os2def.h"

class TermBackend {
public:
    virtual ~TermBackend() = default;
    // Bytes for the terminal.
    virtual void Write(std::string_view bytes) = 0;
    // Up to size bytes from the terminal; waits at most timeoutMs (0: do not wait,
    // negative: until bytes come or Wake is called). Returns the number of bytes
    // read, 0 when none came.
    virtual std::size_t Read(char* buffer, std::size_t size, int timeoutMs) = 0;
    // The terminal's size in cells.
    virtual void GetSize(int& rows, int& cols) = 0;
    // Raw (binary) or the user's own (ASCII) input mode.
    virtual void SetRawMode(bool raw) = 0;
    // Ends a Read that waits, from another thread.
    virtual void Wake() {}
    // True once after the terminal's size has changed.
    virtual bool TakeResize() { return false; }
    // Colours the terminal shows: 0 (none: monochrome), 16, or 1 << 24 (truecolor).
    virtual int Colors() { return 16; }
    // Erases (EL, ECH) fill with the current background colour.
    virtual bool BackColorErase() { return true; }
    // The terminal understands DECSCUSR cursor shapes.
    virtual bool CursorShapes() { return true; }
};

// Checks that standard input and output are a terminal; 0 when they are, else a
// one-line reason (for the command line's message and exit code 2).
bool TermIsInteractive(std::string& reason);
// Takes the real terminal (or the virtual one, if vterm installed it): alternate
// screen, raw mode, keyboard protocol requests; registers the restore for every way
// the process can end. Returns 0 or an OS/2 code.
APIRET TermStart();
// Gives the terminal back exactly as it was (idempotent; exit handlers call it too).
void TermStop();
// The backend in use (the real one after TermStart, unless a test installed one).
TermBackend* TermCurrent();
void TermInstall(TermBackend* backend);  // tests: use this backend instead of the tty
