// The input and clock threads, the mouse set-up, the software pointer and the clock.
// The threads poll with short sleeps rather than block in the keyboard or mouse call, so
// that they notice Running being cleared, and they slow down while the user is idle
// (activity counters) and while a full-screen session is in the background.
#include <algorithm>
#include <cstdio>

#include "console/input.h"
#include "console/input_internal.h"
#include "console/screen.h"
#include "os2/kbd.h"
#include "os2/mou.h"
#include "os2/vio.h"

TID KbdThreadId = 0;
TID DateTimeThreadId = 0;
TID MouEventThreadId = 0;
TID MouPaintThreadId = 0;

namespace {

constexpr std::size_t kStackSize = 4096;

HMOU MouHandle = 0;

// Each time the workers start after they were stopped, a new run begins: a worker of an
// earlier run that has not yet seen Running cleared (it was asleep) ends instead of
// going on beside the new workers.
std::atomic<std::uint32_t> RunGeneration{0};

void BeginRun()
{
    if (Running.exchange(1) == 0) {
        ++RunGeneration;
        // The workers of the run before are ending: none of them is to be suspended,
        // resumed or waited for any more.
        KbdThreadId = DateTimeThreadId = MouEventThreadId = MouPaintThreadId = 0;
    }
}

bool StillRunning(std::uint32_t run) { return Running && RunGeneration == run; }
// The software pointer is on the screen only while MouPaintThread runs; without it
// HidePointer has nothing to put back.
std::atomic<bool> PointerPainted{false};

// A full-screen session that is not in the foreground polls slowly.
bool InBackground()
{
    GInfoSeg* global = nullptr;
    LInfoSeg* local = nullptr;
    if (DosGetInfoSeg(global, local) != NO_ERROR || !local) return false;
    return local->typeProcess == 0 && !local->fForeground;
}

bool FullScreenSession()
{
    GInfoSeg* global = nullptr;
    LInfoSeg* local = nullptr;
    if (DosGetInfoSeg(global, local) != NO_ERROR || !local) return false;
    return local->typeProcess == 0;
}

int SystemVersion()
{
    GInfoSeg* global = nullptr;
    LInfoSeg* local = nullptr;
    if (DosGetInfoSeg(global, local) != NO_ERROR || !global) return 0;
    return global->uchMajorVersion * 10 + global->uchMinorVersion;
}

// Counts an activity counter down by one, not below 0, without losing a concurrent
// reset to 3 by the input thread.
void CountDown(std::atomic<std::uint16_t>& counter)
{
    std::uint16_t value = counter.load();
    while (value > 0 && !counter.compare_exchange_weak(value, static_cast<std::uint16_t>(value - 1))) {
    }
}

void ReadCell(int row, int col, std::uint8_t cell[2])
{
    std::uint16_t bytes = 2;
    VioReadCellStr(cell, bytes, static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(col));
}

void WriteCell(int row, int col, const std::uint8_t cell[2])
{
    VioWrtCellStr(cell, 2, static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(col));
}

bool IsPointerCell(const std::uint8_t cell[2])
{
    return cell[0] == PointerCell[0] && cell[1] == PointerCell[1];
}

// Shows an error box of the mouse set-up and passes its code on.
APIRET MouseError(APIRET rc, const char* what)
{
    ReportWorkerError(rc, what);
    return rc;
}

}  // namespace

// ---- Clock --------------------------------------------------------------------------------------

std::string ClockText(const DateTime& now)
{
    char text[32];
    std::snprintf(text, sizeof text, "%2u.%02u.%02u %2u:%02u:%02u", now.day % 100u, now.month % 100u,
                  now.year % 100u, now.hours % 100u, now.minutes % 100u, now.seconds % 100u);
    return text;
}

std::string ClockNow()
{
    DateTime now;
    DosGetDateTime(now);
    return ClockText(now);
}

// ---- Pointer and speed --------------------------------------------------------------------------

void HidePointer()
{
    if (!MousePresent || !PointerPainted) return;
    std::uint8_t cell[2];
    const int row = PointerRow, col = PointerCol;
    ReadCell(row, col, cell);
    if (IsPointerCell(cell)) WriteCell(row, col, UnderPointer);
}

bool MousePointerPosition(int& row, int& col)
{
    if (!MousePresent) return false;
    PtrLoc pos;
    if (MouGetPtrPos(pos, MouHandle) != NO_ERROR) return false;
    row = pos.row;
    col = pos.col;
    return true;
}

MouseScaleRecord NextMouseScale(MouseScaleRecord current, KeyCode key)
{
    if (key == KEY_ALT_PLUS && current.col > 2) {
        current.row = static_cast<std::uint16_t>(current.row / 2);
        current.col = static_cast<std::uint16_t>(current.col / 2);
    } else if (key == KEY_ALT_MINUS && current.col < 32) {
        current.row = static_cast<std::uint16_t>(current.row * 2);
        current.col = static_cast<std::uint16_t>(current.col * 2);
    }
    return current;
}

void ChangeMouseSpeed(KeyCode key)
{
    if (!MousePresent || (key != KEY_ALT_PLUS && key != KEY_ALT_MINUS)) return;
    ScaleFact scale;
    if (MouGetScaleFact(scale, MouHandle) == NO_ERROR) MouseScale = {scale.rowScale, scale.colScale};
    const MouseScaleRecord next = NextMouseScale(MouseScale, key);
    if (next.row == MouseScale.row && next.col == MouseScale.col) return;
    MouseScale = next;
    MouSetScaleFact(ScaleFact{next.row, next.col}, MouHandle);
}

// ---- Thread bodies -------------------------------------------------------------------------------

void KbdThread()
{
    const std::uint32_t run = RunGeneration;
    bool altX = false;
    bool queueWasFull = false;
    while (StillRunning(run) && !altX) {
        // Keys left waiting for room in the queue are taken again soon: the main thread
        // empties it within a few milliseconds.
        if (queueWasFull) {
            DosSleep(3);
        } else {
            DosSleep(30);
            if (InBackground()) DosSleep(200);
            if (KbdActivity == 0) DosSleep(90);
        }
        if (!Running) break;

        // Alt+X acts at once, even behind a burst of keys that waits for room.
        bool altXWaiting = false;
        if (KbdTakeWaitingKey(0, 0x2D, altXWaiting) == NO_ERROR && altXWaiting) {
            Running = 0;
            altX = true;
            break;
        }
        // Every key that waits is taken in the same round, as far as the queue has room;
        // the pause above applies only when none waits.
        queueWasFull = false;
        while (StillRunning(run) && !altX) {
            if (!KeyQueueHasRoom()) {
                queueWasFull = true;
                break;
            }
            KbdInfo status;
            if (KbdGetStatus(status) == NO_ERROR) {
                RightShiftDown = (status.fsState & KBDSTF_RIGHTSHIFT) ? 1 : 0;
                LeftShiftDown = (status.fsState & KBDSTF_LEFTSHIFT) ? 1 : 0;
                CtrlDown = (status.fsState & KBDSTF_CONTROL) ? 1 : 0;
                AltDown = (status.fsState & KBDSTF_ALT) ? 1 : 0;
            }
            if (!LeftShiftDown) ShiftSearchClear();
            KbdKeyInfo key;
            if (KbdCharIn(key, IO_NOWAIT) != NO_ERROR || !(key.fbStatus & KBDTRF_FINAL_CHAR_IN)) break;
            altX = KeyArrived(key);
        }
    }
    // Alt+X ends the program from any state, without a question. When somebody else
    // cleared Running, that somebody is already shutting down.
    if (altX) QuitProgram(0);
}

void MouEventThread()
{
    const std::uint32_t run = RunGeneration;
    ResetClickState();
    while (StillRunning(run)) {
        DosSemRequest(SemMousePaint, SEM_INDEFINITE_WAIT);
        MouQueInfo queue;
        if (MouGetNumQueEl(queue, MouHandle) == NO_ERROR && queue.cEvents > 0) {
            MouseEvent event;
            std::uint16_t wait = MOU_WAIT;
            if (MouReadEventQue(event, wait, MouHandle) == NO_ERROR) {
                MouActivity = 3;
                // Asked at once, the keyboard reports the state that came with this
                // event, whatever reports are queued behind it.
                KbdInfo status;
                const std::uint16_t state = KbdGetStatus(status) == NO_ERROR ? status.fsState : 0;
                MouseEventArrived(event, state);
            }
        }
        DosSemClear(SemMousePaint);
        DosSleep(30);
        if (InBackground()) {
            DosSleep(1200);
            MouFlushQue(MouHandle);
        }
        if (MouActivity == 0) DosSleep(110);
    }
}

void MouPaintThread()
{
    const std::uint32_t run = RunGeneration;
    DosSemRequest(SemMousePaint, SEM_INDEFINITE_WAIT);
    MouSetPtrPos(PtrLoc{1, 0}, MouHandle);
    PtrLoc pos;
    MouGetPtrPos(pos, MouHandle);
    PointerRow = pos.row;
    PointerCol = pos.col;
    ReadCell(pos.row, pos.col, UnderPointer);
    WriteCell(pos.row, pos.col, PointerCell);
    PointerPainted = true;
    DosSemClear(SemMousePaint);

    while (StillRunning(run)) {
        DosSemRequest(SemMousePaint, SEM_INDEFINITE_WAIT);
        MouGetPtrPos(pos, MouHandle);
        const int oldRow = PointerRow, oldCol = PointerCol;
        std::uint8_t cell[2];
        ReadCell(oldRow, oldCol, cell);
        if (pos.row != oldRow || pos.col != oldCol) {
            if (IsPointerCell(cell)) WriteCell(oldRow, oldCol, UnderPointer);
            ReadCell(pos.row, pos.col, UnderPointer);
            WriteCell(pos.row, pos.col, PointerCell);
            PointerRow = pos.row;
            PointerCol = pos.col;
        } else if (!IsPointerCell(cell)) {
            // The program wrote over the pointer: that is the new cell under it, but
            // while keys are being typed the pointer waits, so that it does not flicker
            // over the typed text.
            if (KeyTyped == 0) {
                UnderPointer[0] = cell[0];
                UnderPointer[1] = cell[1];
                WriteCell(oldRow, oldCol, PointerCell);
            } else {
                DosSleep(200);
                KeyTyped = 0;
            }
        }
        DosSemClear(SemMousePaint);
        DosSleep(InBackground() ? 200 : 50);
    }
    PointerPainted = false;
}

void ClockTick()
{
    const std::string text = ClockNow();
    // The clock takes the colour of the cells it sits on; when (0, 64) differs from
    // (0, 63), one of them is the pointer and (0, 65) tells the truth.
    std::uint8_t attr = ReadAttr(CLOCK_ROW, CLOCK_COL);
    if (ReadAttr(CLOCK_ROW, CLOCK_COL + 1) != attr) attr = ReadAttr(CLOCK_ROW, CLOCK_COL + 2);
    VioWrtCharStrAtt(text, CLOCK_ROW, CLOCK_COL, attr);
}

void DateTimeThread()
{
    const std::uint32_t run = RunGeneration;
    while (StillRunning(run)) {
        CountDown(KbdActivity);
        CountDown(MouActivity);
        ClockTick();
        DosSleep(250);
    }
}

// ---- Start-up -------------------------------------------------------------------------------------

APIRET StartDateTimeThread()
{
    EnsureEventQueues();
    BeginRun();
    TID tid = 0;
    const APIRET rc = DosCreateThread(DateTimeThread, tid, kStackSize);
    if (rc == NO_ERROR) DateTimeThreadId = tid;
    return rc;
}

APIRET StartKbdThread()
{
    EnsureEventQueues();
    BeginRun();
    TID tid = 0;
    const APIRET rc = DosCreateThread(KbdThread, tid, kStackSize);
    if (rc != NO_ERROR) return rc;
    KbdThreadId = tid;
    DosSetPrty(PRTYS_THREAD, PRTYC_REGULAR, 31, tid);
    return NO_ERROR;
}

APIRET SetupMouse(int rowScale, int colScale)
{
    EnsureEventQueues();
    PointerCell[0] = 0x0F;
    PointerCell[1] = AttrPointer;
    APIRET rc = MouOpen(nullptr, MouHandle);
    if (rc == ERROR_MOUSE_NO_DEVICE) return rc;
    if (rc != NO_ERROR) return MouseError(rc, "Mouse-Support");
    MousePresent = 1;

    std::uint16_t mickeys = 0;
    MouGetNumMickeys(mickeys, MouHandle);
    MouseScale = mickeys > 40 ? MouseScaleRecord{16, 8} : MouseScaleRecord{8, 4};
    if (rowScale > 0) MouseScale.row = static_cast<std::uint16_t>(std::min(rowScale, 0xFFFF));
    if (colScale > 0) MouseScale.col = static_cast<std::uint16_t>(std::min(colScale, 0xFFFF));
    MouSetScaleFact(ScaleFact{MouseScale.row, MouseScale.col}, MouHandle);

    std::uint16_t buttons = 0;
    MouGetNumButtons(buttons, MouHandle);
    rc = MouSetEventMask(buttons > 2 ? 0x5F : 0x1F, MouHandle);
    if (rc != NO_ERROR) return MouseError(rc, "MouSetEventMask");

    MouFlushQue(MouHandle);
    DosSemClear(SemMousePaint);
    BeginRun();

    // Only a full-screen session needs a pointer of its own; in a window the system
    // (here: the terminal) draws it.
    if (FullScreenSession() && SystemVersion() > 121) {
        TID tid = 0;
        rc = DosCreateThread(MouPaintThread, tid, kStackSize);
        if (rc != NO_ERROR) {
            MouseError(rc, "MouPaintThread");
        } else {
            MouPaintThreadId = tid;
            DosSetPrty(PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, tid);
        }
    }
    TID tid = 0;
    rc = DosCreateThread(MouEventThread, tid, kStackSize);
    if (rc != NO_ERROR) return MouseError(rc, "MouEventThread");
    MouEventThreadId = tid;
    DosSetPrty(PRTYS_THREAD, PRTYC_REGULAR, 31, tid);
    return NO_ERROR;
}

void CloseMouse()
{
    if (!MousePresent) return;
    MousePresent = 0;
    MouClose(MouHandle);
}

// ---- Keyboard mode and the workers around child programs ----------------------------------

void SetKbdMode(bool binary)
{
    KbdInfo info;
    KbdGetStatus(info);
    info.fsMask = binary ? (KEYBOARD_BINARY_MODE | KEYBOARD_ECHO_OFF)
                         : (KEYBOARD_ASCII_MODE | KEYBOARD_ECHO_ON);
    KbdSetStatus(info);
}

void SetTypematic()
{
    HKBD kbd = 0;
    if (KbdOpen(kbd) != NO_ERROR)
        return;
    KbdGetFocus(IO_WAIT, kbd);
    const std::uint16_t rate[2] = {50, 250};
    DosDevIOCtl(nullptr, 0, rate, sizeof rate, 0x54, 4, kbd);
    KbdFreeFocus(kbd);
    KbdClose(kbd);
}

void SuspendWorkers()
{
    for (TID tid : {KbdThreadId, DateTimeThreadId, MouEventThreadId, MouPaintThreadId})
        if (tid != 0)
            DosSuspendThread(tid);
}

void ResumeWorkers()
{
    for (TID tid : {DateTimeThreadId, KbdThreadId, MouEventThreadId, MouPaintThreadId})
        if (tid != 0)
            DosResumeThread(tid);
}

void StopWorkers()
{
    Running = 0;
    KbdThreadId = DateTimeThreadId = MouEventThreadId = MouPaintThreadId = 0;
}
