// File copies through the layer: DosCopyBlock on both of its paths (the kernel's copy
// and read and write), holes, a full disk, simulated failures, sources that shrink or
// vanish; the metadata cp -a keeps (DosCopyMetadata), EAs through DosOpen2, the
// same-file test, and sources that are no files. Checked with the host's own tools.
#include <chrono>
#include <future>

#include "fs_copy_loop.h"
#include "fs_fixture.h"

namespace {

// Runs whole copies with CopyLikeTheEngine, and calls DosCopyBlock by hand on a pair from OpenPair
// where a failure or a change must fall between two blocks. Tests prepare and inspect files by
// host path while the layer gets the same files by drive letter, so results are judged by shell
// tools and not by the code under test. Os2DisableCopyRange picks the path a copy takes and
// Os2FailNextCalls plants a failure; both act outside the test object and must be set before the
// copy starts. Tests that lack root, a mount or a tool are skipped or leave out that part.
constexpr std::uint64_t kMiB = 1 << 20;

class CopyTest : public FsTest {
protected:
    std::vector<fs::path> mounts;

    void TearDown() override
    {
        // Unmounts in reverse order, since a later mount could lie inside an earlier one, and
        // before the base teardown, so that it finds plain folders.
        for (auto it = mounts.rbegin(); it != mounts.rend(); ++it) Run("umount " + Quote(it->string()));
        FsTest::TearDown();
    }

    // A tmpfs of the given size at base/name (root only); false when none can be made.
    bool MountTmpfs(const std::string& name, const std::string& size)
    {
        if (!IsRoot()) return false;
        const fs::path dir = base / name;
        fs::create_directories(dir);
        // The shell prints "ok" only when mount succeeded, so the captured output stands in for
        // the exit status.
        if (Run("mount -t tmpfs -o size=" + size + " tmpfs " + Quote(dir.string()) + " && echo ok") != "ok\n")
            return false;
        // Recorded only after a successful mount, so TearDown never unmounts a folder that was not
        // mounted.
        mounts.push_back(dir);
        return true;
    }

    static void MakeRandom(const fs::path& p, std::uint64_t size)
    {
        // Random bytes make a skipped, repeated or misplaced block show up in cmp, which a regular
        // pattern could hide.
        Run("head -c " + std::to_string(size) + " /dev/urandom > " + Quote(p.string()));
    }
    static bool SameData(const fs::path& a, const fs::path& b)
    {
        return Run("cmp " + Quote(a.string()) + " " + Quote(b.string()) + " && echo same") == "same\n";
    }
    static std::string Stat(const fs::path& p, const std::string& format)
    {
        std::string s = Run("stat -c " + Quote(format) + " " + Quote(p.string()));
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    // Every user xattr of a file in hex, as getfattr dumps them (without the file line).
    static std::string UserXattrs(const fs::path& p)
    {
        // The first line of the dump names the file and would differ between source and copy, so
        // it is cut off. A file without user xattrs gives an empty dump, which has no newline and
        // is returned as it is.
        const std::string dump = Run("getfattr -d -e hex " + Quote(p.string()));
        const std::size_t nl = dump.find('\n');
        return nl == std::string::npos ? dump : dump.substr(nl + 1);
    }
    // Opens a source and a new target for a copy by hand.
    static void OpenPair(const std::string& from, const std::string& to, HFILE& in, HFILE& out)
    {
        // Uses the same open flags as CopyLikeTheEngine, but passes no EAs. ASSERT_EQ returns only
        // from this helper, not from the calling test, so after a failed open the caller still
        // goes on with the handle values it passed in.
        std::uint16_t action = 0;
        ASSERT_EQ(DosOpen(from, in, action, 0, 1, OPEN_ACTION_OPEN_IF_EXISTS, 0x00C0), 0);
        ASSERT_EQ(DosOpen2(to, out, action, 0, 0, 0x0012, 0x11, nullptr), 0);
    }
};

TEST_F(CopyTest, DataOfEverySizeOnBothPaths)
{
    // The sizes sit on the edges of the 1 MiB block: nothing, less than one block, one byte short,
    // exact, one byte over, and many whole blocks.
    const std::uint64_t sizes[] = {0, 1, 64000, kMiB - 1, kMiB, kMiB + 1, 100 * kMiB};
    for (std::uint64_t size : sizes) MakeRandom(c / ("s" + std::to_string(size)), size);
    std::vector<std::pair<char, fs::path>> targets = {{'D', d}};  // the same file system as C:
    if (MountTmpfs("t", "256m")) targets.push_back({'T', base / "t"});  // another one: the kernel refuses
    // T: is mapped even when the mount failed; targets has no entry for it then, so nothing is
    // copied there.
    std::string drives = "C=" + c.string() + ";D=" + d.string() + ";T=" + (base / "t").string();
    MapDrives(drives, c);
    for (bool kernel : {true, false}) {
        Os2DisableCopyRange(!kernel);
        for (const auto& [letter, dir] : targets) {
            for (std::uint64_t size : sizes) {
                const std::string name = "s" + std::to_string(size);
                SCOPED_TRACE(std::string(kernel ? "kernel " : "read/write ") + letter + ": " + name);
                const CopyOutcome out = CopyLikeTheEngine("C:\\" + name, std::string(1, letter) + ":\\" + name);
                ASSERT_EQ(out.rc, 0);
                EXPECT_EQ(out.bytes, size);
                // For example, an empty file takes 1 call, exactly 1 MiB takes 2 (the block and
                // the empty end), and 1 MiB plus 1 byte takes 3.
                EXPECT_EQ(out.blocks, size / kMiB + (size % kMiB ? 1 : 0) + 1);  // one per MiB, then the end
                EXPECT_TRUE(SameData(c / name, dir / name));
                // Removed so that the second pass, by read and write, creates the target anew
                // instead of replacing the kernel's copy.
                fs::remove(dir / name);
            }
        }
    }
}

TEST_F(CopyTest, SparseFileKeepsItsHoles)
{
    // A hole first, data at 1 MiB, 2.5 GiB and 3 GiB, and a hole of 2 GiB at the end.
    const fs::path src = c / "sparse";
    // Sets only the length; no data is allocated yet, so the whole file starts as one hole.
    Run("truncate -s 5G " + Quote(src.string()));
    // Each seek counts 64 KiB units: 16 is 1 MiB, 40000 is 2500 MiB and 49152 is 3 GiB. Four units
    // are written at each, 768 KiB of data in all. Without conv=notrunc, dd would cut the file at
    // the seek position and the closing hole would be lost.
    for (const char* seek : {"16", "40000", "49152"})
        Run("dd if=/dev/urandom of=" + Quote(src.string()) + " bs=64K count=4 conv=notrunc status=none seek=" + seek);
    ASSERT_EQ(fs::file_size(src), 5ull << 30);
    for (bool kernel : {true, false}) {
        SCOPED_TRACE(kernel ? "kernel" : "read/write");
        Os2DisableCopyRange(!kernel);
        const CopyOutcome out = CopyLikeTheEngine("C:\\sparse", "D:\\sparse");
        ASSERT_EQ(out.rc, 0);
        EXPECT_EQ(out.bytes, 5ull << 30);  // holes count as copied
        EXPECT_EQ(fs::file_size(d / "sparse"), 5ull << 30);
        // Allocated blocks times block size gives the space really used. The limit of 4 MiB leaves
        // room for rounding around the 768 KiB of data, yet is far below the 5 GiB a filled copy
        // would need.
        EXPECT_LT(std::stoull(Stat(d / "sparse", "%b")) * std::stoull(Stat(d / "sparse", "%B")), 4 * kMiB);
        EXPECT_LT(std::stoull(Run("du -k " + Quote((d / "sparse").string()))), 4096u);
        // The data and the edges of the holes around it (reading all 5 GiB of zeros
        // would take the test most of a minute).
        for (std::uint64_t start : {0ull, 40000ull * 65536 - kMiB, (3ull << 30) - kMiB, (5ull << 30) - 4 * kMiB}) {
            // The offset applies to both files. The windows of 4 MiB start at the file's
            // beginning, 1 MiB before the second and third data areas, and 4 MiB before the end,
            // so each data area is compared together with the hole on either side.
            const std::string window = "-i " + std::to_string(start) + " -n " + std::to_string(4 * kMiB) + " ";
            EXPECT_EQ(Run("cmp " + window + Quote(src.string()) + " " + Quote((d / "sparse").string()) + " && echo same"),
                      "same\n") << start;
        }
        fs::remove(d / "sparse");
    }
}

TEST_F(CopyTest, PermissionBitsOwnerAndExactTimes)
{
    struct Row {
        const char* name;
        const char* mode;
        bool readOnly;  // the attribute word's R
        bool rootOnly;
    };
    // The expected R follows the owner's write bit alone: 444 and 464 lack it and count as
    // read-only, while 640 has it and does not.
    const Row rows[] = {
        {"script.sh", "755", false, false}, {"readonly", "444", true, false}, {"private", "640", false, false},
        {"groupwrite", "464", true, false},  // R, yet the group may write: kept exactly
        {"setuid", "4755", false, true},     // the set-ID bits stay with the source's owner
        {"sticky", "1777", false, false},
    };
    for (const Row& r : rows) {
        if (r.rootOnly && !IsRoot()) continue;
        SCOPED_TRACE(r.name);
        const fs::path src = c / r.name;
        Write(src, "#!/bin/sh\necho ok\n");
        Run("touch -d '2021-05-06 07:08:09.123456789' " + Quote(src.string()));
        if (IsRoot()) Run("chown 4242:4343 " + Quote(src.string()));
        // The mode is set last because a change of owner can clear the set-ID bits, and 4755 would
        // then no longer be what the source has.
        Run("chmod " + std::string(r.mode) + " " + Quote(src.string()));
        const std::string from = std::string("C:\\") + r.name, to = std::string("D:\\") + r.name;
        ASSERT_EQ(CopyLikeTheEngine(from, to).rc, 0);
        const fs::path dst = d / r.name;
        EXPECT_EQ(Stat(dst, "%a"), r.mode);
        EXPECT_EQ(Stat(dst, "%y"), Stat(src, "%y"));  // to the nanosecond
        if (IsRoot()) {
            EXPECT_EQ(Stat(dst, "%u:%g"), "4242:4343");
        }
        std::uint16_t attr = 0;
        ASSERT_EQ(DosQFileMode(to, attr), 0);
        EXPECT_EQ((attr & FILE_READONLY) != 0, r.readOnly);
    }
    ASSERT_EQ(Run(Quote((d / "script.sh").string())), "ok\n");  // still runs

    // The attribute word and the dates the copy set stand when they are not the source's.
    ASSERT_EQ(DosSetFileMode("D:\\private", FILE_READONLY), 0);
    FileStatus other{};
    other.fdateLastWrite = PackDate(1, 2, 2003);
    other.ftimeLastWrite = PackTime(4, 5, 6);
    ASSERT_EQ(DosSetPathInfo("D:\\private", 1, other), 0);
    // Called here with two paths, where CopyLikeTheEngine passes the open source handle.
    ASSERT_EQ(DosCopyMetadata("C:\\private", "D:\\private"), 0);
    EXPECT_EQ(Stat(d / "private", "%a"), "440");
    FileStatus now;
    ASSERT_EQ(DosQPathInfo("D:\\private", 1, now), 0);
    // The date set by hand differs from the source's 2021 date, so a metadata copy that overwrote
    // it would be seen here.
    EXPECT_EQ(now.fdateLastWrite, other.fdateLastWrite);
    EXPECT_EQ(DosCopyMetadata("C:\\private", "D:\\missing"), ERROR_FILE_NOT_FOUND);
}

TEST_F(CopyTest, EasTravelThroughDosOpen2AndTheLayersXattrsAsAttributes)
{
    if (!HaveTool("setfattr")) GTEST_SKIP() << "setfattr (package attr) is not installed";
    const fs::path src = c / "src";
    Write(src, "data");
    const std::string q = Quote(src.string());
    Run("setfattr -n user.bin -v 0x00ff0001feff00 " + q);  // any bytes, NULs among them
    Run("setfattr -n user.text -v hello " + q);
    // 6000 hex digits are a value of 3000 bytes, under a name that itself contains a dot.
    Run("setfattr -n user.dotted.name -v 0x" + std::string(6000, 'a') + " " + q);
    Run("setfattr -n user.KYP.NOTE -v kept " + q);
    Run("setfattr -n user.DOSATTRIB -v 0x3078323200 " + q);  // Samba's "0x22" and a NUL: hidden, archive
    // Makes sure the xattrs were really stored; otherwise the comparisons further down could pass
    // with two empty dumps.
    ASSERT_NE(UserXattrs(src).find("user.bin=0x00ff0001feff00"), std::string::npos);

    FeaList eas;
    ASSERT_EQ(DosQPathEAList("C:\\src", eas), 0);
    std::vector<std::string> names;
    for (const Fea& f : eas.list) names.push_back(f.name);
    // Sorted because the test does not rely on the order in which the layer lists EAs.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bin", "dotted.name", "text"}));  // the layer's own are no EAs

    // DosOpen2 alone gives the target the EAs and nothing of the layer's own.
    HFILE hf = 0;
    std::uint16_t action = 0;
    ASSERT_EQ(DosOpen2("D:\\bare", hf, action, 0, 0, 0x0012, 0x11, &eas), 0);
    DosClose(hf);
    const std::string bare = UserXattrs(d / "bare");
    EXPECT_EQ(bare.find("KYP"), std::string::npos);
    EXPECT_EQ(bare.find("DOSATTRIB"), std::string::npos);
    EXPECT_NE(bare.find("user.bin=0x00ff0001feff00"), std::string::npos);

    // The whole copy: exactly the source's user xattrs, Samba's form included.
    ASSERT_EQ(CopyLikeTheEngine("C:\\src", "D:\\copy").rc, 0);
    // The EA list left out user.KYP.NOTE and user.DOSATTRIB, so these can reach the copy only by
    // the steps after the data, DosSetFileMode and DosCopyMetadata.
    EXPECT_EQ(UserXattrs(d / "copy"), UserXattrs(src));
    FileStatus a, b;
    ASSERT_EQ(DosQPathInfo("C:\\src", 2, a), 0);
    ASSERT_EQ(DosQPathInfo("D:\\copy", 2, b), 0);
    EXPECT_EQ(b.cbList, a.cbList);
    // Shows that the attribute word is read from the Samba text: 0x22 is hidden (0x02) plus
    // archived (0x20).
    EXPECT_EQ(b.attrFile, FILE_HIDDEN | FILE_ARCHIVED);

    // A replaced target keeps none of its old EAs or layer xattrs.
    Write(d / "old", "old");
    Run("setfattr -n user.stale -v 1 " + Quote((d / "old").string()));
    Run("setfattr -n user.KYP.STALE -v 1 " + Quote((d / "old").string()));
    // The target exists with two xattrs the source lacks. Equal dumps afterwards mean that both
    // are gone, not merely that the source's were added.
    ASSERT_EQ(CopyLikeTheEngine("C:\\src", "D:\\old").rc, 0);
    EXPECT_EQ(UserXattrs(d / "old"), UserXattrs(src));
}

TEST_F(CopyTest, AclsTravelAndNoneIsInherited)
{
    if (!HaveTool("setfacl")) GTEST_SKIP() << "setfacl (package acl) is not installed";
    Write(c / "acl", "x");
    Write(c / "plain", "x");
    Run("setfacl -m u:65534:rw " + Quote((c / "acl").string()));
    fs::create_directories(d / "inherits");
    // A default ACL is handed down by the host to files created in the folder, so the copy of
    // "plain" starts with an entry its source never had, and the metadata step has to take it
    // away.
    Run("setfacl -d -m u:65534:rwx " + Quote((d / "inherits").string()));
    ASSERT_EQ(CopyLikeTheEngine("C:\\acl", "D:\\acl").rc, 0);
    ASSERT_EQ(CopyLikeTheEngine("C:\\plain", "D:\\inherits\\plain").rc, 0);
    // The header with the file name is left out so that outputs of two files can be compared, and
    // a file with nothing beyond the ordinary permission bits gives an empty string.
    auto acl = [&](const fs::path& p) { return Run("getfacl -cp --skip-base " + Quote(p.string())); };
    EXPECT_NE(acl(c / "acl"), "");
    EXPECT_EQ(acl(d / "acl"), acl(c / "acl"));
    EXPECT_EQ(acl(d / "inherits" / "plain"), "");  // as the source: none
    // Compared as well because the group bits of a file with an ACL show its mask, so a leftover
    // of the inherited ACL could also change the mode.
    EXPECT_EQ(Stat(d / "inherits" / "plain", "%a"), Stat(c / "plain", "%a"));
}

TEST_F(CopyTest, FileSystemWithoutUserXattrsGives282AndNoFile)
{
    if (!IsRoot()) GTEST_SKIP() << "mounting a ramfs needs root";
    const fs::path ram = base / "ram";
    fs::create_directories(ram);
    if (Run("mount -t ramfs ramfs " + Quote(ram.string()) + " && echo ok") != "ok\n")
        GTEST_SKIP() << "ramfs could not be mounted here";
    mounts.push_back(ram);
    Write(ram / "probe", "");
    // Whether ramfs stores user xattrs depends on the kernel, so it is tried on a probe file
    // first; where it does, the refusal expected below cannot occur.
    if (Run("setfattr -n user.probe -v 1 " + Quote((ram / "probe").string()) + " && echo ok") == "ok\n")
        GTEST_SKIP() << "ramfs keeps user xattrs on this kernel";
    MapDrives("C=" + c.string() + ";R=" + ram.string(), c);
    Write(c / "with", "eas");
    Run("setfattr -n user.note -v 1 " + Quote((c / "with").string()));
    Write(c / "without", "none");
    Run("chmod 750 " + Quote((c / "without").string()));
    const CopyOutcome out = CopyLikeTheEngine("C:\\with", "R:\\with");
    EXPECT_EQ(out.rc, ERROR_EAS_NOT_SUPPORTED);
    // The EAs are handed over with DosOpen2, so the refusal comes at the open, before any data,
    // and must leave no empty target behind.
    EXPECT_FALSE(fs::exists(ram / "with"));
    // A source without EAs passes a null list to DosOpen2, so the same file system accepts it and
    // data and mode still arrive.
    ASSERT_EQ(CopyLikeTheEngine("C:\\without", "R:\\without").rc, 0);
    EXPECT_EQ(Slurp(ram / "without"), "none");
    EXPECT_EQ(Stat(ram / "without", "%a"), "750");
}

TEST_F(CopyTest, SameFileTable)
{
    Write(c / "f.txt", "one");
    Write(d / "f.txt", "other drive, other file");
    Write(c / "other.txt", "two");
    fs::create_directories(c / "sub");
    fs::create_hard_link(c / "f.txt", c / "hard.txt");
    fs::create_symlink("f.txt", c / "sym.txt");
    fs::create_symlink("gone.txt", c / "dangling.txt");
    // E: and C: share one folder, which lets the same file be reached through two different drive
    // letters.
    MapDrives("C=" + c.string() + ";D=" + d.string() + ";E=" + c.string(), c);
    struct Row {
        const char *a, *b;
        bool same;
    };
    // Identity is that of the host file, not of the spelling: case, drive letter, hard link,
    // symbolic link and ".." all lead to the same file. A missing or dangling side is simply
    // different, with no error, and NUL does not count as the same file even as itself.
    const Row rows[] = {
        {"C:\\f.txt", "C:\\f.txt", true},        {"C:\\f.txt", "C:\\F.TXT", true},
        {"C:\\f.txt", "E:\\f.txt", true},        {"C:\\f.txt", "C:\\hard.txt", true},
        {"C:\\f.txt", "C:\\sym.txt", true},      {"C:\\SYM.TXT", "C:\\f.txt", true},
        {"C:\\f.txt", "C:\\sub\\..\\f.txt", true}, {"C:\\sub", "E:\\SUB", true},
        {"C:\\f.txt", "C:\\other.txt", false},   {"C:\\f.txt", "D:\\f.txt", false},
        {"C:\\f.txt", "C:\\missing.txt", false}, {"C:\\f.txt", "C:\\nodir\\f.txt", false},
        {"C:\\f.txt", "C:\\dangling.txt", false}, {"NUL", "NUL", false},
    };
    for (const Row& r : rows) {
        // Preset to the wrong answer, so a call that returns 0 without setting the result fails
        // the row.
        bool same = !r.same;
        EXPECT_EQ(DosQSameFile(r.a, r.b, same), 0) << r.a << " " << r.b;
        EXPECT_EQ(same, r.same) << r.a << " " << r.b;
    }
    // Preset to true to show that the call also clears the result when it fails.
    bool same = true;
    EXPECT_EQ(DosQSameFile("C:\\f.txt", "Q:\\f.txt", same), ERROR_INVALID_DRIVE);
    EXPECT_FALSE(same);
    // The copy refuses before the target is opened: the source keeps its data.
    EXPECT_EQ(CopyLikeTheEngine("C:\\f.txt", "E:\\F.TXT").rc, ERROR_ACCESS_DENIED);
    EXPECT_EQ(CopyLikeTheEngine("C:\\f.txt", "C:\\sym.txt").rc, ERROR_ACCESS_DENIED);
    EXPECT_EQ(Slurp(c / "f.txt"), "one");
}

TEST_F(CopyTest, SourcesThatAreNoFilesAreRefusedAtOnce)
{
    Run("mkfifo " + Quote((c / "fifo").string()));
    ASSERT_TRUE(fs::is_fifo(c / "fifo"));
    MapDrives("C=" + c.string() + ";D=" + d.string() + ";E=/dev", c);
    struct Row {
        const char* path;
        std::uint16_t openFlag, openMode;
    };
    const Row rows[] = {
        {"C:\\fifo", OPEN_ACTION_OPEN_IF_EXISTS, 0x00C0},     // a copy's or a viewer's source
        {"C:\\FIFO", OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE},
        {"C:\\fifo", 0x0012, 0x11},                            // a copy's target: replaced
        {"E:\\zero", OPEN_ACTION_OPEN_IF_EXISTS, 0x00C0},     // a device reached as a file
        {"E:\\null", 0x0012, 0x11},
    };
    for (const Row& r : rows) {
        // Opening a FIFO on the host can block until the other end is opened, so the open runs in
        // its own thread and a hang becomes a failure after 10 seconds instead of stopping the
        // whole program.
        auto open = std::async(std::launch::async, [&] {
            HFILE hf = 0;
            std::uint16_t action = 0;
            const APIRET rc = DosOpen(r.path, hf, action, 0, 0, r.openFlag, r.openMode);
            if (rc == 0) DosClose(hf);
            return rc;
        });
        if (open.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << r.path << ": the open waits for a peer";
            // Plays the missing peer, first as writer and then as reader, to release the stuck
            // open; without it the get() below would wait forever. The timeout keeps this shell
            // from hanging in turn.
            Run("timeout 5 sh -c 'echo x > " + (c / "fifo").string() + "; cat " + (c / "fifo").string() + "'");
        }
        EXPECT_EQ(open.get(), ERROR_ACCESS_DENIED) << r.path;
    }
    // The third row asked for a replacing open, which must not have turned the FIFO into a regular
    // file.
    EXPECT_TRUE(fs::is_fifo(c / "fifo"));
    EXPECT_EQ(CopyLikeTheEngine("C:\\fifo", "D:\\copy").rc, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(fs::exists(d / "copy"));

    // The devices the layer names stay usable as targets.
    MakeRandom(c / "data", 3 * kMiB + 7);
    const CopyOutcome out = CopyLikeTheEngine("C:\\data", "NUL");
    EXPECT_EQ(out.rc, 0);
    EXPECT_EQ(out.bytes, 3 * kMiB + 7);
}

TEST_F(CopyTest, SimulatedFailuresTable)
{
    MakeRandom(c / "src", 3 * kMiB + 5);
    struct Row {
        const char* call;
        int after;
        APIRET code;
        std::uint16_t side;
        std::int64_t left;  // size of the target afterwards, -1: none
    };
    // The second column is how many calls succeed before the failing one. The source has 3 MiB + 5
    // bytes, so "DosRead" after 2 leaves two blocks, 2 MiB, and "DosWrite" after 3 hits the last
    // block of 5 bytes. A failure on the source side keeps the target as it is, one on the target
    // side deletes it, and a failed DosOpen comes before the target is made.
    const Row rows[] = {
        {"DosRead", 0, ERROR_READ_FAULT, COPY_SIDE_SOURCE, 0},
        {"DosRead", 2, ERROR_READ_FAULT, COPY_SIDE_SOURCE, 2 * kMiB},  // what was written stays
        {"DosWrite", 0, ERROR_WRITE_FAULT, COPY_SIDE_TARGET, -1},      // a failed write removes it
        {"DosWrite", 3, ERROR_DISK_FULL, COPY_SIDE_TARGET, -1},
        {"DosCopyBlock", 3, ERROR_GEN_FAILURE, COPY_SIDE_SOURCE, 3 * kMiB},
        {"DosOpen", 0, ERROR_SHARING_VIOLATION, COPY_SIDE_SOURCE, -1},
        {"DosOpen2", 0, ERROR_ACCESS_DENIED, COPY_SIDE_TARGET, -1},
    };
    for (bool kernel : {true, false}) {
        Os2DisableCopyRange(!kernel);
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(kernel ? "kernel " : "read/write ") + r.call + " after " + std::to_string(r.after));
            Os2FailNextCalls(1, r.code, r.call, r.after);
            const CopyOutcome out = CopyLikeTheEngine("C:\\src", "D:\\dst");
            // Drops a failure that was never reached, so that it cannot strike in the next row.
            Os2ClearFailures();
            EXPECT_EQ(out.rc, r.code);
            EXPECT_EQ(out.side, r.side);
            if (r.left < 0) {
                EXPECT_FALSE(fs::exists(d / "dst"));
            } else {
                ASSERT_TRUE(fs::exists(d / "dst"));
                EXPECT_EQ(fs::file_size(d / "dst"), static_cast<std::uintmax_t>(r.left));
                EXPECT_EQ(Run("cmp -n " + std::to_string(r.left) + " " + Quote((c / "src").string()) + " " +
                              Quote((d / "dst").string()) + " && echo same"), "same\n");
            }
            std::error_code ec;
            // The error code overload is used because several rows leave no target to remove.
            fs::remove(d / "dst", ec);
        }
        // A retry after a failed read or write goes on where the copy stood.
        for (const char* call : {"DosRead", "DosWrite", "DosCopyBlock"}) {
            SCOPED_TRACE(std::string("retry after ") + call);
            HFILE in = 0, out = 0;
            OpenPair("C:\\src", "D:\\dst", in, out);
            // Lets the first block through and fails the second once. For "DosWrite" the block may
            // already have been read, so the retry is right only if the source position has not
            // moved past unwritten data.
            Os2FailNextCalls(1, ERROR_GEN_FAILURE, call, 1);
            std::uint64_t total = 0, n = 0;
            std::uint16_t side = 0;
            int failures = 0;
            // A correct run needs 6 calls: three full blocks, the 5-byte rest, the empty end and
            // the one failure. The limit of 20 stops a copy that never ends.
            for (int calls = 0; calls < 20; ++calls) {
                const APIRET rc = DosCopyBlock(in, out, kMiB, n, side);
                total += n;
                if (rc != 0) {
                    ++failures;
                    // A failed call must report no bytes, or the total would count that block
                    // twice after the retry.
                    EXPECT_EQ(n, 0u);
                    continue;
                }
                if (n == 0) break;
            }
            DosClose(out);
            DosClose(in);
            EXPECT_EQ(failures, 1);
            EXPECT_EQ(total, 3 * kMiB + 5);
            EXPECT_TRUE(SameData(c / "src", d / "dst"));
            fs::remove(d / "dst");
        }
    }
}

TEST_F(CopyTest, DiskFullGives112AndLeavesNoTarget)
{
    if (!MountTmpfs("small", "2m")) GTEST_SKIP() << "mounting a tmpfs needs root";
    MapDrives("C=" + c.string() + ";T=" + (base / "small").string(), c);
    MakeRandom(c / "big", 3 * kMiB);
    // Takes 1200 KiB of the 2 MiB, which leaves at most 848 KiB free. Neither a second copy of
    // this file nor the 3 MiB file fits, so both rows run out of space partway.
    MakeRandom(base / "small" / "half", 1200 * 1024);
    struct Row {
        const char *from, *to;  // T: to T: is the kernel's copy, C: to T: read and write
    };
    for (const Row& r : {Row{"T:\\half", "T:\\again"}, Row{"C:\\big", "T:\\big"}}) {
        SCOPED_TRACE(r.from);
        // By hand: what the target holds is what the blocks reported.
        HFILE in = 0, out = 0;
        OpenPair(r.from, r.to, in, out);
        std::uint64_t total = 0, n = 0;
        std::uint16_t side = 0;
        APIRET rc = 0;
        // With blocks of 256 KiB the free space is used up by the fourth call, so 10 calls are
        // ample and a copy that never fails still ends.
        for (int calls = 0; calls < 10 && rc == 0; ++calls) {
            rc = DosCopyBlock(in, out, 256 * 1024, n, side);
            total += n;
            if (rc == 0 && n == 0) break;
        }
        EXPECT_EQ(rc, ERROR_DISK_FULL);
        EXPECT_EQ(side, COPY_SIDE_TARGET);
        std::uint64_t pos = 0;
        // Moving by 0 from the current position changes nothing and returns where the handle
        // stands.
        ASSERT_EQ(DosChgFilePtr(out, 0, FILE_CURRENT, pos), 0);
        EXPECT_EQ(pos, total);
        ASSERT_EQ(DosChgFilePtr(in, 0, FILE_CURRENT, pos), 0);
        EXPECT_EQ(pos, total);  // the source stands at the same place
        DosClose(out);
        DosClose(in);
        // Frees the space and the name again, so the whole copy below starts under the same
        // conditions.
        DosDelete(r.to);
        // The engine's way: 112, and the target is gone.
        const CopyOutcome whole = CopyLikeTheEngine(r.from, r.to);
        EXPECT_EQ(whole.rc, ERROR_DISK_FULL);
        EXPECT_EQ(whole.side, COPY_SIDE_TARGET);
        // Skips the three characters of "T:\" to get the name within the mounted folder.
        EXPECT_FALSE(fs::exists(base / "small" / std::string(r.to + 3)));
    }
}

TEST_F(CopyTest, SourceThatShrinksOrVanishesEnds)
{
    struct Row {
        const char* what;
        bool sparse;
        std::int64_t cut;    // the source's size after the first block; -1: deleted
        std::uint64_t total; // what the copy gets in all
    };
    // The cut happens after 1 MiB has been copied. Cut to 1.5 MiB, the copy gets the remaining
    // half and totals 1.5 MiB; cut to 0.5 MiB, the position already lies past the end, so nothing
    // is added and the total stays 1 MiB. A deleted file gives all 4 MiB.
    const Row rows[] = {
        {"shrinks ahead", false, 3 * kMiB / 2, 3 * kMiB / 2},
        {"shrinks behind", false, kMiB / 2, kMiB},
        {"to nothing", false, 0, kMiB},
        {"vanishes", false, -1, 4 * kMiB},  // the open handle still reads it
        {"sparse shrinks ahead", true, 5 * kMiB / 2, 5 * kMiB / 2},
        {"sparse shrinks behind", true, kMiB / 2, kMiB},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const fs::path src = c / "src";
        if (r.sparse) {
            Run("truncate -s 4M " + Quote(src.string()));
            // Writes 64 KiB at 40 times 64 KiB, which is 2.5 MiB. The cut to 2.5 MiB in the
            // "ahead" row removes exactly this data, so the hole the copy is crossing now runs to
            // the new end.
            Run("dd if=/dev/urandom of=" + Quote(src.string()) + " bs=64K count=1 conv=notrunc status=none seek=40");
        } else {
            MakeRandom(src, 4 * kMiB);
        }
        // Kept in memory because the source is about to be cut or deleted and can no longer serve
        // for the comparison.
        const std::string before = Slurp(src);
        HFILE in = 0, out = 0;
        OpenPair("C:\\src", "D:\\dst", in, out);
        std::uint64_t total = 0, n = 0;
        std::uint16_t side = 0;
        ASSERT_EQ(DosCopyBlock(in, out, kMiB, n, side), 0);
        total += n;
        if (r.cut < 0) {
            fs::remove(src);
        } else {
            fs::resize_file(src, static_cast<std::uintmax_t>(r.cut));
        }
        // Counts blocks that still bring data; an end that is never reported would stop the loop
        // at 50 and fail the check below.
        int calls = 0;
        APIRET rc = 0;
        while ((rc = DosCopyBlock(in, out, kMiB, n, side)) == 0 && n > 0 && ++calls < 50) total += n;
        EXPECT_EQ(rc, 0);
        EXPECT_LT(calls, 50);
        DosClose(out);
        DosClose(in);
        EXPECT_EQ(total, r.total);
        EXPECT_EQ(Slurp(d / "dst"), before.substr(0, r.total));
        std::error_code ec;
        fs::remove(d / "dst", ec);
        fs::remove(src, ec);
    }
}

TEST_F(CopyTest, AsAUserReadOnlyDirectoryAndReadOnlyTarget)
{
    if (IsRoot()) {
        // Root ignores the permission bits this test depends on, so the test is run again as an
        // unprivileged user, and an empty verdict means that this run passed.
        const std::string verdict = RerunAsNobody();
        if (verdict == "unavailable") GTEST_SKIP() << "root passes every check and cannot run this as nobody";
        EXPECT_EQ(verdict, "");
        return;
    }
    Write(c / "src", "data");
    fs::create_directories(d / "locked");
    // Without the owner's write bit the folder can be read and entered, but no file can be created
    // in it.
    fs::permissions(d / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const CopyOutcome out = CopyLikeTheEngine("C:\\src", "D:\\locked\\dst");
    EXPECT_EQ(out.rc, ERROR_ACCESS_DENIED);
    EXPECT_EQ(out.side, COPY_SIDE_TARGET);
    EXPECT_FALSE(fs::exists(d / "locked" / "dst"));

    // A read-only copy still gets the layer's xattrs, which need a writable file.
    if (HaveTool("setfattr")) {
        // Set before the file becomes read-only, because an ordinary user needs write permission
        // to store a user xattr.
        Run("setfattr -n user.KYP.NOTE -v kept " + Quote((c / "src").string()));
        ASSERT_EQ(DosSetFileMode("C:\\src", FILE_READONLY | FILE_ARCHIVED), 0);
        // CopyLikeTheEngine sets the attribute word before it calls DosCopyMetadata, so the target
        // is already read-only when user.KYP.NOTE has to be written to it.
        ASSERT_EQ(CopyLikeTheEngine("C:\\src", "D:\\dst").rc, 0);
        EXPECT_EQ(Run("getfattr --only-values -n user.KYP.NOTE " + Quote((d / "dst").string())), "kept");
        EXPECT_EQ(Stat(d / "dst", "%a"), Stat(c / "src", "%a"));
        std::uint16_t attr = 0;
        ASSERT_EQ(DosQFileMode("D:\\dst", attr), 0);
        EXPECT_EQ(attr, FILE_READONLY | FILE_ARCHIVED);
    }
}

TEST_F(CopyTest, ReadOnlyFileSystemGives19)
{
    if (!MountTmpfs("ro", "1m")) GTEST_SKIP() << "mounting a tmpfs needs root";
    // Made read-only by a remount after the normal mount, so the file system exists and is
    // recorded for TearDown, but refuses new files.
    Run("mount -o remount,ro " + Quote((base / "ro").string()));
    MapDrives("C=" + c.string() + ";R=" + (base / "ro").string(), c);
    Write(c / "src", "data");
    const CopyOutcome out = CopyLikeTheEngine("C:\\src", "R:\\dst");
    EXPECT_EQ(out.rc, ERROR_WRITE_PROTECT);
    // The source opens normally on C:, so the failure has to be reported for the target's side.
    EXPECT_EQ(out.side, COPY_SIDE_TARGET);
}

}  // namespace
