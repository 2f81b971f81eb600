// Files: open flags and modes, share modes, data, the refusals of delete, move and
// make-directory, devices, simulated and real failures, DosEditName.
#include "fs_fixture.h"

namespace {

using FileTest = FsTest;
constexpr std::uint16_t kRead = OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE;

TEST_F(FileTest, OpenFlagsAndActions)
{
    HFILE hf = 0;
    std::uint16_t action = 0;
    EXPECT_EQ(DosOpen("C:\\new.txt", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kRead), ERROR_OPEN_FAILED);
    ASSERT_EQ(DosOpen("C:\\new.txt", hf, action, 10, FILE_READONLY, OPEN_ACTION_CREATE_IF_NEW,
                      OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE), 0);
    EXPECT_EQ(action, FILE_CREATED);
    std::uint32_t n = 0;
    ASSERT_EQ(DosWrite(hf, "abc", 3, n), 0);  // a new read-only file is still written by its creator
    EXPECT_EQ(n, 3u);
    std::uint64_t pos = 0;
    ASSERT_EQ(DosChgFilePtr(hf, 0, FILE_END, pos), 0);
    EXPECT_EQ(pos, 10u);  // the size given to the open
    EXPECT_EQ(DosChgFilePtr(hf, -20, FILE_CURRENT, pos), ERROR_NEGATIVE_SEEK);
    ASSERT_EQ(DosChgFilePtr(hf, 6ll << 30, FILE_BEGIN, pos), 0);
    EXPECT_EQ(pos, 6ull << 30);
    ASSERT_EQ(DosWrite(hf, "z", 1, n), 0);
    FileStatus st;
    ASSERT_EQ(DosQFileInfo(hf, 1, st), 0);
    EXPECT_EQ(st.cbFile, (6ull << 30) + 1);
    EXPECT_EQ(st.attrFile, FILE_READONLY);
    ASSERT_EQ(DosClose(hf), 0);
    EXPECT_EQ(DosClose(hf), ERROR_INVALID_HANDLE);

    EXPECT_EQ(DosOpen("C:\\NEW.TXT", hf, action, 0, 0, OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, kRead),
              ERROR_OPEN_FAILED);
    EXPECT_EQ(DosOpen("C:\\new.txt", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE), ERROR_ACCESS_DENIED);
    ASSERT_EQ(DosSetFileMode("C:\\new.txt", 0), 0);
    ASSERT_EQ(DosOpen("C:\\new.txt", hf, action, 0, 0, OPEN_ACTION_REPLACE_IF_EXISTS,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE), 0);
    EXPECT_EQ(action, FILE_TRUNCATED);
    DosClose(hf);
    EXPECT_EQ(fs::file_size(c / "new.txt"), 0u);

    fs::create_directories(c / "dir");
    EXPECT_EQ(DosOpen("C:\\dir", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kRead), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosOpen("C:\\", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kRead), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosOpen("C:\\x", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, 0x0007), ERROR_INVALID_ACCESS);
}

TEST_F(FileTest, ShareModesLockOutEachOther)
{
    Write(c / "shared", "data");
    HFILE a = 0, b = 0;
    std::uint16_t action = 0;
    ASSERT_EQ(DosOpen("C:\\shared", a, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE), 0);
    EXPECT_EQ(DosOpen("C:\\shared", b, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(DosDelete("C:\\shared"), ERROR_SHARING_VIOLATION);
    ASSERT_EQ(DosOpen("C:\\shared", b, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kRead), 0);  // deny-none reader
    DosClose(b);
    DosClose(a);
    ASSERT_EQ(DosOpen("C:\\shared", a, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE), 0);
    ASSERT_EQ(DosOpen("C:\\shared", b, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE), 0);
    DosClose(a);
    DosClose(b);
}

TEST_F(FileTest, DeleteMoveAndMakeDirectoryRefusals)
{
    Write(c / "ro.txt", "keep");
    fs::permissions(c / "ro.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(DosDelete("C:\\ro.txt"), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::exists(c / "ro.txt"));
    EXPECT_EQ(DosDelete("C:\\missing"), ERROR_FILE_NOT_FOUND);
    fs::create_directories(c / "dir" / "sub");
    EXPECT_EQ(DosDelete("C:\\dir"), ERROR_ACCESS_DENIED);

    Write(c / "a.txt", "a");
    Write(c / "b.txt", "b");
    EXPECT_EQ(DosMove("C:\\a.txt", "C:\\b.txt"), ERROR_ACCESS_DENIED);  // never replaces
    EXPECT_EQ(DosMove("C:\\a.txt", "C:\\B.TXT"), ERROR_ACCESS_DENIED);  // not even in another case
    EXPECT_EQ(Slurp(c / "b.txt"), "b");
    ASSERT_EQ(DosMove("C:\\a.txt", "C:\\A.TXT"), 0);  // a case-only rename
    EXPECT_TRUE(fs::exists(c / "A.TXT"));
    EXPECT_FALSE(fs::exists(c / "a.txt"));
    EXPECT_EQ(DosMove("C:\\A.TXT", "D:\\A.TXT"), ERROR_NOT_SAME_DEVICE);
    ASSERT_EQ(DosMove("C:\\A.TXT", "C:\\dir\\moved.txt"), 0);
    EXPECT_EQ(DosMove("C:\\dir", "C:\\dir\\sub\\inside"), ERROR_ACCESS_DENIED);

    EXPECT_EQ(DosMkDir("C:\\dir"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosMkDir("C:\\DIR"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosMkDir("C:\\nope\\x"), ERROR_PATH_NOT_FOUND);
    ASSERT_EQ(DosMkDir("C:\\New Dir"), 0);
    EXPECT_TRUE(fs::is_directory(c / "New Dir"));
    EXPECT_EQ(DosRmDir("C:\\dir"), ERROR_ACCESS_DENIED);  // not empty
    ASSERT_EQ(DosChDir("C:\\dir\\sub"), 0);
    EXPECT_EQ(DosRmDir("C:\\dir\\sub"), ERROR_CURRENT_DIRECTORY);
    EXPECT_EQ(DosMove("C:\\dir", "C:\\dir2"), ERROR_CURRENT_DIRECTORY);
    ASSERT_EQ(DosChDir("C:\\"), 0);
    EXPECT_EQ(DosRmDir("C:\\dir\\sub"), 0);
    EXPECT_EQ(DosRmDir("C:\\dir\\sub"), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileTest, DevicesAndStandardHandles)
{
    HFILE hf = 0;
    std::uint16_t action = 0;
    ASSERT_EQ(DosOpen("NUL", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE), 0);
    std::uint32_t n = 0;
    EXPECT_EQ(DosWrite(hf, "gone", 4, n), 0);
    EXPECT_EQ(n, 4u);
    DosClose(hf);
    ASSERT_EQ(DosOpen("C:\\any\\..\\nul.txt", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kRead), 0);
    char buf[4];
    EXPECT_EQ(DosRead(hf, buf, 4, n), 0);
    EXPECT_EQ(n, 0u);
    DosClose(hf);
    EXPECT_FALSE(fs::exists(c / "nul.txt"));
}

TEST_F(FileTest, SimulatedFailuresLoseNothing)
{
    Write(c / "keep.txt", "original");
    Os2FailNextCalls(1, ERROR_DISK_FULL, "DosWrite");
    HFILE hf = 0;
    std::uint16_t action = 0;
    ASSERT_EQ(DosOpen("C:\\keep.txt", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE), 0);
    std::uint32_t n = 99;
    EXPECT_EQ(DosWrite(hf, "XXXXXXXX", 8, n), ERROR_DISK_FULL);
    EXPECT_EQ(n, 0u);
    DosClose(hf);
    EXPECT_EQ(Slurp(c / "keep.txt"), "original");

    Os2FailNextCalls(1, ERROR_FILE_NOT_FOUND, "DosDelete", 1);  // the second delete fails
    Write(c / "one", "");
    Write(c / "two", "");
    EXPECT_EQ(DosDelete("C:\\one"), 0);
    EXPECT_EQ(DosDelete("C:\\two"), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(fs::exists(c / "two"));
    EXPECT_EQ(DosDelete("C:\\two"), 0);
}

TEST_F(FileTest, DiskFullOnASmallTmpfs)
{
    if (!IsRoot()) GTEST_SKIP() << "mounting a tmpfs needs root";
    const fs::path small = d / "small";
    fs::create_directories(small);
    if (std::system(("mount -t tmpfs -o size=64k tmpfs " + Quote(small.string())).c_str()) != 0)
        GTEST_SKIP() << "tmpfs could not be mounted here";
    MapDrives("C=" + c.string() + ";T=" + small.string(), c);
    HFILE hf = 0;
    std::uint16_t action = 0;
    ASSERT_EQ(DosOpen("T:\\fill", hf, action, 0, 0, OPEN_ACTION_CREATE_IF_NEW,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE), 0);
    std::string block(256 * 1024, 'x');
    std::uint32_t n = 0;
    EXPECT_EQ(DosWrite(hf, block.data(), static_cast<std::uint32_t>(block.size()), n), ERROR_DISK_FULL);
    EXPECT_LT(n, block.size());  // the part that was written is reported
    DosClose(hf);
    FsAllocate alloc;
    ASSERT_EQ(DosQFSInfo(20, 1, alloc), 0);
    EXPECT_EQ(alloc.cUnitAvail, 0u);
    std::system(("umount " + Quote(small.string())).c_str());
}

TEST_F(FileTest, UnreadableDirectory)
{
    fs::create_directories(c / "closed");
    Write(c / "closed" / "f", "");
    fs::permissions(c / "closed", fs::perms::none);
    if (IsRoot()) GTEST_SKIP() << "root reads every directory; the refusal cannot be shown";
    EXPECT_EQ(List("C:\\closed\\*").size(), 0u);
    HDIR h = HDIR_CREATE;
    FileFindBuf buf;
    std::uint16_t count = 1;
    EXPECT_EQ(DosFindFirst("C:\\closed\\*", h, 0x17, buf, count), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosChDir("C:\\closed"), ERROR_ACCESS_DENIED);
}

TEST(EditName, Os2WildcardRenaming)
{
    struct Row {
        const char *source, *edit, *target;
    };
    const Row rows[] = {
        {"A.TXT", "*.BAK", "A.BAK"},       {"B.DOC", "*.BAK", "B.BAK"},
        {"A.B.TXT", "*.BAK", "A.B.BAK"},   {"README", "*.*", "README"},
        {"ABC.TXT", "?B*", "ABC.TXT"},     {"ABC.TXT", "X??.*", "XBC.TXT"},
        {"ABC.TXT", "*.?", "ABC.T"},       {"ABC.TXT", "NEW.*", "NEW.TXT"},
        {"A.TXT", "????????.OLD", "A.OLD"}, {"LONGNAME.C", "*X", "LONGNAME.CX"},
        {"C:\\DIR\\FILE.C", "*.H", "FILE.H"},
    };
    for (const Row& r : rows) {
        std::string out;
        ASSERT_EQ(DosEditName(1, r.source, r.edit, out), 0) << r.source << " " << r.edit;
        EXPECT_EQ(out, r.target) << r.source << " " << r.edit;
    }
    std::string out;
    EXPECT_EQ(DosEditName(2, "A", "B", out), ERROR_INVALID_LEVEL);
}

}  // namespace
