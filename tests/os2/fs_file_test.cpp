// Files: open flags and modes, share modes, data, the refusals of delete, move and
// make-directory, devices, simulated and real failures, DosEditName.
#include <chrono>
#include <random>
#include <thread>

#include "fs_fixture.h"

namespace {

using FileTest = FsTest;
// The plain reading mode for opens whose access and sharing are not what is being tested.
constexpr std::uint16_t kRead = OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE;

TEST_F(FileTest, OpenFlagsAndActions)
{
    HFILE hf = 0;
    std::uint16_t action = 0;
    // Without the create action a missing file gives ERROR_OPEN_FAILED, not ERROR_FILE_NOT_FOUND.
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
    // The pointer stands at 10 from the seek above, so moving back 20 would land at -10.
    EXPECT_EQ(DosChgFilePtr(hf, -20, FILE_CURRENT, pos), ERROR_NEGATIVE_SEEK);
    // 6 GiB does not fit in 32 bits, so this checks that positions and sizes are 64 bits wide
    // throughout. The one byte written there makes the file 6 GiB + 1 long.
    ASSERT_EQ(DosChgFilePtr(hf, 6ll << 30, FILE_BEGIN, pos), 0);
    EXPECT_EQ(pos, 6ull << 30);
    ASSERT_EQ(DosWrite(hf, "z", 1, n), 0);
    FileStatus st;
    ASSERT_EQ(DosQFileInfo(hf, 1, st), 0);
    EXPECT_EQ(st.cbFile, (6ull << 30) + 1);
    EXPECT_EQ(st.attrFile, FILE_READONLY);
    ASSERT_EQ(DosClose(hf), 0);
    EXPECT_EQ(DosClose(hf), ERROR_INVALID_HANDLE);

    // The name differs only in case, yet it counts as the existing file, so no second file is
    // created beside it.
    EXPECT_EQ(DosOpen("C:\\NEW.TXT", hf, action, 0, 0, OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, kRead),
              ERROR_OPEN_FAILED);
    // Read-only binds later opens that want to write, unlike the open that created the file. The
    // attribute therefore has to be cleared before the replace below.
    EXPECT_EQ(DosOpen("C:\\new.txt", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE), ERROR_ACCESS_DENIED);
    ASSERT_EQ(DosSetFileMode("C:\\new.txt", 0), 0);
    ASSERT_EQ(DosOpen("C:\\new.txt", hf, action, 0, 0, OPEN_ACTION_REPLACE_IF_EXISTS,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE), 0);
    // The action tells the caller which branch was taken: an existing file was cut to the size
    // given, here 0.
    EXPECT_EQ(action, FILE_TRUNCATED);
    DosClose(hf);
    EXPECT_EQ(fs::file_size(c / "new.txt"), 0u);

    fs::create_directories(c / "dir");
    // Directories, the root included, exist but cannot be opened as files, hence access denied and
    // not open failed.
    EXPECT_EQ(DosOpen("C:\\dir", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kRead), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosOpen("C:\\", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kRead), ERROR_ACCESS_DENIED);
    // No file x was made, so an open that got as far as looking for it would give
    // ERROR_OPEN_FAILED. The bad access code is refused before that.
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
    // This succeeds although the first handle still denies reading. A caller that wants the
    // other's lock respected has to ask for a deny mode itself.
    ASSERT_EQ(DosOpen("C:\\shared", b, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kRead), 0);  // deny-none reader
    DosClose(b);
    DosClose(a);
    // Two readers that both deny writing do not conflict, since neither of them writes.
    ASSERT_EQ(DosOpen("C:\\shared", a, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE), 0);
    ASSERT_EQ(DosOpen("C:\\shared", b, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE), 0);
    DosClose(a);
    DosClose(b);
}

// A delete looks at the system's lock table before it tries a file's lock: a file that
// another program holds is refused as one held here is, and a lock this program takes
// just after a delete read the table is seen by the next delete.
TEST_F(FileTest, DeleteSeesShareLocksOfOtherProgramsAndItsOwnAtOnce)
{
    if (!HaveTool("flock")) GTEST_SKIP() << "flock (util-linux) is missing";
    Write(c / "free", "x");
    Write(c / "held", "x");
    Write(c / "mine", "x");
    EXPECT_EQ(DosDelete("C:\\free"), NO_ERROR);  // reads the table, which may be empty
    HFILE a = 0;
    std::uint16_t action = 0;
    ASSERT_EQ(DosOpen("C:\\mine", a, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE), 0);
    // The lock was taken right after the delete of "free" had read the table, so an answer from
    // that earlier reading would miss it and delete an open file.
    EXPECT_EQ(DosDelete("C:\\mine"), ERROR_SHARING_VIOLATION);
    DosClose(a);
    EXPECT_EQ(DosDelete("C:\\mine"), NO_ERROR);

    // Another program: flock(1) holds the file until its fifo is written.
    const fs::path fifo = c / ".go";
    ASSERT_EQ(Run("mkfifo " + Quote(fifo.string()) + " && echo ok"), "ok\n");
    const std::string holder = "flock -x " + Quote((c / "held").string()) + " cat " + Quote(fifo.string()) +
                               " >/dev/null 2>&1 &";
    // The trailing & makes the shell return at once, so 0 only means that the holder was started,
    // not that it has the lock yet. The polling below waits for that.
    ASSERT_EQ(std::system(holder.c_str()), 0);
    // With -n, flock gives up at once when the file is locked, and "held" is printed. On a free
    // file it runs true and prints nothing.
    const std::string probe = "flock -n -x " + Quote((c / "held").string()) + " true || echo held";
    bool held = false;
    // Up to 500 tries with pauses of 10 ms give the holder about five seconds before the test
    // fails.
    for (int i = 0; i < 500 && !held; ++i) {
        held = Run(probe) == "held\n";
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(held);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // older than the table's reading
    EXPECT_EQ(DosDelete("C:\\held"), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(fs::exists(c / "held"));
    // The temporary stream is closed at the end of the statement, so cat reads to the end of the
    // fifo and exits, and flock lets go of the file.
    std::ofstream(fifo) << "go\n";  // the holder ends
    bool gone = false;
    // The holder ends in its own time, so the probe is repeated until the lock is really gone; a
    // delete tried too early would be refused.
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = Run(probe).empty();
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(gone);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(DosDelete("C:\\held"), NO_ERROR);
}

TEST_F(FileTest, DeleteMoveAndMakeDirectoryRefusals)
{
    Write(c / "ro.txt", "keep");
    // Taking away all the write bits on the host is what makes the file read-only to the layer. A
    // Unix delete would look only at the directory's permissions, so the refusal comes from the
    // layer.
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
    // Ignoring case, the target name already exists, but it is the source itself. It must not be
    // refused like the moves onto b.txt above.
    ASSERT_EQ(DosMove("C:\\a.txt", "C:\\A.TXT"), 0);  // a case-only rename
    // Both spellings are checked on the host, because the layer would find the file under either.
    EXPECT_TRUE(fs::exists(c / "A.TXT"));
    EXPECT_FALSE(fs::exists(c / "a.txt"));
    // The refused move must leave the file on C:, where the next step picks it up.
    EXPECT_EQ(DosMove("C:\\A.TXT", "D:\\A.TXT"), ERROR_NOT_SAME_DEVICE);
    ASSERT_EQ(DosMove("C:\\A.TXT", "C:\\dir\\moved.txt"), 0);
    // A directory moved below itself would be cut off from the tree.
    EXPECT_EQ(DosMove("C:\\dir", "C:\\dir\\sub\\inside"), ERROR_ACCESS_DENIED);

    EXPECT_EQ(DosMkDir("C:\\dir"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosMkDir("C:\\DIR"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosMkDir("C:\\nope\\x"), ERROR_PATH_NOT_FOUND);
    ASSERT_EQ(DosMkDir("C:\\New Dir"), 0);
    EXPECT_TRUE(fs::is_directory(c / "New Dir"));
    EXPECT_EQ(DosRmDir("C:\\dir"), ERROR_ACCESS_DENIED);  // not empty
    // The current directory protects itself from removal and its parents from renaming, since
    // either would leave the drive with a current path that no longer exists. Going back to the
    // root lifts both refusals.
    ASSERT_EQ(DosChDir("C:\\dir\\sub"), 0);
    EXPECT_EQ(DosRmDir("C:\\dir\\sub"), ERROR_CURRENT_DIRECTORY);
    EXPECT_EQ(DosMove("C:\\dir", "C:\\dir2"), ERROR_CURRENT_DIRECTORY);
    ASSERT_EQ(DosChDir("C:\\"), 0);
    EXPECT_EQ(DosRmDir("C:\\dir\\sub"), 0);
    // For a missing directory the code is ERROR_PATH_NOT_FOUND, whereas deleting a missing file
    // gives ERROR_FILE_NOT_FOUND.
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
    // The device is recognised in lower case, behind a directory path and with an extension.
    // Reading it succeeds with 0 bytes, which is how the end of a file looks.
    ASSERT_EQ(DosOpen("C:\\any\\..\\nul.txt", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kRead), 0);
    char buf[4];
    EXPECT_EQ(DosRead(hf, buf, 4, n), 0);
    EXPECT_EQ(n, 0u);
    DosClose(hf);
    EXPECT_FALSE(fs::exists(c / "nul.txt"));
    // The device wins over a host file of that name (which is shown mangled).
    Write(c / "nul", "file");
    // Even with the create action allowed, the write goes to the device, and the host file keeps
    // its text.
    ASSERT_EQ(DosOpen("C:\\NUL", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE), 0);
    EXPECT_EQ(DosWrite(hf, "gone", 4, n), 0);
    DosClose(hf);
    EXPECT_EQ(Slurp(c / "nul"), "file");
    // COM ports count from 1 and ttyS devices from 0, so COM9 belongs to ttyS8. The check makes
    // sense only where that port is absent.
    if (!fs::exists("/dev/ttyS8")) {
        EXPECT_EQ(DosOpen("COM9", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kRead), ERROR_NOT_READY);
    }
}

TEST_F(FileTest, SimulatedFailuresLoseNothing)
{
    Write(c / "keep.txt", "original");
    // The failure is tied to DosWrite by name, so the DosOpen in between goes through and does not
    // use it up.
    Os2FailNextCalls(1, ERROR_DISK_FULL, "DosWrite");
    HFILE hf = 0;
    std::uint16_t action = 0;
    ASSERT_EQ(DosOpen("C:\\keep.txt", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE), 0);
    // Starts at 99 so that the failed write is seen to set the count to 0.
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
    // The one failure is used up, so the same delete now works: the simulated error left the file
    // as it was.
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
    // The block is four times the size of the file system, so the write is bound to run out of
    // space partway.
    std::string block(256 * 1024, 'x');
    std::uint32_t n = 0;
    EXPECT_EQ(DosWrite(hf, block.data(), static_cast<std::uint32_t>(block.size()), n), ERROR_DISK_FULL);
    EXPECT_LT(n, block.size());  // the part that was written is reported
    // The file has to be closed before the umount below, which refuses a file system with open
    // files.
    DosClose(hf);
    FsAllocate alloc;
    // Drives are numbered from A = 1, which makes T number 20; in the same way L is 12 further
    // down.
    ASSERT_EQ(DosQFSInfo(20, 1, alloc), 0);
    EXPECT_EQ(alloc.cUnitAvail, 0u);
    std::system(("umount " + Quote(small.string())).c_str());
}

TEST_F(FileTest, RefusalsOfTheUsersRights)
{
    // Permission bits do not stop root, so the test runs itself again as an unprivileged user and
    // takes over the verdict, where an empty string means that it passed. The checks below run
    // only in a process that is not root.
    if (IsRoot()) {
        const std::string verdict = RerunAsNobody();
        if (verdict == "unavailable") GTEST_SKIP() << "root passes every check and cannot run this as nobody";
        EXPECT_EQ(verdict, "");
        return;
    }
    fs::create_directories(c / "closed");
    Write(c / "closed" / "f", "");
    fs::permissions(c / "closed", fs::perms::none);
    EXPECT_EQ(List("C:\\closed\\*").size(), 0u);
    HDIR h = HDIR_CREATE;
    FileFindBuf buf;
    std::uint16_t count = 1;
    // The listing above just comes out empty; the find call itself shows that the reason is a
    // refusal, not an empty directory.
    EXPECT_EQ(DosFindFirst("C:\\closed\\*", h, 0x17, buf, count), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosChDir("C:\\closed"), ERROR_ACCESS_DENIED);
    FileStatus st;
    // Without search permission on the directory nobody can tell whether f exists, so the answer
    // is access denied, not "not found".
    EXPECT_EQ(DosQPathInfo("C:\\closed\\f", 1, st), ERROR_ACCESS_DENIED);

    // Searchable but not readable: names are found as typed, not in another case.
    fs::create_directories(c / "blind");
    Write(c / "blind" / "Exact.txt", "seen");
    fs::permissions(c / "blind", fs::perms::owner_exec);
    std::string s;
    ASSERT_EQ(ReadAll("C:\\blind\\Exact.txt", s), 0);
    EXPECT_EQ(s, "seen");
    // Finding a name in another case means reading the directory to compare its entries. That is
    // not allowed here, so the file counts as missing.
    EXPECT_EQ(ReadAll("C:\\blind\\EXACT.TXT", s), ERROR_OPEN_FAILED);

    // A directory the user may not write into.
    fs::create_directories(c / "locked");
    Write(c / "locked" / "in", "");
    // Reading and searching stay allowed, so the file is found, and each refusal comes from
    // changing the directory's entries. The move fails on its source side, although its target
    // directory is another one.
    fs::permissions(c / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(DosDelete("C:\\locked\\in"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosMkDir("C:\\locked\\sub"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(WriteNew("C:\\locked\\new", "x"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosMove("C:\\locked\\in", "C:\\out"), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::exists(c / "locked" / "in"));

    // A drive root the user may not change keeps its label.
    MapDrives("C=" + c.string() + ";L=" + (c / "locked").string(), c);
    FsInfo label;
    label.volumeLabel = "NOPE";
    EXPECT_EQ(DosSetFSInfo(12, 2, label), ERROR_ACCESS_DENIED);
    MapDrives("C=" + c.string() + ";L=/", c);
    EXPECT_EQ(DosSetFSInfo(12, 2, label), ERROR_ACCESS_DENIED);  // not the user's own
}

TEST_F(FileTest, WholeDriveAccessOnAFloppyImage)
{
    if (!HaveTool("mkfs.fat")) GTEST_SKIP() << "mkfs.fat (package dosfstools) is not installed";
    const fs::path img = base / "floppy.img";
    ASSERT_EQ(Run("mkfs.fat -C -n KYPDISK " + Quote(img.string()) + " 1440 >/dev/null && echo ok"), "ok\n");
    fs::create_directories(base / "fd");
    // The part after the comma names the image that whole-drive access reads, next to the
    // directory that serves ordinary files.
    MapDrives("C=" + c.string() + ";A=" + (base / "fd").string() + "," + img.string(), c);
    HFILE hf = 0;
    std::uint16_t action = 0;
    // With OPEN_FLAGS_DASD the name is a bare drive, and the handle reads the raw sectors of the
    // disk instead of a file.
    ASSERT_EQ(DosOpen("A:", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_FLAGS_DASD | OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE), 0);
    std::uint8_t sector[512];
    std::uint32_t n = 0;
    ASSERT_EQ(DosRead(hf, sector, sizeof sector, n), 0);
    ASSERT_EQ(n, 512u);
    EXPECT_EQ(sector[510], 0x55);
    EXPECT_EQ(sector[511], 0xAA);
    // FAT boot sector fields are stored low byte first. 2880 sectors of 512 bytes make 1474560
    // bytes, the 1440 KiB asked of mkfs.fat.
    EXPECT_EQ(sector[11] | (sector[12] << 8), 512);          // bytes per sector
    EXPECT_EQ(sector[19] | (sector[20] << 8), 2880);         // sectors of a 1.44 MB disk
    // The label field is 11 bytes wide and padded with blanks, so the 7 letters are followed by 4
    // spaces.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sector) + 43, 11), "KYPDISK    ");
    std::uint64_t pos = 0;
    ASSERT_EQ(DosChgFilePtr(hf, 512, FILE_BEGIN, pos), 0);  // the first FAT
    ASSERT_EQ(DosRead(hf, sector, 3, n), 0);
    EXPECT_EQ(sector[0], 0xF0);  // media byte of a 1.44 MB disk
    EXPECT_EQ(sector[1], 0xFF);
    ASSERT_EQ(DosClose(hf), 0);
    EXPECT_EQ(Run("fsck.fat -n " + Quote(img.string()) + " >/dev/null && echo clean"), "clean\n");

    // Three different refusals: C: is mapped but has no image, Q: is not mapped at all, and A: has
    // an image that is gone, which is answered like a drive with no disk in it.
    EXPECT_EQ(DosOpen("C:", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_FLAGS_DASD), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(DosOpen("Q:", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_FLAGS_DASD), ERROR_INVALID_DRIVE);
    fs::remove(img);
    EXPECT_EQ(DosOpen("A:", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_FLAGS_DASD), ERROR_NOT_READY);
}

TEST_F(FileTest, CopyThroughTheLayerKeepsDataEasDatesAndAttributes)
{
    // What a file copy does: EAs read at level 4, the target made with them by
    // DosOpen2, the data in blocks, then dates and attributes.
    std::string data;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 300000; ++i) data.push_back(static_cast<char>(random()));
    Write(c / "src.bin", data);
    FeaList eas;
    eas.list = {Fea{0, ".TYPE", {0xFD, 0xFF, 3, 0, 'B', 'i', 'n'}}, Fea{0, "KEY", {'v'}}};
    ASSERT_EQ(DosSetPathEAs("C:\\src.bin", eas), 0);
    FileStatus stamp{};
    stamp.fdateLastWrite = PackDate(2, 3, 2001);
    stamp.ftimeLastWrite = PackTime(4, 5, 6);
    // The date is set after the data and the EAs are in place, because writing the data moves the
    // last-write stamp.
    ASSERT_EQ(DosSetPathInfo("C:\\src.bin", 1, stamp), 0);
    ASSERT_EQ(DosSetFileMode("C:\\src.bin", FILE_ARCHIVED | FILE_READONLY), 0);

    std::vector<std::uint8_t> feaBytes;
    ASSERT_EQ(DosQPathInfo("C:\\src.bin", 4, feaBytes, 65496), 0);
    FeaList got;
    ASSERT_EQ(FeaListFromBytes(feaBytes.data(), feaBytes.size(), got), 0);
    HFILE in = 0, out = 0;
    std::uint16_t action = 0;
    // Opened in another case than it was created in, so the copy also relies on the lookup
    // ignoring case.
    ASSERT_EQ(DosOpen("C:\\SRC.BIN", in, action, 0, 1, OPEN_ACTION_OPEN_IF_EXISTS, 0x00C0), 0);
    FileStatus srcStatus;
    ASSERT_EQ(DosQFileInfo(in, 1, srcStatus), 0);
    ASSERT_EQ(DosOpen2("D:\\dst.bin", out, action, 0, 0, 0x0012, 0x11, &got), 0);
    std::vector<char> block(64000);
    std::uint32_t n = 0, written = 0;
    // 300000 bytes make four full blocks of 64000 and a last one of 44000. The loop also ends on a
    // read error, which would leave the copy short; cmp finds that below.
    while (DosRead(in, block.data(), static_cast<std::uint32_t>(block.size()), n) == 0 && n > 0) {
        ASSERT_EQ(DosWrite(out, block.data(), n, written), 0);
        ASSERT_EQ(written, n);
    }
    DosClose(out);
    DosClose(in);
    // Done after the close, since any later write would replace the copied last-write stamp. The
    // read-only attribute follows as the last step.
    ASSERT_EQ(DosSetPathInfo("D:\\dst.bin", 1, srcStatus, DSPI_WRTTHRU), 0);
    ASSERT_EQ(DosSetFileMode("D:\\dst.bin", srcStatus.attrFile), 0);

    EXPECT_EQ(Run("cmp " + Quote((c / "src.bin").string()) + " " + Quote((d / "dst.bin").string()) + " && echo same"),
              "same\n");
    if (HaveTool("getfattr")) {
        EXPECT_EQ(Run("getfattr --only-values -n user.KEY " + Quote((d / "dst.bin").string())), "v");
    }
    FileStatus dst;
    ASSERT_EQ(DosQPathInfo("D:\\dst.bin", 2, dst), 0);
    EXPECT_EQ(dst.fdateLastWrite, stamp.fdateLastWrite);
    EXPECT_EQ(dst.ftimeLastWrite, stamp.ftimeLastWrite);
    EXPECT_EQ(dst.attrFile, FILE_ARCHIVED | FILE_READONLY);
    EXPECT_EQ(dst.cbList, FeaListSize(eas));
    EXPECT_EQ(dst.cbFile, data.size());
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
        {"C:\\DIR\\FILE.C", "*.H", "FILE.H"}, {"ABC.TXT", "?.X", "A.X"},
        {"AB", "??.?", "AB"},              {"A.B.C", "?.?.?", "A.B.C"},
        {"NAME.EXT", "*.", "NAME"},        {"A.TXT", "??X.*", "AX.TXT"},
    };
    for (const Row& r : rows) {
        std::string out;
        // The row is printed on failure, because the line number is the same for all of them.
        ASSERT_EQ(DosEditName(1, r.source, r.edit, out), 0) << r.source << " " << r.edit;
        EXPECT_EQ(out, r.target) << r.source << " " << r.edit;
    }
    std::string out;
    EXPECT_EQ(DosEditName(2, "A", "B", out), ERROR_INVALID_LEVEL);
}

}  // namespace
