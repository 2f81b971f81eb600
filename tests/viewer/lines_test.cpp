// The viewer's text model on real files: the layout detection, the line rules of the
// three presentations (long lines, lines of 100,000 characters, the last line without
// LF), the way back up, the texts of a line, and the buffer with a file that shrinks,
// grows or cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os2/dosfile.h"
#include "os2/fs_test.h"
#include "support/screen_test_support.h"
#include "viewer/lines.h"

namespace {

namespace fs = std::filesystem;

class ViewTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = testsupport::UniqueTempPath("kyp_lines_");
        fs::create_directories(root_);
        testsupport::MapDrives("C=" + root_.string());
    }
    void TearDown() override
    {
        Os2ClearFailures();
        if (file_ != 0) DosClose(file_);
        ::unsetenv("KYP_DRIVES");
        testsupport::RemoveTree(root_);
    }
    // The file with bytes, opened into text_ with a buffer of bufferSize.
    void Load(const std::string& bytes, std::uint16_t bufferSize = 32000)
    {
        if (file_ != 0) DosClose(file_);
        std::ofstream(root_ / "t.txt", std::ios::binary | std::ios::trunc) << bytes;
        std::uint16_t action = 0;
        ASSERT_EQ(DosOpen("C:\\T.TXT", file_, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                          OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE),
                  0);
        text_ = ViewText();
        text_.Open(file_, bufferSize);
        ASSERT_EQ(text_.TakeFileSize(), 0);
        text_.EnsureBuffered(0, 512);
        text_.SetLayout(text_.DetectLayout());
    }
    // The line starts from 0 to the end of the file.
    std::vector<std::uint64_t> Starts()
    {
        std::vector<std::uint64_t> starts;
        for (std::uint64_t p = 0; p < text_.FileSize();) {
            starts.push_back(p);
            const std::uint64_t next = text_.NextLineStart(p);
            if (next <= p) break;
            p = next;
        }
        return starts;
    }
    fs::path root_;
    HFILE file_ = 0;
    ViewText text_;
};

TEST_F(ViewTextTest, DetectLayout)
{
    struct Case {
        const char* what;
        std::string bytes;
        int layout;
    };
    const Case cases[] = {
        {"plain text", "one\ntwo\nthree\n", LAYOUT_FORMATTED},
        {"ten bytes below 9", "text" + std::string(10, '\x01') + "more\n", LAYOUT_RAW},
        {"nine bytes below 9", std::string(9, '\0') + "\n", LAYOUT_FORMATTED},
        {"balanced by LFs", std::string("\x01\n\x02\n\x03\n\x04\n\x05\n\x06\n\x07\n\x08\n\x01\n\x02\n\x03\n", 22),
         LAYOUT_FORMATTED},
        {"no LF in 512 bytes", std::string(600, 'a'), LAYOUT_FORMATTED},
        {"NUL bytes", std::string(4000, '\0'), LAYOUT_RAW},
    };
    for (const Case& c : cases) {
        Load(c.bytes);
        EXPECT_EQ(text_.DetectLayout(), c.layout) << c.what;
    }
}

TEST_F(ViewTextTest, FormattedLineRules)
{
    // A line of 600 characters goes in slices of 79 until its LF lies within 512
    // bytes; a line of 300 is one line that scrolls; the last line needs no LF.
    const std::string text = std::string(600, 'a') + "\n" + std::string(300, 'b') + "\n" + "last";
    Load(text);
    ASSERT_EQ(text_.layout, LAYOUT_FORMATTED);
    EXPECT_EQ(Starts(), (std::vector<std::uint64_t>{0, 79, 158, 601, 902}));
    const LineExtent slice = text_.Line(0);
    EXPECT_EQ(slice.length, 79u);
    EXPECT_FALSE(slice.scrollable);
    const LineExtent rest = text_.Line(158);
    EXPECT_EQ(rest.length, 442u);
    EXPECT_TRUE(rest.scrollable);
    const LineExtent line = text_.Line(601);
    EXPECT_EQ(line.length, 300u);
    EXPECT_EQ(line.advance, 301u);
    EXPECT_TRUE(line.scrollable);
    const LineExtent last = text_.Line(902);
    EXPECT_EQ(last.length, 4u);
    EXPECT_EQ(last.advance, 4u);
    EXPECT_TRUE(last.scrollable);
    // Up goes back through the same starts, one line at a time.
    std::vector<std::uint64_t> up;
    for (std::uint64_t p = text_.FileSize(); p > 0;) up.insert(up.begin(), p = text_.LineUp(p));
    EXPECT_EQ(up, (std::vector<std::uint64_t>{0, 79, 158, 601, 902}));
}

TEST_F(ViewTextTest, PrevLineStart)
{
    Load("first\nsecond\n\nfourth line\n");
    struct Case {
        std::uint64_t position;
        std::uint64_t start;
    };
    const Case cases[] = {
        {0, 0},
        {3, 0},    // inside the first line
        {6, 0},    // the start of a line: the line before
        {9, 6},
        {13, 6},   // the empty line's start: the line before it
        {14, 13},  // after the empty line: the empty line
        {20, 14},
    };
    for (const Case& c : cases) EXPECT_EQ(text_.PrevLineStart(c.position), c.start) << c.position;
    // In a long line: the slice of 79 from the line's start.
    Load(std::string(3000, 'x'));
    EXPECT_EQ(text_.PrevLineStart(2000), 25u * 79);
    EXPECT_EQ(text_.PrevLineStart(1975), 24u * 79);
    // A line longer than the start is looked for: 79 bytes back.
    const std::uint64_t size = 3u << 19;
    Load(std::string(size, 'x'));
    EXPECT_EQ(text_.PrevLineStart(size), size - 79);
    EXPECT_EQ(text_.LineUp(size - 79), size - 158);
}

TEST_F(ViewTextTest, RawAndHexSteps)
{
    Load(std::string(2000, '\x01'));
    ASSERT_EQ(text_.layout, LAYOUT_RAW);
    EXPECT_EQ(text_.NextLineStart(0), 79u);
    EXPECT_EQ(text_.LineUp(790), 711u);
    EXPECT_EQ(text_.LineUp(50), 0u);
    EXPECT_EQ(text_.PrevLineStart(400), 400u - 158);  // a match on the third line
    text_.hex = true;
    EXPECT_EQ(text_.NextLineStart(0), 16u);
    EXPECT_EQ(text_.LineUp(100), 84u);
    EXPECT_EQ(text_.LineUp(10), 0u);
    EXPECT_EQ(text_.Line(1992).length, 8u);  // the last line is short
}

TEST_F(ViewTextTest, HundredThousandCharacterLine)
{
    const std::string text = "head\n" + std::string(100000, 'z') + "\ntail\n";
    Load(text, 2048);  // the smallest buffer: every line start needs a refill
    const std::vector<std::uint64_t> starts = Starts();
    ASSERT_GT(starts.size(), 1000u);
    EXPECT_EQ(starts.back(), text.size() - 5);
    // From the end back to the start, Up meets every start on the way down.
    std::size_t i = starts.size() - 1;
    for (std::uint64_t p = starts.back(); p > 0; --i) {
        p = text_.LineUp(p);
        ASSERT_EQ(p, starts[i - 1]) << "line " << i;
    }
}

TEST_F(ViewTextTest, LineTexts)
{
    const std::uint8_t tabs[] = {'a', '\t', 'b', 0, 'c', '\r'};
    LineExtent e;
    e.length = 6;
    e.advance = 7;
    e.scrollable = true;
    EXPECT_EQ(TextLineText(tabs, e, LAYOUT_FORMATTED, 0), "a b c " + std::string(73, ' '));
    EXPECT_EQ(TextLineText(tabs, e, LAYOUT_RAW, 0), "a\tb c\r" + std::string(73, ' '));
    EXPECT_EQ(TextLineText(tabs, e, LAYOUT_FORMATTED, 2), "b c " + std::string(75, ' '));
    EXPECT_EQ(TextLineText(tabs, e, LAYOUT_FORMATTED, 6), std::string(79, ' '));  // past the line's end
    e.scrollable = false;  // a slice ignores the horizontal offset
    EXPECT_EQ(TextLineText(tabs, e, LAYOUT_FORMATTED, 3), "a b c " + std::string(73, ' '));

    const std::uint8_t bytes[] = {0x00, 0x41, 0x0D, 0x0A, 0xFF};
    const std::string hex = HexLineText(1234, bytes, 5, HexColumnsFor(5000));
    EXPECT_EQ(hex.size(), 79u);
    EXPECT_EQ(hex.substr(0, 26), "    1234 \xBA 00 41 0D 0A FF ");
    EXPECT_EQ(hex.substr(58, 8), " \xBA  A\r\n\xFF");
    const std::string wide = HexLineText(5368709104ULL, bytes, 1, HexColumnsFor(5368709120ULL));
    EXPECT_EQ(wide.substr(0, 16), "5368709104 \xBA 00 ");
    EXPECT_EQ(wide.substr(60, 4), " \xBA  ");
}

TEST_F(ViewTextTest, AFileThatShrinksShowsNothingPastItsNewEnd)
{
    Load(std::string(20000, 'a') + "\n", 2048);
    EXPECT_EQ(text_.FileSize(), 20001u);
    fs::resize_file(root_ / "t.txt", 5000);
    // Within the buffer nothing changes; the first read past the new end finds it.
    text_.EnsureBuffered(10000, 512);
    EXPECT_EQ(text_.FileSize(), 5000u);
    EXPECT_EQ(text_.Available(10000), 0u);
    EXPECT_EQ(text_.Line(10000).advance, 0u);
    EXPECT_EQ(text_.TakeReadError(), 0);
}

TEST_F(ViewTextTest, AFileThatGrowsIsShownToItsOldSizeUntilTheSizeIsTakenAgain)
{
    Load("12345\n");
    std::ofstream(root_ / "t.txt", std::ios::binary | std::ios::app) << "678\n";
    EXPECT_EQ(text_.Line(6).advance, 0u);
    ASSERT_EQ(text_.TakeFileSize(), 0);
    text_.Forget();
    EXPECT_EQ(text_.FileSize(), 10u);
    EXPECT_EQ(text_.Line(6).length, 3u);
}

TEST_F(ViewTextTest, AFailedReadKeepsTheBufferAndIsReportedOnce)
{
    Load(std::string(100000, 'q'), 2048);
    Os2FailNextCalls(1, ERROR_READ_FAULT, "DosRead");
    text_.EnsureBuffered(50000, 512);
    EXPECT_EQ(text_.Available(50000), 0u);
    EXPECT_GT(text_.Available(0), 0u);  // what was read before is still there
    EXPECT_EQ(text_.FileSize(), 100000u);
    text_.EnsureBuffered(60000, 512);  // not tried again before the error is taken
    EXPECT_EQ(text_.TakeReadError(), ERROR_READ_FAULT);
    EXPECT_EQ(text_.TakeReadError(), 0);
    text_.EnsureBuffered(50000, 512);
    EXPECT_GT(text_.Available(50000), 512u);
}

}  // namespace
