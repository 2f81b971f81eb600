// The overwrite question with its button rows and the Compare seam, the directory test
// and the making of a missing path with its "Creating: " boxes.
#include "fileops/copy_fixture.h"

#include <atomic>

#include "base/format.h"
#include "fileops/copy_internal.h"
#include "ui/box.h"

namespace {

using namespace copytest;


// SB_YES, SB_NO and SB_CANCEL stand in every row. SB_REST follows inBatch alone, while SB_COMPARE
// needs equal sizes and an installed comparison together: the fourth and fifth rows differ only in
// canCompare, and only the fourth has the Compare button.
TEST(OverwriteButtons, RowsOfTheQuestion)
{
    const struct {
        int inBatch;
        bool sameSize, canCompare;
        std::uint16_t mask;
    } rows[] = {
        {0, false, true, SB_YES | SB_NO | SB_CANCEL},
        {1, false, true, SB_YES | SB_REST | SB_NO | SB_CANCEL},
        {0, true, true, SB_YES | SB_NO | SB_COMPARE | SB_CANCEL},
        {1, true, true, SB_YES | SB_REST | SB_NO | SB_COMPARE | SB_CANCEL},
        {1, true, false, SB_YES | SB_REST | SB_NO | SB_CANCEL},  // no comparison installed
    };
    for (const auto& r : rows) EXPECT_EQ(OverwriteButtons(r.inBatch, r.sameSize, r.canCompare), r.mask);
}

TEST(OverwriteText, BothFilesFiguresAndTheQuestion)
{
    FileStatus s, t;
    s.cbFile = 1234567;
    // FDATE packs the years since 1980 from bit 9, the month from bit 5 and the day below it, so
    // this is 6 May 2021, shown as " 6.05.21". FTIME packs hours from bit 11, minutes from bit 5
    // and seconds in units of two: the 4 below is shown as 08.
    s.fdateLastWrite = static_cast<FDATE>(((2021 - 1980) << 9) | (5 << 5) | 6);
    s.ftimeLastWrite = static_cast<FTIME>((7 << 11) | (8 << 5) | 4);
    // Only the size of the target is set. The expected text formats zeros for its date and time,
    // so the test relies on FileStatus starting with zeros there. Both sizes fill ten columns
    // after "Size:", which keeps the source and target lines aligned.
    t.cbFile = 12;
    EXPECT_EQ(OverwriteText("C:\\A.TXT", "D:\\A.TXT", s, t),
              "C:\\A.TXT  ->  D:\\A.TXT|||Source >   Size: 1,234,567   Date:  6.05.21   Time:  7.08.08"
              "||Target >   Size:        12   Date: " + FormatDate(0, 0) + "   Time: " + FormatTime(0) +
                  "|||Overwrite ?");
}

class CopyQuestions : public CopyFixture {};

TEST_F(CopyQuestions, NoQuestionWithoutATargetOrForTheSameFile)
{
    // The file exists on C: only, so the first call finds no target. The second names the same
    // file twice, since names are matched without regard to case. Result 0 means that nothing was
    // asked, and the empty answer lists check this too: a box would keep the program waiting until
    // AnswerBoxes fails the test.
    Write(c / "a", "data");
    EXPECT_EQ(Ask<KeyCode>([] { return ConfirmOverwrite("C:\\a", "D:\\a", 1); }, {}), 0);
    EXPECT_EQ(Ask<KeyCode>([] { return ConfirmOverwrite("C:\\a", "C:\\A", 1); }, {}), 0);
}

TEST_F(CopyQuestions, ButtonRowsAndAnswers)
{
    // The contents are 8 and 3 bytes long, the two sizes looked for on the screen below. As they
    // differ, the Compare button must be missing in each row.
    Write(c / "a", "new data");
    Write(d / "a", "old");
    const struct {
        int inBatch;
        KeyCode answer;
        bool rest;
    } rows[] = {{0, 'Y', false}, {0, 'N', false}, {0, KEY_ESC, false}, {1, 'R', true}, {1, 'N', true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(static_cast<char>(r.answer));
        std::string screen;
        // The screen is copied in the answer's meanwhile, which runs once the program waits for
        // input and before the key is sent. Taken any earlier, the copy could hold a half-drawn
        // box; any later, the box could be gone.
        const KeyCode key = Ask<KeyCode>([&] { return ConfirmOverwrite("C:\\a", "D:\\a", r.inBatch); },
                                         {{"Overwrite ?", r.answer, [&] { screen = vterm::Screen(); }}});
        EXPECT_EQ(key, r.answer);
        EXPECT_NE(screen.find("C:\\a  ->  D:\\a"), std::string::npos) << screen;
        EXPECT_NE(screen.find("Source >   Size:         8"), std::string::npos) << screen;
        EXPECT_NE(screen.find("Target >   Size:         3"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("Rest without confirm") != std::string::npos, r.rest) << screen;
        EXPECT_EQ(screen.find("Compare"), std::string::npos) << screen;
    }
    // Enter takes the default, No.
    EXPECT_EQ(Ask<KeyCode>([] { return ConfirmOverwrite("C:\\a", "D:\\a", 0); }, {{"Overwrite ?", KEY_ENTER}}), 'N');
}

// A stand-in for the file comparison: what it saw of its window, and a difference at 5.
std::string ComparingSeen;
// Keeps the screen only while ComparingWindow is set, so a comparison called without its window
// leaves an empty string and the searches for its texts fail. With a start of 0 the reported
// mismatch is 5, which is also where the test's two files really differ. The result 0 says that
// the comparison itself ran.
int CompareStandIn(const std::string&, const std::string&, std::uint64_t start, std::int64_t& mismatch)
{
    ComparingSeen = ComparingWindow ? vterm::Screen() : std::string();
    mismatch = start + 5;
    return 0;
}
// A mismatch of -1 stands for equal files and leads to the "No differences found" box.
int CompareEqual(const std::string&, const std::string&, std::uint64_t, std::int64_t& mismatch)
{
    mismatch = -1;
    return 0;
}

TEST_F(CopyQuestions, CompareIsOfferedForEqualSizesOnceAComparisonIsInstalled)
{
    Write(c / "a", "abcdefgh");
    Write(d / "a", "abcdeXgh");
    SetFileComparer(CompareStandIn);
    std::string first;
    // 'C' does not end the question: after the comparison and its result box the same question
    // comes up again, and ConfirmOverwrite returns the key of that second round. Both files are 8
    // bytes long, without which no Compare would be offered.
    KeyCode key = Ask<KeyCode>([] { return ConfirmOverwrite("C:\\a", "D:\\a", 1); },
                               {{"Overwrite ?", 'C', [&] { first = vterm::Screen(); }},
                                {"Byte mismatch at offset: 5", KEY_ENTER},
                                {"Overwrite ?", 'Y'}});
    EXPECT_EQ(key, 'Y');
    EXPECT_NE(first.find("Compare"), std::string::npos) << first;
    EXPECT_NE(ComparingSeen.find("Comparing Files"), std::string::npos) << ComparingSeen;
    EXPECT_NE(ComparingSeen.find("Bytes compared"), std::string::npos) << ComparingSeen;
    EXPECT_NE(ComparingSeen.find("C:\\a"), std::string::npos) << ComparingSeen;
    EXPECT_NE(ComparingSeen.find("D:\\a"), std::string::npos) << ComparingSeen;

    SetFileComparer(CompareEqual);
    key = Ask<KeyCode>([] { return ConfirmOverwrite("C:\\a", "D:\\a", 0); },
                       {{"Overwrite ?", 'C'}, {"No differences found", KEY_ENTER}, {"Overwrite ?", KEY_ESC}});
    EXPECT_EQ(key, KEY_ESC);
    // The installed comparison would outlast this test, so it is taken out again for those that
    // follow.
    SetFileComparer(nullptr);
}

TEST_F(CopyQuestions, IsDirectoryTable)
{
    fs::create_directories(c / "dir" / "sub");
    Write(c / "file", "x");
    // Case and a trailing backslash make no difference for a directory, but a file stays a file
    // with one. Relative names start at the current directory, here the root of C:. A UNC name
    // counts as a directory with exactly server and share, although the fixture maps no such
    // share; with one part more or fewer the result is 0.
    const struct {
        const char* path;
        int result;
    } rows[] = {
        {"C:\\", 1},          {"\\", 1},         {"C:\\dir", 1},         {"C:\\dir\\", 1},
        {"C:\\DIR\\SUB", 1},  {"dir", 1},        {"dir\\sub\\", 1},      {"C:\\file", 0},
        {"C:\\file\\", 0},    {"C:\\missing", 0}, {"D:\\", 1},           {"\\\\server\\share", 1},
        {"\\\\server\\share\\", 1}, {"\\\\server\\share\\x", 0}, {"\\\\server", 0},
    };
    for (const auto& r : rows) EXPECT_EQ(IsDirectory(r.path), r.result) << r.path;
}

TEST_F(CopyQuestions, CreatePathMakesEachMissingDirectoryWithItsBox)
{
    fs::create_directories(c / "A");
    vterm::SetSleepScale(1.0);  // each box stays its 100 ms
    std::vector<std::string> seen;
    std::atomic<bool> done{false};
    int rc = -1;
    {
        // These boxes wait for no key, so the test polls the screen itself instead of using Ask.
        // At a scale of 0.01 a box would last 1 ms, less than the pause of 2 ms between two looks.
        // rc is written before done is set and is therefore settled when the loop ends.
        testsupport::Program program([&] {
            rc = CreatePath("", "C:\\A\\B\\C");
            done = true;
        });
        while (!done) {
            // The blank at the end of the first text keeps it from matching the box for C:\A\B\C.
            // Comparing with the last entry of seen records a box once however often it is polled.
            // C:\A exists already and gets no box.
            for (const char* box : {"Creating: C:\\A\\B ", "Creating: C:\\A\\B\\C"})
                if (OnScreen(box) && (seen.empty() || seen.back() != box)) seen.push_back(box);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    vterm::SetSleepScale(0.01);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(fs::is_directory(c / "A" / "B" / "C"));
    EXPECT_EQ(seen, (std::vector<std::string>{"Creating: C:\\A\\B ", "Creating: C:\\A\\B\\C"}));
    EXPECT_FALSE(OnScreen("Creating"));  // every box is taken away
}

TEST_F(CopyQuestions, CreatePathFormsEasAndFailures)
{
    fs::create_directories(c / "cur");
    // Gives the relative forms a start other than the root. "rel\one\" and "C:deep\er", which has
    // no backslash after the drive, both begin in C:\cur, while "\top\x" begins at the root of the
    // current drive. The doubled backslash in the last row counts as one.
    ASSERT_EQ(DosChDir("C:\\cur"), 0);
    const struct {
        const char* path;
        fs::path made;
    } rows[] = {
        {"rel\\one\\", c / "cur" / "rel" / "one"},
        {"C:deep\\er", c / "cur" / "deep" / "er"},
        {"\\top\\x", c / "top" / "x"},
        {"D:\\a\\\\b", d / "a" / "b"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Ask<int>([&] { return CreatePath("", r.path); }, {}), 0) << r.path;
        EXPECT_TRUE(fs::is_directory(r.made)) << r.path;
    }
    ASSERT_EQ(DosChDir("C:\\"), 0);

    // The EAs of the source directory go onto the last one made.
    if (HaveTool("setfattr")) {
        fs::create_directories(c / "src");
        Shell("setfattr -n user.kind -v folder " + Q(c / "src"));
        EXPECT_EQ(Ask<int>([] { return CreatePath("C:\\src", "D:\\copy\\src"); }, {}), 0);
        EXPECT_EQ(Shell("getfattr --only-values -n user.kind " + Q(d / "copy" / "src")), "folder");
    }

    // A file where a directory must be: the error box with the partial path; the
    // directories made before it stay.
    Write(c / "x" / "file", "x");
    std::string box;
    // C:\x exists and C:\x\file is the level that fails, so "deeper" is never reached. Answering
    // No to Retry ends CreatePath with the error code of that level.
    const int rc = Ask<int>([] { return CreatePath("", "C:\\x\\file\\deeper"); },
                            {{"Retry ?", 'N', [&] { box = vterm::Screen(); }}});
    EXPECT_EQ(rc, ERROR_ACCESS_DENIED);
    EXPECT_NE(box.find("C:\\x\\file"), std::string::npos) << box;
    EXPECT_TRUE(fs::is_regular_file(c / "x" / "file"));
}

}  // namespace
