// Threads, RAM semaphores, sleeps, the exit list, time and system information.
//
// A virtual program run (vterm::RunProgram) is a process inside the test process:
// DosExit of the process runs the exit list, marks the run as ending and unwinds the
// calling thread with a private exception; every other thread of the run unwinds at
// its next wait or sleep in this layer (CheckCancel). Outside a run, DosExit ends the
// real process after the exit list and the terminal restore.
#include "os2/dosproc.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "os2/fs_internal.h"
#include "os2/os2host.h"
#include "os2/term_internal.h"

// Carries OS/2 process calls on standard C++ threads and POSIX services. Thread records, suspend
// flags and the critical section share g_procMutex and g_procCv, while the RAM semaphores share
// g_semMutex and g_semCv. Suspension is cooperative: DosSuspendThread only sets a flag, and
// HoldPoint, which DosSleep passes before and after its pause, obeys it. A run ends in a fixed
// order: EndRun raises the ending flag, runs the exit list and wakes the waiters, whose predicates
// test that flag; RunVirtualProgram then collects the threads. Memory, time and system queries
// stand apart from this machinery.
extern char** environ;

namespace {

// OS/2 codes used only here.
constexpr APIRET ERROR_NO_PROC_SLOTS = 89;
constexpr APIRET ERROR_INVALID_CATEGORY = 117;
constexpr APIRET ERROR_INVALID_FREQUENCY = 395;
constexpr std::uint16_t TC_EXIT = 0;

// Thrown to unwind one program thread; caught only by this file's thread wrappers.
struct ThreadUnwind {};

// The map owns the record, while the thread itself keeps a raw pointer to it until its wrapper
// ends. The flags are guarded by g_procMutex.
struct ThreadRec {
    TID tid = 0;
    std::thread thread;
    bool suspended = false;
    // Set by the wrapper as its last write to the record, under g_procMutex; the record must
    // outlive that moment.
    bool done = false;
    // Copied from the creating thread, so whatever a run's thread starts belongs to that run as
    // well.
    bool inRun = false;
};

std::mutex g_procMutex;
std::condition_variable g_procCv;
// Never destroyed: a process ending through exit() must not join running threads.
std::map<TID, std::unique_ptr<ThreadRec>>& Threads()
{
    static auto* threads = new std::map<TID, std::unique_ptr<ThreadRec>>;
    return *threads;
}
// Ids start at 2 because CurrentTid reports 1 for a thread that has no id of its own.
TID g_nextTid = 2;
// 0 means free. The owner may enter repeatedly; g_critCount holds the nesting depth.
TID g_critOwner = 0;
int g_critCount = 0;

// 0 on threads that neither DosCreateThread nor RunVirtualProgram started; t_rec is null on those
// and on a run's main thread, so the suspend test in HoldPoint passes them by.
thread_local TID t_tid = 0;
thread_local ThreadRec* t_rec = nullptr;
thread_local bool t_inRun = false;
thread_local bool t_exiting = false;  // this thread runs the exit list

// The virtual run.
bool g_runActive = false;
// Atomic because RunEnding reads it without g_procMutex, for example in semaphore waits that hold
// g_semMutex instead.
std::atomic<bool> g_runEnding{false};
int g_runExit = 0;

std::atomic<double> g_sleepScale{1.0};

// Semaphores: one lock and one condition for all, so that DosMuxSemWait can wait on
// any number of them.
std::mutex g_semMutex;
// Shared by waiters on different semaphores, so a release must use notify_all: waking one thread
// could pick one whose own semaphore is still set.
std::condition_variable g_semCv;

// Input waits (vterm::WaitForInput).
std::mutex g_waitMutex;
// Holds the Deliveries() count at which each wait began. A multiset, since several threads may
// start waiting at the same count.
std::multiset<std::uint64_t> g_waitEntries;

// Exit list.
std::mutex g_exitMutex;
std::vector<void (*)(std::uint16_t)> g_exitHandlers;
std::atomic<bool> g_exitListRan{false};

std::mutex g_timeMutex;
bool g_fixedTime = false;
DateTime g_fixed;

std::mutex g_segMutex;
std::set<void*> g_segments;

std::uint16_t g_hardErrors = 1;

const auto g_start = std::chrono::steady_clock::now();

}  // namespace

// The flag is read and written under g_semMutex. No owner is stored, so any thread may clear it,
// and a second request by the thread that took it waits like any other.
struct RamSem {
    bool set = false;
};

namespace os2term {

std::uint16_t CurrentTid()
{
    return t_tid ? t_tid : 1;
}

// Applies the sleep scale but keeps a nonzero wait at 100 microseconds or more, so that shrinking
// the scale never turns a pause into none. With scale 0.001, 50 ms gives 50 and is raised to 100,
// while 500 ms gives 500.
std::chrono::microseconds ScaledDuration(std::uint32_t ms)
{
    if (ms == 0)
        return std::chrono::microseconds(0);
    const double us = static_cast<double>(ms) * 1000.0 * g_sleepScale.load();
    return std::chrono::microseconds(us < 100.0 ? 100 : static_cast<std::int64_t>(us));
}

void SetSleepScale(double factor)
{
    // Zero and negative factors fall back to normal speed.
    g_sleepScale = factor > 0 ? factor : 1.0;
}

// True only for threads of the run. The thread running the exit list is exempt, so its handlers
// can still sleep and wait without being unwound.
bool RunEnding()
{
    return t_inRun && !t_exiting && g_runEnding.load();
}

void CheckCancel()
{
    if (RunEnding())
        throw ThreadUnwind{};
}

InputWait::InputWait()
{
    // Flushed before g_waitMutex is taken, so the lock is not held during output and the drawing
    // is out before the thread counts as waiting.
    RendererFlush();
    std::lock_guard<std::mutex> lock(g_waitMutex);
    entry_ = Deliveries();
    g_waitEntries.insert(entry_);
}

InputWait::~InputWait()
{
    std::lock_guard<std::mutex> lock(g_waitMutex);
    // Erases through an iterator so that one entry goes; erasing by value would also drop other
    // threads' waits with the same count.
    auto it = g_waitEntries.find(entry_);
    if (it != g_waitEntries.end())
        g_waitEntries.erase(it);
}

// Counts waits begun since the latest delivery. With Deliveries() at 7, entries 6, 7 and 7 give 2:
// the wait from 6 predates the last delivery and may not have reacted to it yet.
int FreshInputWaiters()
{
    const std::uint64_t now = Deliveries();
    std::lock_guard<std::mutex> lock(g_waitMutex);
    int n = 0;
    for (std::uint64_t e : g_waitEntries)
        n += e >= now ? 1 : 0;
    return n;
}

void SetFixedDateTime(const DateTime* dt)
{
    std::lock_guard<std::mutex> lock(g_timeMutex);
    g_fixedTime = dt != nullptr;
    if (dt)
        g_fixed = *dt;
}

// The exchange lets a single caller through, even when several threads end the process at once or
// a handler calls DosExit itself.
void RunExitListOnce(std::uint16_t termCode)
{
    if (g_exitListRan.exchange(true))
        return;
    std::vector<void (*)(std::uint16_t)> handlers;
    {
        std::lock_guard<std::mutex> lock(g_exitMutex);
        // The handlers run from a copy, outside the lock, because a handler may call DosExitList,
        // which takes g_exitMutex. Changes made meanwhile do not alter the pass in progress.
        handlers = g_exitHandlers;
    }
    const bool wasExiting = t_exiting;
    t_exiting = true;
    for (auto* h : handlers)
        h(termCode);
    t_exiting = wasExiting;
}

void ResetExitList()
{
    std::lock_guard<std::mutex> lock(g_exitMutex);
    g_exitHandlers.clear();
    // Rearms RunExitListOnce; without this a second run in the same process would skip its
    // handlers.
    g_exitListRan = false;
}

namespace {

void WakeEverything()
{
    { std::lock_guard<std::mutex> lock(g_procMutex); }
    // Taking and releasing the mutex first closes a gap: a waiter that has tested its predicate
    // but not yet blocked still holds the mutex, so the notification cannot fall between the two
    // and get lost.
    g_procCv.notify_all();
    { std::lock_guard<std::mutex> lock(g_semMutex); }
    g_semCv.notify_all();
    InputWakeAll();
}

// The run ends with this code (the first DosExit wins); the exit list runs here.
void EndRun(int code)
{
    {
        std::lock_guard<std::mutex> lock(g_procMutex);
        // The flag is raised before the handlers run, so a later DosExit, even one from a handler,
        // cannot replace the exit code.
        if (!g_runEnding) {
            g_runExit = code;
            g_runEnding = true;
        }
    }
    RunExitListOnce(TC_EXIT);
    WakeEverything();
}

}  // namespace

// Runs body on a thread of its own as thread 1 and returns the run's exit code. The run state is
// global, so runs must follow one another and not overlap.
int RunVirtualProgram(std::function<void()> body)
{
    {
        std::lock_guard<std::mutex> lock(g_procMutex);
        g_runActive = true;
        g_runEnding = false;
        g_runExit = 0;
        g_critOwner = 0;
        g_critCount = 0;
    }
    ResetExitList();
    std::thread main([&body] {
        t_tid = 1;
        t_inRun = true;
        try {
            body();
            // Returning from body counts as an exit with code 0. After a DosExit the exception
            // skips this line, as EndRun has already been called.
            EndRun(0);
        } catch (ThreadUnwind&) {
        }
    });
    // The main thread is joined first; the others are awaited through their done flags, which the
    // wrappers set and announce on g_procCv.
    main.join();

    // Every other thread of the run ends at its next wait; give them time.
    std::vector<std::unique_ptr<ThreadRec>> ended;
    {
        std::unique_lock<std::mutex> lock(g_procMutex);
        auto allDone = [] {
            for (auto& [tid, rec] : Threads())
                if (rec->inRun && !rec->done)
                    return false;
            return true;
        };
        if (!g_procCv.wait_for(lock, std::chrono::seconds(10), allDone))
            std::fprintf(stderr, "vterm: a program thread did not end; it is left running\n");
        // The run's records leave the map here, so their ids are no longer found by later calls.
        // Threads started outside the run stay.
        for (auto it = Threads().begin(); it != Threads().end();) {
            if (it->second->inRun) {
                ended.push_back(std::move(it->second));
                it = Threads().erase(it);
            } else {
                ++it;
            }
        }
        g_runActive = false;
        // A thread unwound inside a critical section never reaches DosExitCritSec, so ownership is
        // dropped here and, through SetCritOwner below, for the screen too.
        g_critOwner = 0;
        g_critCount = 0;
    }
    SetCritOwner(0);
    for (auto& rec : ended) {
        if (rec->done) {
            rec->thread.join();
        } else {
            rec->thread.detach();
            rec.release();  // the thread still writes its record when it ends
        }
    }
    const int code = g_runExit;
    g_runEnding = false;
    return code;
}

}  // namespace os2term

using namespace os2term;

namespace {

// A suspended thread, or any thread while another one holds the critical section,
// stops here.
void HoldPoint()
{
    std::unique_lock<std::mutex> lock(g_procMutex);
    // The ending flag comes first in the test, so that a suspended thread, or one shut out by the
    // critical section, can still unwind when the run ends.
    g_procCv.wait(lock, [] {
        if (RunEnding())
            return true;
        const bool held = t_rec && t_rec->suspended;
        const bool crit = g_critOwner != 0 && g_critOwner != CurrentTid();
        return !held && !crit;
    });
    lock.unlock();
    CheckCancel();
}

}  // namespace

// ---- Threads ----------------------------------------------------------------------

APIRET DosCreateThread(std::function<void()> fn, TID& tid, std::size_t /*stackSize*/)
{
    if (!fn)
        return ERROR_INVALID_PARAMETER;
    if (APIRET rc = NO_ERROR; os2fs::Injected("DosCreateThread", rc))
        return rc;
    std::lock_guard<std::mutex> lock(g_procMutex);
    // Forget threads of earlier runs that have ended.
    for (auto it = Threads().begin(); it != Threads().end();) {
        // Matches detached threads that have finished. A run's threads stay joinable until
        // RunVirtualProgram has taken them out of the map.
        if (it->second->done && !it->second->thread.joinable())
            it = Threads().erase(it);
        else
            ++it;
    }
    auto rec = std::make_unique<ThreadRec>();
    rec->tid = g_nextTid++;
    // The 16-bit counter goes from 65535 to 0; both 0 (no thread) and 1 (main thread) are skipped.
    if (g_nextTid == 0)
        g_nextTid = 2;
    rec->inRun = t_inRun && g_runActive;
    ThreadRec* r = rec.get();
    try {
        // g_procMutex is still held here and the wrapper needs it to set done, so even a very
        // short fn cannot finish before its record is in the map.
        r->thread = std::thread([r, fn = std::move(fn)] {
            t_tid = r->tid;
            t_rec = r;
            t_inRun = r->inRun;
            try {
                fn();
            } catch (ThreadUnwind&) {
            }
            std::lock_guard<std::mutex> l(g_procMutex);
            r->done = true;
            g_procCv.notify_all();
        });
    } catch (const std::system_error&) {
        // The record is destroyed on return without having entered the map, and tid is left
        // untouched.
        return ERROR_NO_PROC_SLOTS;
    }
    if (!r->inRun)
        r->thread.detach();  // outside a virtual run threads live until the process ends
    tid = r->tid;
    Threads()[r->tid] = std::move(rec);
    return NO_ERROR;
}

APIRET DosSuspendThread(TID tid)
{
    std::lock_guard<std::mutex> lock(g_procMutex);
    auto it = Threads().find(tid);
    if (it == Threads().end() || it->second->done)
        return ERROR_INVALID_THREADID;
    // A flag and not a count: one DosResumeThread undoes any number of suspends. Thread 1 has no
    // record, so it gets ERROR_INVALID_THREADID.
    it->second->suspended = true;
    return NO_ERROR;
}

APIRET DosResumeThread(TID tid)
{
    {
        std::lock_guard<std::mutex> lock(g_procMutex);
        auto it = Threads().find(tid);
        if (it == Threads().end() || it->second->done)
            return ERROR_INVALID_THREADID;
        it->second->suspended = false;
    }
    g_procCv.notify_all();
    return NO_ERROR;
}

APIRET DosSetPrty(std::uint16_t scope, std::uint16_t priorityClass, std::int16_t delta, TID tid)
{
    if (scope > PRTYS_THREAD || priorityClass > PRTYC_TIMECRITICAL || delta < -31 || delta > 31)
        return ERROR_INVALID_PARAMETER;
    // Ids 0 and 1 have no record and are accepted unchecked; other thread ids must name a live
    // thread.
    if (scope == PRTYS_THREAD && tid != 0 && tid != 1) {
        std::lock_guard<std::mutex> lock(g_procMutex);
        auto it = Threads().find(tid);
        if (it == Threads().end() || it->second->done)
            return ERROR_INVALID_THREADID;
    }
    return NO_ERROR;  // the host schedules all threads alike
}

APIRET DosSleep(std::uint32_t milliseconds)
{
    if (milliseconds >= 50)
        RendererFlush();  // a visible pause: show what was drawn before it
    HoldPoint();
    const auto d = ScaledDuration(milliseconds);
    if (d.count() == 0) {
        std::this_thread::yield();
    } else {
        // Waits on g_procCv instead of sleeping plainly so that the end of a run cuts the pause
        // short. Other notifications merely recheck the predicate, and the wait goes on.
        std::unique_lock<std::mutex> lock(g_procMutex);
        g_procCv.wait_for(lock, d, [] { return RunEnding(); });
    }
    // Checked again because the thread may have been suspended, or another may have entered the
    // critical section, during the pause.
    HoldPoint();
    return NO_ERROR;
}

APIRET DosEnterCritSec()
{
    const TID me = CurrentTid();
    {
        std::unique_lock<std::mutex> lock(g_procMutex);
        // Passes at once for the present owner, which makes nested entry possible; each entry
        // needs its own DosExitCritSec.
        g_procCv.wait(lock, [me] { return RunEnding() || g_critOwner == 0 || g_critOwner == me; });
        if (!RunEnding()) {
            g_critOwner = me;
            ++g_critCount;
        }
    }
    // If the run is ending this throws before SetCritOwner, so a thread that did not gain the
    // section never claims the screen.
    CheckCancel();
    SetCritOwner(me);
    return NO_ERROR;
}

APIRET DosExitCritSec()
{
    const TID me = CurrentTid();
    {
        std::lock_guard<std::mutex> lock(g_procMutex);
        if (g_critOwner != me || g_critCount == 0)
            return ERROR_INVALID_FUNCTION;
        // Only the outermost exit frees the section: after two entries the first exit leaves the
        // count at 1 and the owner in place.
        if (--g_critCount == 0)
            g_critOwner = 0;
    }
    if (g_critOwner == 0)
        SetCritOwner(0);
    g_procCv.notify_all();
    return NO_ERROR;
}

void DosExit(std::uint16_t action, std::uint16_t result)
{
    // EXIT_THREAD ends just the thread only for ids from 2 up. On the main thread, or on one
    // without an id, it ends the whole process like EXIT_PROCESS.
    const bool thread = action == EXIT_THREAD && t_tid >= 2;
    if (thread)
        throw ThreadUnwind{};  // caught by the thread's wrapper
    if (t_inRun) {
        EndRun(result);
        // EndRun must come first, since the exception leaves this thread's program code for good.
        // Destructors on its stack run on the way.
        throw ThreadUnwind{};
    }
    RunExitListOnce(TC_EXIT);
    Os2ReleaseAttachments();  // after the program's own handlers, which may still use them
    TermStop();
    // _exit skips atexit handlers, static destructors and the stdio flush, so buffered output has
    // to be written out here.
    std::fflush(nullptr);
    _exit(result);
}

APIRET DosExitList(std::uint16_t fnCode, void (*handler)(std::uint16_t))
{
    std::lock_guard<std::mutex> lock(g_exitMutex);
    // Only the low byte selects the function; 0x8001 is handled as EXLST_ADD, and the high byte
    // has no effect.
    switch (fnCode & 0xFF) {
    case EXLST_ADD:
        if (!handler)
            return ERROR_INVALID_PARAMETER;
        // Adding a handler twice keeps its first place and succeeds, so it runs once. Handlers run
        // in the order they were added.
        for (auto* h : g_exitHandlers)
            if (h == handler)
                return NO_ERROR;
        g_exitHandlers.push_back(handler);
        return NO_ERROR;
    case EXLST_REMOVE:
        for (auto it = g_exitHandlers.begin(); it != g_exitHandlers.end(); ++it) {
            if (*it == handler) {
                g_exitHandlers.erase(it);
                return NO_ERROR;
            }
        }
        return ERROR_INVALID_FUNCTION;
    case EXLST_EXIT:
        return NO_ERROR;  // the handler is done; the next one runs when it returns
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

APIRET DosError(std::uint16_t flag)
{
    if (flag > 3)
        return ERROR_INVALID_PARAMETER;
    g_hardErrors = flag;  // no hard-error pop-ups exist here; errors always come back as codes
    return NO_ERROR;
}

APIRET DosBeep(std::uint16_t frequency, std::uint16_t /*duration*/)
{
    // Accepts 37 to 32767; 36 is refused without a sound.
    if (frequency < 0x25 || frequency > 0x7FFF)
        return ERROR_INVALID_FREQUENCY;
    WriteDirect("\a");  // the terminal rings its own bell, at its own pitch and length
    return NO_ERROR;
}

// ---- RAM semaphores -----------------------------------------------------------------

HSEM DosCreateRamSem()
{
    return new RamSem;
}

void DosFreeRamSem(HSEM sem)
{
    // No thread may still be waiting on the semaphore, because the wait predicates read through
    // this pointer. Null is harmless, as delete ignores it.
    delete sem;
}

namespace {

// Waits under g_semMutex until ready() holds; 121 on time-out. ready runs locked.
template <typename Ready>
APIRET SemWait(std::unique_lock<std::mutex>& lock, std::int32_t timeout, Ready ready)
{
    // An immediate return tests once and never blocks; it does not look at the run's end, which
    // the callers check beforehand.
    if (timeout == SEM_IMMEDIATE_RETURN)
        return ready() ? NO_ERROR : ERROR_SEM_TIMEOUT;
    auto pred = [&] { return ready() || RunEnding(); };
    // Any negative time-out waits without limit, not just SEM_INDEFINITE_WAIT. Positive ones are
    // subject to the sleep scale.
    if (timeout < 0) {
        g_semCv.wait(lock, pred);
    } else if (!g_semCv.wait_for(lock, ScaledDuration(static_cast<std::uint32_t>(timeout)), pred)) {
        return ERROR_SEM_TIMEOUT;
    }
    // The end of the run takes precedence even if the semaphore is clear, so DosSemRequest unwinds
    // without taking it.
    if (RunEnding()) {
        lock.unlock();
        CheckCancel();
    }
    return NO_ERROR;
}

}  // namespace

APIRET DosSemRequest(HSEM sem, std::int32_t timeout)
{
    if (!sem)
        return ERROR_INVALID_HANDLE;
    CheckCancel();
    std::unique_lock<std::mutex> lock(g_semMutex);
    APIRET rc = SemWait(lock, timeout, [sem] { return !sem->set; });
    // Still under the lock held during the test, so two requesters cannot both find the semaphore
    // clear and take it.
    if (rc == NO_ERROR)
        sem->set = true;
    return rc;
}

APIRET DosSemClear(HSEM sem)
{
    if (!sem)
        return ERROR_INVALID_HANDLE;
    {
        std::lock_guard<std::mutex> lock(g_semMutex);
        sem->set = false;
    }
    g_semCv.notify_all();
    return NO_ERROR;
}

// Needs no notification: setting a semaphore can only make a waiter's condition false.
APIRET DosSemSet(HSEM sem)
{
    if (!sem)
        return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(g_semMutex);
    sem->set = true;
    return NO_ERROR;
}

APIRET DosSemWait(HSEM sem, std::int32_t timeout)
{
    if (!sem)
        return ERROR_INVALID_HANDLE;
    CheckCancel();
    // Registers the thread as waiting for input, except on a mere poll. It is built before
    // g_semMutex is taken and destroyed after its release, so the screen flush and g_waitMutex
    // stay outside that lock.
    std::optional<InputWait> waiting;
    if (timeout != SEM_IMMEDIATE_RETURN)
        waiting.emplace();
    std::unique_lock<std::mutex> lock(g_semMutex);
    return SemWait(lock, timeout, [sem] { return !sem->set; });
}

// Reports the lowest index that is clear: with entries 1 and 3 clear, index becomes 1. On a
// time-out index keeps its old value. The semaphore is not taken, only observed.
APIRET DosMuxSemWait(std::uint16_t& index, const std::vector<HSEM>& list, std::int32_t timeout)
{
    if (list.empty() || list.size() > 16)
        return ERROR_INVALID_PARAMETER;
    for (HSEM s : list)
        if (!s)
            return ERROR_INVALID_HANDLE;
    CheckCancel();
    std::optional<InputWait> waiting;
    if (timeout != SEM_IMMEDIATE_RETURN)
        waiting.emplace();
    std::unique_lock<std::mutex> lock(g_semMutex);
    return SemWait(lock, timeout, [&] {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!list[i]->set) {
                index = static_cast<std::uint16_t>(i);
                return true;
            }
        }
        return false;
    });
}

// ---- Memory -----------------------------------------------------------------------

APIRET DosAllocSeg(std::size_t size, void*& segment, std::uint16_t /*flags*/)
{
    segment = std::calloc(size == 0 ? 65536 : size, 1);  // size 0 is a full 64 KB segment
    if (!segment)
        return ERROR_NOT_ENOUGH_MEMORY;
    std::lock_guard<std::mutex> lock(g_segMutex);
    g_segments.insert(segment);
    return NO_ERROR;
}

APIRET DosFreeSeg(void* segment)
{
    {
        std::lock_guard<std::mutex> lock(g_segMutex);
        // Erasing first means that an unknown pointer, a repeated free or null gets
        // ERROR_INVALID_ACCESS and never reaches free().
        if (g_segments.erase(segment) == 0)
            return ERROR_INVALID_ACCESS;
    }
    std::free(segment);
    return NO_ERROR;
}

// ---- Time and system information ------------------------------------------------------

std::uint32_t DosMilliseconds()
{
    // The cast keeps the low 32 bits, so the counter returns to 0 after about 49.7 days. Intervals
    // should be taken by unsigned subtraction, which stays right across one wrap.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_start)
            .count());
}

APIRET DosGetDateTime(DateTime& dt)
{
    {
        std::lock_guard<std::mutex> lock(g_timeMutex);
        if (g_fixedTime) {
            dt = g_fixed;
            return NO_ERROR;
        }
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    dt.hours = static_cast<std::uint8_t>(tm.tm_hour);
    dt.minutes = static_cast<std::uint8_t>(tm.tm_min);
    // A leap second can be reported as 60; it is held at 59.
    dt.seconds = static_cast<std::uint8_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    // One hundredth is 10,000,000 ns, so 987,654,321 ns gives 98.
    dt.hundredths = static_cast<std::uint8_t>(ts.tv_nsec / 10000000);
    dt.day = static_cast<std::uint8_t>(tm.tm_mday);
    dt.month = static_cast<std::uint8_t>(tm.tm_mon + 1);
    dt.year = static_cast<std::uint16_t>(tm.tm_year + 1900);
    // tm_gmtoff counts seconds east of UTC, hence the sign change: 3600 becomes -60, and -18000
    // becomes 300.
    dt.timezone = static_cast<std::int16_t>(-tm.tm_gmtoff / 60);  // minutes west of UTC
    dt.weekday = static_cast<std::uint8_t>(tm.tm_wday);
    return NO_ERROR;
}

// Callers receive pointers to the same static records, so nothing is to be freed. The boot drive
// and process id are filled in once.
APIRET DosGetInfoSeg(GInfoSeg*& global, LInfoSeg*& local)
{
    static GInfoSeg g;
    static LInfoSeg l;
    static std::once_flag once;
    std::call_once(once, [] {
        const std::uint16_t boot = Os2BootDrive();
        g.bootdrive = static_cast<std::uint8_t>(boot ? boot : 3);
        // Falls back to 3, drive C:, when Os2BootDrive gives 0.
        l.pidCurrent = static_cast<std::uint16_t>(getpid());
    });
    g.msecs = DosMilliseconds();
    global = &g;
    local = &l;
    return NO_ERROR;
}

APIRET DosGetEnv(std::vector<std::string>& environment)
{
    environment.clear();
    for (char** e = environ; e && *e; ++e)
        environment.emplace_back(*e);
    return NO_ERROR;
}

namespace {

// The kB figure of a /proc/meminfo line "Name:   1234 kB", in bytes.
bool MemInfoValue(const std::string& line, const char* name, std::uint64_t& bytes)
{
    const std::size_t n = std::strlen(name);
    // The colon must follow the name directly, so a name that is only the start of a longer one
    // does not match.
    if (line.compare(0, n, name) != 0 || line.size() <= n || line[n] != ':') return false;
    char* end = nullptr;
    // strtoull skips the padding blanks: "MemTotal:   2000 kB" gives 2000 and so 2048000 bytes. If
    // no digit follows, end stays at the start and bytes is left alone.
    const unsigned long long kb = std::strtoull(line.c_str() + n + 1, &end, 10);
    if (end == line.c_str() + n + 1) return false;
    bytes = static_cast<std::uint64_t>(kb) * 1024;
    return true;
}

}  // namespace

APIRET DosQuerySysInfo(std::uint16_t first, std::uint16_t last, std::vector<std::uint64_t>& values)
{
    values.clear();
    if (first > last) return ERROR_INVALID_PARAMETER;
    // The whole range is checked before anything is read, and a gap refuses it: 101 to 102 gives
    // two values, but 17 to 19 fails because 18 has none. values is then empty.
    for (std::uint32_t i = first; i <= last; ++i) {
        if (i != QSV_TOTPHYSMEM && i != QSV_TOTAVAILMEM && i != QSV_SWAPTOTAL && i != QSV_SWAPFREE)
            return ERROR_INVALID_PARAMETER;
    }
    std::ifstream in("/proc/meminfo");
    if (!in) return ERROR_NOT_SUPPORTED;
    std::uint64_t total = 0, available = 0, free = 0, swapTotal = 0, swapFree = 0;
    bool haveTotal = false, haveAvailable = false, haveFree = false;
    std::string line;
    while (std::getline(in, line)) {
        // The |= evaluates its right side each time, so a match on one line is remembered through
        // the lines that follow.
        haveTotal |= MemInfoValue(line, "MemTotal", total);
        haveAvailable |= MemInfoValue(line, "MemAvailable", available);
        haveFree |= MemInfoValue(line, "MemFree", free);
        MemInfoValue(line, "SwapTotal", swapTotal);
        MemInfoValue(line, "SwapFree", swapFree);
    }
    // Only the total is indispensable; missing swap lines leave those figures at 0.
    if (!haveTotal) return ERROR_NOT_SUPPORTED;
    // Kernels before 3.14 have no estimate of what is available; free memory is the
    // nearest figure they give.
    if (!haveAvailable) available = haveFree ? free : 0;
    for (std::uint32_t i = first; i <= last; ++i) {
        switch (i) {
        case QSV_TOTPHYSMEM: values.push_back(total); break;
        case QSV_TOTAVAILMEM: values.push_back(available); break;
        case QSV_SWAPTOTAL: values.push_back(swapTotal); break;
        // Can only be QSV_SWAPFREE, as the check above let no other index through. An index added
        // there needs its own case here.
        default: values.push_back(swapFree); break;
        }
    }
    return NO_ERROR;
}

// ---- Devices ------------------------------------------------------------------------

APIRET DosDevIOCtl(void* data, std::size_t dataSize, const void* parms, std::size_t parmSize,
                   std::uint16_t function, std::uint16_t category, std::uint16_t handle)
{
    switch (category) {
    case IOCTL_KEYBOARD:
        if (function != KBD_SETTYPAMATICRATE)
            return ERROR_INVALID_FUNCTION;
        // The block must be present and at least 4 bytes long, though its contents are not read.
        if (!parms || parmSize < 4)
            return ERROR_INVALID_PARAMETER;
        return NO_ERROR;  // the terminal's keyboard repeat belongs to the user's desktop
    case IOCTL_DISK:
        return os2fs::DiskIOCtl(data, dataSize, parms, parmSize, function, handle);
    default:
        return ERROR_INVALID_CATEGORY;
    }
}
