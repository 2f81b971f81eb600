// The drive table, current directories and path resolution.
#include "fs_fixture.h"
#include "os2/os2host.h"

namespace {

using PathTest = FsTest;

TEST_F(PathTest, DrivesFromKypDrivesAndCurrentDirectories)
{
    std::uint16_t drive = 0;
    std::uint32_t map = 0;
    ASSERT_EQ(DosQCurDisk(drive, map), 0);
    EXPECT_EQ(drive, 3);
    EXPECT_EQ(map, (1u << 2) | (1u << 3));
    EXPECT_EQ(DosSelectDisk(5), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosSelectDisk(0), ERROR_INVALID_DRIVE);

    fs::create_directories(c / "Work" / "Sub");
    fs::create_directories(d / "data");
    ASSERT_EQ(DosChDir("work"), 0);  // without regard to case, kept as on disk
    std::string dir;
    ASSERT_EQ(DosQCurDir(0, dir), 0);
    EXPECT_EQ(dir, "Work");
    EXPECT_EQ(fs::current_path(), c / "Work");  // the process follows the current drive

    ASSERT_EQ(DosChDir("D:\\DATA"), 0);  // another drive's directory: not the process's
    EXPECT_EQ(fs::current_path(), c / "Work");
    ASSERT_EQ(DosQCurDir(4, dir), 0);
    EXPECT_EQ(dir, "data");
    ASSERT_EQ(DosSelectDisk(4), 0);
    EXPECT_EQ(fs::current_path(), d / "data");
    ASSERT_EQ(DosQCurDisk(drive, map), 0);
    EXPECT_EQ(drive, 4);
    ASSERT_EQ(DosChDir("C:sub"), 0);  // relative to C:'s own current directory
    ASSERT_EQ(DosQCurDir(3, dir), 0);
    EXPECT_EQ(dir, "Work\\Sub");

    // ".." never climbs above the root.
    ASSERT_EQ(DosSelectDisk(3), 0);
    ASSERT_EQ(DosChDir("..\\..\\..\\..\\work"), 0);
    ASSERT_EQ(DosQCurDir(0, dir), 0);
    EXPECT_EQ(dir, "Work");
    ASSERT_EQ(DosChDir("\\"), 0);
    ASSERT_EQ(DosQCurDir(0, dir), 0);
    EXPECT_EQ(dir, "");
    EXPECT_EQ(DosChDir("nothere"), ERROR_PATH_NOT_FOUND);
    Write(c / "file.txt", "x");
    EXPECT_EQ(DosChDir("file.txt"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosQCurDir(7, dir), ERROR_INVALID_DRIVE);
}

TEST_F(PathTest, StartUpDriveIsTheLongestRootPrefix)
{
    fs::create_directories(c / "inner" / "deep" / "er");
    MapDrives("C=" + c.string() + ";E=" + (c / "inner").string(), c / "inner" / "deep" / "er");
    std::uint16_t drive = 0;
    std::uint32_t map = 0;
    ASSERT_EQ(DosQCurDisk(drive, map), 0);
    EXPECT_EQ(drive, 5);
    std::string dir;
    ASSERT_EQ(DosQCurDir(0, dir), 0);
    EXPECT_EQ(dir, "deep\\er");

    // Outside every drive: the first drive, at its root.
    MapDrives("M=" + d.string() + ";N=" + c.string(), base);
    ASSERT_EQ(DosQCurDisk(drive, map), 0);
    EXPECT_EQ(drive, 13);
    ASSERT_EQ(DosQCurDir(0, dir), 0);
    EXPECT_EQ(dir, "");

    DriveInfo info;
    MapDrives("A=" + d.string() + "," + (base / "floppy.img").string(), base);
    ASSERT_EQ(Os2QueryDrive(1, info), 0);
    EXPECT_EQ(info.device, (base / "floppy.img").string());
    EXPECT_EQ(Os2QueryDrive(2, info), ERROR_INVALID_DRIVE);
}

// Every way KYP_DRIVES can be wrong is named; a wrong entry among good ones is left
// out and the rest are used; a table without a drive is refused.
TEST_F(PathTest, KypDrivesProblemsAreNamedAndGoodEntriesKept)
{
    const std::string C = c.string(), D = d.string();
    Write(base / "file", "x");
    struct Row {
        std::string spec;
        std::vector<std::pair<char, std::string>> drives;  // letter, root
        std::vector<std::string> problems;
    };
    const Row rows[] = {
        {"C=" + C + ";D=" + D, {{'C', C}, {'D', D}}, {}},
        {"C=" + C + "; D=" + D, {{'C', C}, {'D', D}}, {}},
        {" c = " + C + " ;\td\t=\t" + D + " ; ", {{'C', C}, {'D', D}}, {}},
        {"C=" + C + "/;;", {{'C', C}}, {}},
        {"A = " + C + " , /dev/null", {{'A', C}}, {}},
        {"", {}, {"KYP_DRIVES is set but empty: it maps no drive (set it as C=/path;D=/other/path, or unset "
                  "it for the mounted file systems)"}},
        {"  ", {}, {"KYP_DRIVES is set but empty: it maps no drive (set it as C=/path;D=/other/path, or unset "
                    "it for the mounted file systems)"}},
        {";", {}, {"KYP_DRIVES holds no drive entry (set it as C=/path;D=/other/path)"}},
        {"garbage", {}, {"KYP_DRIVES: \"garbage\" is not a drive entry (LETTER=/directory[,device])",
                         "KYP_DRIVES maps no drive that can be used"}},
        {"C=relative", {}, {"KYP_DRIVES: \"C=relative\" gives drive C: a relative directory: it must start with /",
                            "KYP_DRIVES maps no drive that can be used"}},
        {"C=" + C + "/none", {}, {"KYP_DRIVES: \"C=" + C + "/none\" gives drive C: " + C + "/none, which does not exist",
                                  "KYP_DRIVES maps no drive that can be used"}},
        {"C=" + C + ";garbage;D=" + D, {{'C', C}, {'D', D}},
         {"KYP_DRIVES: \"garbage\" is not a drive entry (LETTER=/directory[,device])"}},
        {"CD=" + C + ";1=" + C + ";=" + C + ";E=;F=" + D, {{'F', D}},
         {"KYP_DRIVES: \"CD=" + C + "\" is not a drive entry (LETTER=/directory[,device])",
          "KYP_DRIVES: \"1=" + C + "\" is not a drive entry (LETTER=/directory[,device])",
          "KYP_DRIVES: \"=" + C + "\" is not a drive entry (LETTER=/directory[,device])",
          "KYP_DRIVES: \"E=\" gives drive E: no directory"}},
        {"G=" + (base / "file").string() + ";H=" + D + ",dev/fd0;D=" + D, {{'D', D}},
         {"KYP_DRIVES: \"G=" + (base / "file").string() + "\" gives drive G: " + (base / "file").string() +
              ", which is not a directory",
          "KYP_DRIVES: \"H=" + D + ",dev/fd0\" gives drive H: a relative device: it must start with /"}},
        {"C=" + C + ";c=" + D, {{'C', D}}, {"KYP_DRIVES gives drive C: more than once: \"c=" + D + "\" is used"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("KYP_DRIVES='" + row.spec + "'");
        MapDrives(row.spec, base);
        std::vector<std::string> problems;
        std::uint16_t count = 0;
        EXPECT_EQ(DosQDriveTableProblems(problems, count), row.drives.empty() ? ERROR_INVALID_DRIVE : NO_ERROR);
        EXPECT_EQ(problems, row.problems);
        EXPECT_EQ(count, row.drives.size());
        for (const auto& [letter, root] : row.drives) {
            DriveInfo info;
            ASSERT_EQ(Os2QueryDrive(static_cast<std::uint16_t>(letter - 'A' + 1), info), 0) << letter;
            EXPECT_EQ(info.root, root) << letter;
        }
    }
    DriveInfo info;
    MapDrives("A = " + C + " , /dev/null", base);
    ASSERT_EQ(Os2QueryDrive(1, info), 0);
    EXPECT_EQ(info.device, "/dev/null");

    // The table of the mounted file systems has nothing to report.
    unsetenv("KYP_DRIVES");
    Os2ReloadDriveTable();
    std::vector<std::string> problems;
    std::uint16_t count = 0;
    EXPECT_EQ(DosQDriveTableProblems(problems, count), NO_ERROR);
    EXPECT_TRUE(problems.empty());
    EXPECT_GE(count, 1);
}

TEST_F(PathTest, HostPathsOfEveryForm)
{
    fs::create_directories(c / "home" / "user");
    fs::create_directories(d / "x");
    ASSERT_EQ(DosChDir("C:\\home"), 0);
    struct Row {
        const char* os2;
        fs::path host;
    };
    const Row rows[] = {
        {"C:\\HOME\\USER", c / "home" / "user"}, {"C:/home/user", c / "home" / "user"},
        {"\\HOME", c / "home"},                  {"user", c / "home" / "user"},
        {"user\\..\\user\\.", c / "home" / "user"}, {"C:user\\new.txt", c / "home" / "user" / "new.txt"},
        {"..", c},                               {"D:x", d / "x"},
        {"d:\\X\\", d / "x"},                    {"C:\\..\\..", c},
    };
    for (const Row& r : rows) {
        std::string host;
        ASSERT_EQ(Os2HostPath(r.os2, host), 0) << r.os2;
        EXPECT_EQ(fs::path(host), r.host) << r.os2;
    }
    std::string os2;
    ASSERT_EQ(Os2PathFromHost((c / "home" / "user").string(), os2), 0);
    EXPECT_EQ(os2, "C:\\home\\user");
    EXPECT_EQ(Os2PathFromHost("/proc", os2), ERROR_PATH_NOT_FOUND);
}

TEST_F(PathTest, BadPathsGiveTheirCodes)
{
    FileStatus st;
    struct Row {
        std::string path;
        APIRET rc;
    };
    const Row rows[] = {
        {"\\\\server\\share\\f", ERROR_BAD_NETPATH},
        {"//server/share", ERROR_BAD_NETPATH},
        {"C:\\" + std::string(300, 'a'), ERROR_FILENAME_EXCED_RANGE},
        {"", ERROR_INVALID_NAME},
        {"...", ERROR_INVALID_NAME},
        {"C:\\a\"b", ERROR_INVALID_NAME},
        {"C:\\a*b", ERROR_INVALID_NAME},
        {"Q:\\x", ERROR_INVALID_DRIVE},
        {"1:\\x", ERROR_INVALID_DRIVE},
        {"C:\\none\\file", ERROR_PATH_NOT_FOUND},
        {"C:\\none", ERROR_FILE_NOT_FOUND},
    };
    for (const Row& r : rows) EXPECT_EQ(DosQPathInfo(r.path, 1, st), r.rc) << r.path;

    // The limit holds for the whole path, the current directory included.
    const std::string deep(200, 'd');
    fs::create_directories(c / deep);
    ASSERT_EQ(DosChDir("C:\\" + deep), 0);
    EXPECT_EQ(DosQPathInfo(std::string(50, 'n'), 1, st), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosQPathInfo(std::string(60, 'n'), 1, st), ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(WriteNew(std::string(60, 'n'), "x"), ERROR_FILENAME_EXCED_RANGE);
    EXPECT_TRUE(fs::is_empty(c / deep));
    ASSERT_EQ(DosChDir("C:\\"), 0);

    // A drive whose root went away is not ready, whatever is asked of it.
    fs::remove_all(d);
    EXPECT_EQ(DosQPathInfo("D:\\x", 1, st), ERROR_NOT_READY);
    EXPECT_EQ(DosChDir("D:\\x"), ERROR_NOT_READY);
    HDIR h = HDIR_CREATE;
    FileFindBuf buf;
    std::uint16_t count = 1;
    EXPECT_EQ(DosFindFirst("D:\\*", h, 0x17, buf, count), ERROR_NOT_READY);
    FsAllocate alloc;
    EXPECT_EQ(DosQFSInfo(4, 1, alloc), ERROR_NOT_READY);
}

TEST_F(PathTest, ExactNameWinsOverCaseInsensitiveMatch)
{
    Write(c / "Readme.txt", "mixed");
    Write(c / "README.TXT", "upper");
    std::string s;
    ASSERT_EQ(ReadAll("C:\\README.TXT", s), 0);
    EXPECT_EQ(s, "upper");
    ASSERT_EQ(ReadAll("C:\\Readme.txt", s), 0);
    EXPECT_EQ(s, "mixed");
    fs::remove(c / "README.TXT");
    ASSERT_EQ(ReadAll("C:\\README.TXT", s), 0);  // now found without regard to case
    EXPECT_EQ(s, "mixed");
}

// A path just opened for writing is named again by the calls that follow (a copy sets
// the target's dates, attributes and metadata); whatever the host did with it in
// between, those calls give what a fresh lookup gives.
TEST_F(PathTest, APathNamedAgainAfterItsOpenFollowsTheHost)
{
    fs::create_directories(c / "m");
    auto make = [&] {
        HFILE hf = 0;
        std::uint16_t action = 0;
        ASSERT_EQ(DosOpen2("C:\\m\\Target.txt", hf, action, 0, FILE_NORMAL,
                           OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS, OPEN_ACCESS_WRITEONLY, nullptr),
                  0);
        DosClose(hf);
    };
    auto stamp = [](unsigned year) {
        FileStatus st{};
        st.fdateLastWrite = PackDate(1, 2, year);
        st.ftimeLastWrite = PackTime(3, 4, 6);
        return st;
    };
    auto year = [](const std::string& path) {
        FileStatus st;
        return DosQPathInfo(path, 1, st) == 0 ? DateYear(st.fdateLastWrite) : 0u;
    };
    make();
    ASSERT_EQ(DosSetPathInfo("C:\\m\\Target.txt", 1, stamp(2001)), 0);
    EXPECT_EQ(year("C:\\m\\TARGET.TXT"), 2001u);

    // Renamed by another program to another case: still that file.
    fs::rename(c / "m" / "Target.txt", c / "m" / "target.TXT");
    ASSERT_EQ(DosSetPathInfo("C:\\m\\Target.txt", 1, stamp(2002)), 0);
    EXPECT_EQ(year("C:\\m\\target.TXT"), 2002u);
    ASSERT_EQ(DosSetFileMode("C:\\m\\Target.txt", FILE_READONLY), 0);
    EXPECT_TRUE((fs::status(c / "m" / "target.TXT").permissions() & fs::perms::owner_write) == fs::perms::none);
    ASSERT_EQ(DosSetFileMode("C:\\m\\Target.txt", 0), 0);

    // Gone: not found, and nothing is made.
    fs::remove(c / "m" / "target.TXT");
    EXPECT_EQ(DosSetPathInfo("C:\\m\\Target.txt", 1, stamp(2003)), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs::exists(c / "m" / "Target.txt"));

    // Made again, then the drive mapped elsewhere: the other drive's file is meant.
    make();
    fs::create_directories(d / "m");
    Write(d / "m" / "Target.txt", "other");
    MapDrives("C=" + d.string() + ";D=" + c.string(), d);
    ASSERT_EQ(DosSetPathInfo("C:\\m\\Target.txt", 1, stamp(2004)), 0);
    EXPECT_EQ(year("C:\\m\\Target.txt"), 2004u);
    EXPECT_NE(year("D:\\m\\Target.txt"), 2004u);

    // A date that does not exist is refused after the path is found, as before.
    FileStatus bad = stamp(2005);
    bad.fdateLastWrite = PackDate(1, 13, 2005);
    EXPECT_EQ(DosSetPathInfo("C:\\m\\Target.txt", 1, bad), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosSetPathInfo("C:\\m\\Nothing.txt", 1, bad), ERROR_FILE_NOT_FOUND);
}

TEST_F(PathTest, ACurrentDirectoryLeavesRoomForANameInIt)
{
    // "C:\" + 200 + "\" + n: 257 may be current (and listed), 258 and more may not.
    const std::string outer(200, 'a');
    struct Row {
        std::size_t inner;
        APIRET rc;
    };
    for (const Row r : {Row{53, NO_ERROR}, Row{54, ERROR_FILENAME_EXCED_RANGE}, Row{55, ERROR_FILENAME_EXCED_RANGE}}) {
        const std::string inner(r.inner, 'b');
        fs::create_directories(c / outer / inner);
        ASSERT_EQ(DosChDir("C:\\" + outer), 0);
        EXPECT_EQ(DosChDir(inner), r.rc) << r.inner;
        EXPECT_EQ(DosChDir("C:\\" + outer + "\\" + inner), r.rc) << r.inner;
        std::string dir;
        ASSERT_EQ(DosQCurDir(0, dir), 0);
        EXPECT_EQ(dir, r.rc == NO_ERROR ? outer + "\\" + inner : outer) << r.inner;
        HDIR h = HDIR_CREATE;
        FileFindBuf buf;
        std::uint16_t count = 1;
        EXPECT_EQ(DosFindFirst("*", h, 0x17, buf, count), NO_ERROR) << r.inner;  // wherever it is
        DosFindClose(h);
    }
    ASSERT_EQ(DosChDir("C:\\"), 0);
}

TEST_F(PathTest, HostPathsInsideADriveBecomeItsOs2Paths)
{
    fs::create_directories(c / "Sub1" / "deep");
    fs::create_directories(c / "\xE5\xA0\xB1");  // shown mangled
    fs::create_directories(d / "x");
    fs::create_directory_symlink(c / "Sub1", base / "link");  // outside the drives
    struct Row {
        std::string host;
        APIRET rc;
        std::string os2;
    };
    const Row rows[] = {
        {(c / "Sub1").string(), NO_ERROR, "C:\\Sub1"},
        {(c / "Sub1").string() + "/", NO_ERROR, "C:\\Sub1"},
        {(c / "Sub1" / "deep" / ".." / ".").string(), NO_ERROR, "C:\\Sub1"},
        {c.string(), NO_ERROR, "C:\\"},
        {(d / "x").string(), NO_ERROR, "D:\\x"},
        {(c / "Sub1").string() + "/*.txt", NO_ERROR, "C:\\Sub1\\*.txt"},
        {(c / "none").string(), NO_ERROR, "C:\\none"},  // need not exist
        {(base / "link" / "deep").string(), NO_ERROR, "C:\\Sub1\\deep"},
        {base.string(), ERROR_PATH_NOT_FOUND, ""},
        {"/proc/self", ERROR_PATH_NOT_FOUND, ""},
        {"Sub1", ERROR_PATH_NOT_FOUND, ""},  // not a host path from the root
        {(c / std::string(300, 'n')).string(), ERROR_FILENAME_EXCED_RANGE, ""},
    };
    for (const Row& r : rows) {
        std::string os2 = "unchanged";
        EXPECT_EQ(DosHostPathToOs2(r.host, os2), r.rc) << r.host;
        EXPECT_EQ(os2, r.rc == NO_ERROR ? r.os2 : "unchanged") << r.host;
    }
    // A mangled component is given as listings show it, and leads back to the directory.
    std::string os2, host;
    ASSERT_EQ(DosHostPathToOs2((c / "\xE5\xA0\xB1").string(), os2), NO_ERROR);
    HDIR h = HDIR_CREATE;
    FileFindBuf buf;
    std::uint16_t count = 1;
    ASSERT_EQ(DosFindFirst("C:\\_*", h, FILE_DIRECTORY, buf, count), NO_ERROR);
    DosFindClose(h);
    EXPECT_EQ(os2, "C:\\" + buf.achName);
    ASSERT_EQ(Os2HostPath(os2, host), NO_ERROR);
    EXPECT_EQ(fs::path(host), c / "\xE5\xA0\xB1");
}

}  // namespace

namespace {

// The case-insensitive lookup with its memory bounds: every name of a large directory
// is found under any case, whether the directory is kept name by name, as hashes, or
// not at all; names added and removed afterwards, by the layer or by another program,
// are seen; the cache never holds more than its bound.
class ListingCacheTest : public FsTest {
protected:
    void TearDown() override
    {
        Os2SetListingCacheBounds(0, 0);
        FsTest::TearDown();
    }
    // The host path a name resolves to (the name as given when nothing matches).
    fs::path HostOf(const std::string& os2)
    {
        std::string host;
        EXPECT_EQ(Os2HostPath(os2, host), 0) << os2;
        return host;
    }
};

TEST_F(ListingCacheTest, LookupsStayCorrectWithinTheMemoryBounds)
{
    constexpr int kNames = 3000;
    const fs::path big = c / "big";
    fs::create_directories(big);
    for (int i = 0; i < kNames; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "file%05d.dat", i);
        std::ofstream(big / name).put('x');
    }
    Write(big / "dup.txt", "lower");
    Write(big / "DUP.TXT", "upper");
    struct Regime {
        const char* what;
        std::size_t fullBytes, cacheBytes;
        bool cached;
    };
    // 3000 names take about 330 KB name by name and 24 KB as hashes.
    const Regime regimes[] = {
        {"kept name by name", 0, 0, true},
        {"kept as hashes", 4096, 64 * 1024, true},
        {"too large to keep", 4096, 16 * 1024, false},
    };
    for (const Regime& r : regimes) {
        SCOPED_TRACE(r.what);
        Os2SetListingCacheBounds(r.fullBytes, r.cacheBytes);
        const std::size_t bound = r.cacheBytes ? r.cacheBytes : 2 * 1024 * 1024;
        for (const char* name : {"FILE00000.DAT", "File01500.Dat", "FILE02999.DAT", "file00042.DAT"}) {
            std::string lower = name;
            for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_EQ(HostOf("C:\\big\\" + std::string(name)), big / lower);
        }
        EXPECT_EQ(HostOf("C:\\big\\FILE03000.DAT"), big / "FILE03000.DAT");  // not there
        EXPECT_LE(Os2ListingCacheBytes(), bound);
        EXPECT_EQ(Os2ListingCacheBytes() > 0, r.cached);

        // Added by the layer after the directory was read: found under another case,
        // and opening it under that case opens it instead of making a second file.
        HFILE hf = 0;
        std::uint16_t action = 0;
        ASSERT_EQ(DosOpen("C:\\big\\NewOne.txt", hf, action, 0, FILE_NORMAL,
                          OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS, OPEN_ACCESS_WRITEONLY), 0);
        DosClose(hf);
        EXPECT_EQ(HostOf("C:\\big\\NEWONE.TXT"), big / "NewOne.txt");
        ASSERT_EQ(DosOpen("C:\\big\\newone.TXT", hf, action, 0, FILE_NORMAL,
                          OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY), 0);
        DosClose(hf);
        EXPECT_EQ(action, FILE_EXISTED);
        // Added by another program: seen too.
        Write(big / "Outside.Txt", "o");
        EXPECT_EQ(HostOf("C:\\big\\OUTSIDE.TXT"), big / "Outside.Txt");

        // Removed by the layer: gone under every case; of two names that differ only
        // in case, the other one is still found.
        ASSERT_EQ(DosDelete("C:\\big\\NewOne.txt"), 0);
        EXPECT_EQ(HostOf("C:\\big\\NEWONE.TXT"), big / "NEWONE.TXT");
        FileStatus st;
        EXPECT_EQ(DosQPathInfo("C:\\big\\NEWONE.TXT", 1, st), ERROR_FILE_NOT_FOUND);
        const fs::path firstDup = HostOf("C:\\big\\Dup.Txt");
        ASSERT_TRUE(firstDup == big / "dup.txt" || firstDup == big / "DUP.TXT");
        ASSERT_EQ(DosDelete(firstDup.filename() == "dup.txt" ? "C:\\big\\dup.txt" : "C:\\big\\DUP.TXT"), 0);
        EXPECT_EQ(HostOf("C:\\big\\Dup.Txt"), firstDup.filename() == "dup.txt" ? big / "DUP.TXT" : big / "dup.txt");
        EXPECT_LE(Os2ListingCacheBytes(), bound);

        fs::remove(big / "Outside.Txt");
        Write(big / "dup.txt", "lower");
        Write(big / "DUP.TXT", "upper");
    }

    // Many directories: the least recently used are dropped to stay within the bound.
    Os2SetListingCacheBounds(4096, 20 * 1024);  // two listings of 1000 hashes fit
    for (int k = 0; k < 4; ++k) {
        const fs::path dir = c / ("copy" + std::to_string(k));
        fs::create_directories(dir);
        for (int i = 0; i < 1000; ++i) std::ofstream(dir / ("n" + std::to_string(i))).put('x');
        EXPECT_EQ(HostOf("C:\\copy" + std::to_string(k) + "\\N17"), dir / "n17");
        EXPECT_LE(Os2ListingCacheBytes(), 20u * 1024);
        EXPECT_GE(Os2ListingCacheBytes(), 8000u);
    }
    EXPECT_EQ(HostOf("C:\\big\\FILE00001.DAT"), big / "file00001.dat");
}

}  // namespace
