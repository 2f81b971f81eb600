// The input and clock threads running on the virtual terminal as in the program.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "console/console.h"
#include "os2/vterm.h"

namespace {

class ThreadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vterm::Uninstall();
        vterm::Install();
        vterm::SetSleepScale(0.05);
        DateTime now;
        now.day = 24;
        now.month = 12;
        now.year = 2031;
        now.hours = 9;
        now.minutes = 5;
        now.seconds = 0;
        vterm::SetDateTime(now);
        InitScreenGeometry();
        InitEventQueues();
    }
    void TearDown() override
    {
        Running = 0;
        MousePresent = 0;
        vterm::Uninstall();
    }
};

// Waits until done() holds; false when it has not after ten seconds.
template <typename F>
bool Eventually(F done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        DosSleep(10);
    }
    return done();
}

TEST_F(ThreadsTest, AltXEndsTheProgramWhileADialogWaits)
{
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
}

TEST_F(ThreadsTest, ClockThreadWritesRowZeroAndAgesTheActivityCounters)
{
    std::atomic<bool> shown{false}, aged{false};
    std::atomic<int> attr{-1};
    vterm::RunProgram([&] {
        ClearScreen(0x07);
        SetAttrRect(0, 0, 0, 79, 0x30);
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
        if (GetEvent("", event, 0) == 0) {
            pressFs = event.fs;
            row = event.row;
            col = event.col;
        }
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

}  // namespace
