// The file comparison: the byte comparison against cmp on a table of pairs (a
// difference past 4 GiB in sparse files, a prefix, a FIFO), reads that come short or
// fail, the result lines, the dialog and the list "Compare Results" with every kind of
// line, a cancel, bad directories and files that went away, and the Compare button of
// the overwrite question with the comparison installed.
#include "fileops/copy_fixture.h"

#include <atomic>
#include <cstring>

#include "app/app.h"
#include "base/shared.h"
#include "fileops/compare.h"
#include "fileops/compare_internal.h"
#include "panel/entries.h"
#include "ui/progress.h"

namespace {

using namespace copytest;

constexpr std::uint64_t GiB = std::uint64_t{1} << 30;


// cmp's verdict as our offset: -1 for equal files, else the 0-based offset of the first
// difference (cmp counts from 1 and says "char N" or "byte N" by version; "EOF on A
// after byte N" is a difference at N, "EOF on A which is empty" one at 0).
std::int64_t CmpOffset(const fs::path& a, const fs::path& b)
{
    const std::string out = Shell("(LC_ALL=C cmp " + Q(a) + " " + Q(b) + " 2>&1)");
    if (out.empty()) return -1;
    if (const std::size_t at = out.find("after byte "); at != std::string::npos) return std::stoll(out.substr(at + 11));
    if (out.find("empty") != std::string::npos) return 0;
    for (const char* word : {"differ: char ", "differ: byte "})
        if (const std::size_t at = out.find(word); at != std::string::npos)
            return std::stoll(out.substr(at + std::strlen(word))) - 1;
    ADD_FAILURE() << "cmp said: " << out;
    return -2;
}

std::string Line(const std::string& result, const std::string& name)
{
    std::string text = result;
    text.resize(std::max<std::size_t>(40, text.size() + 1), ' ');
    return text + name;
}

class Compare : public CopyFixture {
protected:
    void SetUp() override
    {
        CopyFixture::SetUp();
        // The panel's entries stand in the current directory, C:'s root.
        entries_ = NewEntryArray("test");
        SetFileComparer(CompareFiles);
    }
    void TearDown() override
    {
        SetFileComparer(nullptr);
        FreeEntryArray(entries_);
        CopyFixture::TearDown();
    }

    // An entry of C:'s root as a directory read gives it (name, size, the mark).
    void AddEntry(const std::string& name, bool marked = true)
    {
        FileEntry& e = (*entries_)[++count_];
        e.name = name;
        std::error_code ec;
        e.size = fs::is_regular_file(c / name, ec) ? fs::file_size(c / name) : 0;
        e.marked = marked ? 1 : 0;
    }

    // CompareWithDirectory with the dialog answered by Enter (its preset is dir) and the
    // list read, then left with Esc. The list's screen goes to listScreen.
    int CompareAgainst(const std::string& dir, std::vector<Answer> before = {})
    {
        std::vector<Answer> answers = {{"Compare to files in directory:", KEY_ENTER}};
        answers.insert(answers.end(), before.begin(), before.end());
        answers.push_back({"Compare Results", KEY_ESC, [&] { listScreen_ = vterm::Screen(); }});
        return Ask<int>([&] { return CompareWithDirectory(*entries_, count_, dir); }, answers);
    }
    bool Listed(const std::string& line) const { return listScreen_.find(line) != std::string::npos; }

    EntryArray* entries_ = nullptr;
    int count_ = 0;
    std::string listScreen_;
};

// ---- The pieces --------------------------------------------------------------------------------

TEST(ComparePieces, FillBlockReadsOnAfterShortCounts)
{
    // A reader that gives at most 3 bytes a call, then a failure once 10 were given.
    const std::string data = "0123456789ABCDEF";
    std::size_t at = 0;
    int calls = 0;
    const BlockReader shortReads = [&](char* buffer, std::uint32_t want, std::uint32_t& got) -> APIRET {
        ++calls;
        got = static_cast<std::uint32_t>(std::min<std::size_t>({want, 3, data.size() - at}));
        std::memcpy(buffer, data.data() + at, got);
        at += got;
        return NO_ERROR;
    };
    char block[32] = {};
    std::uint32_t got = 0;
    EXPECT_EQ(FillBlock(shortReads, block, 10, got), NO_ERROR);
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(std::string(block, got), "0123456789");
    EXPECT_EQ(calls, 4);
    // The end: what is left, and the call that gives 0.
    EXPECT_EQ(FillBlock(shortReads, block, 32, got), NO_ERROR);
    EXPECT_EQ(std::string(block, got), "ABCDEF");

    const BlockReader failing = [&](char* buffer, std::uint32_t, std::uint32_t& got) -> APIRET {
        if (calls++ > 5) return ERROR_READ_FAULT;
        buffer[0] = 'x';
        got = 1;
        return NO_ERROR;
    };
    calls = 0;
    EXPECT_EQ(FillBlock(failing, block, 32, got), ERROR_READ_FAULT);
    EXPECT_EQ(got, 6u);
}

TEST(ComparePieces, FirstDifference)
{
    std::string a(10000, 'a'), b = a;
    EXPECT_EQ(FirstDifference(a.data(), 10000, b.data(), 10000), -1);
    EXPECT_EQ(FirstDifference(a.data(), 0, b.data(), 0), -1);
    b[0] = 'b';
    EXPECT_EQ(FirstDifference(a.data(), 10000, b.data(), 10000), 0);
    b[0] = 'a';
    b[9999] = 'b';
    EXPECT_EQ(FirstDifference(a.data(), 10000, b.data(), 10000), 9999);
    b[4096] = 'b';
    EXPECT_EQ(FirstDifference(a.data(), 10000, b.data(), 10000), 4096);
    // Equal as far as both go: the shorter one's end.
    EXPECT_EQ(FirstDifference(a.data(), 4000, b.data(), 10000), 4000);
    EXPECT_EQ(FirstDifference(a.data(), 10000, b.data(), 0), 0);
}

TEST(ComparePieces, ResultLinesAndTargets)
{
    EXPECT_EQ(CompareResultLine(CompareOutcome::Equal, -1, 5, 5, "A.TXT"), Line("Ok", "A.TXT"));
    EXPECT_EQ(CompareResultLine(CompareOutcome::NotFound, -1, 5, 0, "A.TXT"), Line("Not found", "A.TXT"));
    EXPECT_EQ(CompareResultLine(CompareOutcome::DifferentSizes, -1, 1234, 999, "A.TXT"),
              Line("Diff. sizes      1,234(S) 999(T)", "A.TXT"));
    EXPECT_EQ(CompareResultLine(CompareOutcome::Mismatch, 4096, 5, 5, "A.TXT"),
              Line("Byte mismatch at offset: 4096", "A.TXT"));
    EXPECT_EQ(CompareResultLine(CompareOutcome::Error, -1, 5, 5, "A.TXT"), Line("A open/read error occured", "A.TXT"));
    EXPECT_EQ(CompareResultLine(CompareOutcome::Cancelled, -1, 5, 5, "A.TXT"), Line("Cancelled", "A.TXT"));
    // An offset past 4 GiB keeps every digit, and the name stays apart from it.
    EXPECT_EQ(CompareResultLine(CompareOutcome::Mismatch, 12345678901234567, 5, 5, "A"),
              "Byte mismatch at offset: 12345678901234567 A");
    // Sizes that differ only above 32 bits are no equal sizes.
    EXPECT_NE(CompareResultLine(CompareOutcome::DifferentSizes, -1, 4 * GiB + 7, 7, "A").find("(T)"), std::string::npos);

    EXPECT_EQ(CompareTarget("D:\\DIR", "A.TXT"), "D:\\DIR\\A.TXT");
    EXPECT_EQ(CompareTarget("D:\\", "C:\\SRC\\A.TXT"), "D:\\A.TXT");
    EXPECT_EQ(CompareTarget("D:\\DIR\\", "X:A.TXT"), "D:\\DIR\\A.TXT");
}

// ---- CompareFiles against cmp -------------------------------------------------------------------

TEST_F(Compare, PairsAgainstCmp)
{
    const std::string base = "The quick brown fox jumps over the lazy dog. " + std::string(200000, 'z');
    struct Pair {
        const char* what;
        std::string a, b;
    };
    std::string last = base;
    last.back() = 'Y';
    std::string first = base;
    first[0] = 't';
    std::string block = base;
    block[static_cast<std::size_t>(CompareBlockBytes % base.size())] = '!';
    const Pair pairs[] = {
        {"equal", base, base},
        {"at byte 0", base, first},
        {"at the last byte", base, last},
        {"a prefix of the other", base.substr(0, 1000), base},
        {"the other a prefix", base, base.substr(0, 199999)},
        {"empty files", "", ""},
        {"one empty", "", "x"},
        {"inside a block", base, block},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.what);
        Write(c / "a", p.a);
        Write(d / "b", p.b);
        std::int64_t mismatch = -5;
        EXPECT_EQ(CompareFiles("C:\\a", "D:\\b", 0, mismatch), 0);
        EXPECT_EQ(mismatch, CmpOffset(c / "a", d / "b"));
    }
    // A start offset beyond both ends compares nothing.
    Write(c / "a", "abc");
    Write(d / "b", "abd");
    std::int64_t mismatch = -5;
    EXPECT_EQ(CompareFiles("C:\\a", "D:\\b", 100, mismatch), 0);
    EXPECT_EQ(mismatch, -1);
    EXPECT_EQ(CompareFiles("C:\\a", "D:\\b", 1, mismatch), 0);
    EXPECT_EQ(mismatch, 2);
}

TEST_F(Compare, ADifferenceAfterFourGiBInSparseFiles)
{
    // Both files are holes but for one byte past 2^32 in one of them and their last one.
    const std::uint64_t size = 4 * GiB + 3 * CompareBlockBytes;
    for (const fs::path& p : {c / "big", d / "big"}) Shell("truncate -s " + std::to_string(size) + " " + Q(p));
    const std::uint64_t where = 4 * GiB + 17;
    Shell("printf 'x' | dd of=" + Q(d / "big") + " bs=1 seek=" + std::to_string(where) + " conv=notrunc status=none");
    std::int64_t mismatch = -5;
    EXPECT_EQ(CompareFiles("C:\\big", "D:\\big", 0, mismatch), 0);
    EXPECT_EQ(mismatch, static_cast<std::int64_t>(where));
    EXPECT_EQ(mismatch, CmpOffset(c / "big", d / "big"));
    // From a start past the difference they agree to their end.
    EXPECT_EQ(CompareFiles("C:\\big", "D:\\big", where + 1, mismatch), 0);
    EXPECT_EQ(mismatch, -1);
}

TEST_F(Compare, AFifoIsRefusedAtOnce)
{
    Shell("mkfifo " + Q(c / "fifo"));
    Write(d / "fifo", "");
    std::int64_t mismatch = 0;
    const int rc = Ask<int>([&] { return CompareFiles("C:\\fifo", "D:\\fifo", 0, mismatch); },
                            {{"C:\\fifo", KEY_ENTER}});
    EXPECT_EQ(rc, ERROR_ACCESS_DENIED);
    EXPECT_EQ(mismatch, -1);
}

TEST_F(Compare, AReadThatFailsIsShownWithItsFile)
{
    MakeRandom(c / "a", 3 * CompareBlockBytes + 5);
    Shell("cp " + Q(c / "a") + " " + Q(d / "a"));
    std::int64_t mismatch = 0;
    std::string box;
    // The third read of the comparison (the second block of the source) fails.
    Os2FailNextCalls(1, ERROR_READ_FAULT, "DosRead", 2);
    const int rc = Ask<int>([&] { return CompareFiles("C:\\a", "D:\\a", 0, mismatch); },
                            {{"00030", KEY_ENTER, [&] { box = vterm::Screen(); }}});
    EXPECT_EQ(rc, ERROR_READ_FAULT);
    EXPECT_NE(box.find("C:\\a"), std::string::npos) << box;
    EXPECT_EQ(box.find("D:\\a"), std::string::npos) << box;
}

// ---- The marked files against a directory ---------------------------------------------------

TEST_F(Compare, EveryKindOfResultLine)
{
    fs::create_directories(d / "dir");
    Write(c / "same.txt", "same data");
    Write(d / "same.txt", "same data");
    Write(c / "first.txt", "abcdef");
    Write(d / "first.txt", "Xbcdef");
    Write(c / "late.bin", std::string(100000, 'q') + "a");
    Write(d / "late.bin", std::string(100000, 'q') + "b");
    Write(c / "sizes.txt", std::string(1234, 's'));
    Write(d / "sizes.txt", std::string(999, 's'));
    Write(c / "missing.txt", "only here");
    Write(c / "dir", "a file here, a directory there");
    Write(c / "empty", "");
    Write(d / "empty", "");
    Write(c / "unmarked.txt", "x");
    for (const char* name : {"same.txt", "first.txt", "late.bin", "sizes.txt", "missing.txt", "dir", "empty"})
        AddEntry(name);
    AddEntry("unmarked.txt", false);
    EXPECT_EQ(CompareAgainst("D:\\"), 0);
    EXPECT_TRUE(Listed(" Files searched in path: D:\\")) << listScreen_;
    EXPECT_TRUE(Listed(Line("Ok", "same.txt"))) << listScreen_;
    EXPECT_TRUE(Listed(Line("Byte mismatch at offset: 0", "first.txt"))) << listScreen_;
    EXPECT_TRUE(Listed(Line("Byte mismatch at offset: 100000", "late.bin"))) << listScreen_;
    EXPECT_TRUE(Listed(Line("Diff. sizes      1,234(S) 999(T)", "sizes.txt"))) << listScreen_;
    EXPECT_TRUE(Listed(Line("Not found", "missing.txt"))) << listScreen_;
    EXPECT_TRUE(Listed(Line("Not found", "dir"))) << listScreen_;
    EXPECT_TRUE(Listed(Line("Ok", "empty"))) << listScreen_;
    EXPECT_FALSE(Listed("unmarked.txt")) << listScreen_;
    EXPECT_TRUE(Listed("Ok: 2   Different: 3   Not found: 2   Errors: 0")) << listScreen_;
    // Nothing was changed on either side.
    EXPECT_EQ(Slurp(d / "first.txt"), "Xbcdef");
    EXPECT_EQ(Slurp(c / "first.txt"), "abcdef");
}

TEST_F(Compare, NothingMarkedListsOnlyTheOpeningLines)
{
    Write(c / "a", "x");
    AddEntry("a", false);
    EXPECT_EQ(CompareAgainst("D:\\"), 0);
    EXPECT_TRUE(Listed("/   3")) << listScreen_;
    EXPECT_TRUE(Listed("Ok: 0   Different: 0   Not found: 0   Errors: 0")) << listScreen_;
}

TEST_F(Compare, SizesThatDifferAboveFourGiB)
{
    Shell("truncate -s " + std::to_string(4 * GiB + 10) + " " + Q(c / "big"));
    Shell("truncate -s 10 " + Q(d / "big"));
    AddEntry("big");
    EXPECT_EQ(CompareAgainst("D:\\"), 0);
    EXPECT_TRUE(Listed("Diff. sizes")) << listScreen_;
    EXPECT_TRUE(Listed("10(T)")) << listScreen_;
}

TEST_F(Compare, RoomForEveryMarkedFile)
{
    for (int i = 0; i < 600; ++i) {
        Write(c / ("f" + std::to_string(i)), "x");
        AddEntry("f" + std::to_string(i));
    }
    EXPECT_EQ(CompareAgainst("D:\\"), 0);
    EXPECT_TRUE(Listed("/ 603")) << listScreen_;
    EXPECT_TRUE(Listed("Not found: 600")) << listScreen_;
}

TEST_F(Compare, HostPathsFilesThatWentAwayAndReadErrors)
{
    fs::create_directories(d / "sub");
    Write(c / "gone.txt", "12345");
    Write(d / "sub" / "gone.txt", "12345");
    Write(c / "ok.txt", "abc");
    Write(d / "sub" / "ok.txt", "abc");
    AddEntry("gone.txt");
    AddEntry("ok.txt");
    fs::remove(c / "gone.txt");  // after it was listed and marked
    // A host path, as Linux users type it.
    EXPECT_EQ(CompareAgainst((d / "sub").string(), {{"00110", KEY_ENTER}}), 0);
    EXPECT_TRUE(Listed(" Files searched in path: D:\\SUB")) << listScreen_;
    EXPECT_TRUE(Listed(Line("A open/read error occured", "gone.txt"))) << listScreen_;
    EXPECT_TRUE(Listed(Line("Ok", "ok.txt"))) << listScreen_;
}

TEST_F(Compare, ADirectoryThatIsNotThereOrIsAFile)
{
    Write(c / "a", "x");
    Write(d / "file", "x");
    AddEntry("a");
    const struct {
        const char* dir;
        int code;
    } cases[] = {{"D:\\nowhere", ERROR_FILE_NOT_FOUND},
                 {"D:\\no\\where", ERROR_PATH_NOT_FOUND},
                 {"D:\\file", ERROR_PATH_NOT_FOUND}};
    for (const auto& [dir, code] : cases) {
        SCOPED_TRACE(dir);
        std::string box;
        char tag[8];
        std::snprintf(tag, sizeof tag, "%05d", code);
        const int rc = Ask<int>([&] { return CompareWithDirectory(*entries_, count_, dir); },
                                {{"Compare to files in directory:", KEY_ENTER},
                                 {tag, KEY_ENTER, [&] { box = vterm::Screen(); }}});
        EXPECT_EQ(rc, code);
        EXPECT_NE(box.find(dir), std::string::npos) << box;
        EXPECT_FALSE(OnScreen("Compare Results"));
    }
    // Esc and a blank field leave at once.
    EXPECT_EQ(Ask<int>([&] { return CompareWithDirectory(*entries_, count_, "D:\\"); },
                       {{"Compare to files in directory:", KEY_ESC}}),
              RC_CANCELLED);
    EXPECT_EQ(Ask<int>([&] { return CompareWithDirectory(*entries_, count_, ""); },
                       {{"Compare to files in directory:", KEY_ENTER}}),
              RC_CANCELLED);
}

TEST_F(Compare, AnUnreadableDirectory)
{
    if (IsRoot()) {
        // Root reads everything: run as the user nobody, who meets the refusal.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
        const std::string exe = fs::read_symlink("/proc/self/exe").string();
        if (!HaveTool("setpriv")) GTEST_SKIP() << "setpriv is missing";
        const std::string out = Shell("setpriv --reuid=65534 --regid=65534 --clear-groups " + Quote(exe) +
                                      " --gtest_filter=" + Quote(filter) + " 2>&1");
        EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos) << out;
        return;
    }
    fs::create_directories(d / "closed");
    Write(d / "closed" / "a", "x");
    Write(c / "a", "x");
    fs::permissions(d / "closed", fs::perms::none);
    AddEntry("a");
    EXPECT_EQ(CompareAgainst("D:\\closed", {{"00005", KEY_ENTER}}), ERROR_ACCESS_DENIED);
    fs::permissions(d / "closed", fs::perms::owner_all);
    EXPECT_TRUE(Listed(Line("A open/read error occured", "a"))) << listScreen_;
}

TEST_F(Compare, ACancelShowsAsCancelledAndEndsTheRun)
{
    // Large enough that Esc arrives while it is compared.
    for (const char* name : {"big", "after"}) {
        Shell("truncate -s " + std::to_string(8 * GiB) + " " + Q(c / name));
        Shell("truncate -s " + std::to_string(8 * GiB) + " " + Q(d / name));
        AddEntry(name);
    }
    std::atomic<int> rc{99};
    testsupport::Program program([&] { rc = CompareWithDirectory(*entries_, count_, "D:\\"); });
    ASSERT_TRUE(testsupport::WaitFor([] { return OnScreen("Compare to files in directory:"); }, 20000));
    Press(KEY_ENTER);
    ASSERT_TRUE(testsupport::WaitFor([] { return OnScreen("Bytes compared"); }, 20000)) << vterm::Screen();
    // Typed while the comparison runs (it reads no input meanwhile).
    testsupport::QueueKey(KEY_ESC);
    ASSERT_TRUE(testsupport::WaitFor([] { return OnScreen("Compare Results"); }, 120000)) << vterm::Screen();
    listScreen_ = vterm::Screen();
    Press(KEY_ESC);
    program.Finish();
    EXPECT_EQ(rc, RC_CANCELLED);
    EXPECT_TRUE(Listed(Line("Cancelled", "big"))) << listScreen_;
    EXPECT_FALSE(Listed("after")) << listScreen_;
    EXPECT_TRUE(Listed("Errors: 0   Cancelled")) << listScreen_;
}

// ---- The overwrite question's Compare button ----------------------------------------------------

TEST_F(Compare, TheOverwriteQuestionComparesWithThisComparison)
{
    Write(c / "a", "abcdefgh");
    Write(d / "a", "abcdeXgh");
    KeyCode key = Ask<KeyCode>([] { return ConfirmOverwrite("C:\\a", "D:\\a", 0); },
                               {{"Overwrite ?", 'C'}, {"Byte mismatch at offset: 5", KEY_ENTER}, {"Overwrite ?", 'N'}});
    EXPECT_EQ(key, 'N');
    Write(d / "a", "abcdefgh");
    key = Ask<KeyCode>([] { return ConfirmOverwrite("C:\\a", "D:\\a", 1); },
                       {{"Overwrite ?", 'C'}, {"No differences found", KEY_ENTER}, {"Overwrite ?", 'Y'}});
    EXPECT_EQ(key, 'Y');
    // The program installs it when it joins its subsystems.
    SetFileComparer(nullptr);
    JoinSubsystems();
    Write(d / "a", "abcdefgX");
    key = Ask<KeyCode>([] { return ConfirmOverwrite("C:\\a", "D:\\a", 0); },
                       {{"Overwrite ?", 'C'}, {"Byte mismatch at offset: 7", KEY_ENTER}, {"Overwrite ?", KEY_ESC}});
    EXPECT_EQ(key, KEY_ESC);
}

}  // namespace
