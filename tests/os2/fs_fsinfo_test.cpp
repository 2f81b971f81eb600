// File-system information, volume labels, attachments and DosSearchPath.
#include "fs_fixture.h"
#include "os2/os2host.h"

namespace {

using FsInfoTest = FsTest;

TEST_F(FsInfoTest, AllocationAndLabel)
{
    FsAllocate alloc;
    ASSERT_EQ(DosQFSInfo(3, 1, alloc), 0);
    const fs::space_info space = fs::space(c);
    EXPECT_EQ(alloc.cbSector, 512);
    EXPECT_EQ(alloc.cUnit * alloc.cSectorUnit * 512, space.capacity);
    const std::uint64_t avail = alloc.cUnitAvail * alloc.cSectorUnit * 512;
    EXPECT_NEAR(static_cast<double>(avail), static_cast<double>(space.available), 64.0 * 1024 * 1024);
    EXPECT_EQ(DosQFSInfo(9, 1, alloc), ERROR_INVALID_DRIVE);

    FsInfo info;
    info.volumeLabel = "MY DISK";
    ASSERT_EQ(DosSetFSInfo(4, 2, info), 0);
    if (HaveTool("getfattr")) {
        EXPECT_EQ(Run("getfattr --only-values -n user.KYP.VOLUME " + Quote(d.string())), "MY DISK");
    }
    FsInfo got;
    ASSERT_EQ(DosQFSInfo(4, 2, got), 0);
    EXPECT_EQ(got.volumeLabel, "MY DISK");
    Os2ReloadDriveTable();  // it persists
    ASSERT_EQ(DosQFSInfo(4, 2, got), 0);
    EXPECT_EQ(got.volumeLabel, "MY DISK");
    info.volumeLabel = "TWELVE CHARS";
    EXPECT_EQ(DosSetFSInfo(4, 2, info), ERROR_LABEL_TOO_LONG);
    info.volumeLabel = "";
    ASSERT_EQ(DosSetFSInfo(4, 2, info), 0);
    ASSERT_EQ(DosQFSInfo(4, 2, got), 0);
    EXPECT_EQ(got.volumeLabel.find("MY DISK"), std::string::npos);
}

TEST_F(FsInfoTest, AttachedFileSystems)
{
    FsAttachInfo info;
    ASSERT_EQ(DosQFSAttach("C:", 0, 1, info), 0);
    EXPECT_EQ(info.deviceName, "C:");
    EXPECT_EQ(info.iType, 3);
    if (HaveTool("findmnt")) {
        std::string type = Run("findmnt -n -o FSTYPE --target " + Quote(c.string()));
        while (!type.empty() && type.back() == '\n') type.pop_back();
        for (char& ch : type) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(info.fsdName, type);
    }
    EXPECT_EQ(DosQFSAttach("Q:", 0, 1, info), ERROR_INVALID_DRIVE);

    fs::create_directories(d / "shared" / "docs");
    Write(d / "shared" / "docs" / "a.txt", "via Q");
    ASSERT_EQ(DosFSAttach("Q:", "LOCAL", "D:\\SHARED", FS_ATTACH), 0);
    std::string s;
    ASSERT_EQ(ReadAll("Q:\\DOCS\\A.TXT", s), 0);
    EXPECT_EQ(s, "via Q");
    ASSERT_EQ(DosQFSAttach("Q:", 0, 1, info), 0);
    EXPECT_EQ(info.fsdName, "LOCAL");
    EXPECT_EQ(info.fsaData, "D:\\SHARED");
    std::uint16_t drive = 0;
    std::uint32_t map = 0;
    ASSERT_EQ(DosQCurDisk(drive, map), 0);
    EXPECT_TRUE(map & (1u << 16));
    EXPECT_EQ(DosFSAttach("Q:", "LOCAL", "D:\\SHARED", FS_ATTACH), ERROR_ALREADY_ASSIGNED);
    // The attach data as the OS/2 call carries it: a count, the name, a zero byte.
    ASSERT_EQ(DosFSAttach("S:", "LOCAL", std::string("\x01\x00", 2) + "D:\\SHARED" + '\0', FS_ATTACH), 0);
    ASSERT_EQ(DosQFSAttach("S:", 0, 1, info), 0);
    EXPECT_EQ(info.fsaData, "D:\\SHARED");
    ASSERT_EQ(DosFSAttach("S:", "LOCAL", "", FS_DETACH), 0);
    EXPECT_EQ(DosFSAttach("C:", "LOCAL", "", FS_DETACH), ERROR_ACCESS_DENIED);  // a table drive
    EXPECT_EQ(DosFSAttach("Q:", "NFS", "", FS_DETACH), ERROR_INVALID_FSD_NAME);
    ASSERT_EQ(DosFSAttach("Q:", "LOCAL", "", FS_DETACH), 0);
    EXPECT_EQ(ReadAll("Q:\\DOCS\\A.TXT", s), ERROR_INVALID_DRIVE);

    EXPECT_EQ(DosFSAttach("R:", "HPFS386", "x", FS_ATTACH), ERROR_INVALID_FSD_NAME);
    EXPECT_EQ(DosFSAttach("R:", "LOCAL", "D:\\none", FS_ATTACH), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosFSAttach("R:", "LAN", "no-backslashes", FS_ATTACH), ERROR_BAD_NETPATH);
    EXPECT_EQ(DosFSAttach("R:", "SSHFS", "-oProxyCommand=evil:x", FS_ATTACH), ERROR_INVALID_PARAMETER);
    if (!HaveTool("sshfs")) {
        EXPECT_EQ(DosFSAttach("R:", "SSHFS", "user@host:/srv", FS_ATTACH), ERROR_NOT_SUPPORTED);
    }
    EXPECT_EQ(DosQCurDisk(drive, map), 0);
    EXPECT_FALSE(map & (1u << 17));  // nothing attached by the failures
}

TEST_F(FsInfoTest, SearchPathFindsNamesWithoutRegardToCase)
{
    fs::create_directories(c / "etc" / "kyp2");
    fs::create_directories(d / "share");
    Write(c / "etc" / "kyp2" / "kyp.ini", "ini");
    Write(d / "share" / "KYP.HLP", "help");
    const std::string list = (base / "outside").string() + ":" + (c / "etc" / "kyp2").string() + ";" +
                             (d / "share").string();
    setenv("KYP_TEST_PATH", list.c_str(), 1);
    std::string found;
    ASSERT_EQ(DosSearchPath(SEARCH_ENVIRONMENT | SEARCH_IGNORENETERRS, "KYP_TEST_PATH", "KYP.INI", found), 0);
    EXPECT_EQ(found, "C:\\etc\\kyp2\\kyp.ini");
    ASSERT_EQ(DosSearchPath(SEARCH_PATH, list, "kyp.hlp", found), 0);
    EXPECT_EQ(found, "D:\\share\\KYP.HLP");
    ASSERT_EQ(DosSearchPath(SEARCH_PATH, "C:\\ETC;D:\\SHARE", "kyp.hlp", found), 0);
    EXPECT_EQ(found, "D:\\share\\KYP.HLP");
    EXPECT_EQ(DosSearchPath(SEARCH_ENVIRONMENT, "KYP_TEST_PATH", "NONE.TXT", found), ERROR_FILE_NOT_FOUND);
    // The current directory first.
    Write(c / "KYP.INI", "here");
    ASSERT_EQ(DosSearchPath(SEARCH_CUR_DIRECTORY | SEARCH_ENVIRONMENT, "KYP_TEST_PATH", "kyp.ini", found), 0);
    EXPECT_EQ(found, "C:\\KYP.INI");
    unsetenv("KYP_TEST_PATH");
}

TEST_F(FsInfoTest, DefaultDPath)
{
    const char* old = std::getenv("DPATH");
    const std::string saved = old ? old : "";
    unsetenv("DPATH");
    setenv("XDG_CONFIG_HOME", (base / "cfg").string().c_str(), 1);
    DosSetDefaultDPath();
    const std::string dpath = std::getenv("DPATH") ? std::getenv("DPATH") : "";
    EXPECT_EQ(dpath.rfind((base / "cfg" / "kyp2").string() + ":/etc/kyp2:", 0), 0u) << dpath;
    EXPECT_NE(dpath.find("/share/kyp2"), std::string::npos);
    EXPECT_EQ(dpath.find("/doc"), std::string::npos);
    setenv("DPATH", "kept", 1);
    DosSetDefaultDPath();
    EXPECT_STREQ(std::getenv("DPATH"), "kept");
    if (old) setenv("DPATH", saved.c_str(), 1); else unsetenv("DPATH");
    unsetenv("XDG_CONFIG_HOME");
}

TEST(DefaultDrives, FromTheHostMounts)
{
    const char* old = std::getenv("KYP_DRIVES");
    const std::string saved = old ? old : "";
    unsetenv("KYP_DRIVES");
    Os2ReloadDriveTable();
    DriveInfo info;
    ASSERT_EQ(Os2QueryDrive(3, info), 0);
    EXPECT_EQ(info.root, "/");
    EXPECT_EQ(Os2BootDrive(), 3);
    // No pseudo file system gets a letter.
    for (std::uint16_t dr = 4; dr <= 26; ++dr) {
        if (Os2QueryDrive(dr, info) != 0) continue;
        EXPECT_NE(info.root.rfind("/proc", 0), 0u) << info.root;
        EXPECT_NE(info.root.rfind("/sys", 0), 0u) << info.root;
        EXPECT_NE(info.root, "/dev");
    }
    EXPECT_EQ(Os2QueryDrive(1, info), ERROR_INVALID_DRIVE);
    if (old) setenv("KYP_DRIVES", saved.c_str(), 1);
    Os2ReloadDriveTable();
}

}  // namespace
