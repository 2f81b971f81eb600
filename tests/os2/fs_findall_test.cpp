// Whole listings in one call: the records, their order and the result codes against
// DosFindFirst2 and DosFindNext for the same search, small and large directories,
// refusals, entries that vanish while the directory is listed, fault injection and
// the helper threads.
#include <algorithm>
#include <cstdio>

#include "fs_fixture.h"

namespace {

// A search's records as text, and how it ended: 0 when it gave records and ended
// normally, else the code of its first call or the one that broke it off.
struct Listing {
    APIRET rc = NO_ERROR;
    std::vector<std::string> lines;
    bool operator==(const Listing&) const = default;
};

void PrintTo(const Listing& l, std::ostream* os)
{
    *os << "rc " << l.rc << "\n";
    for (const std::string& line : l.lines) *os << "  " << line << "\n";
}

class FindAllTest : public FsTest {
protected:
    void TearDown() override
    {
        Os2SetListingPause({});
        FsTest::TearDown();
    }

    static std::string Line(const FileFindBuf& e)
    {
        char buf[160];
        std::snprintf(buf, sizeof buf, " %02X %llu %llu %u %04X%04X %04X%04X %04X%04X", e.attrFile,
                      static_cast<unsigned long long>(e.cbFile), static_cast<unsigned long long>(e.cbFileAlloc),
                      e.cbList, e.fdateCreation, e.ftimeCreation, e.fdateLastAccess, e.ftimeLastAccess,
                      e.fdateLastWrite, e.ftimeLastWrite);
        return e.achName + buf;
    }

    static Listing OneByOne(const std::string& pattern, std::uint16_t attr, std::uint16_t level)
    {
        Listing l;
        HDIR h = HDIR_CREATE;
        FileFindBuf buf;
        std::uint16_t count = 1;
        APIRET rc = DosFindFirst2(pattern, h, attr, buf, count, level);
        const APIRET first = rc;
        while (rc == NO_ERROR) {
            l.lines.push_back(Line(buf));
            rc = DosFindNext(h, buf, count);
        }
        if (first == NO_ERROR) DosFindClose(h);
        l.rc = l.lines.empty() ? first : rc == ERROR_NO_MORE_FILES ? APIRET{NO_ERROR} : rc;
        return l;
    }

    static Listing AtOnce(const std::string& pattern, std::uint16_t attr, std::uint16_t level)
    {
        Listing l;
        std::vector<FileFindBuf> found(3);  // whatever it held is replaced
        l.rc = DosFindAll(pattern, attr, level, found);
        for (const FileFindBuf& f : found) l.lines.push_back(Line(f));
        return l;
    }

    // Every pattern with every selection at both levels gives the same in one call.
    static void ExpectSameAsOneByOne(const std::string& dir, const std::vector<std::string>& patterns,
                                     const std::vector<std::uint16_t>& attrs)
    {
        for (const std::string& p : patterns) {
            for (std::uint16_t attr : attrs) {
                for (std::uint16_t level : {1, 2}) {
                    const std::string pattern = dir + p;
                    const Listing want = OneByOne(pattern, attr, level);
                    EXPECT_EQ(AtOnce(pattern, attr, level), want)
                        << pattern << " attr " << attr << " level " << level;
                }
            }
        }
    }

    static void Link(const fs::path& target, const fs::path& link) { fs::create_symlink(target, link); }

    // Every kind of entry a listing meets.
    void MakeMixed(const fs::path& dir)
    {
        fs::create_directories(dir);
        Write(dir / "plain.txt", "plain");
        Write(dir / ".hidden", "h");
        Write(dir / "stored", "s");
        Write(dir / "system.sys", "sys");
        Write(dir / "ro.txt", "ro");
        fs::permissions(dir / "ro.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        {
            std::ofstream(dir / "big.bin");
        }
        fs::resize_file(dir / "big.bin", 5ull << 30);  // sparse
        fs::create_directories(dir / "sub");
        Write(dir / "sub" / "inner", "i");
        fs::create_directories(dir / ".cfg");
        Write(dir / "\xE5\xA0\xB1\xE5\x91\x8A.pdf", "report");  // 報告.pdf
        Write(dir / "a|b", "bar");
        Write(dir / "NUL", "device name");
        fs::create_directories(dir / "\xD0\xB6" "dir");  // жdir
        Link(dir / "plain.txt", dir / "linkfile");
        Link("plain.txt", dir / "relative");
        Link(dir / "sub", dir / "linkdir");
        Link(dir / "nowhere", dir / "dangling");
        Link(dir / "loop2", dir / "loop1");
        Link(dir / "loop1", dir / "loop2");
        Link(dir / "linkfile", dir / "chain");
        Link(dir / ".hidden", dir / "tohidden");
        Link(dir / "\xE5\xA0\xB1\xE5\x91\x8A.pdf", dir / "\xD0\xB6link");
        const std::string where = dir.string().substr(c.string().size());
        ASSERT_EQ(DosSetFileMode("C:" + where + "\\stored", FILE_HIDDEN | FILE_ARCHIVED), 0);
        ASSERT_EQ(DosSetFileMode("C:" + where + "\\system.sys", FILE_SYSTEM), 0);
        if (HaveTool("setfattr")) {
            Run("setfattr -n user.AUTHOR -v abc " + Quote((dir / "plain.txt").string()));
            Run("setfattr -n user.DIR -v 12345 " + Quote((dir / "sub").string()));
            Run("setfattr -n user.KYP.VOLUME -v x " + Quote((dir / "stored").string()));
        }
    }

    // Files of a large directory: some hidden, some with an EA, some mangled, a few
    // directories.
    void MakeLarge(const fs::path& dir, int count)
    {
        fs::create_directories(dir);
        const bool eas = HaveTool("setfattr");
        std::string withEas;
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, i % 7 == 0 ? "F%04d.TXT" : "f%04d", i);
            std::string n = name;
            if (i % 97 == 0) n = "\xD0\xB6" + n;  // ж: mangled
            if (i % 300 == 0) {
                fs::create_directory(dir / n);
                continue;
            }
            if (i % 50 == 0) n = "." + n;
            Write(dir / n, std::string(static_cast<std::size_t>(i % 13), 'x'));
            if (eas && i % 100 == 1) withEas += " " + Quote((dir / n).string());
        }
        if (!withEas.empty()) Run("for f in" + withEas + "; do setfattr -n user.NOTE -v note \"$f\"; done");
    }

    // Reads each directory once so that its access time, which the first read after a
    // change moves, stays where it is while the listings are compared.
    static void Settle(const std::vector<std::string>& dirs)
    {
        for (const std::string& d : dirs) OneByOne(d + "*", 0x17, 2);
    }
};

TEST_F(FindAllTest, SameRecordsInTheSameOrderAsOneByOne)
{
    MakeMixed(c);
    MakeMixed(c / "dir");
    Settle({"C:\\", "C:\\dir\\"});
    const std::vector<std::string> patterns = {"*", "*.*", "*.TXT", "L*", "?O*", "*~*", "SUB", "linkdir", "none*"};
    const std::vector<std::uint16_t> attrs = {0, FILE_HIDDEN, FILE_SYSTEM, FILE_DIRECTORY, 0x17};
    for (const char* dir : {"C:\\", "C:\\dir\\", "C:\\DIR\\SUB\\"}) ExpectSameAsOneByOne(dir, patterns, attrs);

    // What the fixture holds is there: dots below the root, links, the sparse file.
    const Listing all = AtOnce("C:\\dir\\*", 0x17, 2);
    ASSERT_EQ(all.rc, 0u);
    ASSERT_GE(all.lines.size(), 2u);
    EXPECT_EQ(all.lines[0].substr(0, 2), ". ");
    EXPECT_EQ(all.lines[1].substr(0, 3), ".. ");
    auto line = [&](const std::string& name) {
        for (const std::string& l : all.lines)
            if (l.compare(0, name.size() + 1, name + " ") == 0) return l;
        return std::string("(none)");
    };
    EXPECT_EQ(line("big.bin").substr(0, 22), "big.bin 00 5368709120 ");
    EXPECT_EQ(line("dangling").substr(0, 16), "dangling 40 0 0 ");
    EXPECT_EQ(line("linkdir").substr(0, 15), "linkdir 50 0 0 ");
    EXPECT_EQ(line("stored").substr(0, 9), "stored 22");
    EXPECT_EQ(line("system.sys").substr(0, 13), "system.sys 04");
    EXPECT_EQ(line("ro.txt").substr(0, 9), "ro.txt 01");
    EXPECT_EQ(line("plain.txt").substr(0, 15), "plain.txt 00 5 ");
    if (HaveTool("setfattr")) {
        EXPECT_NE(line("plain.txt").find(" 18 "), std::string::npos) << line("plain.txt");  // 4 + 5 + 6 + 3
    }
    std::size_t mangled = 0;
    for (const std::string& l : all.lines) mangled += l.find('~') != std::string::npos;
    EXPECT_EQ(mangled, 5u);
}

TEST_F(FindAllTest, LargeDirectoriesAreSharedOutToThreadsAndComeBackInOrder)
{
    MakeLarge(c / "many", 3000);
    MakeLarge(c / "few", 300);
    Settle({"C:\\many\\", "C:\\few\\"});
    const std::vector<std::string> patterns = {"*", "*.TXT", "F1*", "*~*"};
    const std::vector<std::uint16_t> attrs = {0, 0x17};
    ExpectSameAsOneByOne("C:\\many\\", patterns, attrs);
    const Listing all = AtOnce("C:\\many\\*", 0x17, 2);
    EXPECT_EQ(all.lines.size(), 3002u);

    // Threads are started for a large directory only: a thread that cannot be started
    // is one the listing tried to start. Those that cannot be started leave their
    // share to the others.
    const APIRET noSlots = 89;
    auto pendingThreadFailure = [] {
        HWALK hw = 0;
        const APIRET rc = DosWalkOpen("C:\\few", {WALK_EAS_NONE, 1}, hw);
        if (rc == NO_ERROR) DosWalkClose(hw);
        return rc == noSlots;
    };
    Os2FailNextCalls(1, noSlots, "DosCreateThread");
    EXPECT_EQ(AtOnce("C:\\few\\*", 0x17, 2), OneByOne("C:\\few\\*", 0x17, 2));
    EXPECT_TRUE(pendingThreadFailure()) << "a small directory stays on the caller's thread";
    for (int after : {0, 1, 3}) {
        Os2FailNextCalls(1, noSlots, "DosCreateThread", after);
        EXPECT_EQ(AtOnce("C:\\many\\*", 0x17, 2), all) << after;
        EXPECT_FALSE(pendingThreadFailure()) << after;
    }
    Os2FailNextCalls(100, noSlots, "DosCreateThread");
    EXPECT_EQ(AtOnce("C:\\many\\*", 0x17, 1), OneByOne("C:\\many\\*", 0x17, 1));
}

TEST_F(FindAllTest, ResultCodesAreThoseOfFindFirst)
{
    Write(c / "plain.txt", "p");
    fs::create_directories(c / "empty");
    struct Case {
        const char* pattern;
        std::uint16_t level;
        APIRET rc;
    };
    const Case cases[] = {
        {"C:\\*", 2, NO_ERROR},
        {"C:\\plain.txt", 2, NO_ERROR},
        {"C:\\PLAIN.TXT", 1, NO_ERROR},
        {"C:\\*.none", 2, ERROR_NO_MORE_FILES},
        {"C:\\missing", 2, ERROR_NO_MORE_FILES},
        {"C:\\", 2, ERROR_NO_MORE_FILES},
        {"C:\\empty\\*.*", 2, NO_ERROR},  // its dots
        {"C:\\nodir\\*", 2, ERROR_PATH_NOT_FOUND},
        {"C:\\plain.txt\\*", 2, ERROR_PATH_NOT_FOUND},
        {"Q:\\*", 2, ERROR_INVALID_DRIVE},
        {"C:\\a<b*", 2, ERROR_INVALID_NAME},
        {"C:\\*", 0, ERROR_INVALID_LEVEL},
        {"C:\\*", 3, ERROR_INVALID_LEVEL},
    };
    for (const Case& k : cases) {
        const Listing got = AtOnce(k.pattern, 0x17, k.level);
        EXPECT_EQ(got.rc, k.rc) << k.pattern;
        EXPECT_EQ(got, OneByOne(k.pattern, 0x17, k.level)) << k.pattern;
    }
}

TEST_F(FindAllTest, SimulatedFailures)
{
    Write(c / "plain.txt", "p");
    std::vector<FileFindBuf> found;
    Os2FailNextCalls(1, ERROR_NOT_READY, "DosFindAll");
    EXPECT_EQ(DosFindAll("C:\\*", 0x17, 2, found), ERROR_NOT_READY);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(DosFindAll("C:\\*", 0x17, 2, found), NO_ERROR);
    EXPECT_EQ(found.size(), 1u);
    Os2FailNextCalls(1, ERROR_GEN_FAILURE);  // any call
    EXPECT_EQ(DosFindAll("C:\\*", 0x17, 2, found), ERROR_GEN_FAILURE);
    EXPECT_TRUE(found.empty());
    // A failure meant for the calls one by one is not this one's.
    Os2FailNextCalls(1, ERROR_GEN_FAILURE, "DosFindFirst2");
    EXPECT_EQ(DosFindAll("C:\\*", 0x17, 2, found), NO_ERROR);
    HDIR h = HDIR_CREATE;
    FileFindBuf buf;
    std::uint16_t count = 1;
    EXPECT_EQ(DosFindFirst2("C:\\*", h, 0x17, buf, count, 2), ERROR_GEN_FAILURE);
}

TEST_F(FindAllTest, EntriesThatVanishAfterTheListingAreLeftOut)
{
    for (int size : {30, 3000}) {
        SCOPED_TRACE(size);
        const fs::path dir = c / ("v" + std::to_string(size));
        MakeLarge(dir, size);
        const std::string pattern = "C:\\v" + std::to_string(size) + "\\*";
        Settle({pattern.substr(0, pattern.size() - 1)});
        const Listing before = OneByOne(pattern, 0x17, 2);
        ASSERT_EQ(AtOnce(pattern, 0x17, 2), before);
        // Every third entry (directories and mangled names among them) goes once the
        // directory has been read.
        std::vector<fs::path> gone;
        std::size_t i = 0;
        for (const auto& e : fs::directory_iterator(dir))
            if (i++ % 3 == 0) gone.push_back(e.path());
        Os2SetListingPause([&gone] {
            for (const fs::path& p : gone) fs::remove(p);
        });
        const Listing got = AtOnce(pattern, 0x17, 2);
        Os2SetListingPause({});
        const Listing after = OneByOne(pattern, 0x17, 2);
        EXPECT_EQ(got.rc, 0u);
        ASSERT_EQ(got.lines.size(), before.lines.size() - gone.size());
        ASSERT_EQ(after.lines.size(), got.lines.size());
        // "." was looked at before the entries went; the rest is what is left.
        EXPECT_EQ(got.lines[0], before.lines[0]);
        EXPECT_TRUE(std::equal(got.lines.begin() + 1, got.lines.end(), after.lines.begin() + 1));
    }
    // All of them gone: nothing is left to find.
    fs::create_directories(c / "all");
    Write(c / "all" / "one", "1");
    Write(c / "all" / "two", "2");
    Os2SetListingPause([this] {
        fs::remove(c / "all" / "one");
        fs::remove(c / "all" / "two");
    });
    EXPECT_EQ(AtOnce("C:\\all\\*", 0, 2), (Listing{ERROR_NO_MORE_FILES, {}}));
}

TEST_F(FindAllTest, MangledNamesHandedOutAreRegistered)
{
    std::random_device rd;
    const std::string host = "\xD0\xB6-" + std::to_string(rd()) + ".txt";  // ж-...: a name never seen before
    Write(c / "m" / host, "mangled");
    std::vector<FileFindBuf> found;
    ASSERT_EQ(DosFindAll("C:\\m\\*", 0, 2, found), 0);
    ASSERT_EQ(found.size(), 1u);
    const std::string shown = found[0].achName;
    EXPECT_NE(shown.find('~'), std::string::npos);
    // A file made under that name elsewhere gets the host name.
    ASSERT_EQ(WriteNew("D:\\" + shown, "copy"), 0);
    EXPECT_TRUE(fs::exists(d / host));
    std::string content;
    EXPECT_EQ(ReadAll("C:\\m\\" + shown, content), 0);
    EXPECT_EQ(content, "mangled");
}

TEST_F(FindAllTest, DirectoriesThatCannotBeReadGiveTheCodesOfFindFirst)
{
    if (IsRoot()) {
        const std::string verdict = RerunAsNobody();
        if (verdict == "unavailable") GTEST_SKIP() << "root passes every check and cannot run this as nobody";
        EXPECT_EQ(verdict, "");
        return;
    }
    MakeLarge(c / "closed", 40);
    MakeLarge(c / "blind", 40);  // readable, not searchable
    MakeLarge(c / "later", 3000);
    Settle({"C:\\closed\\", "C:\\blind\\", "C:\\later\\"});
    fs::permissions(c / "closed", fs::perms::none);
    fs::permissions(c / "blind", fs::perms::owner_read);
    for (const char* p : {"C:\\closed\\*", "C:\\closed\\f0001", "C:\\blind\\*", "C:\\blind\\f0001"})
        EXPECT_EQ(AtOnce(p, 0x17, 2), OneByOne(p, 0x17, 2)) << p;
    EXPECT_EQ(AtOnce("C:\\closed\\*", 0x17, 2).rc, ERROR_ACCESS_DENIED);

    // Closed while it is being listed: its entries can no longer be looked at.
    Os2SetListingPause([this] { fs::permissions(c / "later", fs::perms::none); });
    const Listing got = AtOnce("C:\\later\\*", 0x17, 2);
    Os2SetListingPause({});
    EXPECT_EQ(got.rc, 0u);
    ASSERT_EQ(got.lines.size(), 2u);
    EXPECT_EQ(got.lines[0].substr(0, 2), ". ");
    EXPECT_EQ(got.lines[1].substr(0, 3), ".. ");
    EXPECT_EQ(AtOnce("C:\\later\\*", 0x17, 2).rc, ERROR_ACCESS_DENIED);

    // Gone altogether.
    fs::permissions(c / "later", fs::perms::owner_all);
    fs::remove_all(c / "later");
    EXPECT_EQ(AtOnce("C:\\later\\*", 0x17, 2), OneByOne("C:\\later\\*", 0x17, 2));
    EXPECT_EQ(AtOnce("C:\\later\\*", 0x17, 2).rc, ERROR_PATH_NOT_FOUND);
}

}  // namespace
