// Keyboard and mouse calls, fed by one reader thread.
//
// The reader thread owns the terminal's input while the terminal is in raw mode: it
// reads the backend, feeds the key decoder (and tells it about the passing of time
// when a sequence is incomplete) and moves the decoded keys and mouse events into
// the layer's two queues. KbdCharIn and MouReadEventQue only take from the queues, so
// a key is decoded the moment it arrives, whoever polls for it and however slowly.
// In the user's own mode, and while it is paused (a child program has the terminal),
// the reader does not read.
#include "os2/kbd.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "os2/dosproc.h"
#include "os2/keydecode.h"
#include "os2/mou.h"
#include "os2/term_internal.h"

namespace {

constexpr APIRET ERROR_KBD_INVALID_IOWAIT = 375;
constexpr APIRET ERROR_KBD_INVALID_LENGTH = 377;
constexpr APIRET ERROR_KBD_INVALID_HANDLE = 439;
// As many keys as the decoder holds: a long paste or a burst of keys arrives whole.
constexpr std::size_t kKeyQueueMax = 8192;
// When either queue is full the oldest entry makes way for the new one, so a program that stops
// reading loses its earliest input, not its latest.
constexpr std::size_t kMouQueueMax = 256;
constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

// Guards the decoder, both queues, the handle set and the mouse settings. The reader does not hold
// it while it waits in a backend read, so calls can take queued keys meanwhile.
std::mutex g_inMutex;
// Shared by the reader and the calls in both directions: new input, parked, resumed, stopped,
// closed. A wake-up may therefore be meant for someone else, so signals go to all waiters and each
// waiter tests its condition again.
std::condition_variable g_inCv;
keydecode::Decoder g_decoder;
std::deque<KbdKeyInfo> g_keys;
std::deque<MouEventInfo> g_mice;
// Runs in step with g_mice: a push, pop or clear on one must be done on the other under the same
// lock, or KbdGetStatus reports the state of a different event.
std::deque<std::uint16_t> g_miceState;  // the shift state that came with each of g_mice
std::atomic<std::uint64_t> g_deliveries{0};
// Counts backend reads that returned bytes and were fed to the decoder; InputIdle compares it with
// the caller's own count.
std::uint64_t g_readsFed = 0;
bool g_insert = false;
// Added only to the answer of KbdGetStatus; the fsState of queued keys does not carry these bits.
std::uint16_t g_locks = 0;  // lock bits set with KbdSetStatus

std::thread g_reader;
std::atomic<bool> g_readerStop{false};
TermBackend* g_readerBackend = nullptr;
std::atomic<bool> g_readerPaused{false};
bool g_readerParked = false;   // g_inMutex: the reader waits outside every read
bool g_readerRunning = false;  // g_inMutex

std::set<HKBD> g_kbdHandles;
HKBD g_nextKbd = 1;

bool g_mouOpen = false;
std::uint16_t g_mouMask = 0x7F;
PtrLoc g_ptr;
ScaleFact g_scale;

// Moves what the decoder produced into the queues. Call with g_inMutex held.
void DrainDecoder(std::uint32_t now)
{
    keydecode::Event e;
    while (g_decoder.Next(e)) {
        if (e.kind == keydecode::Event::Kind::Key) {
            KbdKeyInfo k;
            k.chChar = e.key.ch;
            k.chScan = e.key.scan;
            k.fbStatus = KBDTRF_FINAL_CHAR_IN;
            // With ch 0 and scan 0x52 the extended flag is set; with ch 0 and scan 0 it is not,
            // because there is no scan code to tell the key by.
            if ((k.chChar == 0 || k.chChar == 0xE0) && k.chScan != 0)
                k.fbStatus |= KBDTRF_EXTENDED_CODE;
            if (e.key.pasted)
                k.fbStatus |= KBDTRF_PASTED;
            // The toggle flips before fsState is built, so the Insert key carries the state it has
            // just produced: after a reset the first press is queued with the bit on, the second
            // with it off. It flips when the key is decoded, not when the program reads it.
            if (k.chChar == 0 && k.chScan == 0x52)
                g_insert = !g_insert;  // the keyboard driver keeps the Insert toggle
            k.fsState = static_cast<std::uint16_t>(e.key.state | (g_insert ? KBDSTF_INSERT_ON : 0));
            k.time = now;
            if (g_keys.size() >= kKeyQueueMax)
                g_keys.pop_front();
            g_keys.push_back(k);
        } else {
            MouEventInfo m;
            m.fs = e.mouse.fs;
            // Positions beyond the 25 by 80 screen are pulled to its edge: row 30 becomes 24 and
            // column 100 becomes 79.
            m.row = static_cast<std::uint16_t>(std::min<int>(e.mouse.row, kScreenRows - 1));
            m.col = static_cast<std::uint16_t>(std::min<int>(e.mouse.col, kScreenCols - 1));
            m.time = now;
            // Updated ahead of the open and mask tests, so MouGetPtrPos follows the mouse even
            // through events that are never queued.
            g_ptr.row = m.row;
            g_ptr.col = m.col;
            if (!g_mouOpen)
                continue;
            // An event with no bits set passes whatever the mask is. Otherwise only the wanted
            // bits survive: fs 0x06 under mask 0x02 is queued as 0x02, and under mask 0x01 it is
            // dropped.
            if (m.fs != 0) {
                const std::uint16_t kept = m.fs & g_mouMask;
                if (kept == 0)
                    continue;  // an event kind the program did not ask for
                m.fs = kept;
            }
            if (g_mice.size() >= kMouQueueMax) {
                g_mice.pop_front();
                g_miceState.pop_front();
            }
            g_mice.push_back(m);
            g_miceState.push_back(static_cast<std::uint16_t>(e.mouse.state | (g_insert ? KBDSTF_INSERT_ON : 0)));
        }
    }
}

// Each pass either parks, when the terminal is not raw or the reader is paused, or does one read,
// feeds it and drains the decoder. The thread is the only caller of Feed and Advance here.
void ReaderLoop(TermBackend* backend)
{
    std::string buffer(4096, '\0');
    while (!g_readerStop) {
        if (!os2term::IsRaw() || g_readerPaused) {
            std::unique_lock<std::mutex> lock(g_inMutex);
            // Set under the lock and announced before the wait releases it, so InputPause sees it
            // only when no read is in progress.
            g_readerParked = true;
            g_inCv.notify_all();
            // The time limit makes the loop look again at the stop flag and the raw mode, since
            // InputStop signals without holding the lock and its signal can fall just before this
            // wait begins.
            g_inCv.wait_for(lock, std::chrono::milliseconds(200));
            g_readerParked = false;
            continue;
        }
        int timeout = -1;
        {
            std::lock_guard<std::mutex> lock(g_inMutex);
            if (g_decoder.Incomplete()) {
                // The signed difference stays right when the millisecond counter wraps: deadline
                // 0x10 at time 0xFFFFFFF0 leaves 32 ms. Deadline 100 at time 130 gives -30, which
                // becomes a timeout of 0.
                const std::int32_t left = static_cast<std::int32_t>(g_decoder.Deadline() - DosMilliseconds());
                timeout = left > 0 ? left : 0;
            }
        }
        // Runs without g_inMutex, since a read can wait for a long time and the Kbd and Mou calls
        // need the lock.
        const std::size_t n = backend->Read(buffer.data(), buffer.size(), timeout);
        if (backend->TakeResize())
            os2term::RendererResize();
        // Bytes that arrive together with a stop are dropped here and do not reach the decoder.
        if (g_readerStop)
            break;
        {
            std::lock_guard<std::mutex> lock(g_inMutex);
            // Taken once, so the decoder's clock and the time stamps of all events drained in this
            // pass agree.
            const std::uint32_t now = DosMilliseconds();
            if (n > 0)
                g_decoder.Feed(std::string_view(buffer.data(), n), now);
            else
                g_decoder.Advance(now);
            DrainDecoder(now);
            // Raised under the same lock as the feed and the drain, so InputIdle cannot see a read
            // counted whose keys are not yet queued.
            if (n > 0)
                ++g_readsFed;
        }
        g_inCv.notify_all();
    }
}

// Call with g_inMutex held. Handle 0 is valid without KbdOpen.
bool ValidKbd(HKBD h)
{
    return h == 0 || g_kbdHandles.count(h) != 0;
}

void Deliver()
{
    ++g_deliveries;
}

}  // namespace

// ---- Internal controls ------------------------------------------------------------------

namespace os2term {

// Does nothing when a reader already exists, even if another backend is passed. The decoder starts
// fresh, but keys already queued stay.
void InputStart(TermBackend* backend)
{
    if (g_reader.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(g_inMutex);
        g_decoder.Reset();
    }
    g_readerStop = false;
    g_readerBackend = backend;
    {
        std::lock_guard<std::mutex> lock(g_inMutex);
        // Set before the thread exists; otherwise an InputPause right after the start could see no
        // running reader and return while the thread goes on to read.
        g_readerRunning = true;
    }
    g_reader = std::thread([backend] {
        ReaderLoop(backend);
        // On the way out the reader clears its flags and signals, which frees an InputPause that
        // would otherwise wait for a reader that never parks.
        std::lock_guard<std::mutex> lock(g_inMutex);
        g_readerRunning = false;
        g_readerParked = false;
        g_inCv.notify_all();
    });
}

void InputStop()
{
    if (!g_reader.joinable())
        return;
    // The flag goes up before the wake-ups, so a reader they release finds it set. Both are
    // needed: Wake ends a backend read, the signal ends a parked wait. The join is made without
    // g_inMutex because the thread takes that lock while finishing.
    g_readerStop = true;
    if (g_readerBackend)
        g_readerBackend->Wake();
    g_inCv.notify_all();
    g_reader.join();
    g_readerBackend = nullptr;
}

void InputPause()
{
    // Must be set before Wake, or the reader could come back from one read and enter the next.
    g_readerPaused = true;
    // A read that waits ends at the wake-up; whatever it got was typed before.
    if (g_readerBackend)
        g_readerBackend->Wake();
    std::unique_lock<std::mutex> lock(g_inMutex);
    g_inCv.notify_all();
    // Once this returns the reader is outside every read, and what its last read brought has been
    // decoded and queued. With no reader running it returns at once.
    g_inCv.wait(lock, [] { return g_readerParked || !g_readerRunning; });
}

void InputResume()
{
    {
        std::lock_guard<std::mutex> lock(g_inMutex);
        // The flag and the decoder change under one lock, so the start of a sequence cut off by
        // the pause is not joined to bytes read after it. Keys already queued are kept.
        g_readerPaused = false;
        g_decoder.Reset();
    }
    g_inCv.notify_all();
}

// Returns the input state to its starting values, apart from the delivery count, which goes on.
// The reader thread is not touched, and handle numbers begin at 1 again.
void InputReset()
{
    std::lock_guard<std::mutex> lock(g_inMutex);
    g_decoder.Reset();
    g_keys.clear();
    g_mice.clear();
    g_miceState.clear();
    g_readsFed = 0;
    g_insert = false;
    g_locks = 0;
    g_kbdHandles.clear();
    g_nextKbd = 1;
    g_mouOpen = false;
    g_mouMask = 0x7F;
    g_ptr = PtrLoc{};
    g_scale = ScaleFact{};
}

// Bypasses the decoder: the shift state is queued as given, an injected Insert does not flip
// g_insert, and g_readsFed does not move.
void InjectKey(std::uint8_t ch, std::uint8_t scan, std::uint16_t shift)
{
    {
        std::lock_guard<std::mutex> lock(g_inMutex);
        KbdKeyInfo k;
        k.chChar = ch;
        k.chScan = scan;
        k.fbStatus = KBDTRF_FINAL_CHAR_IN;
        if ((ch == 0 || ch == 0xE0) && scan != 0)
            k.fbStatus |= KBDTRF_EXTENDED_CODE;
        k.fsState = shift;
        k.time = DosMilliseconds();
        if (g_keys.size() >= kKeyQueueMax)
            g_keys.pop_front();
        g_keys.push_back(k);
    }
    g_inCv.notify_all();
}

// True only when nothing is queued, half decoded or still on its way. The count catches a read the
// backend has handed out but the reader has not yet fed: with 3 handed out and 2 fed the answer is
// false.
bool InputIdle(std::uint64_t readsHandedOut)
{
    std::lock_guard<std::mutex> lock(g_inMutex);
    return g_keys.empty() && g_mice.empty() && !g_decoder.Incomplete() &&
           g_decoder.EventCount() == 0 && g_readsFed == readsHandedOut;
}

std::uint64_t Deliveries()
{
    return g_deliveries.load();
}

void InputWakeAll()
{
    { std::lock_guard<std::mutex> lock(g_inMutex); }
    g_inCv.notify_all();
}

}  // namespace os2term

// ---- Kbd calls -------------------------------------------------------------------------

APIRET KbdCharIn(KbdKeyInfo& key, std::uint16_t wait, HKBD hkbd)
{
    if (wait != IO_WAIT && wait != IO_NOWAIT)
        return ERROR_KBD_INVALID_IOWAIT;
    {
        std::lock_guard<std::mutex> lock(g_inMutex);
        if (!ValidKbd(hkbd))
            return ERROR_KBD_INVALID_HANDLE;
    }
    os2term::CheckCancel();
    if (wait == IO_NOWAIT) {
        std::lock_guard<std::mutex> lock(g_inMutex);
        if (g_keys.empty()) {
            // An empty queue is not an error here: the caller gets NO_ERROR and a default key.
            key = KbdKeyInfo{};
            return NO_ERROR;
        }
        key = g_keys.front();
        g_keys.pop_front();
        Deliver();
        return NO_ERROR;
    }
    // Declared before the lock, so it is destroyed after the lock is released.
    os2term::InputWait waiting;
    std::unique_lock<std::mutex> lock(g_inMutex);
    g_inCv.wait(lock, [] { return !g_keys.empty() || os2term::RunEnding(); });
    // A queued key wins over an ending run; only an empty queue leads here. The lock is dropped
    // before CheckCancel, and ERROR_INTERRUPT is the answer if that call returns.
    if (g_keys.empty()) {
        lock.unlock();
        os2term::CheckCancel();
        key = KbdKeyInfo{};
        return ERROR_INTERRUPT;
    }
    key = g_keys.front();
    g_keys.pop_front();
    Deliver();
    return NO_ERROR;
}

// Never waits. Takes the first typed match from anywhere in the queue and leaves the other keys in
// order; pasted keys are passed over, so pasted text stays whole.
APIRET KbdTakeWaitingKey(std::uint8_t ch, std::uint8_t scan, bool& found, HKBD hkbd)
{
    found = false;
    std::lock_guard<std::mutex> lock(g_inMutex);
    if (!ValidKbd(hkbd))
        return ERROR_KBD_INVALID_HANDLE;
    for (auto it = g_keys.begin(); it != g_keys.end(); ++it) {
        if (it->chChar == ch && it->chScan == scan && !(it->fbStatus & KBDTRF_PASTED)) {
            g_keys.erase(it);
            found = true;
            Deliver();
            break;
        }
    }
    return NO_ERROR;
}

APIRET KbdGetStatus(KbdInfo& info, HKBD hkbd)
{
    // The caller fills in cb before the call; it is checked, not written.
    if (info.cb < 10)
        return ERROR_KBD_INVALID_LENGTH;
    std::lock_guard<std::mutex> lock(g_inMutex);
    if (!ValidKbd(hkbd))
        return ERROR_KBD_INVALID_HANDLE;
    info.fsMask = os2term::IsRaw() ? (KEYBOARD_BINARY_MODE | KEYBOARD_ECHO_OFF)
                                   : (KEYBOARD_ASCII_MODE | KEYBOARD_ECHO_ON);
    info.chTurnAround = 13;
    info.fsInterim = 0;
    // The state that came with the next key to be read, so that a caller that asks
    // for the state and then reads the key sees the two together; likewise with the
    // next queued mouse event, so that a click read while a later report waits is not
    // judged by that report (the release of a click carries the press's modifiers).
    std::uint16_t state = 0;
    if (!g_keys.empty())
        state = g_keys.front().fsState;
    else if (!g_mice.empty())
        state = g_miceState.front();
    else
        state = static_cast<std::uint16_t>(g_decoder.ShiftState(DosMilliseconds()) | (g_insert ? KBDSTF_INSERT_ON : 0));
    // The lock bits are joined in here because neither the queued states nor the decoder's answer
    // includes g_locks.
    info.fsState = static_cast<std::uint16_t>(state | g_locks);
    return NO_ERROR;
}

APIRET KbdSetStatus(const KbdInfo& info, HKBD hkbd)
{
    if (info.cb < 10)
        return ERROR_KBD_INVALID_LENGTH;
    const bool binary = (info.fsMask & KEYBOARD_BINARY_MODE) != 0;
    const bool ascii = (info.fsMask & KEYBOARD_ASCII_MODE) != 0;
    const bool echoOn = (info.fsMask & KEYBOARD_ECHO_ON) != 0;
    const bool echoOff = (info.fsMask & KEYBOARD_ECHO_OFF) != 0;
    // Contradictory pairs are refused before anything changes. The echo bits are only checked
    // here; the mode follows the binary and ASCII bits, and with neither set it stays as it is.
    if ((binary && ascii) || (echoOn && echoOff))
        return ERROR_KBD_INVALID_INPUT_MASK;
    {
        std::lock_guard<std::mutex> lock(g_inMutex);
        if (!ValidKbd(hkbd))
            return ERROR_KBD_INVALID_HANDLE;
        if (info.fsMask & KEYBOARD_MODIFY_STATE) {
            constexpr std::uint16_t kToggles = KBDSTF_SCROLLLOCK_ON | KBDSTF_NUMLOCK_ON |
                                               KBDSTF_CAPSLOCK_ON;
            // Replaces the whole set: a lock or Insert bit missing from fsState is switched off.
            // Shift-key bits are ignored, and keys already queued keep their old state.
            g_locks = info.fsState & kToggles;
            g_insert = (info.fsState & KBDSTF_INSERT_ON) != 0;
        }
    }
    if (binary)
        os2term::SetRaw(true);
    else if (ascii)
        os2term::SetRaw(false);
    return NO_ERROR;
}

APIRET KbdOpen(HKBD& hkbd)
{
    std::lock_guard<std::mutex> lock(g_inMutex);
    // Skips numbers still open and, after a wrap, 0, which stands for the default keyboard. A
    // closed number is not reused at once: open 1 and 2, close 1, and the next open gives 3.
    while (g_kbdHandles.count(g_nextKbd) || g_nextKbd == 0)
        ++g_nextKbd;
    hkbd = g_nextKbd++;
    g_kbdHandles.insert(hkbd);
    return NO_ERROR;
}

APIRET KbdClose(HKBD hkbd)
{
    std::lock_guard<std::mutex> lock(g_inMutex);
    // The default handle 0 cannot be closed.
    if (hkbd == 0 || g_kbdHandles.erase(hkbd) == 0)
        return ERROR_KBD_INVALID_HANDLE;
    return NO_ERROR;
}

// Focus is granted to any valid handle at once, so both wait values give the same result.
APIRET KbdGetFocus(std::uint16_t wait, HKBD hkbd)
{
    if (wait != IO_WAIT && wait != IO_NOWAIT)
        return ERROR_KBD_INVALID_IOWAIT;
    std::lock_guard<std::mutex> lock(g_inMutex);
    return ValidKbd(hkbd) ? APIRET{NO_ERROR} : ERROR_KBD_INVALID_HANDLE;
}

APIRET KbdFreeFocus(HKBD hkbd)
{
    std::lock_guard<std::mutex> lock(g_inMutex);
    return ValidKbd(hkbd) ? APIRET{NO_ERROR} : ERROR_KBD_INVALID_HANDLE;
}

// ---- Mou calls -------------------------------------------------------------------------

namespace {

// There is one mouse handle. A second MouOpen returns it again and empties the queue, and a single
// MouClose ends it for all holders.
constexpr HMOU kMouHandle = 1;

// Call with g_inMutex held, since it reads g_mouOpen.
bool ValidMou(HMOU h)
{
    return g_mouOpen && h == kMouHandle;
}

// Call with g_inMutex held and g_mice not empty.
void TakeMouse(MouEventInfo& event)
{
    event = g_mice.front();
    g_mice.pop_front();
    g_miceState.pop_front();
    Deliver();
}

}  // namespace

APIRET MouOpen(const char* /*driverName*/, HMOU& hmou)
{
    const char* off = std::getenv("KYP_NOMOUSE");
    if ((off && std::strcmp(off, "1") == 0) || !TermCurrent())
        return ERROR_MOUSE_NO_DEVICE;
    {
        std::lock_guard<std::mutex> lock(g_inMutex);
        g_mouOpen = true;
        g_mice.clear();
        g_miceState.clear();
    }
    hmou = kMouHandle;
    os2term::SetMouseWanted(true);
    return NO_ERROR;
}

APIRET MouClose(HMOU hmou)
{
    {
        std::lock_guard<std::mutex> lock(g_inMutex);
        if (!ValidMou(hmou))
            return ERROR_MOUSE_INV_HANDLE;
        g_mouOpen = false;
        g_mice.clear();
        g_miceState.clear();
    }
    os2term::SetMouseWanted(false);
    // Wakes a MouReadEventQue that is waiting, so it can see that the mouse was closed.
    g_inCv.notify_all();
    return NO_ERROR;
}

APIRET MouReadEventQue(MouEventInfo& event, std::uint16_t& wait, HMOU hmou)
{
    if (wait != MOU_WAIT && wait != MOU_NOWAIT)
        return ERROR_MOUSE_INV_PARMS;
    {
        std::lock_guard<std::mutex> lock(g_inMutex);
        if (!ValidMou(hmou))
            return ERROR_MOUSE_INV_HANDLE;
    }
    os2term::CheckCancel();
    if (wait == MOU_NOWAIT) {
        std::lock_guard<std::mutex> lock(g_inMutex);
        if (g_mice.empty()) {
            event = MouEventInfo{};
            return NO_ERROR;
        }
        TakeMouse(event);
        return NO_ERROR;
    }
    os2term::InputWait waiting;
    std::unique_lock<std::mutex> lock(g_inMutex);
    // Closing the mouse also ends the wait; without that test a reader would sleep on a queue that
    // no longer fills.
    g_inCv.wait(lock, [] { return !g_mice.empty() || !g_mouOpen || os2term::RunEnding(); });
    if (g_mice.empty()) {
        lock.unlock();
        os2term::CheckCancel();
        event = MouEventInfo{};
        return ERROR_MOUSE_INV_HANDLE;  // closed while waiting
    }
    TakeMouse(event);
    return NO_ERROR;
}

APIRET MouGetNumQueEl(MouQueInfo& info, HMOU hmou)
{
    std::lock_guard<std::mutex> lock(g_inMutex);
    if (!ValidMou(hmou))
        return ERROR_MOUSE_INV_HANDLE;
    info.cEvents = static_cast<std::uint16_t>(g_mice.size());
    info.cmaxEvents = static_cast<std::uint16_t>(kMouQueueMax);
    return NO_ERROR;
}

APIRET MouFlushQue(HMOU hmou)
{
    std::lock_guard<std::mutex> lock(g_inMutex);
    if (!ValidMou(hmou))
        return ERROR_MOUSE_INV_HANDLE;
    g_mice.clear();
    g_miceState.clear();
    return NO_ERROR;
}

APIRET MouGetPtrPos(PtrLoc& pos, HMOU hmou)
{
    std::lock_guard<std::mutex> lock(g_inMutex);
    if (!ValidMou(hmou))
        return ERROR_MOUSE_INV_HANDLE;
    pos = g_ptr;
    return NO_ERROR;
}

APIRET MouSetPtrPos(const PtrLoc& pos, HMOU hmou)
{
    std::lock_guard<std::mutex> lock(g_inMutex);
    if (!ValidMou(hmou))
        return ERROR_MOUSE_INV_HANDLE;
    // Valid rows are 0 to 24 and columns 0 to 79. Unlike reported positions, those set by the
    // program are refused, not clamped.
    if (pos.row >= kScreenRows || pos.col >= kScreenCols)
        return ERROR_MOUSE_INV_PARMS;
    // The terminal draws its own pointer and cannot be moved; the position the
    // program set is what it reads back until the mouse moves.
    g_ptr = pos;
    return NO_ERROR;
}

APIRET MouGetScaleFact(ScaleFact& scale, HMOU hmou)
{
    std::lock_guard<std::mutex> lock(g_inMutex);
    if (!ValidMou(hmou))
        return ERROR_MOUSE_INV_HANDLE;
    scale = g_scale;
    return NO_ERROR;
}

APIRET MouSetScaleFact(const ScaleFact& scale, HMOU hmou)
{
    std::lock_guard<std::mutex> lock(g_inMutex);
    if (!ValidMou(hmou))
        return ERROR_MOUSE_INV_HANDLE;
    // Each factor must lie between 1 and 0x7FFF; nothing is stored if either is out of range.
    if (scale.rowScale == 0 || scale.colScale == 0 || scale.rowScale > 0x7FFF || scale.colScale > 0x7FFF)
        return ERROR_MOUSE_INV_PARMS;
    // Terminal reports are in cells already; the factors are kept for the program.
    g_scale = scale;
    return NO_ERROR;
}

APIRET MouGetNumMickeys(std::uint16_t& mickeysPerCm, HMOU hmou)
{
    std::lock_guard<std::mutex> lock(g_inMutex);
    if (!ValidMou(hmou))
        return ERROR_MOUSE_INV_HANDLE;
    mickeysPerCm = 20;  // a common mouse; cells are what the terminal reports
    return NO_ERROR;
}

APIRET MouGetNumButtons(std::uint16_t& buttons, HMOU hmou)
{
    std::lock_guard<std::mutex> lock(g_inMutex);
    if (!ValidMou(hmou))
        return ERROR_MOUSE_INV_HANDLE;
    buttons = 3;
    return NO_ERROR;
}

APIRET MouGetEventMask(std::uint16_t& mask, HMOU hmou)
{
    std::lock_guard<std::mutex> lock(g_inMutex);
    if (!ValidMou(hmou))
        return ERROR_MOUSE_INV_HANDLE;
    mask = g_mouMask;
    return NO_ERROR;
}

APIRET MouSetEventMask(std::uint16_t mask, HMOU hmou)
{
    std::lock_guard<std::mutex> lock(g_inMutex);
    if (!ValidMou(hmou))
        return ERROR_MOUSE_INV_HANDLE;
    // Only the low seven bits may be set, so 0x80 is refused. Mask 0 is accepted and leaves only
    // events without bits. Events already queued are not filtered again.
    if (mask & ~0x7F)
        return ERROR_MOUSE_INV_PARMS;
    g_mouMask = mask;
    return NO_ERROR;
}
