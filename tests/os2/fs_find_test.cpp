// Listing: order, dots, wildcards, attribute selection, links, sizes and EA sizes.
#include "fs_fixture.h"

namespace {

using FindTest = FsTest;

TEST_F(FindTest, DotsFirstBelowARootAndNeverAtARoot)
{
    fs::create_directories(c / "sub");
    Write(c / "sub" / "f", "1");
    // The whole vector is compared, so a "." or ".." at the root would fail here. The default
    // selection 0x17 includes the directory bit, which is what lets "sub" through.
    EXPECT_EQ(List("C:\\*"), std::vector<std::string>{"sub"});
    // The host directory is "sub", so this also needs the path to be matched without regard to
    // case.
    std::vector<std::string> below = List("C:\\SUB\\*");
    // Must stop the test on failure, since the next lines index three elements.
    ASSERT_EQ(below.size(), 3u);
    EXPECT_EQ(below[0], ".");
    EXPECT_EQ(below[1], "..");
    EXPECT_EQ(below[2], "f");
    // Without the directory bit no dots either.
    EXPECT_EQ(List("C:\\sub\\*", 0), std::vector<std::string>{"f"});
    fs::create_directories(c / "empty");
    EXPECT_EQ(List("C:\\empty\\*").size(), 2u);

    HDIR h = HDIR_CREATE;
    FileFindBuf buf;
    std::uint16_t count = 1;
    // An existing directory without a match and a missing directory give different codes. Neither
    // search succeeds, so no handle is left to close.
    EXPECT_EQ(DosFindFirst("C:\\*.none", h, 0x17, buf, count), ERROR_NO_MORE_FILES);
    EXPECT_EQ(DosFindFirst("C:\\nodir\\*", h, 0x17, buf, count), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosFindNext(0x7777, buf, count), ERROR_INVALID_HANDLE);
}

TEST_F(FindTest, WildcardsFollowOs2Rules)
{
    for (const char* n : {"README", "a.txt", "A.TXT.BAK", "abc", "abxc", "ac", "abcd", "x.c", "Setup.Exe"})
        Write(c / n, "");
    struct Row {
        const char* pattern;
        // Kept in byte order, capitals before small letters, because the result is sorted that way
        // before the comparison.
        std::vector<std::string> names;
    };
    // "*.*" also takes names without a dot, and "readme.*" takes README. A '*' may match nothing,
    // so "A*C" finds "ac", but a '?' inside a pattern needs one character, so "a?c" finds only
    // "abc".
    const Row rows[] = {
        {"*.*", {"A.TXT.BAK", "README", "Setup.Exe", "a.txt", "abc", "abcd", "abxc", "ac", "x.c"}},
        {"*.txt", {"a.txt"}},
        {"A*C", {"abc", "abxc", "ac"}},
        {"?C", {"ac"}},
        {"a?c", {"abc"}},
        {"*.EXE", {"Setup.Exe"}},
        {"*B*", {"A.TXT.BAK", "abc", "abcd", "abxc"}},
        {"ab??", {"abc", "abcd", "abxc"}},  // '?' at the end also matches nothing
        {"readme.*", {"README"}},
        {"SETUP.EXE", {"Setup.Exe"}},
    };
    for (const Row& r : rows) {
        std::vector<std::string> got = List(std::string("C:\\") + r.pattern);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, r.names) << r.pattern;
    }
}

TEST_F(FindTest, AttributesSelectEntries)
{
    Write(c / "plain", "");
    Write(c / ".dotfile", "");
    Write(c / "stored", "");
    Write(c / "system", "");
    Write(c / "ro", "");
    // No write bit is left for anyone, which is what the listing shows as FILE_READONLY below.
    fs::permissions(c / "ro", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::create_directories(c / "dir");
    ASSERT_EQ(DosSetFileMode("C:\\stored", FILE_HIDDEN | FILE_ARCHIVED), 0);
    ASSERT_EQ(DosSetFileMode("C:\\system", FILE_SYSTEM), 0);
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // The selection adds to the ordinary files and does not narrow them: hidden, system and
    // directory entries need their bit, while a read-only file appears even with 0.
    EXPECT_EQ(sorted(List("C:\\*", 0)), (std::vector<std::string>{"plain", "ro"}));
    // ".dotfile" counts as hidden by its name alone. "stored" also carries FILE_ARCHIVED, which is
    // not asked for and does not keep it out.
    EXPECT_EQ(sorted(List("C:\\*", FILE_HIDDEN)), (std::vector<std::string>{".dotfile", "plain", "ro", "stored"}));
    EXPECT_EQ(sorted(List("C:\\*", FILE_SYSTEM)), (std::vector<std::string>{"plain", "ro", "system"}));
    EXPECT_EQ(sorted(List("C:\\*", FILE_DIRECTORY)), (std::vector<std::string>{"dir", "plain", "ro"}));

    FileFindBuf buf;
    ASSERT_TRUE(Found("C:\\stored", buf));
    EXPECT_EQ(buf.attrFile, FILE_HIDDEN | FILE_ARCHIVED);
    ASSERT_TRUE(Found("C:\\ro", buf));
    EXPECT_EQ(buf.attrFile, FILE_READONLY);
    ASSERT_TRUE(Found("C:\\dir", buf));
    EXPECT_EQ(buf.attrFile, FILE_DIRECTORY);
    EXPECT_EQ(buf.cbFile, 0u);
    // Samba's form, as written by a Samba server.
    if (HaveTool("setfattr")) {
        Write(c / "samba", "");
        // The inner double quotes make setfattr store the text 0x24; without them it would decode
        // the value to a single byte. 0x24 is 0x20 archived plus 0x04 system.
        Run("setfattr -n user.DOSATTRIB -v '\"0x24\"' " + Quote((c / "samba").string()));
        ASSERT_TRUE(Found("C:\\samba", buf));
        EXPECT_EQ(buf.attrFile, FILE_SYSTEM | FILE_ARCHIVED);
    }
}

TEST_F(FindTest, LinksShowTheirTargetAndAreNeverFollowedWhenDeleted)
{
    fs::create_directories(c / "realdir");
    Write(c / "realdir" / "keep", "keep");
    Write(c / "target.txt", "12345");
    fs::create_directory_symlink(c / "realdir", c / "linkdir");
    fs::create_symlink(c / "target.txt", c / "linkfile");
    fs::create_symlink(c / "nowhere", c / "dangling");
    // Each link names the other, so following either one never reaches a file.
    fs::create_symlink(c / "loop2", c / "loop1");
    fs::create_symlink(c / "loop1", c / "loop2");

    FileFindBuf buf;
    ASSERT_TRUE(Found("C:\\linkdir", buf));
    EXPECT_EQ(buf.attrFile, FILE_DIRECTORY | FILE_LINK);
    ASSERT_TRUE(Found("C:\\linkfile", buf));
    EXPECT_EQ(buf.attrFile, FILE_LINK);
    // The size is that of the target's "12345", not the length of the path held in the link.
    EXPECT_EQ(buf.cbFile, 5u);
    // With no target to look at, the entry is still found, but with the link bit alone and size 0.
    for (const char* n : {"C:\\dangling", "C:\\loop1"}) {
        ASSERT_TRUE(Found(n, buf)) << n;
        EXPECT_EQ(buf.attrFile, FILE_LINK) << n;
        EXPECT_EQ(buf.cbFile, 0u) << n;
    }
    // Two real entries and five links; "keep" lies one level down.
    EXPECT_EQ(List("C:\\*").size(), 7u);
    std::string s;
    EXPECT_EQ(ReadAll("C:\\loop1", s), ERROR_OPEN_FAILED);

    // A linked directory lists what it points to; its ".." is the directory it was
    // entered from.
    EXPECT_EQ(List("C:\\LINKDIR\\*"), (std::vector<std::string>{".", "..", "keep"}));
    fs::create_directories(c / "realdir" / "deeper");
    Write(c / "realdir" / "deeper" / "x", "");
    EXPECT_EQ(List("C:\\linkdir\\Deeper\\..\\deeper\\*"), (std::vector<std::string>{".", "..", "x"}));

    // Entering a linked directory follows it; removing it removes only the link.
    ASSERT_EQ(DosChDir("C:\\linkdir"), 0);
    // Moves the working directory out of the link before the link is removed.
    ASSERT_EQ(DosChDir("C:\\"), 0);
    // The target still holds "keep" and "deeper", so this can succeed only by acting on the link
    // itself.
    ASSERT_EQ(DosRmDir("C:\\linkdir"), 0);
    ASSERT_EQ(DosDelete("C:\\linkfile"), 0);
    ASSERT_EQ(DosDelete("C:\\dangling"), 0);
    EXPECT_EQ(Slurp(c / "realdir" / "keep"), "keep");
    EXPECT_EQ(Slurp(c / "target.txt"), "12345");
    EXPECT_FALSE(fs::is_symlink(c / "linkdir"));
}

TEST_F(FindTest, SizesBeyondFourGigabytesAndEaSizes)
{
    {
        // resize_file needs an existing file; the temporary stream creates it empty and closes it
        // at once.
        std::ofstream(c / "big.bin");
    }
    // 5 << 30 is 5368709120, more than 32 bits can hold, so a truncated size would show.
    fs::resize_file(c / "big.bin", 5ull << 30);  // sparse
    FileFindBuf buf;
    ASSERT_TRUE(Found("C:\\big.bin", buf));
    EXPECT_EQ(buf.cbFile, 5ull << 30);
    EXPECT_LT(buf.cbFileAlloc, 1ull << 20);
    // A file without EAs still counts 4 bytes for the list itself.
    EXPECT_EQ(buf.cbList, 4u);

    if (!HaveTool("setfattr")) GTEST_SKIP() << "setfattr (package attr) is not installed";
    Write(c / "withea", "");
    Run("setfattr -n user.AUTHOR -v abc " + Quote((c / "withea").string()));
    Run("setfattr -n user.DOSATTRIB -v '\"0x20\"' " + Quote((c / "withea").string()));
    Run("setfattr -n user.KYP.VOLUME -v x " + Quote((c / "withea").string()));
    ASSERT_TRUE(Found("C:\\withea", buf));
    // 4 for the list, 5 fixed bytes for the one EA, 6 for "AUTHOR" without its "user." prefix and
    // 3 for "abc" make 18.
    EXPECT_EQ(buf.cbList, 4u + 5 + 6 + 3);  // the layer's own xattrs do not count
    EXPECT_EQ(buf.attrFile, FILE_ARCHIVED);
    FileStatus st;
    ASSERT_EQ(DosQPathInfo("C:\\withea", 2, st), 0);
    EXPECT_EQ(st.cbList, 4u + 5 + 6 + 3);

    // The same through a listing, and for "." and ".." of a directory below.
    fs::create_directories(c / "sub" / "inner");
    Run("setfattr -n user.DIR -v 12345 " + Quote((c / "sub").string()));
    Run("setfattr -n user.UP -v 1 " + Quote(c.string()));
    struct Want {
        std::string pattern, name;
        std::uint32_t cbList;
    };
    // "." carries the EAs of the directory listed and ".." those of its parent: below "sub" that
    // is 17 for DIR and 12 for UP, and below "inner" the ".." is "sub" again with 17.
    const Want wants[] = {
        {"C:\\with*", "withea", 4u + 5 + 6 + 3},
        {"C:\\s*", "sub", 4u + 5 + 3 + 5},
        {"C:\\sub\\*", ".", 4u + 5 + 3 + 5},
        {"C:\\sub\\*", "..", 4u + 5 + 2 + 1},
        {"C:\\sub\\inner\\*", "..", 4u + 5 + 3 + 5},
        {"C:\\sub\\*", "inner", 4u},
    };
    for (const Want& w : wants) {
        HDIR h = HDIR_CREATE;
        std::uint16_t count = 1;
        // Without this flag a name missing from the listing would pass unnoticed, as its size
        // would never be compared.
        bool seen = false;
        for (APIRET rc = DosFindFirst2(w.pattern, h, 0x17, buf, count, 2); rc == 0; rc = DosFindNext(h, buf, count)) {
            if (buf.achName != w.name) continue;
            seen = true;
            EXPECT_EQ(buf.cbList, w.cbList) << w.pattern << " " << w.name;
        }
        DosFindClose(h);
        EXPECT_TRUE(seen) << w.pattern << " " << w.name;
    }
}

TEST_F(FindTest, AnEntryThatVanishesIsSkippedAndAHandleIsReused)
{
    for (int i = 0; i < 50; ++i) Write(c / ("f" + std::to_string(i)), "");
    HDIR h = HDIR_CREATE;
    FileFindBuf buf;
    std::uint16_t count = 1;
    ASSERT_EQ(DosFindFirst("C:\\*", h, 0x17, buf, count), 0);
    // The search is already open and has given one entry, so the files go while it is under way.
    for (int i = 0; i < 50; ++i) fs::remove(c / ("f" + std::to_string(i)));
    // Starts at 1 for the entry DosFindFirst returned.
    int seen = 1;
    while (DosFindNext(h, buf, count) == 0) ++seen;
    EXPECT_LE(seen, 50);
    // The same handle starts a new search.
    Write(c / "again", "");
    // Passing a live handle instead of HDIR_CREATE restarts that search, even after it has run to
    // its end; the copy shows that the number stays the same.
    HDIR same = h;
    ASSERT_EQ(DosFindFirst("C:\\*", same, 0x17, buf, count), 0);
    EXPECT_EQ(same, h);
    EXPECT_EQ(buf.achName, "again");
    EXPECT_EQ(DosFindClose(h), 0);
    // One close ends it, so the restart left no second search behind.
    EXPECT_EQ(DosFindClose(h), ERROR_INVALID_HANDLE);
}

}  // namespace
