// Process, thread, semaphore, time and system calls of the OS/2 layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "os2/os2def.h"

// ---- Threads ------------------------------------------------------------------

using TID = std::uint16_t;

// Starts fn on a new thread. DosExit(EXIT_THREAD) inside fn ends it.
APIRET DosCreateThread(std::function<void()> fn, TID& tid, std::size_t stackSize);
// A suspended thread is held at its next DosSleep (the top of its next round).
APIRET DosSuspendThread(TID tid);
APIRET DosResumeThread(TID tid);
enum : std::uint16_t { PRTYS_PROCESS = 0, PRTYS_PROCESSTREE = 1, PRTYS_THREAD = 2 };
enum : std::uint16_t { PRTYC_NOCHANGE = 0, PRTYC_IDLETIME = 1, PRTYC_REGULAR = 2, PRTYC_TIMECRITICAL = 3 };
APIRET DosSetPrty(std::uint16_t scope, std::uint16_t priorityClass, std::int16_t delta, TID tid);  // accepted, ignored
APIRET DosSleep(std::uint32_t milliseconds);
APIRET DosEnterCritSec();  // from now on only this thread's screen writes reach the screen
APIRET DosExitCritSec();

enum : std::uint16_t { EXIT_THREAD = 0, EXIT_PROCESS = 1 };
// Ends the thread or the whole process; exit-list handlers run at every end of the
// process (signals and crashes included), so the terminal is always given back.
[[noreturn]] void DosExit(std::uint16_t action, std::uint16_t result);

enum : std::uint16_t { EXLST_ADD = 1, EXLST_REMOVE = 2, EXLST_EXIT = 3 };
APIRET DosExitList(std::uint16_t fnCode, void (*handler)(std::uint16_t));

// DosError(0): hard errors come back as codes; DosError(1): pop-ups (nothing to show here).
APIRET DosError(std::uint16_t flag);
APIRET DosBeep(std::uint16_t frequency, std::uint16_t duration);

// ---- RAM semaphores -------------------------------------------------------------

// An OS/2 RAM semaphore: "set" means owned/blocked, "clear" released. Used both as a
// mutex (DosSemRequest / DosSemClear) and as an event (DosSemSet / DosSemClear /
// DosSemWait, DosMuxSemWait).
struct RamSem;
using HSEM = RamSem*;
HSEM DosCreateRamSem();  // the layer's allocation of a RAM semaphore word (clear)
void DosFreeRamSem(HSEM sem);

constexpr std::int32_t SEM_INDEFINITE_WAIT = -1;
constexpr std::int32_t SEM_IMMEDIATE_RETURN = 0;
APIRET DosSemRequest(HSEM sem, std::int32_t timeout);  // 121 on time-out
APIRET DosSemClear(HSEM sem);
APIRET DosSemSet(HSEM sem);
APIRET DosSemWait(HSEM sem, std::int32_t timeout);
// Waits until one of the semaphores is clear; index out: which one. 121 on time-out.
APIRET DosMuxSemWait(std::uint16_t& index, const std::vector<HSEM>& list, std::int32_t timeout);

// ---- Memory -------------------------------------------------------------------

// A segment of size bytes (zero-filled); null with 8 when it cannot be had.
APIRET DosAllocSeg(std::size_t size, void*& segment, std::uint16_t flags = 0);
APIRET DosFreeSeg(void* segment);

// ---- Time and system information --------------------------------------------------

struct DateTime {
    std::uint8_t hours = 0;
    std::uint8_t minutes = 0;
    std::uint8_t seconds = 0;
    std::uint8_t hundredths = 0;
    std::uint8_t day = 1;
    std::uint8_t month = 1;
    std::uint16_t year = 1980;
    std::int16_t timezone = 0;
    std::uint8_t weekday = 0;  // 0 = Sunday
};
APIRET DosGetDateTime(DateTime& dt);  // local time

struct GInfoSeg {
    std::uint32_t msecs = 0;      // milliseconds since start, monotonic, wraps at 32 bits
    std::uint8_t uchMajorVersion = 20;
    std::uint8_t uchMinorVersion = 30;
    std::uint8_t bootdrive = 3;   // 1 = A:; the drive holding "/"
    std::uint8_t sgCurrent = 0;   // foreground session
};
struct LInfoSeg {
    std::uint16_t pidCurrent = 0;
    std::uint16_t sgCurrent = 0;
    std::uint16_t typeProcess = 2;  // 0 full-screen, 2 windowed (VIO) — ours is windowed
    std::uint8_t fForeground = 1;
};
// Pointers to the layer's records; msecs is brought up to date by every call.
APIRET DosGetInfoSeg(GInfoSeg*& global, LInfoSeg*& local);
// Milliseconds since start (the information segment's counter).
std::uint32_t DosMilliseconds();

// The process environment as "NAME=value" entries (a copy).
APIRET DosGetEnv(std::vector<std::string>& environment);

// ---- Devices ------------------------------------------------------------------

// Category 4 (keyboard) function 0x54 (typematic rate) succeeds and changes nothing.
// Category 8 (disks) is served for drives with a device or image file; others give 50.
APIRET DosDevIOCtl(void* data, std::size_t dataSize, const void* parms, std::size_t parmSize,
                   std::uint16_t function, std::uint16_t category, std::uint16_t handle);
