// Quick floppy formatting: a formatted diskette in A: or B: is emptied without
// formatting its tracks. Every cluster of the file allocation tables becomes free but
// those marked bad, and the root directory is cleared; the drive is locked while it is
// written, through the disk requests of DosDevIOCtl category 8.
//
// Nothing is written to a medium that has not been checked first: a boot sector with
// its signature and a BIOS parameter block of a 12-bit FAT diskette that fits the
// medium, and a first FAT that starts with the media byte.
#pragma once

#include <cstdint>
#include <span>

#include "os2/dosfile.h"
#include "os2/dosproc.h"

// Q: asks "Quick Format Drive X:" (No the default), then empties the diskette of drive
// (1 = A:, 2 = B:) under the "Quick Formatting" box. Returns 0 on success, -1 for
// another drive (message 2122 shown), RC_CANCELLED when not confirmed, otherwise the
// first system error (each shown in the error box with its context). After any write
// the drive's tree and volume label are forgotten.
int QuickFormat(std::uint16_t drive);

// One sector of a drive opened for direct access, logical sector sector addressed as
// cylinder sector / (sectors per track x heads), head (sector mod (sectors per track x
// heads)) / sectors per track, sector index sector mod sectors per track. buffer holds
// bytes-per-sector bytes. An error is shown with the context "Read Sector" or "Write
// Sector"; the system's code is returned.
int ReadSector(HFILE drive, std::uint32_t sector, std::uint8_t* buffer, const BiosParameterBlock& bpb);
int WriteSector(HFILE drive, std::uint32_t sector, std::uint8_t* buffer, const BiosParameterBlock& bpb);

// The quick-format step on fat (the first FAT as read, sectors-per-FAT x bytes-per-
// sector bytes): every 12-bit entry from 2 on that is not 0xFF7 (bad) becomes 0, the
// buffer is written to each FAT copy after the reserved sectors, and only when all of
// that succeeded the root directory's sectors are zeroed. Stops at the first error and
// returns it; written (when given) counts the sectors written.
int ClearFat(std::span<std::uint8_t> fat, const BiosParameterBlock& bpb, HFILE drive,
             std::uint32_t* written = nullptr);
// Entries 2 to the last of the FAT in fat set free, bad ones kept (no I/O).
void FreeFatEntries(std::span<std::uint8_t> fat);

// Whether the boot sector (at least 512 bytes) and its parameter block describe a
// diskette quick format can empty: the signature 0x55 0xAA at 510, 512 to 4096 bytes
// per sector, one or two FATs, sectors per FAT, per track and heads not 0, and fewer
// than 4085 clusters (a 12-bit FAT). 0, or ERROR_NOT_DOS_DISK.
int CheckBootSector(const BiosParameterBlock& bpb, std::span<const std::uint8_t> bootSector);
// Sectors of the root directory, rounded up.
std::uint32_t RootDirSectors(const BiosParameterBlock& bpb);
// Total sectors the parameter block claims.
std::uint32_t TotalSectors(const BiosParameterBlock& bpb);
