// The archive readers on archives built byte by byte: recognition, the forms of each
// format the archivers do not write on request, bad input of every kind, and the list
// texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os2/codepage.h"
#include "viewer/archive.h"
#include "viewer/archive_fixtures.h"
#include "viewer/archive_test_support.h"

namespace {

using namespace archive_test;
using fixture::LzhEntry;
using fixture::ZipEntry;
using fixture::ZipOptions;
using fixture::ZooEntry;

// Brings text to exactly length bytes, filling with zero bytes; a longer text would be cut. The
// recognition cases use it to land on exact sizes, such as a 4-byte signature stretched to 23 or
// 24 bytes.
std::string Padded(std::string text, std::size_t length)
{
    text.resize(length, '\0');
    return text;
}

// Takes the stored names in listing order, not the display form, so code page conversion plays no
// part in the comparisons that use it.
std::vector<std::string> Names(const ArchiveListing& listing)
{
    std::vector<std::string> names;
    for (const ArchiveMember& m : listing.members) names.push_back(m.name);
    return names;
}

// ---- Recognition -----------------------------------------------------------------------

TEST(ArchiveRecognitionTest, KindFromTheFirstBytes)
{
    const std::string lzh0 = fixture::LzhArchive({{0, "a.txt", "", "-lh5-", 4, 9}});
    const std::string lzh1 = fixture::LzhArchive({{1, "a.txt", "dir", "-lh0-", 4, 4}});
    const std::string lzh2 = fixture::LzhArchive({{2, "a.txt", "", "-lh5-", 4, 9}});
    std::string badSum = lzh0;
    // Byte 1 of a level 0 header is its checksum. Raising it by one leaves the summed bytes alone,
    // so nothing but the sum disagrees.
    badSum[1] = static_cast<char>(badSum[1] + 1);
    std::string badCrc = lzh2;
    // Flips a single bit inside the level 2 header, which carries a CRC in place of the one-byte
    // checksum. The stored and computed values then differ, while the method text and level stay
    // readable.
    badCrc[27] = static_cast<char>(badCrc[27] ^ 0x40);
    std::string level3 = lzh0;
    // Offset 20 holds the header level at every level, which is why a reader can look there before
    // it knows the layout of the rest.
    level3[20] = 3;
    // Carries both marks at once: PK at offset 0 and the ZOO tag at offset 20. The expected kind
    // is ZOO, so the tag has to be looked for before the ZIP signature.
    std::string zooOverZip = Padded("PK\x03\x04", 20) + "\xDC\xA7\xC4\xFD" + std::string(40, '\0');
    const struct {
        const char* label;
        std::string bytes;
        int kind;
    } cases[] = {
        {"empty file", "", ArcNone},
        {"23 bytes of a ZIP start", Padded("PK\x03\x04", 23), ArcNone},
        {"24 bytes of a ZIP start", Padded("PK\x03\x04", 24), ArcZip},
        {"a 24-byte text", "twenty-four bytes, plain", ArcNone},
        {"text beginning co-located", "co-located with the -lh5- text and more words after it", ArcNone},
        {"text with -lh5- at offset 2", "a -lh5- method name in a text file, long enough to be a header", ArcNone},
        {"a .ZIP that is text", "This file is called X.ZIP but holds text.\r\n", ArcNone},
        {"ZIP end record only", Padded("PK\x05\x06", 40), ArcNone},
        {"ARJ id", Padded("\x60\xEA", 24), ArcArj},
        {"ZOO tag at 20", Padded("ZOO 2.10 Archive.\x1a", 20) + "\xDC\xA7\xC4\xFD" + std::string(4, '\0'), ArcZoo},
        {"ZOO tag wins over PK", zooOverZip, ArcZoo},
        {"LZH level 0", lzh0, ArcLzh},
        {"LZH level 1", lzh1, ArcLzh},
        {"LZH level 2", lzh2, ArcLzh},
        {"LZH with a wrong checksum", badSum, ArcNone},
        {"LZH level 2 with a wrong header CRC", badCrc, ArcNone},
        {"LZH level 3", level3, ArcNone},
        {"LZH header cut short", lzh0.substr(0, 25), ArcNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecognizeArchive(MemoryArchiveSource(c.bytes)), c.kind) << c.label;
    }
}

// ---- ZIP ------------------------------------------------------------------------------

TEST(ArchiveZipTest, SizesBeyondFourGigabytesAndTotalsBeyondEightDigits)
{
    // 5 GiB is 5,368,709,120 bytes, more than a 32-bit size field can hold, so a reader that
    // dropped the upper half would show 1 GiB here.
    const std::uint64_t fiveGiB = 5ull << 30;
    std::vector<ZipEntry> entries = {
        {"big.iso", fiveGiB, fiveGiB - 1000, 8, 0, PackDate(24, 12, 2024), PackTime(18, 30, 2), 0, true},
        {"small.txt", 10, 10, 0, 0, PackDate(1, 1, 2000), 0},
        {"huge.bin", 1ull << 40, 123, 8, 0, PackDate(2, 2, 2002), 0},
    };
    const Read r = ReadBytes(fixture::ZipArchive(entries, {true}));
    ASSERT_EQ(r.rc, NO_ERROR);
    EXPECT_FALSE(r.listing.damaged);
    // Must be an ASSERT: the checks below index members 0 and 2 and would read out of bounds in a
    // shorter listing.
    ASSERT_EQ(r.listing.members.size(), 3u);
    EXPECT_EQ(r.listing.members[0].originalSize, fiveGiB);
    EXPECT_EQ(r.listing.members[0].packedSize, fiveGiB - 1000);
    EXPECT_EQ(r.listing.members[2].originalSize, 1ull << 40);
    EXPECT_EQ(r.listing.members[2].packedSize, 123u);
    EXPECT_EQ(r.listing.totalOriginal, fiveGiB + 10 + (1ull << 40));
    const std::vector<std::string> head = ArchiveHeadLines("BIG.ZIP", r.listing);
    // 5,368,709,120 + 10 + 1,099,511,627,776 gives 1,104,880,336,906. The head lines print totals
    // in full, unlike the member lines, and are padded with blanks, hence Trimmed.
    EXPECT_EQ(Trimmed(head[3]), "Org. Size : 1,104,880,336,906");
    EXPECT_EQ(Trimmed(head[4]), "Arc. Size : 5,368,708,253");
    // Both size columns are 10 wide. The sizes do not fit there in bytes, so they appear in units
    // of 1,024, rounded down: 1,000 bytes less than 5,242,880K shows as 5,242,879K.
    EXPECT_EQ(ArchiveLine(r.listing.members[0]).substr(0, 20), "5,242,880K5,242,879K");
}

TEST(ArchiveZipTest, MoreThan65535MembersWithoutZip64)
{
    // Writers without ZIP64 keep only the low 16 bits of the count.
    std::vector<ZipEntry> entries(70000);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].name = "f" + std::to_string(i);
        entries[i].original = entries[i].packed = i % 7;
        entries[i].method = 0;
    }
    ZipOptions wrapped;
    // 70,000 modulo 65,536 is 4,464, so that is the count the end record gives. The reader has to
    // go on to the end of the directory and must not take the difference for damage.
    wrapped.wrapCount = true;
    const Read r = ReadBytes(fixture::ZipArchive(entries, wrapped));
    ASSERT_EQ(r.rc, NO_ERROR);
    EXPECT_FALSE(r.listing.damaged);
    ASSERT_EQ(r.listing.members.size(), 70000u);
    EXPECT_EQ(r.listing.members.back().name, "f69999");
    std::uint64_t total = 0;
    // The sizes repeat 0 to 6, which add up to 21, over 10,000 rounds, so the total is 210,000. A
    // walk that stopped at the wrapped count would fall far short of it.
    for (std::size_t i = 0; i < entries.size(); ++i) total += i % 7;
    EXPECT_EQ(r.listing.totalOriginal, total);
}

TEST(ArchiveZipTest, NamesInCodePage437AndInUtf8)
{
    // The display names expected below are bytes of code page 437, where 0x82 is the letter é, so
    // the page has to be set before any name is converted.
    SetActiveCodePage(437);
    std::vector<ZipEntry> entries = {
        {"\x82t\x82.txt"},                                     // MS-DOS writer: code page 437
        {"\xC3\xA9t\xC3\xA9.txt", 0, 0, 8, 0x0800},           // flag bit 11
        {"stored?.txt", 0, 0, 8, 0, 0, 0, 0, false,            // Info-ZIP Unicode path
         fixture::UnicodePathExtra("stored?.txt", "\xE2\x82\xAC.txt")},
        {"other.txt", 0, 0, 8, 0, 0, 0, 0, false,              // a Unicode path of another name
         fixture::UnicodePathExtra("different", "\xE2\x82\xAC.txt")},
        {"\xC3\xA9.txt", 0, 0, 8, 0, 0, 0, 3},                // Unix writer, no flag
        {"\xC3\xA9.txt", 0, 0, 8, 0, 0, 0, 0},                // the same bytes from MS-DOS
        {"\xE2\x82\xAC\xF0\x9F\x98\x80.txt", 0, 0, 8, 0x0800}, // characters code page 437 lacks
    };
    const Read r = ReadBytes(fixture::ZipArchive(entries));
    ASSERT_EQ(r.rc, NO_ERROR);
    ASSERT_EQ(r.listing.members.size(), entries.size());
    // One row per entry, in the same order. A character the code page lacks becomes one question
    // mark whatever its length in UTF-8: the last name holds a 3-byte and a 4-byte character and
    // shows two. The Unicode path made for "different" is ignored because it does not belong to
    // the stored name "other.txt". The two entries with equal bytes differ just in the writer's
    // system, 3 or 0, and that decides how they are read.
    const struct {
        bool utf8;
        const char* shown;
    } expected[] = {
        {false, "\x82t\x82.txt"}, {true, "\x82t\x82.txt"}, {true, "?.txt"},   {false, "other.txt"},
        {true, "\x82.txt"},       {false, "\xC3\xA9.txt"}, {true, "??.txt"},
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.listing.members[i].nameUtf8, expected[i].utf8);
        EXPECT_EQ(ArchiveDisplayName(r.listing.members[i]), expected[i].shown);
    }
    // The listing keeps the full UTF-8 name. The question mark arises in ArchiveDisplayName, so
    // the loss affects the shown text and not the member.
    EXPECT_EQ(r.listing.members[2].name, "\xE2\x82\xAC.txt");
}

TEST(ArchiveZipTest, BrokenCentralDirectories)
{
    std::vector<ZipEntry> entries = {{"one.txt", 5, 5, 0}, {"two.txt", 7, 7, 0}, {"three.txt", 9, 9, 0}};
    const std::string good = fixture::ZipArchive(entries);
    // An end record without a comment is 22 bytes long, so this is its offset. Within it the total
    // count is at 10, the directory size at 12 and the directory offset at 16.
    const std::size_t end = good.size() - 22;
    const std::size_t dirStart = good.find("PK\x01\x02");
    // Returns a copy of the sound archive with one field overwritten, 2 bytes wide if width is 2
    // and 4 bytes otherwise. Each case thus has a single defect and good stays usable for the
    // next.
    auto with = [&](std::size_t at, std::uint32_t value, int width) {
        std::string b = good;
        if (width == 2) fixture::Set16(b, at, value);
        else fixture::Set32(b, at, value);
        return b;
    };
    // An offset equal to the end record's own position and a size of 0 agree with each other, so a
    // plain range check would accept them. The count still says 3, and the members have to come
    // from the local headers.
    std::string selfPointing = with(end + 16, static_cast<std::uint32_t>(end), 4);
    fixture::Set32(selfPointing, end + 12, 0);
    // A central header is 46 bytes plus the name, so the second entry starts 46 + 7 bytes after
    // the first, "one.txt" having 7 letters; its name length is at offset 28. Changing the length
    // of the first name would shift these offsets. A bad directory position or size still yields
    // all three members, whereas a bad entry ends the list at the entries before it.
    const struct {
        const char* label;
        std::string bytes;
        std::size_t members;
        bool damaged;
    } cases[] = {
        {"sound", good, 3, false},
        {"directory offset past the end record: the local headers", with(end + 16, 0x7FFFFFFF, 4), 3, true},
        {"directory of 0 bytes at the end record", selfPointing, 3, true},
        {"directory size too large", with(end + 12, 0x10000, 4), 3, true},
        {"count larger than the directory", with(end + 10, 4, 2), 3, true},
        {"second entry's name length 0xFFFF", with(dirStart + 46 + 7 + 28, 0xFFFF, 2), 1, true},
        {"last entry's name length 0xFFFF", with(good.rfind("PK\x01\x02") + 28, 0xFFFF, 2), 2, true},
        {"second entry's signature gone", with(dirStart + 46 + 7, 0x12345678, 4), 1, true},
        {"no end record", good.substr(0, end), 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Read r = ReadBytes(c.bytes);
        ASSERT_EQ(r.rc, NO_ERROR);
        EXPECT_EQ(r.listing.members.size(), c.members);
        EXPECT_EQ(r.listing.damaged, c.damaged);
        // For a damaged archive damagedAfter equals the number of members listed, and for a sound
        // one it stays 0.
        EXPECT_EQ(r.listing.damagedAfter, c.damaged ? c.members : 0u);
    }
    // A local header whose name runs past the end of the file, and nothing else.
    std::string cut = good.substr(0, 30);
    // The fixed part of a local header is 30 bytes, with the name length at offset 26. It claims
    // 65,535 bytes where 4 follow.
    fixture::Set16(cut, 26, 0xFFFF);
    const Read none = ReadBytes(cut + "name");
    // With no member to show, the result is an error and not an empty damaged listing. The start
    // is long enough to be recognized as ZIP, so the code comes from the reader and not from
    // ReadBytes, which returns the same one for an unknown kind.
    EXPECT_EQ(none.rc, ERROR_INVALID_DATA);
}

TEST(ArchiveZipTest, AnEndRecordInsideTheCommentDoesNotWin)
{
    std::vector<ZipEntry> entries = {{"real.txt", 3, 3, 0}};
    ZipOptions options;
    // A comment that itself looks like an end record with a directory of 0 entries.
    options.comment = std::string("PK\x05\x06", 4) + std::string(18, '\0') + "tail";
    const Read r = ReadBytes(fixture::ZipArchive(entries, options));
    ASSERT_EQ(r.rc, NO_ERROR);
    EXPECT_EQ(Names(r.listing), std::vector<std::string>{"real.txt"});
    EXPECT_FALSE(r.listing.damaged);
}

// ---- LZH ------------------------------------------------------------------------------

TEST(ArchiveLzhTest, HeaderLevelsAndTheirFields)
{
    LzhEntry big{2, "disk.img", "images", "-lh7-", 20, 0};
    // 6 GiB does not fit the ordinary 32-bit size field, so this entry uses the 64-bit sizes and
    // leaves its plain original size at 0.
    big.sizes64 = true;
    big.original64 = 6ull << 30;
    big.unixTime = 1709644028;  // 5.03.2024 13:07:08 UTC
    const std::vector<LzhEntry> entries = {
        {0, "readme.txt", "", "-lh5-", 100, 250, PackDate(5, 7, 1995), PackTime(9, 5, 8)},
        {0, "empty", "", "-lh0-", 0, 0, PackDate(1, 1, 2000), 0},  // the next header follows h + 2 bytes on
        {1, "one.c", "src/lib", "-lh6-", 30, 90, PackDate(29, 2, 2024), PackTime(23, 59, 58)},
        big,
    };
    // Level 2 headers store Unix time, which needs a conversion. Passing ArchiveUtcTime keeps the
    // expected 13:07:08 independent of the time zone of the machine; ReadBytes would otherwise use
    // ArchiveLocalTime.
    const Read r = ReadBytes(fixture::LzhArchive(entries), ArchiveUtcTime);
    ASSERT_EQ(r.rc, NO_ERROR);
    EXPECT_FALSE(r.listing.damaged);
    EXPECT_EQ(Names(r.listing), (std::vector<std::string>{"readme.txt", "empty", "src/lib/one.c", "images/disk.img"}));
    const ArchiveMember& m = r.listing.members[3];
    EXPECT_EQ(m.originalSize, 6ull << 30);
    EXPECT_EQ(m.packedSize, 20u);
    EXPECT_EQ(m.date, PackDate(5, 3, 2024));
    EXPECT_EQ(m.time, PackTime(13, 7, 8));
    EXPECT_EQ(r.listing.members[2].date, PackDate(29, 2, 2024));
    EXPECT_EQ(r.listing.members[2].packedSize, 30u) << "the extended headers are no data";
    // 100 + 0 + 30 + 20. Counting the extended headers of the level 1 entry as data would push the
    // sum above 150.
    EXPECT_EQ(r.listing.totalPacked, 150u);
}

TEST(ArchiveLzhTest, BadHeadersStopTheWalkAfterTheMembersBefore)
{
    const std::vector<LzhEntry> entries = {{0, "one", "", "-lh5-", 10, 20}, {0, "two", "", "-lh5-", 10, 20},
                                           {2, "three", "", "-lh5-", 10, 20}};
    const std::string good = fixture::LzhArchive(entries);
    // The members lie one after another from offset 0, so the size of the first, header and data,
    // is the offset of the second, and both sizes together give the third.
    const std::size_t second = fixture::LzhMember(entries[0]).size();
    const std::size_t third = second + fixture::LzhMember(entries[1]).size();
    auto with = [&](std::size_t at, char value) {
        std::string b = good;
        b[at] = value;
        return b;
    };
    std::string longSize = good;
    // A level 2 header begins with its total size in 2 bytes, where levels 0 and 1 have a size
    // byte and a checksum byte.
    fixture::Set16(longSize, third, 0xFFFF);
    std::string bigData = good;
    fixture::Set32(bigData, second + 7, 0x7FFFFFFF);
    // The packed size at offset 7 is covered by the checksum, so the sum is computed anew.
    // Otherwise the case would fail on the checksum and never test the data length. The sum runs
    // over as many bytes as byte 0 tells, starting at offset 2, and the cast keeps its low 8 bits.
    unsigned sum = 0;
    for (std::size_t i = second + 2; i < second + 2 + static_cast<unsigned char>(good[second]); ++i) {
        sum += static_cast<unsigned char>(bigData[i]);
    }
    bigData[second + 1] = static_cast<char>(sum);
    // The zero byte that ends an archive may be absent without counting as damage, but other bytes
    // in its place do count. A member with a sound header is listed even if its data runs past the
    // end of the file, which is why the last case gives 2 members and not 1.
    const struct {
        const char* label;
        std::string bytes;
        std::size_t members;
        bool damaged;
    } cases[] = {
        {"sound", good, 3, false},
        {"no end mark", good.substr(0, good.size() - 1), 3, false},
        {"bytes after the members", good.substr(0, good.size() - 1) + "junk after the archive", 3, true},
        {"second checksum wrong", with(second + 1, static_cast<char>(good[second + 1] + 1)), 1, true},
        {"second method no -l", with(second + 3, 'x'), 1, true},
        {"second header level 5", with(second + 20, 5), 1, true},
        {"second name length past its header", with(second + 21, static_cast<char>(200)), 1, true},
        {"third header size beyond the file", longSize, 2, true},
        {"second member's data beyond the file", bigData, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ArchiveListing listing;
        // Names the kind directly and so bypasses recognition. The result stays NO_ERROR in every
        // case because at least the first member was read; the damage is told by the listing
        // alone.
        ASSERT_EQ(ReadArchiveEntries(MemoryArchiveSource(c.bytes), ArcLzh, listing), NO_ERROR);
        EXPECT_EQ(listing.members.size(), c.members);
        EXPECT_EQ(listing.damaged, c.damaged);
    }
}

// ---- ARJ ------------------------------------------------------------------------------

TEST(ArchiveArjTest, ExtendedHeaderChainsAndHeaderSizes)
{
    // The second entry carries three extended headers of different lengths. The reader has to step
    // over the whole chain to find the data and then the third entry, so the third name and date
    // show that it was measured correctly.
    std::vector<fixture::ArjEntry> entries = {
        {"first.txt", 1, 0, 100, 60, PackDate(5, 7, 1995), PackTime(9, 5, 8)},
        {"dir/second.txt", 0, 0, 10, 10, PackDate(1, 1, 2024), PackTime(12, 0, 0), {"ext one", "x", "third one"}},
        {"third.txt", 4, 0, 5, 5, PackDate(31, 12, 2099), PackTime(23, 59, 58)},
    };
    const std::string good = fixture::ArjArchive(entries);
    const Read r = ReadBytes(good);
    ASSERT_EQ(r.rc, NO_ERROR);
    EXPECT_FALSE(r.listing.damaged);
    EXPECT_EQ(Names(r.listing), (std::vector<std::string>{"first.txt", "dir/second.txt", "third.txt"}));
    EXPECT_EQ(r.listing.members[2].date, PackDate(31, 12, 2099));
    EXPECT_EQ(r.listing.members[0].method, "Method 1");
    EXPECT_EQ(r.listing.totalPacked, 75u);

    // An archive built without its end header is as long as the offset where the next entry would
    // start. With no entries that is the main header alone, with one entry it is the offset of the
    // second.
    const std::size_t first = fixture::ArjArchive({}, false).size();
    const std::size_t second = fixture::ArjArchive({entries[0]}, false).size();
    // Overwrites 2 bytes and leaves the CRC as it was. An entry begins with a 2-byte id and a
    // 2-byte basic header size, the basic header follows at offset 4, and its CRC comes right
    // after it.
    auto with = [&](std::size_t at, std::uint32_t value) {
        std::string b = good;
        fixture::Set16(b, at, value);
        return b;
    };
    std::string noZero = good;  // the name runs to the end of the basic header
    // Takes the low byte of the size alone, which is enough while the basic header stays below 256
    // bytes; a much longer name in the first entry would break this.
    const std::size_t basicSize = static_cast<unsigned char>(good[first + 2]);
    // The basic header ends with the zero of the name and the zero of an empty comment. Both are
    // replaced, so no zero is left to stop at and the name can end only with the header.
    noZero[first + 4 + basicSize - 1] = 'X';
    noZero[first + 4 + basicSize - 2] = 'Y';
    // The CRC is renewed so that the header still passes and the missing zero is the one thing
    // tested.
    fixture::Set32(noZero, first + 4 + basicSize,
                   fixture::Crc32(noZero.substr(first + 4, basicSize)));
    // 2,600 is the largest basic size accepted, so 2,601 fails on the limit and 2,600 on the
    // length of the file. Unlike the LZH end mark, a missing end header counts as damage. Without
    // any readable entry the result is ERROR_INVALID_DATA, with damaged set as well.
    const struct {
        const char* label;
        std::string bytes;
        APIRET rc;
        std::size_t members;
        bool damaged;
    } cases[] = {
        {"no end header", good.substr(0, good.size() - 4), NO_ERROR, 3, true},
        {"second basic size above 2,600", with(second + 2, 2601), NO_ERROR, 1, true},
        {"second basic size beyond the file", with(second + 2, 2600), NO_ERROR, 1, true},
        {"second basic size below the fixed fields", with(second + 2, 20), NO_ERROR, 1, true},
        {"second id wrong", with(second, 0x1234), NO_ERROR, 1, true},
        {"second header CRC wrong", with(second + 4 + 12, 0x4444), NO_ERROR, 1, true},
        {"main header size beyond the file", with(2, 2000), ERROR_INVALID_DATA, 0, true},
        {"main header only", good.substr(0, first), ERROR_INVALID_DATA, 0, true},
        {"name without its zero", noZero, NO_ERROR, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ArchiveListing listing;
        EXPECT_EQ(ReadArchiveEntries(MemoryArchiveSource(c.bytes), ArcArj, listing), c.rc);
        EXPECT_EQ(listing.members.size(), c.members);
        EXPECT_EQ(listing.damaged, c.damaged);
    }
    // The table checks counts alone, so the name is read once more here: "first.txt" followed by
    // the two letters put over the zeros, and nothing from the CRC behind them.
    ArchiveListing listing;
    ReadArchiveEntries(MemoryArchiveSource(noZero), ArcArj, listing);
    EXPECT_EQ(listing.members.at(0).name, "first.txtYX");
}

// ---- ZOO ------------------------------------------------------------------------------

std::vector<ZooEntry> ZooEntries()
{
    // The tests rely on the order and the sizes: the four entries not deleted add up to 1000 + 50
    // + 20 + 0 = 1070 original bytes, and the deleted one has sizes of its own so that counting it
    // would show.
    std::vector<ZooEntry> e(5);
    e[0].shortName = "LONGNA~1.TXT", e[0].longName = "a long file name.txt", e[0].original = 1000, e[0].packed = 400;
    e[0].date = PackDate(24, 12, 2024), e[0].time = PackTime(18, 30, 2);
    e[1].shortName = "SHORT.C", e[1].original = 50, e[1].packed = 30, e[1].date = PackDate(1, 1, 1990);
    e[2].shortName = "GONE.TXT", e[2].deleted = true, e[2].original = 77, e[2].packed = 7;
    // An old entry without the long-name fields: the bytes after its short name are data.
    e[3].shortName = "OLD.DOC", e[3].type = 1, e[3].original = 20, e[3].packed = 20;
    e[3].dataOverride = std::string(5, '\0') + "\x0A\x00not a name at all";
    e[4].shortName = "INDIR.TXT", e[4].longName = "in dir.txt", e[4].directory = "top/sub", e[4].packed = 1;
    return e;
}

TEST(ArchiveZooTest, LongNamesShortNamesDirectoriesAndDeletedMembers)
{
    const Read r = ReadBytes(fixture::ZooArchive(ZooEntries()));
    ASSERT_EQ(r.kind, ArcZoo);
    ASSERT_EQ(r.rc, NO_ERROR);
    EXPECT_FALSE(r.listing.damaged);
    EXPECT_EQ(Names(r.listing),
              (std::vector<std::string>{"a long file name.txt", "SHORT.C", "OLD.DOC", "top/sub/in dir.txt"}));
    EXPECT_EQ(r.listing.members[0].date, PackDate(24, 12, 2024));
    EXPECT_EQ(r.listing.members[0].time, PackTime(18, 30, 2));
    EXPECT_EQ(r.listing.members[0].originalSize, 1000u);
    EXPECT_EQ(r.listing.members[0].packedSize, 400u);
    EXPECT_EQ(r.listing.totalOriginal, 1070u) << "the deleted member counts nowhere";
    EXPECT_EQ(r.listing.steps, 6u) << "the five entries and the closing one";

    // An archive without entries is valid for ZOO and gives an empty, undamaged listing, whereas
    // an ARJ main header on its own is an error.
    const Read empty = ReadBytes(fixture::ZooArchive({}));
    EXPECT_EQ(empty.rc, NO_ERROR);
    EXPECT_TRUE(empty.listing.members.empty());
    EXPECT_FALSE(empty.listing.damaged);
}

TEST(ArchiveZooTest, OffsetsThatDoNotMoveForwardEndTheWalk)
{
    const std::vector<ZooEntry> entries = ZooEntries();
    std::vector<std::uint32_t> offsets;
    // This first build serves to learn where each entry lies. The callback gets the entry's index,
    // position and regular next offset, and returning the regular one leaves the archive
    // unchanged. The bytes themselves are dropped.
    fixture::ZooArchive(entries, [&](std::size_t, std::uint32_t pos, std::uint32_t natural) {
        offsets.push_back(pos);
        return natural;
    });
    // entries[i]'s next offset replaced by what next(i, pos) gives.
    auto redirect = [&](std::size_t which, auto next) {
        return fixture::ZooArchive(entries, [&](std::size_t i, std::uint32_t pos, std::uint32_t natural) {
            return i == which ? next(pos) : natural;
        });
    };
    std::string badTag = fixture::ZooArchive(entries);
    badTag[offsets[1]] = 'X';
    std::string firstPastEnd = fixture::ZooArchive(entries);
    // Offset 24 of the archive header, right behind the tag at 20, holds the position of the first
    // entry.
    fixture::Set32(firstPastEnd, 24, 0x7FFFFFF0);
    // An entry is listed before its next offset is judged, so a bad offset in the second entry
    // still leaves 2 members, while a bad tag in the second leaves 1. The offset 10 bytes on does
    // move forward but lands inside the same entry, so comparing it with the position alone does
    // not suffice.
    const struct {
        const char* label;
        std::string bytes;
        APIRET rc;
        std::size_t members;
    } cases[] = {
        {"second points at itself", redirect(1, [](std::uint32_t pos) { return pos; }), NO_ERROR, 2},
        {"second points back at the first", redirect(1, [&](std::uint32_t) { return offsets[0]; }), NO_ERROR, 2},
        {"first points into itself", redirect(0, [](std::uint32_t pos) { return pos + 10; }), NO_ERROR, 1},
        {"second points past the end", redirect(1, [](std::uint32_t) { return 0x7FFFFFFFu; }), NO_ERROR, 2},
        {"second entry's tag wrong", badTag, NO_ERROR, 1},
        {"first entry past the end", firstPastEnd, ERROR_INVALID_DATA, 0},
        {"header of 42 bytes", fixture::ZooArchive(entries).substr(0, 42), ERROR_INVALID_DATA, 0},
        {"cut in the long name", fixture::ZooArchive(entries).substr(0, offsets[0] + 60), ERROR_INVALID_DATA, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ArchiveListing listing;
        EXPECT_EQ(ReadArchiveEntries(MemoryArchiveSource(c.bytes), ArcZoo, listing), c.rc);
        EXPECT_EQ(listing.members.size(), c.members);
        EXPECT_TRUE(listing.damaged);
        EXPECT_EQ(listing.damagedAfter, c.members);
        // Bounds the work by the size of the file. A walk caught in a loop of offsets could end
        // with the right members and still exceed this.
        EXPECT_LE(listing.steps, c.bytes.size() / 22);
    }
}

// ---- Reads that fail --------------------------------------------------------------------

TEST(ArchiveReadTest, AFailingReadEndsTheWalkWithItsError)
{
    // The 70,000 data bytes keep the two headers far apart, so a fault can be placed between them
    // without touching the read of the first.
    const std::vector<LzhEntry> entries = {{0, "one", "", "-lh5-", 70000, 90000}, {0, "two", "", "-lh5-", 10, 20}};
    const std::string bytes = fixture::LzhArchive(entries);
    auto failingFrom = [&bytes](std::uint64_t from) {
        ArchiveSource s = MemoryArchiveSource(bytes);
        // The original function is copied before s.read is replaced, and the new one holds its own
        // copy. Calling s.read from inside would call itself, and a reference to s would dangle
        // once s is returned.
        auto inner = s.read;
        s.read = [inner, from](std::uint64_t offset, void* buffer, std::uint32_t length, std::uint32_t& got) {
            // The value from is the number of leading bytes that can be read. A read that crosses
            // it fails as a whole and delivers nothing, even if it starts before it.
            if (offset + length > from) {
                got = 0;
                return APIRET{ERROR_READ_FAULT};
            }
            return inner(offset, buffer, length, got);
        };
        return s;
    };
    ArchiveListing listing;
    EXPECT_EQ(ReadArchiveEntries(failingFrom(0), ArcLzh, listing), ERROR_READ_FAULT);
    EXPECT_TRUE(listing.members.empty());
    // The second header starts after the first header and 70,000 data bytes, thus beyond 70,010,
    // so its read fails. With one member already listed the call succeeds and the cause is kept in
    // readError; with none, as in the call above, the error itself is returned.
    EXPECT_EQ(ReadArchiveEntries(failingFrom(70010), ArcLzh, listing), NO_ERROR);
    EXPECT_EQ(Names(listing), std::vector<std::string>{"one"});
    EXPECT_TRUE(listing.damaged);
    EXPECT_EQ(listing.readError, ERROR_READ_FAULT);
    EXPECT_EQ(Trimmed(ArchiveDamageLine(listing)), "Read error after member 1");
    // 9 is none of the archive kinds, so it is refused as a parameter although the bytes are a
    // sound archive.
    EXPECT_EQ(ReadArchiveEntries(MemoryArchiveSource(bytes), 9, listing), ERROR_INVALID_PARAMETER);
}

// ---- List texts -----------------------------------------------------------------------

TEST(ArchiveLineTest, ColumnsOfAMemberLine)
{
    SetActiveCodePage(437);
    auto member = [](std::uint64_t original, std::uint64_t packed, FDATE date, FTIME time, std::string name,
                     bool utf8 = false) {
        ArchiveMember m;
        m.originalSize = original, m.packedSize = packed, m.date = date, m.time = time, m.name = std::move(name);
        m.nameUtf8 = utf8;
        return m;
    };
    // Longer than the line has room for: 47 columns come before the name, and the expected line
    // keeps 253 of the 400 letters.
    const std::string longName(400, 'n');
    // A size is shown in bytes up to 99,999,999, which just fills the 10 columns. 100,000,000 /
    // 1,024 gives 97,656K, rounded down, and 5 TiB is too wide in K and becomes 5,242,880M. The
    // largest 64-bit value does not fit even in M and turns into asterisks. Years show two digits,
    // and a date of 0 prints as day 0, month 0 of 1980.
    const struct {
        ArchiveMember m;
        std::string start;  // the line up to and with the name
    } cases[] = {
        {member(1234567, 345, PackDate(5, 7, 1995), PackTime(9, 5, 8), "dir/file.txt"),
         " 1,234,567       345      5.07.95  09.05.08    dir/file.txt"},
        {member(0, 0, PackDate(1, 1, 2000), 0, "a"), "         0         0      1.01.00  00.00.00    a"},
        {member(99999999, 100000000, PackDate(29, 2, 2024), PackTime(23, 59, 58), "b"),
         "99,999,999   97,656K     29.02.24  23.59.58    b"},
        {member(~0ull, 5ull << 40, PackDate(31, 12, 2107), PackTime(12, 0, 0), "c"),
         "**********5,242,880M     31.12.07  12.00.00    c"},
        {member(1, 1, PackDate(10, 10, 2010), PackTime(10, 10, 10), "\xC3\xA9t\xC3\xA9", true),
         "         1         1     10.10.10  10.10.10    \x82t\x82"},
        {member(1, 1, 0, 0, longName), "         1         1      0.00.80  00.00.00    " + longName.substr(0, 253)},
    };
    for (const auto& c : cases) {
        const std::string line = ArchiveLine(c.m);
        EXPECT_EQ(line.size(), ArchiveLineWidth);
        EXPECT_EQ(line.substr(0, c.start.size()), c.start);
        // The name must be followed by blanks up to the full width, so text left over from a
        // longer name or a second form of it would be found.
        EXPECT_EQ(line.find_first_not_of(' ', c.start.size()), std::string::npos) << "blanks after the name";
    }
}

TEST(ArchiveLineTest, HeadAndDamageLines)
{
    ArchiveListing listing;
    listing.kind = ArcLzh;
    // Three blank members supply the count. Their own sizes are not set, so the totals in the head
    // lines must come from totalOriginal and totalPacked and not from adding up members.
    listing.members.resize(3);
    listing.totalOriginal = 1234567;
    listing.totalPacked = 12345678;
    const std::vector<std::string> head = ArchiveHeadLines("C:\\ARC\\TEST.LZH", listing);
    const std::vector<std::string> expected = {
        "Name      : C:\\ARC\\TEST.LZH", "Type      : LZH", "Files     : 3", "Org. Size : 1,234,567",
        "Arc. Size : 12,345,678",        "",
    };
    // Guards the loop below, which indexes expected by the size of head. The sixth line is blank.
    ASSERT_EQ(head.size(), expected.size());
    for (std::size_t i = 0; i < head.size(); ++i) {
        EXPECT_EQ(head[i].size(), ArchiveLineWidth);
        EXPECT_EQ(Trimmed(head[i]), expected[i]);
    }
    listing.damaged = true;
    listing.damagedAfter = 3;
    // readError is still unset here, so the text speaks of damage; with an error stored there it
    // names a read error instead.
    EXPECT_EQ(Trimmed(ArchiveDamageLine(listing)), "Archive damaged after member 3");
    EXPECT_EQ(ArchiveTypeName(ArcZip) + ArchiveTypeName(ArcZoo) + ArchiveTypeName(ArcArj), "ZIPZOOARJ");
}

TEST(ArchiveTimeTest, UnixTimesPacked)
{
    // Packed times count in steps of 2 seconds, so 23:59:59 becomes 23:59:58. The packed year
    // covers 1980 to 2107: earlier times, negative ones included, give the first moment of 1980,
    // and 4354819200, the first second of 2108, gives the last moment of 2107.
    const struct {
        std::int64_t unixTime;
        FDATE date;
        FTIME time;
    } cases[] = {
        {315532800, PackDate(1, 1, 1980), 0},
        {946684799, PackDate(31, 12, 1999), PackTime(23, 59, 58)},
        {951782400, PackDate(29, 2, 2000), 0},
        {1709644029, PackDate(5, 3, 2024), PackTime(13, 7, 8)},
        {0, PackDate(1, 1, 1980), 0},
        {-1, PackDate(1, 1, 1980), 0},
        {4354819200, PackDate(31, 12, 2107), PackTime(23, 59, 58)},
        {INT64_MAX, PackDate(31, 12, 2107), PackTime(23, 59, 58)},
        {INT64_MIN, PackDate(1, 1, 1980), 0},
    };
    for (const auto& c : cases) {
        // Both start at 1, which no case expects, so an output the function failed to write would
        // be noticed, even where the expected time is 0.
        FDATE d = 1;
        FTIME t = 1;
        ArchiveUtcTime(c.unixTime, d, t);
        EXPECT_EQ(d, c.date) << c.unixTime;
        EXPECT_EQ(t, c.time) << c.unixTime;
    }
}

}  // namespace
