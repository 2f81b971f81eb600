// Keyboard and mouse input. Dedicated threads read the keyboard and the mouse and hand
// keys and events to the main thread through two ring queues guarded by RAM semaphores;
// the main thread reads input only through GetEvent (and GetKey), which sleeps on both
// "arrived" semaphores until something is queued or a time-out expires. A clock thread
// writes the date and time on row 0 and ages the activity counters that let the input
// threads poll slowly while the user is idle.
//
// The main thread is the only consumer of both queues. The shared flags below are
// written by one thread and read by others; they are atomics so that this needs no lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/keys.h"
#include "os2/dosproc.h"
#include "os2/mou.h"

struct Button;  // console/button.h

// ---- Key codes and mouse events ----------------------------------------------------

// The mouse subsystem's event record, stored and passed unchanged: fs state bits
// (MOUSE_* of os2/mou.h; 0 = all buttons up, no motion: a release), time in ms, row, col.
using MouseEvent = MouEventInfo;

// ---- Queues ------------------------------------------------------------------------------

// Each ring has 31 slots and holds at most 30 entries; appending to a full ring loses
// its oldest entry, never the new one.
constexpr int QUEUE_SLOTS = 31;

// Start-up: empties both queues, creates the semaphores and builds the multiple-wait
// list (SemKeyArrived, SemMouseArrived). Safe to call again; the queue routines below
// also set everything up on first use.
void InitEventQueues();

// Waits for a key or a mouse event. filter restricts the keys returned (keys that do not
// pass are read and dropped):
//   "@!"  a..z come back as A..Z, and 0x81, 0x84, 0x94 as 0x9A, 0x8E, 0x99
//   "@9"  accept the digits 0..9
//   "@X"  accept letters: A..Z, a..z, the umlauts (either case) and 0xE1
//   "$"   every character after it, to the end of the text, is accepted
// Codes are found anywhere in the text; "@" with any other character has no effect.
// Without "@9", "@X" or "$" every key passes; with them a key passes when it matches one
// of them (compared after upper-casing), and an extended key never does.
// A queued mouse event is returned before any key. timeoutMs 0 waits for ever.
// Returns the key code, or 0 when event holds a mouse event (or is all zero after the
// time-out).
KeyCode GetEvent(std::string_view filter, MouseEvent& event, std::uint32_t timeoutMs);
// Pasted text (the terminal's bracketed paste) is for input fields only: while an object
// of this kind lives (a field is being edited) GetEvent returns pasted keys as typed
// ones; otherwise it drops them, with one beep per paste, so that a pasted "d" and Enter
// never delete anything.
class PastedKeysWanted {
public:
    PastedKeysWanted();
    ~PastedKeysWanted();
    PastedKeysWanted(const PastedKeysWanted&) = delete;
    PastedKeysWanted& operator=(const PastedKeysWanted&) = delete;
};
// Whether the key queue can take another key without losing its oldest one.
bool KeyQueueHasRoom();
// GetEvent without time-out, mouse events discarded into a scratch record.
KeyCode GetKey(std::string_view filter);
// Append without waking anybody (to turn a mouse action or a request into a key or
// event); both return 0.
int PutKey(std::uint8_t ch, std::uint8_t scan);
int PutMouseEvent(const MouseEvent& event);
void FlushKeys();
void FlushMouse();
// The shift state (KBDSTF_* of os2/kbd.h) that the keyboard reported with the key
// GetEvent returned last: the state when that key was typed, not when it is handled,
// which may be after later keys have changed it. 0 for a key queued with PutKey.
std::uint16_t LastKeyState();
// The shift state that came with the mouse event GetEvent returned last (0 for one
// queued with PutMouseEvent): a click is judged by the keys held when it was made, not
// by whatever the keyboard shows when it is handled.
std::uint16_t LastMouseState();
// How many keys GetEvent has returned. A caller that notes it before reading a command
// can tell whether the command is the one key typed since, rather than a key made by a
// menu, the key bar or the mouse.
std::uint32_t KeysTaken();
// 1 if the queue is not empty.
int KeyPending();
int MousePending();
// 1 when a queued key has character 27: the whole key queue is then emptied. Otherwise
// 0 and the queue stays as it was.
int EscPending();
// With a non-null list: takes the oldest mouse event off the queue (if any) and lets the
// list interpret it (ButtonHit); 1 when that yields Esc (27), else 0.
int CancelClicked(Button* buttons);

// ---- Semaphores ---------------------------------------------------------------------------

// Lock order: SemMousePaint before SemMouseQueue. The main thread takes SemKeyQueue and
// SemMouseQueue one at a time and never SemMousePaint.
extern HSEM SemKeyArrived;    // event: GetEvent sets it, KbdThread clears it after a key
extern HSEM SemKeyQueue;      // mutex of the key queue
extern HSEM SemMouseArrived;  // event: GetEvent sets it, MouEventThread clears it
extern HSEM SemMouseQueue;    // mutex of the mouse queue
extern HSEM SemMousePaint;    // mutex between reading mouse events and drawing the pointer

// ---- Shared input state -------------------------------------------------------------------

extern std::atomic<std::uint16_t> Running;        // every worker runs while non-zero
extern std::atomic<std::uint16_t> MousePresent;   // a mouse was opened
extern std::atomic<std::uint16_t> KbdActivity;    // KbdThread sets 3, the clock counts down
extern std::atomic<std::uint16_t> MouActivity;    // MouEventThread sets 3, the clock counts down
extern std::atomic<std::uint16_t> LastScanCode;   // scan code of the last key read
extern std::atomic<std::uint16_t> RightShiftDown;
extern std::atomic<std::uint16_t> LeftShiftDown;
extern std::atomic<std::uint16_t> CtrlDown;
extern std::atomic<std::uint16_t> AltDown;
extern std::atomic<std::uint16_t> KeyTyped;       // a key came since the pointer was drawn
extern std::atomic<std::uint16_t> MouseRow;       // position of the last mouse event read
extern std::atomic<std::uint16_t> MouseCol;
extern std::atomic<std::uint16_t> Button1Down;    // as of the last mouse event
extern std::atomic<std::uint16_t> Button2Down;
// The mouse event taken last was a double click's second press (set as soon as such a
// press arrives, so that a loop waiting for it sees it before taking it).
extern std::atomic<std::uint16_t> Button1Double;
// The software pointer (drawn only by MouPaintThread, in full-screen sessions).
extern std::atomic<std::uint16_t> PointerRow;
extern std::atomic<std::uint16_t> PointerCol;
extern std::uint8_t PointerCell[2];   // character 0x0F in AttrPointer (set by SetupMouse)
extern std::uint8_t UnderPointer[2];  // the cell the pointer covers
// Mickeys per cell as set with MouSetScaleFact (start-up, ChangeMouseSpeed).
struct MouseScaleRecord {
    std::uint16_t row;
    std::uint16_t col;
};
extern MouseScaleRecord MouseScale;

// The file panel's Shift-search text. The panel owns its content and builds it while the
// left Shift key is held; KbdThread empties it whenever that key is up. The two threads
// meet only through these calls, which take a lock.
constexpr std::size_t SHIFT_SEARCH_MAX = 300;
std::string ShiftSearchGet();
// Appends one character; false (and nothing appended) when it holds SHIFT_SEARCH_MAX.
bool ShiftSearchAppend(char ch);
void ShiftSearchClear();

// ---- Pointer and speed --------------------------------------------------------------------

// With the software pointer on the screen: puts back the cell under it, so that it is
// never saved, recoloured or moved. Without one (windowed sessions) nothing to do.
void HidePointer();
// KEY_ALT_PLUS (283) halves both scale factors while the column scale is above 2;
// KEY_ALT_MINUS (309) doubles both while it is below 32; other keys, or no mouse: nothing.
void ChangeMouseSpeed(KeyCode key);

// ---- Clock ----------------------------------------------------------------------------------

// The 17-character clock text "dd.mm.yy hh:mm:ss": day and hour blank-padded, the rest
// zero-padded, year modulo 100.
std::string ClockText(const DateTime& now);
// ClockText of the current local time.
std::string ClockNow();
constexpr int CLOCK_ROW = 0;
constexpr int CLOCK_COL = 63;

// ---- The program's end and worker errors --------------------------------------------------

// The console draws no dialog of its own: ending the program and showing a worker's
// failure go through routines the program installs at start-up.
// ask 0 ends the program at once; 1 asks "Quit KYP/2   ?" first. Without an installed
// routine nothing happens.
void SetQuitHandler(void (*quit)(int ask));
void QuitProgram(int ask);
// Shows that a worker or the mouse could not be set up: the code and the failing call's
// name ("Mouse-Support", "MouPaintThread", ...). Without an installed routine: nothing.
void SetWorkerErrorHandler(void (*report)(APIRET rc, const char* what));
void ReportWorkerError(APIRET rc, const char* what);

// ---- Threads ---------------------------------------------------------------------------------

// Thread bodies; each runs while Running is set and then ends itself. KbdThread ends the
// program through QuitProgram(0) when it read Alt+X.
void KbdThread();
void MouEventThread();
void MouPaintThread();
void DateTimeThread();

// Ids of the started workers (0: not running), for suspending them around child programs.
extern TID KbdThreadId;
extern TID DateTimeThreadId;
extern TID MouEventThreadId;
extern TID MouPaintThreadId;

// Start-up: set Running and start the clock thread; returns 0 or the OS/2 code (the
// caller shows "Error: DateTimeThread !").
APIRET StartDateTimeThread();
// Starts the keyboard thread with priority regular +31; returns 0 or the OS/2 code (the
// caller shows "Error: KbdThread !" and ends the program).
APIRET StartKbdThread();
// Opens and configures the mouse and starts its threads. rowScale and colScale are the
// values of "row" and "col" of section "MouseSpeed" (0 or less: not given). No mouse
// device (385) is silent; other failures show the error box with "Mouse-Support",
// "MouSetEventMask", "MouPaintThread" or "MouEventThread". Returns 0 or the failing code.
APIRET SetupMouse(int rowScale, int colScale);
// Shutdown: closes the mouse (MousePresent 0).
void CloseMouse();

// The keyboard in binary mode (raw: no echo, no line editing; the program's own mode) or
// in ASCII mode (the user's terminal mode, for a child program).
void SetKbdMode(bool binary);
// Start-up: the keyboard's typematic rate (the terminal keeps its own; accepted as is).
void SetTypematic();
// Around a child program that uses the program's screen: the keyboard, clock and mouse
// threads hold at the top of their next round, so that none reads the terminal or draws.
void SuspendWorkers();
void ResumeWorkers();
// The end of the run: every worker stops at its next round and none is left to be
// suspended or resumed.
void StopWorkers();
