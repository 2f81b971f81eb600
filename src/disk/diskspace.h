// The disk space monitor: the free space of every drive from C: to Z: with each drive's
// description and the size of the local swap file, refreshed at a cycle the user can
// change while it runs. Floppy drives A: and B: are never queried.
#pragma once

#include <cstdint>
#include <string>

#include "console/input.h"
#include "os2/os2def.h"

// Runs the monitor until Esc (or until the program shuts down); the screen is saved
// before and put back afterwards.
void ShowDiskSpace();

// Free space of drive (1 = A:) in units of 1024 bytes, from the file-system allocation
// query at level 1; 0 when the query fails (its code in rc, else 0).
std::uint64_t FreeSpaceKB(std::uint16_t drive, APIRET& rc);

// The swap file's path: the directory of "SwapPath" in section "Misc", or the boot
// drive's "X:\OS2\SYSTEM", with a backslash and "SWAPPER.DAT" appended.
std::string SwapFilePath();
// Size in bytes of the file at SwapFilePath; 0 when it cannot be queried.
std::uint64_t SwapFileSize();

// Seconds between refreshes at the start: "DiskSpace" of section "Refresh", 5 when
// absent or empty, kept within 1..MAX_UPDATE_CYCLE (0 would query every drive without
// pause, and the cycle is shown in three characters).
constexpr std::uint16_t MAX_UPDATE_CYCLE = 999;
std::uint16_t InitialUpdateCycle();
// The cycle after key: "-" gives 1 below 6, else 5 less; "+" gives 5 below 5, else
// 5 more (at most MAX_UPDATE_CYCLE); other keys leave it.
std::uint16_t ChangeUpdateCycle(std::uint16_t cycle, KeyCode key);

// The 37 characters of a drive's line as shown: the letter and ":", for an existing
// drive the free space in 8 digits with thousands separators from column 2 and the
// description (after its seven-character driver field) cut to 24 characters from
// column 13.
std::string DiskSpaceLine(char letter, bool exists, std::uint64_t freeKB, const std::string& description);
