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

}  // namespace
