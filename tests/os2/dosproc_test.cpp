// Threads, RAM semaphores, sleeps, the exit list and whole virtual program runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "os2/dosproc.h"
#include "os2/kbd.h"
#include "os2/vio.h"
#include "os2/vterm.h"

namespace {

// Every test gets an installed vterm, sleeps shortened to a hundredth and three new RAM
// semaphores. The semaphores are freed before vterm is uninstalled.
class DosProcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vterm::Install();
        // With this scale a Dos time-out of 1000 ms lasts about 10 ms. The sleeps through
        // std::this_thread are not scaled, so a test that mixes both has to reckon in two units.
        vterm::SetSleepScale(0.01);
        for (auto& s : sems_)
            s = DosCreateRamSem();
    }
    void TearDown() override
    {
        for (auto s : sems_)
            DosFreeRamSem(s);
        vterm::Uninstall();
    }
    HSEM sems_[3] = {};
};

TEST_F(DosProcTest, MuxSemWaitNamesTheFirstClearSemaphore)
{
    const struct {
        const char* what;
        bool set[3];
        std::int32_t timeout;
        APIRET rc;
        // -1 marks the rows that end in a time-out; for these the index is not checked.
        int index;
    } cases[] = {
        {"first clear", {false, true, true}, 1000, NO_ERROR, 0},
        {"middle clear", {true, false, true}, 1000, NO_ERROR, 1},
        {"last clear", {true, true, false}, SEM_IMMEDIATE_RETURN, NO_ERROR, 2},
        {"all set, time-out", {true, true, true}, 500, ERROR_SEM_TIMEOUT, -1},
        {"all set, no wait", {true, true, true}, SEM_IMMEDIATE_RETURN, ERROR_SEM_TIMEOUT, -1},
    };
    for (const auto& c : cases) {
        // All three semaphores are put into a known state for each row, because the rows share
        // them and would otherwise inherit what the row before left.
        for (int i = 0; i < 3; ++i)
            c.set[i] ? DosSemSet(sems_[i]) : DosSemClear(sems_[i]);
        // 99 lies outside 0 to 2, so a call that succeeds without storing an index fails the check
        // below.
        std::uint16_t index = 99;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(DosMuxSemWait(index, {sems_[0], sems_[1], sems_[2]}, c.timeout), c.rc) << c.what;
        if (c.index >= 0) {
            EXPECT_EQ(index, c.index) << c.what;
        }
        // The time-out is scaled: 500 ms at 0.01 is 5 ms, never the full half second.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400)) << c.what;
    }
    // Bad arguments are told apart from a time-out: the last row left sems_[0] set, yet the null
    // handle behind it must give ERROR_INVALID_HANDLE and not ERROR_SEM_TIMEOUT.
    std::uint16_t index = 0;
    EXPECT_EQ(DosMuxSemWait(index, {}, 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosMuxSemWait(index, {sems_[0], nullptr}, 0), ERROR_INVALID_HANDLE);
}

TEST_F(DosProcTest, SemWaitEndsWhenAnotherThreadClears)
{
    // Set before the thread starts, so the wait below has to block until the clear comes about 20
    // ms later.
    DosSemSet(sems_[0]);
    std::thread clearer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        DosSemClear(sems_[0]);
    });
    EXPECT_EQ(DosSemWait(sems_[0], SEM_INDEFINITE_WAIT), NO_ERROR);
    clearer.join();

    // This one stays set to the end of the test, so only the clearing of sems_[2] can end the
    // second wait.
    DosSemSet(sems_[1]);
    std::uint16_t index = 9;
    std::thread clearer2([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        DosSemClear(sems_[2]);
    });
    DosSemSet(sems_[2]);
    EXPECT_EQ(DosMuxSemWait(index, {sems_[1], sems_[2]}, SEM_INDEFINITE_WAIT), NO_ERROR);
    // The index counts within the list that was passed, not within sems_: sems_[2] stands second
    // in {sems_[1], sems_[2]}, which gives 1.
    EXPECT_EQ(index, 1);
    clearer2.join();
}

TEST_F(DosProcTest, SemRequestIsAMutex)
{
    // From here the main thread holds the semaphore, so the request of the next thread has to run
    // into its time-out.
    ASSERT_EQ(DosSemRequest(sems_[0], SEM_INDEFINITE_WAIT), NO_ERROR);
    APIRET other = 0;
    // The join comes before the result is read, which is why a plain variable is enough for
    // handing it over.
    std::thread t([&] { other = DosSemRequest(sems_[0], 1000); });
    t.join();
    EXPECT_EQ(other, ERROR_SEM_TIMEOUT);
    ASSERT_EQ(DosSemClear(sems_[0]), NO_ERROR);
    std::thread t2([&] { other = DosSemRequest(sems_[0], 1000); });
    t2.join();
    EXPECT_EQ(other, NO_ERROR);
    EXPECT_EQ(DosSemWait(nullptr, 0), ERROR_INVALID_HANDLE);
}

TEST_F(DosProcTest, SuspendedThreadStopsAtItsNextSleep)
{
    // Inside a run, so that the worker is joined before its counters go away.
    std::atomic<int> rounds{0};
    vterm::RunProgram([&rounds] {
        TID tid = 0;
        ASSERT_EQ(DosCreateThread([&rounds] {
                      // The worker has no end of its own. Its DosSleep is the point where a
                      // suspension takes hold.
                      for (;;) {
                          ++rounds;
                          DosSleep(1);
                      }
                  },
                                  tid, 8192),
                  NO_ERROR);
        // Thread 1 is the body of the run itself, so a created thread has number 2 or higher.
        EXPECT_GE(tid, 2);
        EXPECT_EQ(DosSetPrty(PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, tid), NO_ERROR);
        EXPECT_EQ(DosSetPrty(PRTYS_THREAD, 9, 0, tid), ERROR_INVALID_PARAMETER);
        // Three rounds prove that the worker is really looping before it is suspended; otherwise a
        // thread that never started would pass as a suspended one.
        while (rounds < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(DosSuspendThread(tid), NO_ERROR);
        // The suspension does not stop the worker at once. These 20 ms let it reach its sleep
        // before the count is taken, and the 30 ms after that are long against a scaled
        // DosSleep(1) of about 10 microseconds, so a worker still running would add far more than
        // one round.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const int held = rounds;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_LE(rounds - held, 1);  // at most the round it was in
        ASSERT_EQ(DosResumeThread(tid), NO_ERROR);
        // The loop below ends only if the worker counts on; a resume without effect would leave
        // the test hanging here.
        const int resumed = rounds;
        while (rounds < resumed + 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(DosSuspendThread(999), ERROR_INVALID_THREADID);
    });
}

// Global because the exit handler is a plain function and cannot capture a counter of the test.
std::atomic<int> g_exitCalls{0};
void CountingExitHandler(std::uint16_t)
{
    ++g_exitCalls;
    // An exit list handler does not simply return: it ends with EXLST_EXIT, which passes control
    // on to the next handler.
    DosExitList(EXLST_EXIT, nullptr);
}

TEST_F(DosProcTest, RunProgramEndsWithTheExitCode)
{
    const struct {
        const char* what;
        std::function<void()> body;
        int code;
    } runs[] = {
        {"body returns", [] {}, 0},
        {"DosExit on thread 1", [] { DosExit(EXIT_PROCESS, 7); }, 7},
        {"DosExit on another thread ends the run",
         [] {
             // Thread 1 loops without end, so the run can finish with 9 only if the other thread's
             // EXIT_PROCESS ends the whole program.
             TID tid = 0;
             DosCreateThread([] { DosExit(EXIT_PROCESS, 9); }, tid, 4096);
             for (;;)
                 DosSleep(10);  // ends here when the other thread exits
         },
         9},
        {"a thread's own exit ends only that thread",
         [] {
             TID tid = 0;
             HSEM done = DosCreateRamSem();
             // Set before the thread is created; set afterwards, it could undo the thread's clear
             // and thread 1 would wait for ever.
             DosSemSet(done);
             DosCreateThread([done] {
                 // Cleared before the exit, since nothing after DosExit runs. The thread's own
                 // code 1 must not show up as the result of the run, which is 3.
                 DosSemClear(done);
                 DosExit(EXIT_THREAD, 1);
             },
                             tid, 4096);
             DosSemWait(done, SEM_INDEFINITE_WAIT);
             DosFreeRamSem(done);
             DosExit(EXIT_PROCESS, 3);
         },
         3},
        {"threads waiting for keys are ended",
         [] {
             TID tid = 0;
             // No key is ever supplied, so this thread is still blocked in KbdCharIn, or about to
             // be, when thread 1 exits with 5.
             DosCreateThread([] {
                 KbdKeyInfo key;
                 KbdCharIn(key, IO_WAIT);
             },
                             tid, 4096);
             DosSleep(5);
             DosExit(EXIT_PROCESS, 5);
         },
         5},
    };
    for (const auto& r : runs) {
        g_exitCalls = 0;
        const int code = vterm::RunProgram([&] {
            // Added inside the run and ahead of the body, because a body that calls DosExit does
            // not come back to this lambda.
            DosExitList(EXLST_ADD, CountingExitHandler);
            r.body();
        });
        EXPECT_EQ(code, r.code) << r.what;
        EXPECT_EQ(g_exitCalls, 1) << r.what;  // the exit list ran once
    }
}

TEST_F(DosProcTest, CriticalSectionKeepsOtherThreadsOffTheScreen)
{
    const int code = vterm::RunProgram([] {
        // Entered before the thread exists, so the thread's write cannot slip in ahead of the
        // section. The section is still held when the process exits.
        DosEnterCritSec();
        TID tid = 0;
        DosCreateThread([] {
            VioWrtCharStrAtt("other", 1, 0, 0x07);  // dropped: thread 1 holds the section
            DosExit(EXIT_THREAD, 0);
        },
                        tid, 4096);
        VioWrtCharStrAtt("main", 0, 0, 0x07);
        DosExit(EXIT_PROCESS, 0);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(vterm::Line(0), "main");
    EXPECT_EQ(vterm::Line(1), "");
    EXPECT_EQ(DosExitCritSec(), ERROR_INVALID_FUNCTION);  // not held here
}

TEST_F(DosProcTest, TimeAndInformation)
{
    DateTime fixed;
    fixed.year = 2024;
    fixed.month = 3;
    fixed.day = 5;
    fixed.hours = 14;
    fixed.minutes = 7;
    vterm::SetDateTime(fixed);
    DateTime dt;
    ASSERT_EQ(DosGetDateTime(dt), NO_ERROR);
    EXPECT_EQ(dt.year, 2024);
    EXPECT_EQ(dt.minutes, 7);
    // After this the clock runs again, so the year can only be given a lower bound.
    vterm::ClearDateTime();
    ASSERT_EQ(DosGetDateTime(dt), NO_ERROR);
    EXPECT_GE(dt.year, 2024);

    GInfoSeg* g = nullptr;
    LInfoSeg* l = nullptr;
    ASSERT_EQ(DosGetInfoSeg(g, l), NO_ERROR);
    EXPECT_EQ(g->uchMajorVersion, 20);
    EXPECT_EQ(g->uchMinorVersion, 30);
    // Copied out before the second call, because g may then point to the same block with newer
    // contents.
    const std::uint32_t before = g->msecs;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    DosGetInfoSeg(g, l);
    EXPECT_GE(g->msecs - before, 5u);
}

// Memory and swap as the host's /proc/meminfo gives them, read afresh by each call.
TEST(DosQuerySysInfoTest, MemoryAndSwapOfTheHost)
{
    std::map<std::string, std::uint64_t> kb;
    std::ifstream in("/proc/meminfo");
    std::string name;
    std::uint64_t value = 0;
    // Takes the name and the number of each line and drops the rest, such as the unit. The colon
    // stays part of the key, hence "MemTotal:" below.
    while (in >> name >> value) {
        kb[name] = value;
        in.ignore(64, '\n');
    }
    ASSERT_TRUE(kb.count("MemTotal:"));
    std::vector<std::uint64_t> v;
    ASSERT_EQ(DosQuerySysInfo(QSV_TOTPHYSMEM, QSV_TOTPHYSMEM, v), NO_ERROR);
    ASSERT_EQ(v.size(), 1u);
    // The file counts in units of 1024 bytes and the call in bytes: 2048 kB there is 2097152 here.
    EXPECT_EQ(v[0], kb["MemTotal:"] * 1024);
    // Available memory changes between the two readings, so it is only held between zero and the
    // total.
    ASSERT_EQ(DosQuerySysInfo(QSV_TOTAVAILMEM, QSV_TOTAVAILMEM, v), NO_ERROR);
    EXPECT_GT(v[0], 0u);
    EXPECT_LE(v[0], kb["MemTotal:"] * 1024);
    ASSERT_EQ(DosQuerySysInfo(QSV_SWAPTOTAL, QSV_SWAPFREE, v), NO_ERROR);
    ASSERT_EQ(v.size(), 2u);
    // A range gives its values in the order of the indices: the swap total first, then the free
    // swap.
    EXPECT_EQ(v[0], kb["SwapTotal:"] * 1024);
    EXPECT_LE(v[1], v[0]);
    // Indices without a value, and a range the wrong way round.
    EXPECT_EQ(DosQuerySysInfo(1, 1, v), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQuerySysInfo(QSV_TOTPHYSMEM, QSV_TOTAVAILMEM, v), ERROR_INVALID_PARAMETER);  // 18 has none
    EXPECT_EQ(DosQuerySysInfo(QSV_SWAPFREE, QSV_SWAPTOTAL, v), ERROR_INVALID_PARAMETER);
    // The vector held two values from the swap query, so this shows that a refused call also
    // empties it.
    EXPECT_TRUE(v.empty());
}

TEST_F(DosProcTest, BeepRingsTheTerminalBell)
{
    // Drops earlier output, so that the comparison sees nothing but the bell.
    vterm::ClearOutput();
    ASSERT_EQ(DosBeep(880, 100), NO_ERROR);
    EXPECT_EQ(vterm::Output(), "\a");
    EXPECT_EQ(DosBeep(10, 100), 395);
}

}  // namespace
