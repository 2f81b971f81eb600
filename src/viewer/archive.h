// Archive directories for the archive listing: recognition of ZIP, LZH, ZOO and ARJ files
// by their first bytes, the walk over each format's headers (nothing is unpacked), and
// the texts of the list (member lines, the summary, the damage line).
//
// Archives are outside input: every walk reads through ArchiveSource with 64-bit
// positions, never reads or writes past a buffer, and ends when the next header would
// not lie beyond the current one or lies past the end of the file. A walk that cannot
// go on keeps the members read so far and says after which member it stopped.
// No screen code lives here; the listing screen calls these routines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "os2/os2def.h"

// Archive kinds (the numbers of the listing's type).
enum : int {
    ArcNone = 0,
    ArcZip = 1,
    ArcLzh = 2,
    ArcZoo = 3,
    ArcArj = 4,
};

// Where the bytes come from: the file's size and a routine that reads up to length bytes
// at offset into buffer and stores in got how many it delivered (fewer only at the end
// of the file). It returns 0 or an OS/2 error number.
struct ArchiveSource {
    std::uint64_t size = 0;
    std::function<APIRET(std::uint64_t offset, void* buffer, std::uint32_t length, std::uint32_t& got)> read;
};

// A source over bytes in memory (tests, fuzzers); the bytes must outlive the source.
ArchiveSource MemoryArchiveSource(std::string_view bytes);

// One member as the archive describes it.
struct ArchiveMember {
    std::string name;        // as stored, with its path; ends at its zero or at its stated length
    bool nameUtf8 = false;   // the name is UTF-8; else it is in the code page of the system
                             // that wrote it (437 for ZIP)
    std::uint64_t originalSize = 0;
    std::uint64_t packedSize = 0;
    std::string method;      // "Deflated", "-lh5-", "Method 1", "LZW" ...
    FDATE date = 0;          // last write, local time, packed as in the file list
    FTIME time = 0;
};

struct ArchiveListing {
    int kind = ArcNone;
    std::vector<ArchiveMember> members;  // in the archive's order; grows with the archive
    std::uint64_t totalOriginal = 0;     // sums over every member
    std::uint64_t totalPacked = 0;
    bool damaged = false;                // the walk stopped early ...
    std::uint64_t damagedAfter = 0;      // ... after this many members
    APIRET readError = 0;                // a read that failed stopped the walk (0: none)
    std::uint64_t steps = 0;             // whole headers read, listed or not (deleted ZOO entries)
};

// Local time of a Unix time (seconds since 1970 UTC), packed; years before 1980 give
// 1 January 1980, years after 2107 the last second of 2107. ArchiveLocalTime uses the
// C library's local time and is called from one thread at a time (the listing's).
using ArchiveTimeFn = void (*)(std::int64_t unixTime, FDATE& date, FTIME& time);
void ArchiveLocalTime(std::int64_t unixTime, FDATE& date, FTIME& time);
// The same in UTC (tests and fuzzers that must not depend on the time zone).
void ArchiveUtcTime(std::int64_t unixTime, FDATE& date, FTIME& time);

// The kind of archive the file is, from its first bytes; ArcNone for any other file and
// for files shorter than 24 bytes. Tested in this order, a later match winning: bytes 2
// to 6 "-l??-" with header level 0 to 2 and a header checksum that holds (LZH); "PK" 3 4
// (ZIP); the word 0xEA60 (ARJ); the tag 0xFDC4A7DC at offset 20 (ZOO).
int RecognizeArchive(const ArchiveSource& source);

// Reads the members of an archive of the given kind into listing (which is cleared).
// Returns 0 with the members read, listing.damaged telling whether the walk stopped
// early; ERROR_INVALID_DATA when the archive's structure cannot be read at all (the
// walk could not list a single member of a damaged archive: the caller shows "Can't read
// archive structure" and opens the file in the viewer); the read's own error when a
// failing read left nothing to list; ERROR_INVALID_PARAMETER for an unknown kind.
// Unix times of the archive (LZH level 2, ARJ from Unix hosts) are packed by toLocal.
APIRET ReadArchiveEntries(const ArchiveSource& source, int kind, ArchiveListing& listing,
                          ArchiveTimeFn toLocal = ArchiveLocalTime);

// ---- List texts ---------------------------------------------------------------------

// Every list line is this wide, blank-filled; the member name starts at its column.
constexpr std::size_t ArchiveLineWidth = 300;
constexpr std::size_t ArchiveNameColumn = 47;

// "ZIP", "LZH", "ZOO", "ARJ"; empty for ArcNone.
std::string ArchiveTypeName(int kind);

// The member's name in the program's code page: a UTF-8 name is converted, a character
// the code page lacks shows as "?"; other names are shown as stored.
std::string ArchiveDisplayName(const ArchiveMember& member);

// The member's line: original size in columns 0-9 and packed size in 10-19 (grouped,
// in K, M, G or T when the digits do not fit), the date "DD.MM.YY" in 25-32, the time
// "HH.MM.SS" in 35-42, the name from column 47, cut at the line's end.
std::string ArchiveLine(const ArchiveMember& member);

// The lines above the members: "Name      : " and the archive's name, "Type      : "
// and the kind, "Files     : " and the count, "Org. Size :" and "Arc. Size :" with the
// totals (grouped, as wide as they need), and an empty line. Each ArchiveLineWidth wide.
std::vector<std::string> ArchiveHeadLines(std::string_view archiveName, const ArchiveListing& listing);

// The line after the members of a walk that stopped early: "Archive damaged after
// member n", or "Read error after member n" when a read failed; ArchiveLineWidth wide.
std::string ArchiveDamageLine(const ArchiveListing& listing);
