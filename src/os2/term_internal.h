// How the terminal side of the layer fits together (internal to src/os2):
//
//   term.cpp      the backend in use, terminal modes (alternate screen, raw mode,
//                 keyboard protocols, mouse modes), the restore on every way out
//                 (atexit, signals), the real tty backend.
//   vio.cpp       the 80 x 25 cell buffer, the cursor, the renderer and its flusher.
//   kbd.cpp       the reader thread (backend -> key decoder -> key and mouse queues),
//                 Kbd* and Mou* calls.
//   dosproc.cpp   threads, semaphores, sleeps, exit list, time; the cancellation of a
//                 virtual program run (vterm::RunProgram).
//   dosexec.cpp   child programs; they borrow the terminal through TerminalLoan.
//   vterm.cpp     the virtual backend and the test-side controls.
//
// Lock order: a thread holds at most one of the screen, renderer-output, input,
// semaphore and process mutexes at a time, except renderer-output -> screen (flush).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "os2/dosproc.h"
#include "os2/kbd.h"
#include "os2/term.h"

namespace os2term {

// ---- term.cpp ---------------------------------------------------------------------
// Raw (binary) mode on or off: also switches the keyboard protocols and mouse modes,
// which belong to the program only while it reads the keys itself.
void SetRaw(bool raw);
bool IsRaw();
void SetMouseWanted(bool on);
// Bytes that must reach the terminal outside the renderer (bell).
void WriteDirect(const std::string& bytes);
// A virtual backend is in use (tests): no signal handlers, no process exit.
bool VirtualMode();
void SetVirtualMode(bool on);
// A child program has the terminal while one of these lives (one at a time; a second
// waits): from construction the terminal is in the user's modes and on the user's
// screen, the reader is parked and nothing is drawn; at destruction whatever the child
// left (alternate screen, mouse reports, cursor and keypad modes, scroll region, line
// mode) is reset, the program's modes are set again and, when the program's screen was
// shown before, it comes back repainted. Does nothing to a terminal not started.
class TerminalLoan {
public:
    TerminalLoan();
    ~TerminalLoan();
    TerminalLoan(const TerminalLoan&) = delete;
    TerminalLoan& operator=(const TerminalLoan&) = delete;

private:
    bool active_ = false;
    bool wasRaw_ = false;
    bool wasShown_ = false;
};
// ---- vio.cpp ------------------------------------------------------------------------
void ScreenReset();
// The renderer sends to this backend (nullptr: nothing is sent).
void RendererAttach(TermBackend* backend);
// Enter the program's screen (alternate screen, repaint all) or leave it for the
// user's screen (cursor, attributes and shape given back); both write to the backend.
void RendererEnter();
void RendererLeave();
// The program's screen is shown (lock-free: signal handlers ask it).
bool RendererShown();
// The terminal changed size: repaint everything at the next flush.
void RendererResize();
// From now on nothing is sent (async-signal-safe: a signal handler restored the terminal).
void RendererSilence();
// Flush now if there is anything to send.
void RendererFlush();
void FlusherStart();
void FlusherStop();
// DosEnterCritSec: only the owner's screen writes count.
void SetCritOwner(std::uint16_t tid);

// ---- kbd.cpp ------------------------------------------------------------------------
void InputStart(TermBackend* backend);
void InputStop();
void InputReset();
// The reader stops reading the terminal: returns once it is out of every read (keys it
// read before stay queued). InputResume lets it read again, with the decoder's partial
// sequence forgotten (the bytes after it went to someone else).
void InputPause();
void InputResume();
// Puts a key straight into the key queue (vterm::TypeKey).
void InjectKey(std::uint8_t ch, std::uint8_t scan, std::uint16_t shift);
// No undecoded bytes, no incomplete sequence, no queued key or mouse event, and the
// reader has fed every read it made (readsHandedOut = reads the backend completed).
bool InputIdle(std::uint64_t readsHandedOut);
// Keys and mouse events handed to the program so far.
std::uint64_t Deliveries();
// Wakes every thread waiting for input (a virtual run ends).
void InputWakeAll();

// ---- dosproc.cpp --------------------------------------------------------------------
// The current thread's OS/2 thread id (1 for the program's main thread).
std::uint16_t CurrentTid();
// A sleep or time-out of ms milliseconds as scaled for tests (at least 100 us when
// ms is not 0, so that scaled polling loops do not spin).
std::chrono::microseconds ScaledDuration(std::uint32_t ms);
void SetSleepScale(double factor);
// Exit handlers: run once per process (or per virtual run).
void RunExitListOnce(std::uint16_t termCode);
void ResetExitList();
// In a virtual run that is ending, unwinds the calling program thread.
void CheckCancel();
bool RunEnding();
// A thread waits for input while one of these lives: the renderer flushes first, and
// vterm::WaitForInput counts it.
class InputWait {
public:
    InputWait();
    ~InputWait();
    InputWait(const InputWait&) = delete;
    InputWait& operator=(const InputWait&) = delete;

private:
    std::uint64_t entry_ = 0;  // deliveries when the wait began
};
// Threads waiting in an InputWait entered after the last delivery.
int FreshInputWaiters();
// The fixed date and time of the tests.
void SetFixedDateTime(const DateTime* dt);
// vterm::RunProgram: body as thread 1 of a virtual process; returns its exit code.
int RunVirtualProgram(std::function<void()> body);

}  // namespace os2term
