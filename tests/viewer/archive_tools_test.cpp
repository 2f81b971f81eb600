// Archives made by the real archivers (zip, Python's zipfile, arj) and by the LZH fixture
// writer, listed by the readers and compared field by field with the tools' own
// listings (zipinfo, arj v, lhasa's lha v); and every archive cut at every length.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "os2/codepage.h"
#include "viewer/archive.h"
#include "viewer/archive_fixtures.h"
#include "viewer/archive_test_support.h"

namespace {

using namespace archive_test;

// ---- The tools' listings ----------------------------------------------------------------

// zipinfo -l -T: "-rw-r--r--  3.0 unx   6 tx   6 stor 20240305.130708 name" and
// "2 files, 50006 bytes uncompressed, 50016 bytes compressed:  0.0%".
ShownListing ZipInfo(const Scratch& s, const std::string& archive)
{
    ShownListing shown;
    for (const std::string& line : Lines(s.Output("LC_ALL=C.UTF-8 zipinfo -l -T " + Quote(archive)))) {
        long long count = 0, original = 0, packed = 0;
        // The scanset %*[s] must match at least one character, so the first pattern takes "2
        // files," and the second is needed for "1 file,". The skipped match is not counted, which
        // is why both patterns return 3 on success.
        if (std::sscanf(line.c_str(), "%lld file%*[s], %lld bytes uncompressed, %lld bytes compressed", &count,
                        &original, &packed) == 3 ||
            std::sscanf(line.c_str(), "%lld file, %lld bytes uncompressed, %lld bytes compressed", &count, &original,
                        &packed) == 3) {
            shown.count = count, shown.totalOriginal = original, shown.totalPacked = packed;
            continue;
        }
        std::string rest;
        const std::vector<std::string> w = Words(line, 8, &rest);
        // Only member lines have eight words with a 15-character stamp whose dot is at index 8, as
        // in 20240305.130708. This drops the heading lines without depending on their wording.
        if (w.size() < 8 || w[7].size() != 15 || w[7][8] != '.') continue;
        Shown m;
        m.name = rest;
        m.original = std::stoll(w[3]);
        m.packed = std::stoll(w[5]);
        // The widths cut the unbroken digits apart: 20240305.130708 gives 2024, 3, 5, 13, 7 and 8.
        // %d reads 08 as decimal, where %i would take the leading zero for octal.
        std::sscanf(w[7].c_str(), "%4d%2d%2d.%2d%2d%2d", &m.year, &m.month, &m.day, &m.hours, &m.minutes, &m.seconds);
        shown.members.push_back(m);
    }
    return shown;
}

// arj v: "001) sub/b.bin", then " 11 UNIX  50000  50000 1.000 95-07-05 09:05:08 ...";
// after the second rule "     2 files      50006      50006 1.000".
ShownListing ArjList(const Scratch& s, const std::string& archive)
{
    ShownListing shown;
    const std::regex member(R"(^(\d+)\) (.*)$)");
    int rules = 0;
    // Set by a name line and cleared by the line after it, so each name is paired with exactly one
    // line of fields and anything else arj prints for that member is skipped.
    bool expectFields = false;
    for (const std::string& line : Lines(s.Output("arj v " + Quote(archive)))) {
        std::smatch match;
        // rfind with position 0 is a starts-with test. The count of rules tells where the loop is:
        // 0 is the banner, 1 the members, 2 the totals.
        if (line.rfind("------------", 0) == 0) {
            ++rules;
            continue;
        }
        if (rules == 1 && std::regex_match(line, match, member)) {
            shown.members.push_back({});
            shown.members.back().name = match[2];
            expectFields = true;
            continue;
        }
        if (rules == 1 && expectFields) {
            const std::vector<std::string> w = Words(line, 7);
            Shown& m = shown.members.back();
            // The words are numbered from the sample line: 0 is "11", 1 "UNIX", 2 the original
            // size, 3 the packed size, 5 the date and 6 the time. at() throws on a shorter line,
            // so a changed layout fails the test instead of reading past the vector.
            m.original = std::stoll(w.at(2));
            m.packed = std::stoll(w.at(3));
            // The year stays as arj prints it, 95 for 1995 and 24 for 2024. The ARJ test passes
            // true as the last argument of ExpectSameListing, where the tests using the other
            // tools pass false.
            std::sscanf(w.at(5).c_str(), "%d-%d-%d", &m.year, &m.month, &m.day);
            std::sscanf(w.at(6).c_str(), "%d:%d:%d", &m.hours, &m.minutes, &m.seconds);
            expectFields = false;
            continue;
        }
        if (rules == 2) {
            const std::vector<std::string> w = Words(line, 4);
            // Only the plural is matched, which fits the five files that the ARJ test packs into
            // each archive.
            if (w.size() == 4 && w[1] == "files") {
                shown.count = std::stoll(w[0]), shown.totalOriginal = std::stoll(w[2]), shown.totalPacked = std::stoll(w[3]);
            }
        }
    }
    return shown;
}

// lha v: "[generic]   6   6 100.0% -lh0- 5a34 Jul  5  1995 a.txt" (packed, then size; the
// time instead of the year for dates of the last months), then
// " Total   3 files   11   11 100.0%".
ShownListing LhaList(const Scratch& s, const std::string& archive)
{
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    ShownListing shown;
    int rules = 0;
    for (const std::string& line : Lines(s.Output("lha v " + Quote(archive)))) {
        if (line.rfind("----------", 0) == 0) {
            ++rules;
            continue;
        }
        if (rules == 1) {
            std::string rest;
            // Nine words precede the name: the permission column, packed size, original size,
            // ratio, method, checksum, month, day, and year or time. What is left over is the
            // name, so blanks in it survive.
            const std::vector<std::string> w = Words(line, 9, &rest);
            if (w.size() < 9) continue;
            Shown m;
            m.name = rest;
            m.packed = std::stoll(w[1]);
            m.original = std::stoll(w[2]);
            for (int i = 0; i < 12; ++i) {
                if (w[6] == kMonths[i]) m.month = i + 1;
            }
            m.day = std::stoi(w[7]);
            // The ninth word is either 13:07 or 1995, and the colon tells them apart. The fields
            // that lha does not show keep the values a new Shown starts with.
            if (w[8].find(':') != std::string::npos) {
                std::sscanf(w[8].c_str(), "%d:%d", &m.hours, &m.minutes);
            } else {
                m.year = std::stoi(w[8]);
            }
            shown.members.push_back(m);
        } else if (rules == 2) {
            const std::vector<std::string> w = Words(line, 5);
            if (w.size() == 5 && w[0] == "Total") {
                // The packed total comes before the original one here, the reverse of arj's
                // summary line.
                shown.count = std::stoll(w[1]), shown.totalPacked = std::stoll(w[3]), shown.totalOriginal = std::stoll(w[4]);
            }
        }
    }
    return shown;
}

// The files every archiver test packs: dates before and after 2000, a directory
// tree, an empty file, a compressible and an incompressible one, a blank in a name.
void MakeFiles(const Scratch& s)
{
    // All seconds are even, because the DOS time stored in these archives counts in steps of two
    // seconds. An odd second could not come back from the archive unchanged.
    s.File("a.txt", "hello\n", "2024-03-05 13:07:08");
    s.File("sub/b.bin", fixture::Filler(50000), "1995-07-05 09:05:08");
    s.File("sub/deep/c.txt", std::string(10000, 'a'), "2000-01-01 00:00:00");
    s.File("empty.txt", "", "1999-12-31 23:59:58");
    s.File("with space.txt", "text with a blank in its name\n", "2010-06-15 12:30:44");
}
// These names are pasted into shell commands, hence the quotes around the one with a blank. Giving
// sub as a directory lets zip -r add entries for the directories themselves as well as their
// files.
const std::string kFiles = "a.txt sub empty.txt 'with space.txt'";
const std::string kArjFiles = "a.txt sub/b.bin sub/deep/c.txt empty.txt 'with space.txt'";  // arj -r takes no directories

void ExpectTools(std::initializer_list<const char*> tools)
{
    // ASSERT_TRUE returns from the function it stands in, so this helper stops at the first
    // missing tool and the calling test is marked as failed.
    for (const char* t : tools) {
        ASSERT_TRUE(HaveTool(t)) << t << " is missing (make test installs it)";
    }
}

// ---- ZIP ----------------------------------------------------------------------------------

TEST(ArchiveZipToolsTest, ListsWhatZipinfoShows)
{
    ExpectTools({"zip", "zipinfo", "python3"});
    Scratch s;
    MakeFiles(s);
    s.File("py.py",
           "import zipfile, sys\n"
           "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
           "    if sys.argv[2] == 'zip64':\n"
           "        with z.open('big/one.txt', 'w', force_zip64=True) as f: f.write(b'hello' * 1000)\n"
           "        z.writestr('two.txt', b'x' * 10)\n"
           "    else:\n"
           "        z.writestr(zipfile.ZipInfo('\\u00e9t\\u00e9/na\\u00efve.txt', (2024, 2, 29, 23, 59, 58)), b'y' * 99)\n"
           "        z.writestr(zipfile.ZipInfo('plain.txt', (2107, 12, 31, 0, 0, 0)), b'')\n",
           "2024-01-01 00:00:00");
    // Members beyond 4 GiB cannot be packed here; their headers can be written.
    const std::uint64_t fiveGiB = 5ull << 30;
    // A size cut to 32 bits would show at once: 5 GiB would turn into 1 GiB, and 2 to the power of
    // 40 into 0. The first member has both sizes beyond the limit, the second only one.
    Spit(s / "big.zip",
         fixture::ZipArchive({{"big.iso", fiveGiB, fiveGiB - 1000, 8, 0, PackDate(24, 12, 2024), PackTime(18, 30, 2), 0, true},
                              {"huge.bin", 1ull << 40, 123, 8, 0, PackDate(2, 2, 2002), 0}},
                             {true}));
    struct Case {
        const char* label;
        std::string command;
        const char* archive;
    };
    // The command "true" does nothing, since big.zip is already written. The pipe through cat
    // gives zip an output it cannot seek in, so it cannot go back to fill in the local headers. -X
    // leaves out the extra file attributes, among them the Unix timestamps.
    const Case cases[] = {
        {"deflated", "zip -X -q -r plain.zip " + kFiles, "plain.zip"},
        {"sizes beyond 4 GiB (headers written here)", "true", "big.zip"},
        {"stored", "zip -X -q -0 -r stored.zip " + kFiles, "stored.zip"},
        {"ZIP64 records (zip -fz)", "zip -X -q -fz -r z64.zip " + kFiles, "z64.zip"},
        {"written to a pipe", "zip -X -q -r - " + kFiles + " | cat > pipe.zip", "pipe.zip"},
        {"with a comment", "zip -X -q -r c.zip " + kFiles + " && echo 'the comment' | zip -q -z c.zip", "c.zip"},
        {"ZIP64 extra fields (zipfile)", "python3 py.py py64.zip zip64", "py64.zip"},
        {"UTF-8 names (zipfile)", "python3 py.py utf8.zip utf8", "utf8.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(s.Run(c.command), 0);
        const std::string bytes = Slurp(s / c.archive);
        const Read r = ReadBytes(bytes);
        ASSERT_EQ(r.kind, ArcZip);
        ASSERT_EQ(r.rc, NO_ERROR);
        EXPECT_FALSE(r.listing.damaged);
        const ShownListing shown = ZipInfo(s, c.archive);
        // An empty listing would mean that ZipInfo recognised no line of the output, so there
        // would be nothing to compare the reader with.
        ASSERT_FALSE(shown.members.empty());
        ExpectSameListing(r.listing, shown, false);
    }
    // The cases are what they claim to be.
    const std::string pipe = Slurp(s / "pipe.zip");
    // Byte 6 is the low byte of the flags in the local header, and bit 3 says that sizes and
    // checksum follow the data. The packed size is the four bytes from offset 18.
    EXPECT_TRUE(pipe[6] & 0x08) << "the first member has its sizes after the data";
    EXPECT_EQ(pipe.substr(18, 4), std::string(4, '\0')) << "and packed size 0 in its local header";
    EXPECT_NE(Slurp(s / "z64.zip").find("PK\x06\x06"), std::string::npos) << "a ZIP64 end record";
    const Read utf8 = ReadBytes(Slurp(s / "utf8.zip"));
    ASSERT_EQ(utf8.listing.members.size(), 2u);
    // zipfile sets the UTF-8 flag only for names that are not ASCII, so the two members must
    // differ here.
    EXPECT_TRUE(utf8.listing.members[0].nameUtf8);
    EXPECT_FALSE(utf8.listing.members[1].nameUtf8);
    // 2107 is the last year a DOS date can hold: seven bits counted from 1980, so 1980 + 127.
    EXPECT_EQ(DateYear(utf8.listing.members[1].date), 2107u);
}

// The classic end record counts members in 16 bits, at most 65535. With 70000 members the real
// count is in the ZIP64 end record; a reader using the low 16 bits would see 4464.
TEST(ArchiveZipToolsTest, SeventyThousandMembersListWhole)
{
    ExpectTools({"zipinfo", "python3"});
    Scratch s;
    // Every field is derived from the index, so a mixed-up member shows. Index 12345 becomes
    // d012/f12345.txt, dated 2006-10-26 09:45:44, with 45 bytes. In Python % binds tighter than &,
    // so the mask makes the second even.
    s.File("many.py",
           "import zipfile\n"
           "with zipfile.ZipFile('many.zip', 'w') as z:\n"
           "    for i in range(70000):\n"
           "        z.writestr(zipfile.ZipInfo('d%03d/f%05d.txt' % (i // 1000, i), (2001 + i % 20, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60 & ~1)), b'x' * (i % 50))\n",
           "2024-01-01 00:00:00");
    ASSERT_EQ(s.Run("python3 many.py"), 0);
    const Read r = ReadBytes(Slurp(s / "many.zip"));
    ASSERT_EQ(r.rc, NO_ERROR);
    EXPECT_FALSE(r.listing.damaged);
    ExpectSameListing(r.listing, ZipInfo(s, "many.zip"), false);
    EXPECT_EQ(Trimmed(ArchiveHeadLines("MANY.ZIP", r.listing)[2]), "Files     : 70000");
}

TEST(ArchiveZipToolsTest, UnixNamesWithoutTheUtf8FlagAreUtf8)
{
    ExpectTools({"zip"});
    SetActiveCodePage(437);
    Scratch s;
    s.File("\xC3\xA9t\xC3\xA9.txt", "x", "2020-02-02 02:02:02");
    s.File("plain.txt", "y", "2020-02-02 02:02:02");
    ASSERT_EQ(s.Run("zip -X -q u.zip *.txt"), 0);
    const Read r = ReadBytes(Slurp(s / "u.zip"));
    ASSERT_EQ(r.listing.members.size(), 2u);
    // The shell's order for *.txt depends on the locale, so the accented member is found by
    // excluding the plain one.
    const ArchiveMember& accented = r.listing.members[0].name == "plain.txt" ? r.listing.members[1] : r.listing.members[0];
    EXPECT_EQ(accented.name, "\xC3\xA9t\xC3\xA9.txt");
    EXPECT_TRUE(accented.nameUtf8);
    EXPECT_EQ(ArchiveDisplayName(accented), "\x82t\x82.txt");  // é is 0x82 in code page 437
}

// ---- ARJ ----------------------------------------------------------------------------------

TEST(ArchiveArjToolsTest, ListsWhatArjShows)
{
    ExpectTools({"arj"});
    Scratch s;
    MakeFiles(s);
    s.File("comment.txt", "An archive comment\n", "2024-01-01 00:00:00");
    struct Case {
        const char* label;
        std::string command;
        const char* archive;
    };
    const Case cases[] = {
        {"method 1", "arj a -y m1.arj " + kArjFiles, "m1.arj"},
        {"stored", "arj a -y -m0 m0.arj " + kArjFiles, "m0.arj"},
        {"method 4", "arj a -y -m4 m4.arj " + kArjFiles, "m4.arj"},
        {"with a comment", "arj a -y -zcomment.txt cm.arj " + kArjFiles, "cm.arj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(s.Run(c.command + " >/dev/null"), 0);
        const Read r = ReadBytes(Slurp(s / c.archive));
        ASSERT_EQ(r.kind, ArcArj);
        ASSERT_EQ(r.rc, NO_ERROR);
        EXPECT_FALSE(r.listing.damaged);
        const ShownListing shown = ArjList(s, c.archive);
        // kArjFiles names five files; fewer here would mean that ArjList missed some of arj's
        // lines.
        ASSERT_GE(shown.members.size(), 5u);
        ExpectSameListing(r.listing, shown, true);
    }
}

// ---- LZH ----------------------------------------------------------------------------------

TEST(ArchiveLzhToolsTest, ListsWhatLhaShows)
{
    ExpectTools({"lha"});
    Scratch s;
    // lha shows the hours and minutes of dates of the last months, else the year.
    const std::int64_t now = std::time(nullptr);
    auto dos = [](std::int64_t t, FDATE& d, FTIME& tm) { ArchiveLocalTime(t, d, tm); };
    FDATE recentDate = 0, olderDate = 0;
    FTIME recentTime = 0, olderTime = 0;
    // 3723 seconds are 1:02:03 and the 4000 below are 1:06:40, so the two stamps differ in hours
    // and minutes as well as in days. Both are recent enough for lha to show the time.
    dos(now - 3 * 86400 - 3723, recentDate, recentTime);
    dos(now - 20 * 86400 + 4000, olderDate, olderTime);
    using fixture::LzhEntry;
    std::vector<LzhEntry> entries;
    // The first number is the header level, and the packed size comes before the original one: 300
    // bytes packed into 120. Entries of levels 0 and 1 carry a DOS date and time, those of level 2
    // a Unix time.
    entries.push_back({0, "level0.txt", "", "-lh5-", 120, 300, PackDate(5, 7, 1995), PackTime(9, 5, 8)});
    entries.push_back({0, "empty.txt", "", "-lh0-", 0, 0, PackDate(1, 1, 2000), PackTime(0, 0, 0)});
    entries.push_back({1, "level1.doc", "docs/old", "-lh6-", 777, 2048, recentDate, recentTime});
    entries.push_back({1, "nodir.dat", "", "-lh7-", 5, 5, olderDate, olderTime});
    LzhEntry l2{2, "level2.bin", "a/b/c", "-lh5-", 1000, 4096};
    l2.unixTime = now - 86400 * 2 - 61;
    entries.push_back(l2);
    LzhEntry l2old{2, "old2.txt", "", "-lh0-", 33, 33};
    l2old.unixTime = 946684799;  // 31.12.1999 23:59:59 UTC
    entries.push_back(l2old);
    // A directory entry has the method -lhd-, no name and only a path. The reader must list it
    // with a slash at its end, which the last check of this test expects.
    LzhEntry d{2, "", "only/a/dir", "-lhd-", 0, 0};
    d.unixTime = now - 86400;
    entries.push_back(d);
    const std::string bytes = fixture::LzhArchive(entries);
    Spit(s / "t.lzh", bytes);
    const Read r = ReadBytes(bytes);
    ASSERT_EQ(r.kind, ArcLzh);
    ASSERT_EQ(r.rc, NO_ERROR);
    EXPECT_FALSE(r.listing.damaged);
    const ShownListing shown = LhaList(s, "t.lzh");
    ASSERT_EQ(shown.members.size(), entries.size());
    ExpectSameListing(r.listing, shown, false);
    EXPECT_EQ(r.listing.members[0].method, "-lh5-");
    EXPECT_EQ(r.listing.members[6].name, "only/a/dir/");
}

// ---- Archives cut short --------------------------------------------------------------------

// Each archive cut at every length: the listing holds the members before the cut, says
// so, and never reads past the bytes it has.
TEST(ArchiveDamageTest, EveryArchiveCutAtEveryLength)
{
    ExpectTools({"zip", "arj"});
    Scratch s;
    s.File("a.txt", "hello\n", "2024-03-05 13:07:08");
    s.File("b.txt", std::string(300, 'b'), "2001-01-01 01:01:02");
    s.File("c.txt", "", "2002-02-02 02:02:02");
    ASSERT_EQ(s.Run("zip -X -q z.zip a.txt b.txt c.txt && zip -X -q - a.txt b.txt c.txt | cat > p.zip"), 0);
    ASSERT_EQ(s.Run("arj a -y a.arj a.txt b.txt c.txt >/dev/null"), 0);
    using fixture::LzhEntry;
    // One member for each header level, the second without any data, so that cuts fall into all
    // three header forms and right behind a header that no data follows.
    std::vector<LzhEntry> lzh = {{0, "one", "", "-lh5-", 10, 20, PackDate(1, 2, 2003), 0},
                                 {1, "two", "d", "-lh5-", 0, 0, PackDate(1, 2, 2003), 0},
                                 {2, "three", "e/f", "-lh5-", 7, 9}};
    std::vector<fixture::ZooEntry> zoo(3);
    zoo[0].shortName = "ONE.TXT", zoo[0].longName = "one long name.txt", zoo[0].packed = 10;
    zoo[1].shortName = "TWO.TXT", zoo[1].type = 1, zoo[1].packed = 3;
    zoo[2].shortName = "THREE.TXT", zoo[2].directory = "d/e", zoo[2].packed = 0;
    // Collects the offsets at which members end. The set is ordered, so rbegin is the largest
    // offset so far, and each member's size is added to it: sizes 40, 30 and 50 would give 0, 40,
    // 70 and 120.
    std::set<std::size_t> lzhBoundaries = {0};
    for (const LzhEntry& e : lzh) {
        lzhBoundaries.insert(*lzhBoundaries.rbegin() + fixture::LzhMember(e).size());
    }
    // An empty set of boundaries means that no early cut may pass as a complete archive: whenever
    // members are lost, damage must be reported.
    const struct {
        const char* label;
        std::string bytes;
        std::set<std::size_t> boundaries;
    } archives[] = {
        {"zip", Slurp(s / "z.zip"), {}},
        {"zip written to a pipe", Slurp(s / "p.zip"), {}},
        {"arj", Slurp(s / "a.arj"), {}},
        {"lzh", fixture::LzhArchive(lzh), lzhBoundaries},
        {"zoo", fixture::ZooArchive(zoo), {}},
    };
    for (const auto& a : archives) {
        SCOPED_TRACE(a.label);
        const Read whole = ReadBytes(a.bytes);
        ASSERT_EQ(whole.rc, NO_ERROR);
        ASSERT_EQ(whole.listing.members.size(), 3u);
        ASSERT_FALSE(whole.listing.damaged);
        for (std::size_t length = 0; length < a.bytes.size(); ++length) {
            SCOPED_TRACE(length);
            // An exact copy, so that the sanitizer sees any read past the cut.
            const std::string cut = a.bytes.substr(0, length);
            ArchiveListing part;
            // The kind comes from the whole archive, because a short cut may not hold enough bytes
            // to be recognised. This way the reader itself is tested at every length, 0 included.
            const APIRET rc = ReadArchiveEntries(MemoryArchiveSource(cut), whole.kind, part);
            // Compared before the return code is looked at, so the prefix rule holds for failed
            // reads too.
            ExpectPrefix(part, whole.listing);
            if (rc != NO_ERROR) {
                EXPECT_TRUE(part.members.empty());
                continue;
            }
            // An LZH archive may end without its end mark: a cut between two members
            // reads as such an archive.
            const bool boundary = a.boundaries.count(length) != 0;
            // With all three members read, the cut lies in what follows them, and either answer
            // about damage is accepted. With fewer, only a cut at a known boundary may go
            // unreported.
            if (part.members.size() < 3 && !boundary) {
                EXPECT_TRUE(part.damaged);
            }
            if (part.damaged) {
                EXPECT_EQ(part.damagedAfter, part.members.size());
            }
        }
    }
}

}  // namespace
