// The two event queues, their semaphores, GetEvent with its filters, and the shared
// input state. The input threads (threads.cpp) are the producers; the main thread is
// the only consumer.
#include <mutex>

#include "console/input.h"

#include <cassert>
#include "console/input_internal.h"
#include "base/format.h"
#include "console/button.h"

std::atomic<std::uint16_t> Running{0};
std::atomic<std::uint16_t> MousePresent{0};
std::atomic<std::uint16_t> KbdActivity{0};
std::atomic<std::uint16_t> MouActivity{0};
std::atomic<std::uint16_t> LastScanCode{0};
std::atomic<std::uint16_t> RightShiftDown{0};
std::atomic<std::uint16_t> LeftShiftDown{0};
std::atomic<std::uint16_t> CtrlDown{0};
std::atomic<std::uint16_t> AltDown{0};
std::atomic<std::uint16_t> KeyTyped{0};
std::atomic<std::uint16_t> MouseRow{0};
std::atomic<std::uint16_t> MouseCol{0};
std::atomic<std::uint16_t> Button1Down{0};
std::atomic<std::uint16_t> Button2Down{0};
std::atomic<std::uint16_t> Button1Double{0};
std::atomic<std::uint16_t> PointerRow{0};
std::atomic<std::uint16_t> PointerCol{0};
std::uint8_t PointerCell[2] = {0x0F, 0x0E};
std::uint8_t UnderPointer[2] = {' ', 0x07};
MouseScaleRecord MouseScale = {16, 8};

HSEM SemKeyArrived = nullptr;
HSEM SemKeyQueue = nullptr;
HSEM SemMouseArrived = nullptr;
HSEM SemMouseQueue = nullptr;
HSEM SemMousePaint = nullptr;

namespace {

// A ring of QUEUE_SLOTS entries; one slot always stays free, so it holds one less.
// Appending to a full ring moves the read position on: the oldest entry is lost.
template <typename T>
struct Ring {
    T slots[QUEUE_SLOTS]{};
    int read = 0;
    int write = 0;

    static int Next(int pos) { return pos + 1 == QUEUE_SLOTS ? 0 : pos + 1; }
    bool Empty() const { return read == write; }
    int Count() const { return (write - read + QUEUE_SLOTS) % QUEUE_SLOTS; }
    void Clear() { read = write = 0; }
    void Append(const T& entry)
    {
        slots[write] = entry;
        write = Next(write);
        if (write == read) read = Next(read);
        assert(Count() >= 1 && Count() <= QUEUE_SLOTS - 1);
    }
    bool Take(T& entry)
    {
        if (Empty()) return false;
        entry = slots[read];
        read = Next(read);
        return true;
    }
};

struct KeySlot {
    std::uint8_t ch;
    std::uint8_t scan;
    std::uint16_t state;  // KBDSTF_* bits that came with a typed key; 0 for PutKey
    bool pasted = false;  // came from the terminal's bracketed paste
};

// How many field editors want pasted keys now (main thread only), and whether the key
// taken or dropped last was pasted (one beep per dropped paste, not one per key).
int PastedKeysWantedCount = 0;
bool LastTakenPasted = false;

Ring<KeySlot> KeyQueue;
// The key GetEvent returned last. Only the main thread reads keys, but tests read
// these from other threads.
std::atomic<std::uint16_t> TakenState{0};
std::atomic<std::uint32_t> TakenCount{0};
// A queued mouse event and whether it was the second press of a double click. The fact
// travels with the event: taken from the queue, it becomes Button1Double, so the release
// that follows (often read by the mouse thread before the main thread handles the
// press) cannot wipe it out first.
struct MouseSlot {
    MouseEvent event;
    bool secondPress;
    std::uint16_t state;  // KBDSTF_* bits that came with the event; 0 for PutMouseEvent
};
Ring<MouseSlot> MouseQueue;
std::atomic<std::uint16_t> TakenMouseState{0};

// Takes the oldest mouse event; call with SemMouseQueue held.
bool TakeMouse(MouseEvent& event)
{
    MouseSlot slot{};
    if (!MouseQueue.Take(slot)) return false;
    event = slot.event;
    Button1Double = slot.secondPress ? 1 : 0;
    TakenMouseState = slot.state;
    return true;
}
std::vector<HSEM> MuxWaitList;

void CreateSemaphores()
{
    SemKeyArrived = DosCreateRamSem();
    SemKeyQueue = DosCreateRamSem();
    SemMouseArrived = DosCreateRamSem();
    SemMouseQueue = DosCreateRamSem();
    SemMousePaint = DosCreateRamSem();
    MuxWaitList = {SemKeyArrived, SemMouseArrived};
}

void EnsureQueues()
{
    static std::once_flag once;
    std::call_once(once, CreateSemaphores);
}

// Holds a queue mutex for the life of the object.
class SemLock {
public:
    explicit SemLock(HSEM sem) : sem_(sem) { DosSemRequest(sem_, SEM_INDEFINITE_WAIT); }
    ~SemLock() { DosSemClear(sem_); }
    SemLock(const SemLock&) = delete;
    SemLock& operator=(const SemLock&) = delete;

private:
    HSEM sem_;
};

// The umlauts that upper-case to 0x8E, 0x99, 0x9A (either case), and sharp s.
bool IsExtraLetter(std::uint8_t ch)
{
    switch (ch) {
    case 0x84: case 0x8E: case 0x94: case 0x99: case 0x81: case 0x9A: case 0xE1:
        return true;
    default:
        return false;
    }
}

std::uint8_t Upper(std::uint8_t ch) { return static_cast<std::uint8_t>(UpperChar(static_cast<char>(ch))); }

std::mutex ShiftSearchLock;
std::string ShiftSearchBuffer;

}  // namespace

// ---- Set-up ---------------------------------------------------------------------------------

void EnsureEventQueues() { EnsureQueues(); }

namespace {
void (*QuitHandler)(int ask) = nullptr;
void (*WorkerErrorHandler)(APIRET rc, const char* what) = nullptr;
}  // namespace

void SetQuitHandler(void (*quit)(int ask)) { QuitHandler = quit; }

PastedKeysWanted::PastedKeysWanted() { ++PastedKeysWantedCount; }
PastedKeysWanted::~PastedKeysWanted() { --PastedKeysWantedCount; }

bool KeyQueueHasRoom()
{
    EnsureQueues();
    SemLock lock(SemKeyQueue);
    return KeyQueue.Count() < QUEUE_SLOTS - 1;
}

void QuitProgram(int ask)
{
    if (QuitHandler) QuitHandler(ask);
}

void SetWorkerErrorHandler(void (*report)(APIRET rc, const char* what)) { WorkerErrorHandler = report; }

void ReportWorkerError(APIRET rc, const char* what)
{
    if (WorkerErrorHandler) WorkerErrorHandler(rc, what);
}

void InitEventQueues()
{
    EnsureQueues();
    {
        SemLock lock(SemKeyQueue);
        KeyQueue.Clear();
    }
    SemLock lock(SemMouseQueue);
    MouseQueue.Clear();
}

// ---- Filters ----------------------------------------------------------------------------------

KeyFilter ParseKeyFilter(std::string_view filter)
{
    KeyFilter f;
    for (std::size_t i = 0; i < filter.size(); ++i) {
        if (filter[i] == '$') {
            f.hasSet = true;
            f.accepted = std::string(filter.substr(i + 1));
            break;
        }
        if (filter[i] != '@' || i + 1 >= filter.size()) continue;
        switch (filter[i + 1]) {
        case '!': f.upper = true; break;
        case '9': f.digits = true; break;
        case 'X': f.letters = true; break;
        default: break;
        }
        ++i;
    }
    return f;
}

KeyCode KeyCodeOf(std::uint8_t ch, std::uint8_t scan)
{
    if ((ch == 0 || ch == 0xE0) && scan != 0) return static_cast<KeyCode>(256 + scan);
    return static_cast<KeyCode>(ch);
}

int FilterKey(const KeyFilter& filter, std::uint8_t ch, std::uint8_t scan)
{
    const bool extended = (ch == 0 || ch == 0xE0) && scan != 0;
    if (extended) return filter.Restricting() ? -1 : 256 + scan;
    // Character 0 without a scan code carries nothing and would look like a time-out.
    if (ch == 0) return -1;
    if (filter.upper) ch = Upper(ch);
    if (!filter.Restricting()) return ch;
    const std::uint8_t up = Upper(ch);
    if (filter.digits && ch >= '0' && ch <= '9') return ch;
    if (filter.letters && ((up >= 'A' && up <= 'Z') || IsExtraLetter(ch))) return ch;
    if (filter.hasSet) {
        for (char c : filter.accepted)
            if (Upper(static_cast<std::uint8_t>(c)) == up) return ch;
    }
    return -1;
}

// ---- Queue operations -------------------------------------------------------------------------

KeyCode GetEvent(std::string_view filter, MouseEvent& event, std::uint32_t timeoutMs)
{
    EnsureQueues();
    const KeyFilter f = ParseKeyFilter(filter);
    const std::uint32_t start = DosMilliseconds();
    bool timedOut = false;
    for (;;) {
        event = MouseEvent{};
        // The "arrived" semaphores are set before the queues are looked at: a producer
        // that queues after the look clears them after queueing, so the wait below
        // returns at once and no key waits for the next one to be noticed.
        DosSemSet(SemKeyArrived);
        DosSemSet(SemMouseArrived);
        if (!KeyPending() && !MousePending()) {
            if (timedOut) return 0;
            std::int32_t wait = SEM_INDEFINITE_WAIT;
            if (timeoutMs != 0) {
                // Dropped keys do not stretch the caller's time-out.
                const std::uint32_t spent = DosMilliseconds() - start;
                wait = spent >= timeoutMs ? 0 : static_cast<std::int32_t>(timeoutMs - spent);
            }
            std::uint16_t index = 0;
            if (wait == 0 || DosMuxSemWait(index, MuxWaitList, wait) == ERROR_SEM_TIMEOUT) timedOut = true;
        }
        {
            SemLock lock(SemMouseQueue);
            if (TakeMouse(event)) return 0;
        }
        int code = -1;
        KeySlot key{};
        {
            SemLock lock(SemKeyQueue);
            if (KeyQueue.Take(key)) code = FilterKey(f, key.ch, key.scan);
        }
        if (code >= 0 && key.pasted && PastedKeysWantedCount == 0) {
            // Pasted text is never a command: outside an input field it is dropped.
            if (!LastTakenPasted) DosBeep(1000, 30);
            LastTakenPasted = true;
            continue;
        }
        if (code >= 0) {
            LastTakenPasted = key.pasted;
            TakenState = key.state;
            ++TakenCount;
            return static_cast<KeyCode>(code);
        }
    }
}

KeyCode GetKey(std::string_view filter)
{
    MouseEvent scratch;
    return GetEvent(filter, scratch, 0);
}

int PutKey(std::uint8_t ch, std::uint8_t scan)
{
    EnsureQueues();
    SemLock lock(SemKeyQueue);
    KeyQueue.Append({ch, scan, 0});
    return 0;
}

int PutMouseEvent(const MouseEvent& event)
{
    EnsureQueues();
    SemLock lock(SemMouseQueue);
    MouseQueue.Append({event, false, 0});
    return 0;
}

void FlushKeys()
{
    EnsureQueues();
    SemLock lock(SemKeyQueue);
    KeyQueue.Clear();
}

void FlushMouse()
{
    EnsureQueues();
    SemLock lock(SemMouseQueue);
    MouseQueue.Clear();
    Button1Double = 0;
}

std::uint16_t LastKeyState() { return TakenState; }

std::uint16_t LastMouseState() { return TakenMouseState; }

std::uint32_t KeysTaken() { return TakenCount; }

int KeyPending()
{
    EnsureQueues();
    SemLock lock(SemKeyQueue);
    return KeyQueue.Empty() ? 0 : 1;
}

int MousePending()
{
    EnsureQueues();
    SemLock lock(SemMouseQueue);
    return MouseQueue.Empty() ? 0 : 1;
}

int KeyQueueCount()
{
    EnsureQueues();
    SemLock lock(SemKeyQueue);
    return KeyQueue.Count();
}

int MouseQueueCount()
{
    EnsureQueues();
    SemLock lock(SemMouseQueue);
    return MouseQueue.Count();
}

int EscPending()
{
    EnsureQueues();
    SemLock lock(SemKeyQueue);
    for (int pos = KeyQueue.read; pos != KeyQueue.write; pos = Ring<KeySlot>::Next(pos)) {
        if (KeyQueue.slots[pos].ch == 27) {
            KeyQueue.Clear();
            return 1;
        }
    }
    return 0;
}

int CancelClicked(Button* buttons)
{
    if (!buttons) return 0;
    EnsureQueues();
    MouseEvent event{};
    bool took;
    {
        SemLock lock(SemMouseQueue);
        took = TakeMouse(event);
    }
    if (!took) return 0;
    KeyCode key = 0;
    ButtonHit(buttons, key, event);
    return key == KEY_ESC ? 1 : 0;
}

// ---- Producers' side (called by the input threads) ------------------------------------------------

bool KeyArrived(const KbdKeyInfo& info)
{
    EnsureQueues();
    std::uint8_t ch = info.chChar, scan = info.chScan;
    LastScanCode = scan;
    // Ctrl+M is told from Enter by its scan code or by the Ctrl key held.
    if (ch == 13 && (scan == 0x32 || CtrlDown)) {
        ch = 0;
        scan = 0xFF;
    }
    KbdActivity = 3;
    KeyTyped = 1;
    bool altX = false;
    {
        SemLock lock(SemKeyQueue);
        if (KeyCodeOf(ch, scan) == KEY_ALT_X) {
            Running = 0;
            altX = true;
        } else {
            KeyQueue.Append({ch, scan, info.fsState, (info.fbStatus & KBDTRF_PASTED) != 0});
        }
    }
    DosSemClear(SemKeyArrived);
    return altX;
}

namespace {

// The last press of a button (time and cell) and whether the press may start a double
// click; the starting values match no real event.
struct ClickState {
    std::uint32_t lastTime = 99;
    std::uint16_t lastRow = 99;
    std::uint16_t lastCol = 99;
    bool pressed = false;
};
ClickState Clicks;

constexpr std::uint32_t kDoubleClickMs = 400;

}  // namespace

void ResetClickState() { Clicks = ClickState{}; }

void MouseEventArrived(const MouseEvent& event, std::uint16_t state)
{
    EnsureQueues();
    const std::uint16_t fs = event.fs;
    const bool b1 = fs & (MOUSE_BN1_DOWN | MOUSE_MOTION_WITH_BN1_DOWN);
    const bool b2 = fs & (MOUSE_BN2_DOWN | MOUSE_MOTION_WITH_BN2_DOWN);
    {
        SemLock lock(SemMouseQueue);
        if (fs != MOUSE_MOTION) {
            if (b1) Button1Down = 1;
            if (b2) Button2Down = 1;
        }
        MouseRow = event.row;
        MouseCol = event.col;
        if (!b1) Button1Down = 0;
        if (!b2) Button2Down = 0;
        if (Button1Down) Clicks.pressed = true;
        if (fs & (MOUSE_MOTION_WITH_BN1_DOWN | MOUSE_MOTION_WITH_BN2_DOWN)) Clicks.pressed = false;
        bool secondPress = false;
        if (event.time - Clicks.lastTime < kDoubleClickMs && event.row == Clicks.lastRow &&
            event.col == Clicks.lastCol && Clicks.pressed) {
            // Shown at once to a loop that waits for the second press (Button1Double
            // polls); set again when the press itself is taken from the queue.
            if (b1) {
                secondPress = true;
                Button1Double = 1;
            }
            Clicks.pressed = false;
        }
        if (fs != MOUSE_MOTION) MouseQueue.Append({event, secondPress, state});
        if (Button1Down || Button2Down) {
            Clicks.lastTime = event.time;
            Clicks.lastRow = event.row;
            Clicks.lastCol = event.col;
        }
    }
    DosSemClear(SemMouseArrived);
}

// ---- Shift-search text ----------------------------------------------------------------------------

std::string ShiftSearchGet()
{
    std::lock_guard<std::mutex> lock(ShiftSearchLock);
    return ShiftSearchBuffer;
}

bool ShiftSearchAppend(char ch)
{
    std::lock_guard<std::mutex> lock(ShiftSearchLock);
    if (ShiftSearchBuffer.size() >= SHIFT_SEARCH_MAX) return false;
    ShiftSearchBuffer.push_back(ch);
    return true;
}

void ShiftSearchClear()
{
    std::lock_guard<std::mutex> lock(ShiftSearchLock);
    ShiftSearchBuffer.clear();
}
