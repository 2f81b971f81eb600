// File-system information, volume labels, attachments and DosSearchPath.
#include "fs_fixture.h"
#include "os2/os2host.h"

namespace {

using FsInfoTest = FsTest;

// Checks that sizes agree with the host and that a label survives a drive table reload. Drive 3 is
// C: (the fixture's directory c) and drive 4 is D: (directory d).
TEST_F(FsInfoTest, AllocationAndLabel)
{
    FsAllocate alloc;
    ASSERT_EQ(DosQFSInfo(3, 1, alloc), 0);
    const fs::space_info space = fs::space(c);
    EXPECT_EQ(alloc.cbSector, 512);
    // Units times sectors per unit times 512 must give back the exact capacity, so the split into
    // units may lose nothing to rounding.
    EXPECT_EQ(alloc.cUnit * alloc.cSectorUnit * 512, space.capacity);
    const std::uint64_t avail = alloc.cUnitAvail * alloc.cSectorUnit * 512;
    // Free space can change between the two queries when other programs write to the same file
    // system, hence a tolerance of 64 MB instead of equality.
    EXPECT_NEAR(static_cast<double>(avail), static_cast<double>(space.available), 64.0 * 1024 * 1024);
    EXPECT_EQ(DosQFSInfo(9, 1, alloc), ERROR_INVALID_DRIVE);

    FsInfo info;
    info.volumeLabel = "MY DISK";
    ASSERT_EQ(DosSetFSInfo(4, 2, info), 0);
    // The label is kept as an extended attribute on the drive's root directory. It is read here
    // without the layer, so a mistake shared by set and query would still show.
    if (HaveTool("getfattr")) {
        EXPECT_EQ(Run("getfattr --only-values -n user.KYP.VOLUME " + Quote(d.string())), "MY DISK");
    }
    FsInfo got;
    ASSERT_EQ(DosQFSInfo(4, 2, got), 0);
    EXPECT_EQ(got.volumeLabel, "MY DISK");
    Os2ReloadDriveTable();  // it persists
    ASSERT_EQ(DosQFSInfo(4, 2, got), 0);
    EXPECT_EQ(got.volumeLabel, "MY DISK");
    // Twelve characters, one more than the eleven an OS/2 volume label may have.
    info.volumeLabel = "TWELVE CHARS";
    EXPECT_EQ(DosSetFSInfo(4, 2, info), ERROR_LABEL_TOO_LONG);
    info.volumeLabel = "";
    ASSERT_EQ(DosSetFSInfo(4, 2, info), 0);
    ASSERT_EQ(DosQFSInfo(4, 2, got), 0);
    // An empty label removes the stored one. What the query gives instead is left open; only the
    // old text must be gone.
    EXPECT_EQ(got.volumeLabel.find("MY DISK"), std::string::npos);
}

TEST_F(FsInfoTest, AttachedFileSystems)
{
    FsAttachInfo info;
    ASSERT_EQ(DosQFSAttach("C:", 0, 1, info), 0);
    EXPECT_EQ(info.deviceName, "C:");
    EXPECT_EQ(info.iType, 3);
    if (HaveTool("findmnt")) {
        // With --target, findmnt reports the mount that contains the path, so c need not be a
        // mount point itself. Its output ends in a newline, which has to go before the comparison.
        std::string type = Run("findmnt -n -o FSTYPE --target " + Quote(c.string()));
        while (!type.empty() && type.back() == '\n') type.pop_back();
        // The layer gives the file system name in upper case. The cast to unsigned char is needed
        // because toupper is undefined for negative char values.
        for (char& ch : type) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(info.fsdName, type);
    }
    EXPECT_EQ(DosQFSAttach("Q:", 0, 1, info), ERROR_INVALID_DRIVE);

    // The directories are lower case on disk but named in upper case below, so both the attach and
    // the read through Q: depend on lookup without regard to case.
    fs::create_directories(d / "shared" / "docs");
    Write(d / "shared" / "docs" / "a.txt", "via Q");
    ASSERT_EQ(DosFSAttach("Q:", "LOCAL", "D:\\SHARED", FS_ATTACH), 0);
    std::string s;
    ASSERT_EQ(ReadAll("Q:\\DOCS\\A.TXT", s), 0);
    EXPECT_EQ(s, "via Q");
    ASSERT_EQ(DosQFSAttach("Q:", 0, 1, info), 0);
    EXPECT_EQ(info.fsdName, "LOCAL");
    // The attach data comes back as it was given, not in the spelling found on disk.
    EXPECT_EQ(info.fsaData, "D:\\SHARED");
    std::uint16_t drive = 0;
    std::uint32_t map = 0;
    ASSERT_EQ(DosQCurDisk(drive, map), 0);
    // A drive's bit is its number less one: Q is the 17th letter, so bit 16.
    EXPECT_TRUE(map & (1u << 16));
    // Attaching a letter again is refused even when the data is the same.
    EXPECT_EQ(DosFSAttach("Q:", "LOCAL", "D:\\SHARED", FS_ATTACH), ERROR_ALREADY_ASSIGNED);
    // The attach data as the OS/2 call carries it: a count, the name, a zero byte.
    ASSERT_EQ(DosFSAttach("S:", "LOCAL", std::string("\x01\x00", 2) + "D:\\SHARED" + '\0', FS_ATTACH), 0);
    // The query gives the bare name: neither the count in front nor the closing zero byte is part
    // of fsaData.
    ASSERT_EQ(DosQFSAttach("S:", 0, 1, info), 0);
    EXPECT_EQ(info.fsaData, "D:\\SHARED");
    ASSERT_EQ(DosFSAttach("S:", "LOCAL", "", FS_DETACH), 0);
    EXPECT_EQ(DosFSAttach("C:", "LOCAL", "", FS_DETACH), ERROR_ACCESS_DENIED);  // a table drive
    // A detach must name the file system that was attached. The refused call leaves Q: in place,
    // which the successful detach after it depends on.
    EXPECT_EQ(DosFSAttach("Q:", "NFS", "", FS_DETACH), ERROR_INVALID_FSD_NAME);
    ASSERT_EQ(DosFSAttach("Q:", "LOCAL", "", FS_DETACH), 0);
    EXPECT_EQ(ReadAll("Q:\\DOCS\\A.TXT", s), ERROR_INVALID_DRIVE);

    // Each way an attach can fail has its own code: an unknown file system, a missing directory, a
    // LAN name of the wrong form.
    EXPECT_EQ(DosFSAttach("R:", "HPFS386", "x", FS_ATTACH), ERROR_INVALID_FSD_NAME);
    EXPECT_EQ(DosFSAttach("R:", "LOCAL", "D:\\none", FS_ATTACH), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosFSAttach("R:", "LAN", "no-backslashes", FS_ATTACH), ERROR_BAD_NETPATH);
    // A source that looks like a command-line option is refused as a parameter error, whether or
    // not sshfs is installed.
    EXPECT_EQ(DosFSAttach("R:", "SSHFS", "-oProxyCommand=evil:x", FS_ATTACH), ERROR_INVALID_PARAMETER);
    // Only checked where the tool is absent; with it, the outcome would depend on the host named.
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
    // The list mixes both separators, the host's colon and the OS/2 semicolon, and begins with a
    // directory this test never creates, which the search has to pass over.
    const std::string list = (base / "outside").string() + ":" + (c / "etc" / "kyp2").string() + ";" +
                             (d / "share").string();
    setenv("KYP_TEST_PATH", list.c_str(), 1);
    std::string found;
    ASSERT_EQ(DosSearchPath(SEARCH_ENVIRONMENT | SEARCH_IGNORENETERRS, "KYP_TEST_PATH", "KYP.INI", found), 0);
    EXPECT_EQ(found, "C:\\etc\\kyp2\\kyp.ini");
    ASSERT_EQ(DosSearchPath(SEARCH_PATH, list, "kyp.hlp", found), 0);
    EXPECT_EQ(found, "D:\\share\\KYP.HLP");
    // The colon after a drive letter does not split the entry. The result takes the spelling on
    // disk: D:\SHARE is answered as D:\share.
    ASSERT_EQ(DosSearchPath(SEARCH_PATH, "C:\\ETC;D:\\SHARE", "kyp.hlp", found), 0);
    EXPECT_EQ(found, "D:\\share\\KYP.HLP");
    EXPECT_EQ(DosSearchPath(SEARCH_ENVIRONMENT, "KYP_TEST_PATH", "NONE.TXT", found), ERROR_FILE_NOT_FOUND);
    // The current directory first.
    Write(c / "KYP.INI", "here");
    // C:\KYP.INI and C:\etc\kyp2\kyp.ini both match, so the path returned shows which place was
    // searched first.
    ASSERT_EQ(DosSearchPath(SEARCH_CUR_DIRECTORY | SEARCH_ENVIRONMENT, "KYP_TEST_PATH", "kyp.ini", found), 0);
    EXPECT_EQ(found, "C:\\KYP.INI");
    unsetenv("KYP_TEST_PATH");
}

// The drives are base/c and base/d: base/outside lies on none, as ~/.config does when
// KYP_DRIVES maps only a data folder. What is found there must open and read.
TEST_F(FsInfoTest, SearchPathFindsFilesInsideAndOutsideTheDrivesAndTheyOpen)
{
    const fs::path outside = base / "outside" / "kyp2";
    const fs::path unshown = base / "outside" / "\xe5\xa0\xb1\xe5\x91\x8a";  // a name the code page cannot show
    Write(outside / "KYP.INI", "outside ini");
    Write(outside / "kyp.hlp", "outside help");
    Write(c / "etc" / "KYP.HLP", "inside help");
    Write(unshown / "Kyp.Ini", "unshown ini");
    // Builds the expected form for a file outside the drives: /tmp/a/KYP.INI becomes
    // \\.\tmp\a\KYP.INI. relative_path() drops the leading slash, which would otherwise count as a
    // component of its own.
    auto hostForm = [](const fs::path& p) {
        std::string s = "\\\\.";
        for (const auto& part : p.relative_path()) s += "\\" + part.string();
        return s;
    };
    struct Row {
        const char* what;
        std::string list;
        const char* name;
        std::string found;  // empty: only the opening is checked (a mangled name)
        const char* content;
    };
    // KYP.HLP exists both in c/etc and outside, so the two rows that swap those directories prove
    // that list order decides, not whether a directory lies on a drive.
    const Row rows[] = {
        {"outside only", outside.string(), "kyp.ini", hostForm(outside / "KYP.INI"), "outside ini"},
        {"with a trailing slash", outside.string() + "/", "KYP.INI", hostForm(outside / "KYP.INI"), "outside ini"},
        {"a missing directory first", (base / "none").string() + ":" + outside.string(), "KYP.INI",
         hostForm(outside / "KYP.INI"), "outside ini"},
        {"on a drive before outside", (c / "etc").string() + ":" + outside.string(), "KYP.HLP",
         "C:\\etc\\KYP.HLP", "inside help"},
        {"outside before a drive", outside.string() + ";" + (c / "etc").string(), "KYP.HLP",
         hostForm(outside / "kyp.hlp"), "outside help"},
        {"an OS/2 path and a host directory", "C:\\NONE;" + outside.string(), "kyp.hlp",
         hostForm(outside / "kyp.hlp"), "outside help"},
        {"a directory name the code page cannot show", unshown.string(), "KYP.INI", "", "unshown ini"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string found;
        ASSERT_EQ(DosSearchPath(SEARCH_PATH, row.list, row.name, found), 0);
        if (!row.found.empty()) {
            EXPECT_EQ(found, row.found);
        }
        HFILE hf = 0;
        std::uint16_t action = 0;
        // The returned name is passed on unchanged. FAIL_IF_NEW keeps a wrong name from being
        // created and then read as an empty file.
        ASSERT_EQ(DosOpen(found, hf, action, 0, FILE_NORMAL, OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                          OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE), 0) << found;
        char buf[64] = {};
        std::uint32_t got = 0;
        EXPECT_EQ(DosRead(hf, buf, sizeof buf, got), 0);
        // The string is built from the count read, since that count, not a terminator, marks the
        // end of the data.
        EXPECT_EQ(std::string(buf, got), row.content);
        EXPECT_EQ(DosClose(hf), 0);
        FileStatus st;
        ASSERT_EQ(DosQPathInfo(found, 1, st), 0);
        EXPECT_EQ(st.cbFile, std::string(row.content).size());
    }

    // Outside the drives a found name is only read: no call writes, creates or
    // removes there, and the form is a network name for every other call.
    const std::string ini = hostForm(outside / "KYP.INI");
    HFILE hf = 0;
    std::uint16_t action = 0;
    EXPECT_EQ(DosOpen(ini, hf, action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READWRITE),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosOpen(ini, hf, action, 0, FILE_NORMAL, OPEN_ACTION_REPLACE_IF_EXISTS, OPEN_ACCESS_WRITEONLY),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosOpen(hostForm(outside / "NEW.TXT"), hf, action, 0, FILE_NORMAL,
                      OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS, OPEN_ACCESS_WRITEONLY),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosDelete(ini), ERROR_BAD_NETPATH);
    EXPECT_EQ(DosChDir(hostForm(outside)), ERROR_BAD_NETPATH);
    // The refused replace must not have truncated the file before it failed.
    EXPECT_EQ(Slurp(outside / "KYP.INI"), "outside ini");
    EXPECT_FALSE(fs::exists(outside / "NEW.TXT"));
}

TEST_F(FsInfoTest, DefaultDPath)
{
    const char* old = std::getenv("DPATH");
    // The value is copied because later setenv and unsetenv calls may invalidate the pointer from
    // getenv. After that, old only tells whether the variable was set.
    const std::string saved = old ? old : "";
    unsetenv("DPATH");
    setenv("XDG_CONFIG_HOME", (base / "cfg").string().c_str(), 1);
    DosSetDefaultDPath();
    const std::string dpath = std::getenv("DPATH") ? std::getenv("DPATH") : "";
    // rfind with position 0 tests for a prefix: the user's configuration directory comes first,
    // then /etc/kyp2.
    EXPECT_EQ(dpath.rfind((base / "cfg" / "kyp2").string() + ":/etc/kyp2:", 0), 0u) << dpath;
    EXPECT_NE(dpath.find("/share/kyp2"), std::string::npos);
    EXPECT_EQ(dpath.find("/doc"), std::string::npos);
    // A DPATH that is already set must be left alone.
    setenv("DPATH", "kept", 1);
    DosSetDefaultDPath();
    EXPECT_STREQ(std::getenv("DPATH"), "kept");
    if (old) setenv("DPATH", saved.c_str(), 1); else unsetenv("DPATH");
    unsetenv("XDG_CONFIG_HOME");
}

// Uses no fixture, because the drives must come from the host's mounts and not from KYP_DRIVES.
TEST(DefaultDrives, FromTheHostMounts)
{
    const char* old = std::getenv("KYP_DRIVES");
    const std::string saved = old ? old : "";
    unsetenv("KYP_DRIVES");
    // The reload has to follow the change of environment, so that the table is built without
    // KYP_DRIVES.
    Os2ReloadDriveTable();
    DriveInfo info;
    ASSERT_EQ(Os2QueryDrive(3, info), 0);
    EXPECT_EQ(info.root, "/");
    EXPECT_EQ(Os2BootDrive(), 3);
    // No pseudo file system gets a letter.
    for (std::uint16_t dr = 4; dr <= 26; ++dr) {
        // Which letters are in use depends on the machine, so unassigned ones are skipped.
        if (Os2QueryDrive(dr, info) != 0) continue;
        EXPECT_NE(info.root.rfind("/proc", 0), 0u) << info.root;
        EXPECT_NE(info.root.rfind("/sys", 0), 0u) << info.root;
        EXPECT_NE(info.root, "/dev");
    }
    EXPECT_EQ(Os2QueryDrive(1, info), ERROR_INVALID_DRIVE);
    if (old) setenv("KYP_DRIVES", saved.c_str(), 1);
    // Reloaded after the variable is restored, so that later tests in this process do not see the
    // table built from the mounts.
    Os2ReloadDriveTable();
}

}  // namespace
