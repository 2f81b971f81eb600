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

// System values, one per index from first to last (64-bit: memory sizes exceed 32
// bits), read afresh from the host at every call. 87 for an index without a value or
// first above last; 50 when the host does not tell.
enum : std::uint16_t {
    QSV_TOTPHYSMEM = 17,   // bytes of physical memory
    QSV_TOTAVAILMEM = 19,  // bytes programs may still have without swapping
    QSV_SWAPTOTAL = 101,   // the layer's own: bytes of swap space (0: none)
    QSV_SWAPFREE = 102,    // the layer's own: bytes of swap space unused
};
APIRET DosQuerySysInfo(std::uint16_t first, std::uint16_t last, std::vector<std::uint64_t>& values);

// ---- Devices ------------------------------------------------------------------

enum : std::uint16_t { IOCTL_KEYBOARD = 4, IOCTL_DISK = 8 };
// Category 4 (keyboard): function 0x54 (typematic rate) succeeds and changes nothing.
enum : std::uint16_t { KBD_SETTYPAMATICRATE = 0x54 };
// Category 8 (disk): requests on a handle from DosOpen("X:") with OPEN_FLAGS_DASD,
// which holds the drive's device or image file open with an exclusive lock.
enum : std::uint16_t {
    DSK_LOCKDRIVE = 0x00,         // parms: command byte 0; 32 while this program has files open on the drive
    DSK_UNLOCKDRIVE = 0x01,       // parms: command byte 0; writes what was written through; 158 when not locked
    DSK_REDETERMINEMEDIA = 0x02,  // parms: command byte 0; the medium may have changed: its BPB is read again
    DSK_WRITETRACK = 0x44,        // parms: TrackLayout; data: the sectors' bytes
    DSK_GETDEVICEPARAMS = 0x63,   // parms: command byte (below); data: BiosParameterBlock
    DSK_READTRACK = 0x64,         // parms: TrackLayout; data: room for the sectors' bytes
    DSK_VERIFYTRACK = 0x65,       // parms: TrackLayout; data: none (the sectors are read and dropped)
};
// Command byte of DSK_GETDEVICEPARAMS.
enum : std::uint8_t { BUILD_BPB_FROM_DEVICE = 0, BUILD_BPB_FROM_MEDIUM = 1 };
// Device types of BiosParameterBlock::bDeviceType.
enum : std::uint8_t {
    DEVTYPE_48TPI = 0,     // 5.25" 360 KB
    DEVTYPE_96TPI = 1,     // 5.25" 1.2 MB
    DEVTYPE_35 = 2,        // 3.5" 720 KB
    DEVTYPE_FIXED = 5,     // a fixed disk
    DEVTYPE_OTHER = 7,     // 3.5" 1.44 MB and any other
    DEVTYPE_288 = 9,       // 3.5" 2.88 MB
};
// Bits of BiosParameterBlock::fsDeviceAttr.
enum : std::uint16_t { DEVATTR_NONREMOVABLE = 0x0001, DEVATTR_CHANGELINE = 0x0002 };

// The BIOS parameter block of the medium (from its boot sector) or the one the device
// recommends (the standard diskette format of its size), with the geometry.
struct BiosParameterBlock {
    std::uint16_t usBytesPerSector = 0;
    std::uint8_t bSectorsPerCluster = 0;
    std::uint16_t usReservedSectors = 0;
    std::uint8_t cFATs = 0;
    std::uint16_t cRootEntries = 0;
    std::uint16_t cSectors = 0;          // 0 when cLargeSectors holds the count
    std::uint8_t bMedia = 0;
    std::uint16_t usSectorsPerFAT = 0;
    std::uint16_t usSectorsPerTrack = 0;
    std::uint16_t cHeads = 0;
    std::uint32_t cHiddenSectors = 0;
    std::uint32_t cLargeSectors = 0;
    std::uint16_t cCylinders = 0;
    std::uint8_t bDeviceType = 0;        // DEVTYPE_*
    std::uint16_t fsDeviceAttr = 0;      // DEVATTR_*
};

// One entry of a track table: a sector number on the track (from 1) and its size.
struct TrackSector {
    std::uint16_t usSectorNumber = 0;
    std::uint16_t usSectorSize = 0;
};
// Which sectors of which track a read, write or verify transfers: cSectors sectors,
// those of TrackTable from index usFirstSector on. With bit 0 of bCommand set the
// track's sectors are consecutive from 1 and the table may be left empty. Logical
// sector n of a drive is cylinder n / (sectors per track x heads), head
// (n mod (sectors per track x heads)) / sectors per track, table index n mod sectors
// per track. 27 for a sector outside the medium, 19 for a write to a write-protected
// medium, 21 when the medium has gone.
struct TrackLayout {
    std::uint8_t bCommand = 0;
    std::uint16_t usHead = 0;
    std::uint16_t usCylinder = 0;
    std::uint16_t usFirstSector = 0;
    std::uint16_t cSectors = 0;
    std::vector<TrackSector> TrackTable;
};

// data and parms point to the records above (their sizes in dataSize and parmSize);
// 117 for another category, 1 for a function a category does not have, 6 for a
// handle that is not open, 50 for category 8 on a handle that is no drive.
APIRET DosDevIOCtl(void* data, std::size_t dataSize, const void* parms, std::size_t parmSize,
                   std::uint16_t function, std::uint16_t category, std::uint16_t handle);
