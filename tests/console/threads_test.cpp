// The input and clock threads running on the virtual terminal as in the program.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/input_internal.h"
#include "os2/vterm.h"
#include "support/screen_test_support.h"

namespace {

// Each test gets a newly installed terminal, set geometry and set-up queues. Apart from the
// thread-body and no-device tests, a test does its work inside vterm::RunProgram, carries results
// out in locals and checks them once that has returned. The workers share the global Running, and
// a body clears it last so that their loops end.
class ThreadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vterm::Uninstall();
        vterm::Install();
        vterm::SetSleepScale(0.05);
        // The clock test depends on this moment: it expects 24.12.31 and 9:05:00, with a two-digit
        // year and a blank instead of a leading zero in the hour.
        vterm::SetDateTime(testsupport::DateTimeOf(24, 12, 2031, 9, 5, 0));
        InitScreenGeometry();
        InitEventQueues();
    }
    void TearDown() override
    {
        // Worker loops run for as long as Running is set, so it is cleared before the terminal
        // under them goes away. This also covers a test body that returned early.
        Running = 0;
        MousePresent = 0;
        vterm::Uninstall();
    }
};

// Waits until done() holds; false when it has not after ten seconds.
template <typename F>
bool Eventually(F done)
{
    // The steady clock keeps the ten seconds independent of the date and time set on the terminal.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        DosSleep(10);
    }
    // A last look, for a condition that came true during the final sleep.
    return done();
}

// The keyboard thread must act on Alt+X while the main thread is blocked in GetKey. The quit
// handler then ends the program, so RunProgram returns the 0 given to DosExit and the line after
// the dialog's GetKey is not reached.
TEST_F(ThreadsTest, AltXEndsTheProgramWhileADialogWaits)
{
    // The program's end as start-up installs it: the workers stop, the process ends.
    SetQuitHandler([](int) {
        Running = 0;
        DosExit(EXIT_PROCESS, 0);
    });
    // Starting at -1 tells a body that stopped early from one that stored a real result.
    std::atomic<int> first{-1};
    std::atomic<bool> passedTheDialog{false};
    const int rc = vterm::RunProgram([&] {
        if (StartKbdThread() != NO_ERROR) return;
        vterm::TypeKey('a', 0x1E);
        first = GetKey("");
        vterm::TypeKey(0, 0x2D);  // Alt+X
        GetKey("@!");             // a dialog waiting for its answer
        passedTheDialog = true;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(first.load(), 'a');
    EXPECT_FALSE(passedTheDialog.load());
    EXPECT_EQ(Running.load(), 0);
    // The handler outlives the test body, so it is taken out again before other tests run.
    SetQuitHandler(nullptr);
}

TEST_F(ThreadsTest, ClockThreadWritesRowZeroAndAgesTheActivityCounters)
{
    std::atomic<bool> shown{false}, aged{false};
    std::atomic<int> attr{-1};
    vterm::RunProgram([&] {
        ClearScreen(0x07);
        // Row 0 gets a colour different from the rest of the screen. Finding 0x30 at column 70,
        // inside the clock's columns 63 to 79, shows that the clock keeps the colour already
        // there.
        SetAttrRect(0, 0, 0, 79, 0x30);
        // Both counters start above zero, so reaching zero can only come from being counted down.
        KbdActivity = 3;
        MouActivity = 2;
        if (StartDateTimeThread() != NO_ERROR) return;
        shown = Eventually([] { return vterm::Text(0, 63, 17) == "24.12.31  9:05:00"; });
        attr = vterm::Attr(0, 70);
        aged = Eventually([] { return KbdActivity == 0 && MouActivity == 0; });
        Running = 0;
    });
    EXPECT_TRUE(shown.load());
    EXPECT_EQ(attr.load(), 0x30);
    EXPECT_TRUE(aged.load());
}

TEST_F(ThreadsTest, MouseClickReachesTheQueue)
{
    std::atomic<int> pressFs{-1}, releaseFs{-1}, row{-1}, col{-1};
    std::atomic<APIRET> setup{0xFFFF};
    vterm::RunProgram([&] {
        setup = SetupMouse(0, 0);
        if (setup != NO_ERROR) return;
        vterm::Click(5, 10);
        MouseEvent event;
        // GetEvent returns a key code for a key and 0 for a mouse event, whose details are then in
        // event.
        if (GetEvent("", event, 0) == 0) {
            pressFs = event.fs;
            row = event.row;
            col = event.col;
        }
        // One click queues two events. The release comes second and has fs 0, as no button is down
        // any more.
        if (GetEvent("", event, 0) == 0) releaseFs = event.fs;
        Running = 0;
    });
    ASSERT_EQ(setup.load(), NO_ERROR);
    EXPECT_EQ(MousePresent.load(), 1);
    EXPECT_EQ(pressFs.load(), MOUSE_BN1_DOWN);
    EXPECT_EQ(row.load(), 5);
    EXPECT_EQ(col.load(), 10);
    EXPECT_EQ(releaseFs.load(), 0);
    EXPECT_EQ(Button1Down.load(), 0);
}

// Up to n keys as GetEvent hands them out; fewer when one does not come in time.
std::vector<int> ReadKeys(std::size_t n)
{
    std::vector<int> codes;
    MouseEvent event;
    while (codes.size() < n) {
        const KeyCode code = GetEvent("", event, 20000);
        // Code 0 means a time-out or a mouse event; either ends the reading, and the caller sees a
        // list that is too short.
        if (code == 0) break;
        codes.push_back(code);
    }
    return codes;
}

TEST_F(ThreadsTest, TerminalBytesAndKeysReachGetEventInOrder)
{
    std::vector<int> decoded, direct, esc;
    std::atomic<int> left{-1};
    vterm::RunProgram([&] {
        if (StartKbdThread() != NO_ERROR) return;
        // Twelve bytes must come out as five keys: the three bytes of Up and the six of Ctrl+Left
        // each collapse into one code.
        vterm::TypeBytes("ab\x1b[A\r\x1b[1;5D");  // a, b, Up, Enter, Ctrl+Left
        decoded = ReadKeys(5);
        vterm::TypeKey(0, 0x3B);  // F1
        vterm::TypeKey('7', 0x08);
        vterm::TypeKey(0, 0x50);  // Down
        direct = ReadKeys(3);
        // Esc also begins the longer sequences, so only the silence after it shows that it stands
        // alone. Nothing may be typed behind it here.
        vterm::TypeBytes("\x1b");  // a lone Esc, after the decoder's pause
        esc = ReadKeys(1);
        // Zero pending keys shows that no sequence left stray bytes behind as extra keys.
        left = KeyPending();
        Running = 0;
    });
    EXPECT_EQ(decoded, (std::vector<int>{'a', 'b', KEY_UP, KEY_ENTER, KEY_CTRL_LEFT}));
    EXPECT_EQ(direct, (std::vector<int>{KEY_F1, '7', KEY_DOWN}));
    EXPECT_EQ(esc, std::vector<int>{KEY_ESC});
    EXPECT_EQ(left.load(), 0);
}

TEST_F(ThreadsTest, KeysTypedAheadSurviveTheStartOfTheOtherThreads)
{
    std::vector<int> codes;
    vterm::RunProgram([&] {
        if (StartKbdThread() != NO_ERROR) return;
        // This key goes straight into the queue, while the next one passes through the keyboard
        // thread. Queued first, x must also be read first.
        PutKey('x', 0x2D);
        vterm::TypeKey('y', 0x15);
        // Both keys have to be in the queue before the other threads start; otherwise y could
        // arrive afterwards and the test would not show that queued keys survive.
        Eventually([] { return KeyQueueCount() == 2; });
        if (StartDateTimeThread() != NO_ERROR || SetupMouse(0, 0) != NO_ERROR) return;
        codes = ReadKeys(2);
        Running = 0;
    });
    EXPECT_EQ(codes, (std::vector<int>{'x', 'y'}));
}

TEST_F(ThreadsTest, FilteredKeysAreReadAndDroppedUntilTheTimeOut)
{
    std::atomic<int> code{-1}, pending{-1};
    MouseEvent event{};
    vterm::RunProgram([&] {
        if (StartKbdThread() != NO_ERROR) return;
        vterm::TypeKey('a', 0x1E);
        vterm::TypeKey(27, 0x01);
        vterm::TypeKey(0, 0x48);
        // None of the three keys passes this filter. GetEvent takes each from the queue, drops it
        // and goes on waiting, then returns 0 with fs and time zero.
        code = GetEvent("@9", event, 1000);
        pending = KeyPending();
        Running = 0;
    });
    EXPECT_EQ(code.load(), 0);
    EXPECT_EQ(event.fs, 0);
    EXPECT_EQ(event.time, 0u);
    EXPECT_EQ(pending.load(), 0);
}

TEST_F(ThreadsTest, MouseActionsReachTheQueueAndTheFlags)
{
    struct Got {
        std::uint16_t fs, row, col;
    };
    std::vector<Got> events;
    std::atomic<int> moveRow{-1}, moveCol{-1}, queuedAfterMove{-1}, paintThread{-1};
    vterm::RunProgram([&] {
        if (SetupMouse(0, 0) != NO_ERROR) return;
        paintThread = MouPaintThreadId;
        vterm::Move(3, 4);  // a plain move: position only, nothing queued
        // The mouse thread updates the position on its own time, so the test waits for it before
        // reading the queue count.
        Eventually([] { return MouseRow == 3 && MouseCol == 4; });
        moveRow = MouseRow;
        moveCol = MouseCol;
        queuedAfterMove = MousePending();
        vterm::Drag(2, 2, 2, 4);
        MouseEvent event;
        // Four events are expected: press at column 2, motion at 3 and 4, release. The fifth round
        // must time out, so a surplus event would make the size 5.
        for (int i = 0; i < 5; ++i) {
            // A mouse event and a time-out both return 0; only a time of 0 marks the time-out.
            if (GetEvent("", event, 1000) != 0 || event.time == 0) break;
            events.push_back({event.fs, event.row, event.col});
        }
        Running = 0;
    });
    EXPECT_EQ(paintThread.load(), 0);  // the terminal draws the pointer itself
    EXPECT_EQ(moveRow.load(), 3);
    EXPECT_EQ(moveCol.load(), 4);
    EXPECT_EQ(queuedAfterMove.load(), 0);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].fs, MOUSE_BN1_DOWN);
    EXPECT_EQ(events[0].col, 2);
    EXPECT_EQ(events[1].fs, MOUSE_MOTION_WITH_BN1_DOWN);
    EXPECT_EQ(events[1].col, 3);
    EXPECT_EQ(events[2].fs, MOUSE_MOTION_WITH_BN1_DOWN);
    EXPECT_EQ(events[2].col, 4);
    EXPECT_EQ(events[3].fs, 0);
    EXPECT_EQ(events[3].row, 2);
    EXPECT_EQ(Button1Down.load(), 0);
}

TEST_F(ThreadsTest, NoMouseDeviceIsSilent)
{
    vterm::Uninstall();  // no terminal: the mouse subsystem has no device
    MousePresent = 0;
    MouseScale = {16, 8};
    EXPECT_EQ(SetupMouse(0, 0), ERROR_MOUSE_NO_DEVICE);
    EXPECT_EQ(MousePresent.load(), 0);
    // With a mouse this key would halve the scale, 8 to 4. Without one the scale has to stay as it
    // was.
    ChangeMouseSpeed(KEY_ALT_PLUS);
    EXPECT_EQ(MouseScale.col, 8);
    CloseMouse();
    EXPECT_EQ(MousePresent.load(), 0);
}

TEST_F(ThreadsTest, MouseSpeedFollowsTheKeysWithinItsLimits)
{
    // Each row holds a key and the scale expected after it, starting from the result of the row
    // before. Plus halves both values in whole numbers, 5/3 to 2/1, and minus doubles them. The
    // column value alone decides when a limit is reached.
    struct Step {
        KeyCode key;
        std::uint16_t row, col;
    } steps[] = {
        {KEY_ALT_PLUS, 5, 3},    // from the configured 10/6
        {KEY_ALT_PLUS, 2, 1},
        {KEY_ALT_PLUS, 2, 1},    // column scale not above 2: fastest already
        {KEY_ALT_MINUS, 4, 2},
        {KEY_ALT_MINUS, 8, 4},
        {KEY_ALT_MINUS, 16, 8},
        {KEY_ALT_MINUS, 32, 16},
        {KEY_ALT_MINUS, 64, 32},
        {KEY_ALT_MINUS, 64, 32}, // column scale not below 32: slowest already
        {'a', 64, 32},
    };
    std::vector<MouseScaleRecord> got;
    MouseScaleRecord initial{};
    vterm::RunProgram([&] {
        if (SetupMouse(10, 6) != NO_ERROR) return;
        initial = MouseScale;
        for (const Step& s : steps) {
            ChangeMouseSpeed(s.key);
            got.push_back(MouseScale);
        }
        Running = 0;
    });
    EXPECT_EQ(initial.row, 10);
    EXPECT_EQ(initial.col, 6);
    ASSERT_EQ(got.size(), std::size(steps));
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].row, steps[i].row) << "step " << i;
        EXPECT_EQ(got[i].col, steps[i].col) << "step " << i;
    }
}

TEST_F(ThreadsTest, KeyboardThreadEmptiesTheShiftSearchWhileShiftIsUp)
{
    std::atomic<bool> emptied{false};
    vterm::RunProgram([&] {
        ShiftSearchClear();
        ShiftSearchAppend('R');
        ShiftSearchAppend('E');
        if (StartKbdThread() != NO_ERROR) return;
        // No Shift key is pressed in this test, so the running thread alone must clear the text.
        emptied = Eventually([] { return ShiftSearchGet().empty(); });
        Running = 0;
    });
    EXPECT_TRUE(emptied.load());
}

TEST_F(ThreadsTest, EveryThreadLeavesItsLoopOnceRunningIsCleared)
{
    struct Body {
        const char* name;
        void (*run)();
    } bodies[] = {
        {"KbdThread", KbdThread},
        {"MouEventThread", MouEventThread},
        {"DateTimeThread", DateTimeThread},
    };
    for (const Body& b : bodies) {
        // The previous round left Running at 0, so it is set again before the thread starts, or
        // the loop would end at once.
        Running = 1;
        std::atomic<bool> ended{false};
        std::thread worker([&] {
            b.run();
            ended = true;
        });
        DosSleep(100);
        // Without this check, a body that returned immediately would pass as one that obeyed
        // Running.
        EXPECT_FALSE(ended.load()) << b.name << " ended while Running was set";
        Running = 0;
        EXPECT_TRUE(Eventually([&] { return ended.load(); })) << b.name;
        // Joining a thread that never ends would hang the test run, and destroying a std::thread
        // that is still joinable terminates the process, hence the detach.
        if (ended) worker.join();
        else worker.detach();
    }
}

}  // namespace
