// CopyOneFile on real files: the data of every size on both of the layer's paths, holes,
// EAs, dates, attributes and permission bits, the same-file refusal, a full disk, Esc,
// simulated read and write failures, sources that are no files or change under the
// copy, and a target directory that refuses; the window's texts and figures.
#include "fileops/copy_fixture.h"

#include <algorithm>

#include "base/format.h"
#include "base/shared.h"
#include "fileops/copy_internal.h"

namespace {

using namespace copytest;

// Adds nothing to the fixture but gives the suite its name, which RerunAsNobody reads back to
// start a single test again.
class CopyEngine : public CopyFixture {};

// The copy's "Bytes written:" and "Total:" rows of the window text.
constexpr int BytesRow = 6;
// Figure reads the number in a row of the window text and gives "" when the row shows none. A row
// added to the window above these two would shift both constants.
constexpr int TotalRow = 8;

std::string Grouped(std::uint64_t n) { return FormatNumber(n, 0, NumGrouped); }

TEST_F(CopyEngine, DataOfEverySizeOnBothPathsAndTheWindowsTexts)
{
    // The sizes sit at the edges: nothing at all, exactly one MiB, one byte more, one byte over a
    // copy block so that a second, tiny block is needed, and a file of many blocks.
    const std::uint64_t sizes[] = {0, MiB, MiB + 1, CopyBlockBytes + 1, 100 * MiB};
    std::uint64_t total = 0;
    // The first pass lets the layer copy inside the kernel; the second turns that off, so the same
    // sizes go through separate reads and writes.
    for (bool kernel : {true, false}) {
        Os2DisableCopyRange(!kernel);
        for (std::uint64_t size : sizes) {
            const std::string name = "s" + std::to_string(size);
            SCOPED_TRACE(std::string(kernel ? "kernel " : "read/write ") + name);
            MakeRandom(c / name, size);
            const CopyRun run = Copy("C:\\" + name, "D:\\" + name);
            ASSERT_EQ(run.rc, 0);
            EXPECT_TRUE(SameData(c / name, d / name));
            // The sum runs on through both passes, because the batch figure is not reset between
            // copies. The window's first figure is for the single file, the second for all copied
            // so far.
            total += size;
            EXPECT_EQ(Figure(run.window, BytesRow), Grouped(size)) << run.window;
            EXPECT_EQ(Figure(run.window, TotalRow), Grouped(total)) << run.window;
            EXPECT_NE(run.window.find(name), std::string::npos) << run.window;
            for (const char* label : {" Bytes written:", "        Total:", " Current data rate:"})
                EXPECT_NE(run.window.find(label), std::string::npos) << run.window;
            // Both files go before the next size, so the second pass finds no old target and the
            // disk never has to hold all sizes together.
            fs::remove(d / name);
            fs::remove(c / name);
        }
    }
    EXPECT_EQ(CopyStats.batchBytes, total);
}

TEST_F(CopyEngine, TheRateShowsOnlyPast100000BytesInItsWindow)
{
    // Exactly 100,000 bytes is the largest size that still shows no rate; the threshold asks for
    // more than that.
    MakeRandom(c / "small", 100000);
    CopyRun run = Copy("C:\\small", "D:\\small");
    ASSERT_EQ(run.rc, 0);
    EXPECT_EQ(run.window.find("B/s"), std::string::npos) << run.window;
    // A large copy takes some milliseconds: the rate is shown.
    MakeRandom(c / "large", 64 * MiB);
    run = Copy("C:\\large", "D:\\large");
    ASSERT_EQ(run.rc, 0);
    EXPECT_NE(run.window.find("B/s"), std::string::npos) << run.window;
}

TEST(CopyRate, TextKeepsItsPlace)
{
    const struct {
        std::uint64_t rate;
        const char* text;
    } rows[] = {
        {100, "   100 KB/s"}, {99999, "99,999 KB/s"}, {100000, "   100 MB/s"}, {1953125, " 1,953 MB/s"},
    };
    // The texts are all 11 characters wide, so a new figure covers the old one completely. From
    // 100,000 KB/s on, the unit changes and the rate is divided by 1000: 1953125 becomes 1,953
    // MB/s, its remainder cut off.
    for (const auto& r : rows) EXPECT_EQ(RateText(r.rate), r.text);
}

TEST(CopyRate, WindowOfFiveSecondsAndTheThreshold)
{
    // Rate is bytes divided by elapsed milliseconds. 5,000,000 over 5,000 ms gives 1000; over
    // 5,001 ms it gives 999, rounded down, and starts a new window. In the last row the counter
    // passes its 32-bit end: 256 ms before it and 744 after it make 1000 ms, so the unsigned
    // difference still gives 3000.
    const struct {
        std::uint64_t bytes;
        std::uint32_t start, now;
        bool shown;
        std::uint64_t rate;
        bool restarted;
    } rows[] = {
        {100000, 0, 1000, false, 0, false},         // not more than 100,000
        {100001, 0, 1000, true, 100, false},        // bytes per millisecond are KB/s
        {5000000, 0, 0, false, 0, false},           // no time has passed
        {5000000, 1000, 6000, true, 1000, false},   // 5,000 ms: still the same window
        {5000000, 1000, 6001, true, 999, true},     // older: a new window starts
        {3000000, 0xFFFFFF00u, 0x000002E8u, true, 3000, false},  // the counter wrapped
    };
    for (const auto& r : rows) {
        // Each row gets a new record, because NextRate changes it when a window ends.
        CopyStatsRecord stats;
        stats.rateBytes = r.bytes;
        stats.rateStart = r.start;
        std::uint64_t rate = 0;
        EXPECT_EQ(NextRate(stats, r.now, rate), r.shown) << r.bytes << " " << r.now;
        // When no rate is due, only the return value counts, and the output number is left
        // unchecked.
        if (r.shown) {
            EXPECT_EQ(rate, r.rate);
        }
        // A restart sets the start to now and the byte count to zero. Both are tested together,
        // since the row with no elapsed time has start equal to now without any restart.
        EXPECT_EQ(stats.rateStart == r.now && stats.rateBytes == 0, r.restarted);
    }
}

TEST_F(CopyEngine, SparseFileKeepsItsHoles)
{
    const fs::path src = c / "sparse";
    // truncate only sets the length, so the 5 GiB file begins as one single hole.
    Shell("truncate -s 5G " + Q(src));
    // Two islands of 256 KiB are written, at 1 MiB and at 40000 times 64 KiB. notrunc keeps dd
    // from cutting the file off behind them.
    for (const char* seek : {"16", "40000"})
        Shell("dd if=/dev/urandom of=" + Q(src) + " bs=64K count=4 conv=notrunc status=none seek=" + seek);
    const CopyRun run = Copy("C:\\sparse", "D:\\sparse");
    ASSERT_EQ(run.rc, 0);
    EXPECT_EQ(fs::file_size(d / "sparse"), 5ull << 30);
    // du counts the space really taken, in KiB. The data amounts to 512 KiB, so the limit of 4096
    // leaves room for the file system's own use but fails a copy that filled the holes.
    EXPECT_LT(std::stoull(Shell("du -k " + Q(d / "sparse"))), 4096u);
    // The holes count as written: the figure is the full length of the file, not the space it
    // takes up.
    EXPECT_EQ(Figure(run.window, BytesRow), Grouped(5ull << 30));
    // Comparing 4 MiB at three places avoids reading 5 GiB twice. The first covers the island at 1
    // MiB, the second starts 1 MiB before the far island, and the last lies in the hole at the
    // end.
    for (std::uint64_t start : {0ull, 40000ull * 65536 - MiB, (5ull << 30) - 4 * MiB}) {
        const std::string range = "-i " + std::to_string(start) + " -n " + std::to_string(4 * MiB) + " ";
        EXPECT_EQ(Shell("cmp " + range + Q(src) + " " + Q(d / "sparse") + " && echo same"), "same\n") << start;
    }
}

TEST_F(CopyEngine, KeepsWhatCpKeeps)
{
    if (!HaveTool("setfattr")) GTEST_SKIP() << "setfattr (package attr) is not installed";
    struct Row {
        const char* name;
        const char* mode;
        std::uint16_t attr;  // set through the layer after the mode
    };
    const Row rows[] = {
        {"script.sh", "755", 0},
        {"readonly.txt", "644", FILE_READONLY},
        {"hidden.sys", "640", FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED},
        {"empty", "600", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const fs::path src = c / r.name;
        Write(src, std::string(r.name) == "empty" ? "" : "#!/bin/sh\necho ok\n");
        Shell("setfattr -n user.comment -v 0xfdff0500" + std::string("68656c6c6f") + " " + Q(src));
        Shell("setfattr -n user.bin -v 0x00ff00 " + Q(src));
        Shell("setfattr -n user.\xe5\xa0\xb1\xe5\x91\x8a -v report " + Q(src));  // a name of no code page
        Shell("setfattr -n user.KYP.NOTE -v kept " + Q(src));                          // the layer's own
        // The permission bits are set before the attributes, because a later chmod could undo what
        // the read-only attribute did to them.
        Shell("chmod " + std::string(r.mode) + " " + Q(src));
        // Only root can give a file to another owner, so owner and group are set, and later
        // compared, in that case alone.
        if (IsRoot()) Shell("chown 4242:4343 " + Q(src));
        if (r.attr) {
            ASSERT_EQ(DosSetFileMode(std::string("C:\\") + r.name, r.attr), 0);
        }
        Shell("touch -a -d '2020-01-02 03:04:05.5' " + Q(src));
        // The dates come after the content, since writing moves the modification time. The
        // fraction down to the nanosecond shows whether the copy keeps more than whole seconds.
        Shell("touch -m -d '2021-05-06 07:08:09.123456789' " + Q(src));
        // The list is taken before the copy, so it would also reveal EAs that the copy itself
        // added to the target.
        const std::string before = UserXattrs(src);

        ASSERT_EQ(Copy(std::string("C:\\") + r.name, std::string("D:\\") + r.name).rc, 0);
        const fs::path dst = d / r.name;
        EXPECT_EQ(Stat(dst, "%y"), Stat(src, "%y"));
        // Reading the source moved its access time (relatime); the copy has the one it
        // had before, to the two seconds the packed dates keep.
        EXPECT_EQ(Stat(dst, "%x").substr(0, 18), "2020-01-02 03:04:0");
        EXPECT_EQ(UserXattrs(dst), before);  // the EAs, and the attributes' own xattr
        EXPECT_EQ(Stat(dst, "%a"), Stat(src, "%a"));
        EXPECT_TRUE(SameData(src, dst));
        if (IsRoot()) {
            EXPECT_EQ(Stat(dst, "%u:%g"), "4242:4343");
        }
        // The attributes are also compared through the layer, the way a program using it sees
        // them, and not only through the host's bits and xattrs.
        std::uint16_t a = 0, b = 0;
        ASSERT_EQ(DosQFileMode(std::string("C:\\") + r.name, a), 0);
        ASSERT_EQ(DosQFileMode(std::string("D:\\") + r.name, b), 0);
        EXPECT_EQ(b, a);
    }
    // Running the copied script needs both its execute bit and its intact content.
    EXPECT_EQ(Shell(Q(d / "script.sh")), "ok\n");  // still runs
}

TEST_F(CopyEngine, ReplacesAnExistingTargetWholly)
{
    Write(c / "new", "short");
    // The old target is much longer than the new source, so any part of it that survived would
    // show up behind "short".
    Write(d / "old", std::string(3 * MiB, 'x'));
    // The old file's EAs must go along with its data; merging them with the source's would leave
    // user.stale in place.
    if (HaveTool("setfattr")) Shell("setfattr -n user.stale -v gone " + Q(d / "old"));
    ASSERT_EQ(Copy("C:\\new", "D:\\old").rc, 0);
    EXPECT_EQ(Slurp(d / "old"), "short");
    if (HaveTool("getfattr")) {
        EXPECT_EQ(UserXattrs(d / "old").find("stale"), std::string::npos);
    }
}

TEST_F(CopyEngine, EaListsBeyond64KBAreCopiedWhole)
{
    if (!HaveTool("setfattr")) GTEST_SKIP() << "setfattr (package attr) is not installed";
    if (!MountTmpfs("t", "16m")) GTEST_SKIP() << "a file system with large EAs needs a tmpfs (root)";
    Map("T=" + (base / "t").string());
    const fs::path src = base / "t" / "src";
    Write(src, "data");
    // Every value is 80,000 hex digits, which is 40,000 bytes. Each EA alone stays below 64 KB,
    // and the two together pass it.
    for (const char* name : {"user.one", "user.two"})
        Shell("setfattr -n " + std::string(name) + " -v 0x" + std::string(2 * 40000, 'a') + " " + Q(src));
    std::uint32_t size = 0;
    FileStatus status;
    ASSERT_EQ(DosQPathInfo("T:\\src", 2, status), 0);
    size = status.cbList;
    // Checks the setup itself: were the list smaller, the copy would succeed without ever meeting
    // the case this test is about.
    ASSERT_GT(size, 65496u);
    ASSERT_EQ(Copy("T:\\src", "T:\\dst").rc, 0);
    EXPECT_EQ(UserXattrs(base / "t" / "dst"), UserXattrs(src));
}

TEST_F(CopyEngine, ATargetWithoutEasTakesTheDataAfterAQuestion)
{
    if (!HaveTool("setfattr")) GTEST_SKIP() << "setfattr (package attr) is not installed";
    if (!IsRoot()) GTEST_SKIP() << "mounting a ramfs needs root";
    const fs::path ram = base / "ram";
    fs::create_directories(ram);
    // The word ok is printed only if the mount succeeded, so any failure, whatever its message,
    // leads to a skip.
    if (Shell("mount -t ramfs ramfs " + Q(ram) + " && echo ok") != "ok\n") GTEST_SKIP() << "no ramfs here";
    mounts.push_back(ram);
    // The probe asks the file system itself. If it does accept a user EA, the question under test
    // would never come, so there is nothing to check here.
    if (Shell("touch " + Q(ram / "probe") + " && setfattr -n user.x -v 1 " + Q(ram / "probe") + " && echo kept") ==
        "kept\n")
        GTEST_SKIP() << "ramfs keeps user EAs on this kernel";
    fs::remove(ram / "probe");
    Map("R=" + ram.string());
    Write(c / "src", "data");
    Shell("setfattr -n user.note -v hello " + Q(c / "src"));
    // No: nothing is made.
    CopyRun run = Copy("C:\\src", "R:\\dst", {{"Continue ?", 'N'}});
    // The refusal is reported with the EA error and not as a cancellation, and it comes before a
    // target is made.
    EXPECT_EQ(run.rc, ERROR_EAS_NOT_SUPPORTED);
    EXPECT_FALSE(fs::exists(ram / "dst"));
    // Yes: the data without the EAs.
    run = Copy("C:\\src", "R:\\dst", {{"The extended attributes cannot be copied there", 'Y'}});
    EXPECT_EQ(run.rc, 0);
    EXPECT_EQ(Slurp(ram / "dst"), "data");
}

TEST_F(CopyEngine, SameFileIsRefusedBeforeAnythingIsOpenedForWriting)
{
    // The file is large enough that a truncated or partly overwritten source could not be mistaken
    // for the whole one.
    MakeRandom(c / "a.txt", 2 * MiB);
    const std::string data = Slurp(c / "a.txt");
    fs::create_hard_link(c / "a.txt", c / "hard");
    fs::create_symlink("a.txt", c / "sym");
    Map("E=" + c.string());
    // Every row leads to a.txt by another way. Comparing names could catch the first two, but the
    // hard link and the other drive letter are recognised only by the identity of the file.
    const struct {
        const char* what;
        const char* target;
    } rows[] = {
        {"the same name", "C:\\a.txt"},       {"another case", "C:\\A.TXT"},
        {"another drive letter", "E:\\a.txt"}, {"a hard link", "C:\\hard"},
        {"a symbolic link", "C:\\sym"},         {"a relative path", "a.txt"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const CopyRun run = Copy("C:\\a.txt", r.target, {{"Source and target are the same file", KEY_ENTER}});
        EXPECT_EQ(run.rc, ERROR_ACCESS_DENIED);
        // Opening the target for writing would have emptied the source as well, since they are one
        // file, so the full content shows that the check came first.
        EXPECT_EQ(Slurp(c / "a.txt"), data);
        EXPECT_EQ(Figure(run.window, BytesRow), "");  // nothing was copied
    }
    // After all six refusals the batch total is still zero.
    EXPECT_EQ(CopyStats.batchBytes, 0u);
}

TEST_F(CopyEngine, DiskFullDeletesTheTargetFirstAndRetryCopiesTheWholeFileAgain)
{
    if (!MountTmpfs("small", "4m")) GTEST_SKIP() << "mounting a tmpfs needs root";
    Map("T=" + (base / "small").string());
    const fs::path small = base / "small";
    MakeRandom(c / "big", 3 * MiB);
    // Of the 4 MiB the filler takes 2, so the 3 MiB file runs out of space midway. The first try
    // therefore writes something before it fails.
    MakeRandom(small / "filler", 2 * MiB);
    bool goneBeforeQuestion = false;
    const CopyRun run = Copy("C:\\big", "T:\\big",
                             {{"Retry ?", 'Y', [&] {
                                   // Looked up while the question is still open: the broken copy
                                   // must be gone by then, not only after the answer. Removing the
                                   // filler next leaves enough room for the whole 3 MiB.
                                   goneBeforeQuestion = !fs::exists(small / "big");
                                   fs::remove(small / "filler");  // room for the second try
                               }}});
    EXPECT_TRUE(goneBeforeQuestion);
    ASSERT_EQ(run.rc, 0);
    EXPECT_TRUE(SameData(c / "big", small / "big"));
    // The figures go on from where they stood: more than the file, and the totals agree.
    EXPECT_GT(CopyStats.batchBytes, 3 * MiB + MiB);
    // Both rows include the bytes of the failed try, which are not taken back, so the file's
    // figure is larger than the file.
    EXPECT_EQ(Figure(run.window, BytesRow), Grouped(CopyStats.batchBytes));
    EXPECT_EQ(Figure(run.window, TotalRow), Grouped(CopyStats.batchBytes));

    // No: 112, and no target.
    fs::remove(small / "big");
    // The filler is made again, so the second part meets the same lack of space as the first.
    MakeRandom(small / "filler", 2 * MiB);
    const CopyRun refused = Copy("C:\\big", "T:\\big", {{"Retry ?", 'N'}});
    EXPECT_EQ(refused.rc, ERROR_DISK_FULL);
    EXPECT_FALSE(fs::exists(small / "big"));
}

TEST_F(CopyEngine, EscAndNoLeaveNoTargetEscAndYesCopiesOn)
{
    MakeRandom(c / "src", 12 * MiB);
    // A read failure in the middle stops the copy at a box; Esc is typed behind the
    // answer, so the next block sees it.
    bool partial = false;
    // One DosRead is let through and the second fails, so the question comes with the first block
    // already written.
    Os2FailNextCalls(1, ERROR_READ_FAULT, "DosRead", 1);
    CopyRun run = Copy("C:\\src", "D:\\dst",
                       {{"Retry ?", 'Y', {}, {KEY_ESC}},
                        {"Continue ?", 'N', [&] { partial = fs::exists(d / "dst") && fs::file_size(d / "dst") > 0; }}});
    // This proves that a target with data in it existed at the question, so its absence afterwards
    // is due to the cancelled copy removing it.
    EXPECT_TRUE(partial);
    EXPECT_EQ(run.rc, RC_CANCELLED);
    EXPECT_FALSE(fs::exists(d / "dst"));

    // The window's Cancel button does what Esc does.
    run = Copy("C:\\src", "D:\\dst", {{"Continue ?", 'N'}}, [] {
        vterm::Click(ProgressButtons->row, ProgressButtons->left + 2);
        // The click takes a moment to arrive. Waiting until it is pending makes sure the copy
        // finds it when it looks, instead of finishing first.
        testsupport::WaitFor([] { return MousePending() != 0; });
    });
    EXPECT_EQ(run.rc, RC_CANCELLED);
    EXPECT_FALSE(fs::exists(d / "dst"));

    // Esc before the first block, then Yes: the whole file.
    Os2FailNextCalls(1, ERROR_READ_FAULT, "DosRead", 0);
    // Nothing is let through here, so the very first read fails, and Esc is already waiting when
    // the copy starts again.
    run = Copy("C:\\src", "D:\\dst", {{"Retry ?", 'Y', {}, {KEY_ESC}}, {"Continue ?", 'Y'}});
    EXPECT_EQ(run.rc, 0);
    EXPECT_TRUE(SameData(c / "src", d / "dst"));
}

TEST_F(CopyEngine, SimulatedFailuresTable)
{
    // Three full blocks and a short one, so failures can be placed before, between and after whole
    // blocks.
    const std::uint64_t size = 3 * CopyBlockBytes + 12345;
    MakeRandom(c / "src", size);
    // The source gets an old date, so a target that never received the source's dates can be told
    // apart from one that did.
    Shell("touch -d '2001-02-03 04:05:06' " + Q(c / "src"));
    if (HaveTool("setfattr")) Shell("setfattr -n user.note -v hello " + Q(c / "src"));
    // The states of the target after a run: complete, cut off after one block, absent, or complete
    // in its data but without the EAs.
    enum class Disk { Whole, FirstBlock, None, WholeWithoutEas };
    // A failed read keeps what was written, and Retry reads on from there, so the figure ends at
    // the file's size. A failed write deletes the target, and Retry starts over: one block of the
    // first try plus the whole file gives CopyBlockBytes + size.
    const struct {
        const char* call;
        // The number of calls let through before the failure: 0 hits the first call, 1 the second.
        int after;
        APIRET code;
        const char* box;  // "" none
        KeyCode answer;
        int rc;
        Disk disk;
        std::int64_t written;  // "Bytes written:" at the end; -1: no figure (nothing was read)
        int failures = 1;      // calls that fail one after another
    } rows[] = {
        {"DosRead", 1, ERROR_READ_FAULT, "Retry ?", 'N', ERROR_READ_FAULT, Disk::FirstBlock, CopyBlockBytes},
        {"DosRead", 1, ERROR_READ_FAULT, "Retry ?", 'Y', 0, Disk::Whole, size},
        {"DosCopyBlock", 2, ERROR_READ_FAULT, "Retry ?", 'Y', 0, Disk::Whole, size},
        {"DosWrite", 1, ERROR_WRITE_FAULT, "Retry ?", 'N', ERROR_WRITE_FAULT, Disk::None, CopyBlockBytes},
        {"DosWrite", 1, ERROR_WRITE_FAULT, "Retry ?", 'Y', 0, Disk::Whole, CopyBlockBytes + size},
        {"DosWrite", 0, ERROR_DISK_FULL, "Retry ?", 'N', ERROR_DISK_FULL, Disk::None, 0},
        {"DosOpen", 0, ERROR_SHARING_VIOLATION, "Retry ?", 'N', ERROR_SHARING_VIOLATION, Disk::None, -1},
        {"DosOpen", 0, ERROR_SHARING_VIOLATION, "Retry ?", 'Y', 0, Disk::Whole, size},
        // The target is made new first, then (it may exist) replaced: both fail.
        {"DosOpen2", 0, ERROR_ACCESS_DENIED, "Retry ?", 'N', ERROR_ACCESS_DENIED, Disk::None, -1, 2},
        {"DosOpen2", 0, ERROR_ACCESS_DENIED, "Retry ?", 'Y', 0, Disk::Whole, size, 2},
        {"DosQFileEAList", 0, ERROR_ACCESS_DENIED, "C:\\src", KEY_ENTER, 0, Disk::WholeWithoutEas, size},
        {"DosSetPathInfo", 0, ERROR_ACCESS_DENIED, "", 0, 0, Disk::Whole, size},
        {"DosCopyMetadata", 0, ERROR_ACCESS_DENIED, "", 0, 0, Disk::Whole, size},
    };
    const std::string data = Slurp(c / "src");
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.call) + " x" + std::to_string(r.failures) + " after " + std::to_string(r.after) + " answered " +
                     static_cast<char>(r.answer));
        std::error_code ec;
        // Every row starts without a target, since the one before may have left one. The error
        // code keeps a failed removal from throwing.
        fs::remove(d / "dst", ec);
        Os2FailNextCalls(r.failures, r.code, r.call, r.after);
        std::vector<Answer> answers;
        // An empty text means that the failure raises no box, so no answer is queued for it.
        if (*r.box) answers.push_back({r.box, r.answer});
        const CopyRun run = Copy("C:\\src", "D:\\dst", answers);
        // Failures not used up by this row are dropped, so that they cannot strike in the next
        // one.
        Os2ClearFailures();
        EXPECT_EQ(run.rc, r.rc);
        EXPECT_EQ(Figure(run.window, BytesRow), r.written < 0 ? "" : Grouped(static_cast<std::uint64_t>(r.written)))
            << run.window;
        switch (r.disk) {
        case Disk::Whole:
        case Disk::WholeWithoutEas:
            EXPECT_EQ(Slurp(d / "dst"), data);
            if (HaveTool("getfattr")) {
                // Both sides are bool: the EA must be found for Whole and must be missing for
                // WholeWithoutEas.
                EXPECT_EQ(UserXattrs(d / "dst").find("user.note") != std::string::npos, r.disk == Disk::Whole);
            }
            break;
        case Disk::FirstBlock:
            // The part that stays after a refused retry is exactly the first block of the source,
            // not merely something of that length.
            EXPECT_EQ(Slurp(d / "dst"), data.substr(0, CopyBlockBytes));
            EXPECT_NE(Stat(d / "dst", "%Y"), Stat(c / "src", "%Y"));  // the dates are not the source's
            break;
        case Disk::None: EXPECT_FALSE(fs::exists(d / "dst")); break;
        }
        // Whatever failed, and however it was answered, the source must come through unchanged.
        EXPECT_EQ(Slurp(c / "src"), data);
    }
}

TEST_F(CopyEngine, SourcesThatAreNoFilesAreRefusedAtOnce)
{
    // Opening a FIFO for reading normally waits for a writer. None exists here, so a copy that
    // opened it that way would hang instead of failing.
    Shell("mkfifo " + Q(c / "fifo"));
    fs::create_directories(c / "dir");
    std::vector<const char*> names = {"fifo", "dir"};
    // Making a device node takes root's rights and may be refused even then, so the name joins the
    // list only if mknod succeeded.
    if (IsRoot() && Shell("mknod " + Q(c / "null") + " c 1 3 && echo ok") == "ok\n") names.push_back("null");
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const CopyRun run = Copy(std::string("C:\\") + name, "D:\\dst", {{"Retry ?", 'N'}});
        EXPECT_EQ(run.rc, ERROR_ACCESS_DENIED);
        EXPECT_FALSE(fs::exists(d / "dst"));
    }
    // A missing source gives its box; the system's own files are passed over quietly.
    EXPECT_EQ(Copy("C:\\missing", "D:\\dst", {{"Retry ?", 'N'}}).rc, ERROR_OPEN_FAILED);
    // The test creates neither of these files. A result of 0 without any box therefore shows that
    // they are recognised by name before an open could fail as it does for the missing one.
    for (const char* name : {"C:\\SWAPPER.DAT", "C:\\EA DATA. SF"}) {
        EXPECT_EQ(Copy(name, "D:\\dst").rc, 0);
        EXPECT_FALSE(fs::exists(d / "dst"));
    }
}

TEST_F(CopyEngine, ADeviceAsTargetTakesTheDataAndIsNeverRemoved)
{
    MakeRandom(c / "src", 3 * MiB);
    // The device name stands without a drive, and the result is checked by its code alone, as
    // there is no file to look at afterwards.
    EXPECT_EQ(Copy("C:\\src", "NUL").rc, 0);
    // Cancelled: no box about a copy left behind, for there is none.
    const CopyRun run = Copy("C:\\src", "NUL", {{"Continue ?", 'N'}}, [] { testsupport::QueueKey(KEY_ESC); });
    EXPECT_EQ(run.rc, RC_CANCELLED);
}

TEST_F(CopyEngine, SourceThatVanishesOrShrinksUnderTheCopy)
{
    // The copy waits at the retry box with one block written. A cut to half a block puts the end
    // behind the read position, so nothing more comes and one block stays. A cut to two blocks
    // yields one more. A deleted file remains readable through its open handle, so all three
    // arrive.
    const struct {
        const char* what;
        std::int64_t cut;     // the source's size while the copy waits; -1: deleted
        std::uint64_t total;  // what the copy holds in the end
    } rows[] = {
        {"vanishes", -1, 3 * CopyBlockBytes},  // the open file is still read whole
        {"shrinks behind the copy", static_cast<std::int64_t>(CopyBlockBytes / 2), CopyBlockBytes},
        {"shrinks ahead of it", static_cast<std::int64_t>(2 * CopyBlockBytes), 2 * CopyBlockBytes},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // The source is made anew for every row, because the one before deleted or shortened it.
        MakeRandom(c / "src", 3 * CopyBlockBytes);
        const std::string before = Slurp(c / "src");
        Os2FailNextCalls(1, ERROR_READ_FAULT, "DosRead", 1);
        const CopyRun run = Copy("C:\\src", "D:\\dst", {{"Retry ?", 'Y', [&] {
                                                              if (r.cut < 0) fs::remove(c / "src");
                                                              else fs::resize_file(c / "src", static_cast<std::uintmax_t>(r.cut));
                                                          }}});
        // Reaching an early end of the source is no error: the copy ends normally with what it was
        // able to read.
        EXPECT_EQ(run.rc, 0);
        EXPECT_EQ(Slurp(d / "dst"), before.substr(0, r.total));
        fs::remove(d / "dst");
    }
}

// Root passes every permission check: the refusals a user meets are shown by running the
// test once more as "nobody". Returns "" when it passed, "unavailable" when it could not
// run, else its output.
std::string RerunAsNobody()
{
    if (!HaveTool("setpriv")) return "unavailable";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The filter is built from the running test's own suite and name, so the second process runs
    // this test and no other.
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    // The link in /proc leads to the running program, which makes the call independent of the
    // current directory and of how the test was started.
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    const std::string out = Shell("setpriv --reuid=65534 --regid=65534 --clear-groups " + Quote(exe) +
                                " --gtest_filter=" + Quote(filter));
    // Without a RUN line the test never began, for example because that user may not execute the
    // program. That says nothing about the copy, so it is not reported as a failure.
    if (out.find("[ RUN      ]") == std::string::npos) return "unavailable";
    // A skipped test must not pass for a successful one, so the output has to name one passed test
    // and no skipped one.
    const bool passed = out.find("[  PASSED  ] 1 test.") != std::string::npos &&
                        out.find("[  SKIPPED ]") == std::string::npos;
    return passed ? std::string() : out;
}

TEST_F(CopyEngine, ATargetDirectoryThatRefuses)
{
    // The second process is not root, so it goes past this branch and runs the checks below; this
    // also keeps it from starting a third.
    if (IsRoot()) {
        const std::string verdict = RerunAsNobody();
        if (verdict == "unavailable") GTEST_SKIP() << "root passes every check and cannot run this as nobody";
        EXPECT_EQ(verdict, "");
        return;
    }
    MakeRandom(c / "src", 3 * CopyBlockBytes);
    fs::create_directories(d / "locked");
    // Read and search permission without write: the directory can be entered and listed, but no
    // entry can be made in it.
    fs::permissions(d / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    CopyRun run = Copy("C:\\src", "D:\\locked\\dst", {{"Retry ?", 'N'}});
    EXPECT_EQ(run.rc, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(fs::exists(d / "locked" / "dst"));

    // Read-only while the copy runs: the cancelled copy cannot be removed, and says so.
    fs::create_directories(d / "later");
    // The failing second read holds the copy at its box after dst was created, and at that point
    // the directory is locked. Writing goes on through the open handle, but deleting a file needs
    // write permission on its directory, so removal after the cancelled copy fails.
    Os2FailNextCalls(1, ERROR_READ_FAULT, "DosRead", 1);
    run = Copy("C:\\src", "D:\\later\\dst",
               {{"Retry ?", 'Y',
                 [&] { fs::permissions(d / "later", fs::perms::owner_read | fs::perms::owner_exec); },
                 {KEY_ESC}},
                {"Continue ?", 'N'},
                {"The incomplete copy could not be removed", KEY_ENTER}});
    // The failed removal has its own message, but the result remains the cancellation that the
    // user asked for.
    EXPECT_EQ(run.rc, RC_CANCELLED);
    // Write permission is given back, as the file left in the directory could not be deleted
    // without it.
    fs::permissions(d / "later", fs::perms::owner_all);
}

}  // namespace
