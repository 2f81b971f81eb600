// The file viewer on the virtual terminal: the layouts and their lines, horizontal
// scrolling, Find (text and hex) and Next, Go to offset, the raw steps, markers, the
// edge message, the mouse areas, files that grow, shrink, cannot be read or are
// empty, and a sparse file of 5 GiB.
#include "viewer/viewer_fixture.h"

#include <algorithm>

#include "base/messages.h"

namespace {

using namespace viewertest;

// Letters by position, so that every column shows which byte it holds.
std::string Letters(int n, char first)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(first + i % 26);
    return s;
}

TEST_F(ViewerScreen, NoLfWithin512BytesIsShownInSlicesOf79)
{
    const std::string text = Letters(1000, 'a');
    Write("long.txt", text);
    Open("long.txt");
    EXPECT_EQ(ModeValue(), "Formatted");
    EXPECT_EQ(Row(2), text.substr(0, 79));
    EXPECT_EQ(Row(3), text.substr(79, 79));
    EXPECT_EQ(SizeValue(), "1,000");
    EXPECT_EQ(Trim(vterm::Text(21, 21, 59)), "File: C:\\long.txt");
    EXPECT_EQ(Leave(), VIEW_LEFT);
}

TEST_F(ViewerScreen, TenBytesBelowNineOpenTheRawLayout)
{
    std::string bytes = "head" + std::string(10, '\x02') + Letters(300, 'a');
    bytes[20] = '\0';
    Write("bin.dat", bytes);
    Open("bin.dat");
    EXPECT_EQ(ModeValue(), "Raw");
    EXPECT_EQ(vterm::Char(2, 4), 0x02);  // shown as they are
    EXPECT_EQ(vterm::Char(2, 20), ' ');  // NUL as a blank
    EXPECT_EQ(vterm::Char(3, 0), static_cast<std::uint8_t>(bytes[79]));
    Press(KEY_CTRL_F2);
    EXPECT_EQ(ModeValue(), "Formatted");
    Press(KEY_F2);
    EXPECT_EQ(ModeValue(), "Hex");
    EXPECT_EQ(vterm::Text(2, 0, 26), "       0 \xE2\x95\x91 68 65 61 64 02 ");
}

TEST_F(ViewerScreen, LinesOf600And300Characters)
{
    const std::string first = Letters(600, 'a');
    const std::string second = Letters(300, 'A');
    Write("lines.txt", first + "\n" + second + "\n");
    Open("lines.txt");
    EXPECT_EQ(Row(2), first.substr(0, 79));
    EXPECT_EQ(Row(3), first.substr(79, 79));
    EXPECT_EQ(Row(4), first.substr(158, 79));  // its last 442 characters are one line
    EXPECT_EQ(Row(5), second.substr(0, 79));
    Press(KEY_RIGHT);
    EXPECT_EQ(ColValue(), "1");
    EXPECT_EQ(Row(2), first.substr(0, 79));   // a slice does not move
    EXPECT_EQ(Row(5), second.substr(1, 79));
    for (int i = 0; i < 60; ++i) testsupport::Type(KEY_CTRL_RIGHT);
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(ColValue(), "512");             // up to the line width
    EXPECT_EQ(Row(5), "");
    Press(KEY_LEFT);
    EXPECT_EQ(ColValue(), "511");
    Press(KEY_CTRL_HOME);
    EXPECT_EQ(ColValue(), "0");
}

TEST_F(ViewerScreen, TabsAndCarriageReturns)
{
    Write("tabs.txt", "a\tb\r\nc\rd\r\n");
    Open("tabs.txt");
    // Formatted: a TAB is one blank and the CR before the LF is a blank.
    EXPECT_EQ(vterm::Text(2, 0, 4), "a b ");
    EXPECT_EQ(vterm::Char(3, 1), 0x0D);  // a CR inside the line is a byte like any other
    EXPECT_EQ(vterm::Char(3, 3), ' ');
    Press(KEY_CTRL_F2);
    EXPECT_EQ(ModeValue(), "Raw");
    EXPECT_EQ(vterm::Char(2, 1), 0x09);
    EXPECT_EQ(vterm::Char(2, 3), 0x0D);
    EXPECT_EQ(vterm::Char(2, 4), 0x0A);
}

TEST_F(ViewerScreen, FindOfTheHexText0D0A)
{
    Write("crlf.txt", "first line\nsecond\r\n" + NumberedLines(20) + "third\r\n");
    Open("crlf.txt");
    Press('F');
    ASSERT_TRUE(Shows("Ascii:"));
    Press(KEY_TAB);
    TypeText("0d0a");
    Press(KEY_ENTER);
    EXPECT_EQ(FoundValue(), "Found at:      17");
    EXPECT_EQ(Row(2), "second");
    EXPECT_EQ(FindHex.substr(0, 5), "0D0A ");
    Press('N');  // the next CR LF on the screen is passed over
    EXPECT_EQ(FoundValue(), "Found at:     175");
    EXPECT_EQ(Row(2), "third");
    Press('N');
    EXPECT_TRUE(Shows("String not found"));
    Press(KEY_ENTER);
    EXPECT_EQ(Row(2), "third");
}

TEST_F(ViewerScreen, NextAfterFindPassesOverTheScreenAndAfterScrollingStartsAtItsTop)
{
    std::string text;
    for (int i = 1; i <= 60; ++i)
        text += "Line " + std::to_string(i) + (i == 3 || i == 5 || i == 30 ? " match" : "") + "\n";
    Write("m.txt", text);
    Open("m.txt");
    Press('F');
    TypeText("MATCH");
    Press(KEY_ENTER);
    EXPECT_EQ(Row(2), "Line 3 match");
    EXPECT_EQ(vterm::Attr(2, 7), AttrNotice);  // the match in the found colour
    EXPECT_EQ(vterm::Attr(2, 6), AttrPanel);
    EXPECT_EQ(vterm::Attr(4, 7), AttrNotice);  // every occurrence on the screen
    Press('N');
    EXPECT_EQ(Row(2), "Line 30 match");  // the one on the screen is passed over
    Press(KEY_HOME);
    Press('N');
    EXPECT_EQ(Row(2), "Line 3 match");
    Press(KEY_DOWN);
    Press('N');
    EXPECT_EQ(Row(2), "Line 5 match");
}

TEST_F(ViewerScreen, GoToOffset1000StartsInTheMiddleOfALine)
{
    const std::string text = NumberedLines(300, " of the lines");
    Write("o.txt", text);
    Open("o.txt");
    Press('O');
    ASSERT_TRUE(Shows("Offset:"));
    TypeText("1000");
    Press(KEY_ENTER);
    EXPECT_EQ(Row(2), text.substr(1000, text.find('\n', 1000) - 1000));
    Press('O');
    TypeText("99999999");  // beyond the end: nothing happens
    Press(KEY_ENTER);
    EXPECT_EQ(Row(2), text.substr(1000, text.find('\n', 1000) - 1000));
    EXPECT_EQ(Leave(), VIEW_LEFT);
    EXPECT_EQ(finalPosition_, 1000u);  // where a caller reopens
}

TEST_F(ViewerScreen, RawUpIs79BytesAndPageUp18Lines)
{
    Write("raw.bin", std::string(10, '\x01') + Letters(19990, 'a'));
    Open("raw.bin");
    ASSERT_EQ(ModeValue(), "Raw");
    Press(KEY_END);
    EXPECT_EQ(PosValue(), "20,000");
    Press(KEY_UP);
    EXPECT_EQ(PosValue(), "19,921");
    Press(KEY_PGUP);
    EXPECT_EQ(PosValue(), "18,499");
    Press(KEY_DOWN);
    EXPECT_EQ(PosValue(), "18,578");
}

TEST_F(ViewerScreen, AMatchInTheRawLayoutIsShownOnTheThirdLine)
{
    std::string bytes = std::string(10, '\x01') + Letters(3000, 'a');
    bytes.replace(1000, 6, "NEEDLE");
    Write("raw.bin", bytes);
    Open("raw.bin");
    Press('F');
    TypeText("needle");
    Press(KEY_ENTER);
    EXPECT_EQ(vterm::Text(4, 0, 6), "NEEDLE");
    EXPECT_EQ(vterm::Attr(4, 0), AttrNotice);
    EXPECT_EQ(FoundValue(), "Found at:    1000");
}

TEST_F(ViewerScreen, AMatchPassedInIsHighlightedAndAFailingNextShowsTheNextFile)
{
    std::string line = Letters(300, 'a');
    line.replace(200, 4, "FIND");
    Write("far.txt", "top\n" + line + "\n");
    TextSearchText = "find";
    MatchLength = 4;
    Open("far.txt", 4 + 200, VIEW_FOUND | VIEW_NEXT_OR_LEAVE);
    EXPECT_EQ(ColValue(), "161");  // the match near the middle of the screen
    EXPECT_EQ(vterm::Text(2, 39, 4), "FIND");
    EXPECT_EQ(vterm::Attr(2, 39), AttrNotice);
    EXPECT_EQ(FoundValue(), "Found at:     204");
    testsupport::Type('N');
    ASSERT_TRUE(WaitFor([] { return Shows("String not found"); }));
    EXPECT_EQ(Leave(KEY_ENTER), VIEW_NEXT_FILE);
}

TEST_F(ViewerScreen, AFileThatGrowsShowsItsNewSizeAfterF5AndEnd)
{
    Write("log.txt", NumberedLines(10));
    Open("log.txt");
    EXPECT_EQ(SizeValue(), "71");
    {
        std::ofstream more(Path("log.txt"), std::ios::binary | std::ios::app);
        for (int i = 11; i <= 30; ++i) more << "Line " << i << "\n";
    }
    Press(KEY_DOWN);  // the known size holds until it is taken again
    EXPECT_EQ(SizeValue(), "71");
    Press(KEY_F5);
    EXPECT_EQ(SizeValue(), "231");
    {
        std::ofstream more(Path("log.txt"), std::ios::binary | std::ios::app);
        more << "Line 31\n";
    }
    Press(KEY_END);
    EXPECT_EQ(SizeValue(), "239");
    EXPECT_EQ(Row(19), "Line 31");
}

TEST_F(ViewerScreen, AFileThatShrinksShowsNoLineThatIsGone)
{
    Write("log.txt", NumberedLines(100));
    Open("log.txt");
    fs::resize_file(Path("log.txt"), 71);  // lines 1 to 10 stay
    Press(KEY_PGDN);
    EXPECT_EQ(SizeValue(), "71");
    EXPECT_EQ(Row(11), "Line 10");
    EXPECT_EQ(Row(12), "");
    EXPECT_EQ(Row(19), "");
}

TEST_F(ViewerScreen, FiveGiBSparseFileOpensAndEndShowsItsLastPage)
{
    const std::uint64_t size = 5ULL << 30;
    {
        std::ofstream(Path("big.img"), std::ios::binary) << "";
        fs::resize_file(Path("big.img"), size - 4);
        std::ofstream end(Path("big.img"), std::ios::binary | std::ios::app);
        end << "END!";
    }
    Open("big.img");
    EXPECT_EQ(SizeValue(), "5,368,709,120");
    Press(KEY_END);
    EXPECT_EQ(PosValue(), "5,368,709,120");
    EXPECT_EQ(Row(19).substr(Row(19).size() - 4), "END!");
    Press(KEY_F2);
    Press(KEY_END);
    // Ten-digit offsets move the hex columns two to the right.
    EXPECT_EQ(vterm::Text(19, 0, 13), "5368709104 \xE2\x95\x91 ");
    EXPECT_EQ(vterm::Text(19, 63, 16), "            END!");
}

TEST_F(ViewerScreen, EdgeMessageDropsTheKeysTypedMeanwhile)
{
    vterm::SetSleepScale(1.0);  // the message stays up its real 300 ms
    Write("e.txt", NumberedLines(5));
    Open("e.txt");
    vterm::TypeBytes("\x1b[AO");  // Up at the top of the file, and O while the message is up
    ASSERT_TRUE(WaitFor([] { return Shows("Top of file reached"); }));
    ASSERT_TRUE(vterm::WaitForInput(5000));
    EXPECT_FALSE(Shows("Top of file reached"));
    EXPECT_FALSE(Shows("Offset:"));  // the O was dropped
    Press(KEY_PGDN);  // five lines: already at the end
    EXPECT_EQ(Row(2), "Line 1");
}

TEST_F(ViewerScreen, MarkersRememberTheFirstLine)
{
    Write("m.txt", NumberedLines(100));
    Open("m.txt");
    for (int i = 0; i < 5; ++i) Press(KEY_DOWN);
    Press('S');
    ASSERT_TRUE(Shows("Set Marker [0-9] :"));
    TypeText("3");
    Press(KEY_ENTER);
    Press(KEY_HOME);
    EXPECT_EQ(Row(2), "Line 1");
    Press('G');
    TypeText("3");
    Press(KEY_ENTER);
    EXPECT_EQ(Row(2), "Line 6");
    Press('G');
    TypeText("7");
    Press(KEY_ENTER);
    EXPECT_TRUE(Shows("Marker not set"));
    Press(KEY_ENTER);
    EXPECT_EQ(Row(2), "Line 6");
}

TEST_F(ViewerScreen, AnEmptyFileShowsZeroLengthFile)
{
    Write("empty.txt", "");
    Open("empty.txt");
    EXPECT_TRUE(Shows("Zero Length File"));
    EXPECT_EQ(SizeValue(), "0");
    EXPECT_EQ(Leave(KEY_ENTER), KEY_ENTER);
}

TEST_F(ViewerScreen, AReadErrorIsShownAndTheViewerGoesOn)
{
    ConfigText = "[FileView]\nBufferSize = 2048\n";
    Write("big.txt", NumberedLines(500, std::string(60, '.')));
    Open("big.txt");
    EXPECT_EQ(Row(2).substr(0, 6), "Line 1");
    Os2FailNextCalls(1, ERROR_READ_FAULT, "DosRead");
    testsupport::Type(KEY_PGDN);
    ASSERT_TRUE(WaitFor([] { return Shows("The drive cannot read from the medium."); })) << vterm::Screen();
    Press(KEY_ENTER);
    EXPECT_FALSE(Shows("The drive cannot read"));
    Press(KEY_HOME);
    EXPECT_EQ(Row(2).substr(0, 6), "Line 1");
    Press(KEY_PGDN);
    EXPECT_EQ(Row(2).substr(0, 7), "Line 19");
    Press(KEY_PGDN);
    EXPECT_EQ(Row(2).substr(0, 7), "Line 37");  // refills work again
}

TEST_F(ViewerScreen, MouseAreasAndAHeldButton)
{
    // Real pauses: a click's release is read before its press could repeat.
    vterm::SetSleepScale(1.0);
    Write("m.txt", NumberedLines(100, std::string(100, '-')));
    Open("m.txt");
    struct Case {
        int row, col;
        const char* shown;  // how the first row begins afterwards
        const char* column;
    };
    const Case cases[] = {
        {19, 40, "Line 19-", "0"},  // the last row: a page down
        {15, 40, "Line 20-", "0"},  // the lower half: a line down
        {5, 40, "Line 19-", "0"},   // the upper half: a line up
        {2, 40, "Line 1-", "0"},    // the first row: a page up
        {8, 72, "ine 1-", "1"},     // the right edge: right
        {8, 79, "ine 19-", "1"},    // the position bar below its thumb: a page down
        {8, 78, "-", "11"},         // the last columns: ten right
        {8, 0, "ine 19-", "1"},     // the first column: ten left
        {8, 4, "Line 19-", "0"},    // the left edge: left
        {8, 4, "Line 18-", "0"},    // with nothing hidden the left edge is the upper half
    };
    for (const Case& c : cases) {
        vterm::Click(c.row, c.col);
        ASSERT_TRUE(vterm::WaitForInput());
        EXPECT_EQ(Row(2).substr(0, std::string(c.shown).size()), c.shown) << c.row << "," << c.col;
        EXPECT_EQ(ColValue(), c.column) << c.row << "," << c.col;
    }
    // A press held on the last row pages on until the end.
    vterm::Press(19, 40);
    ASSERT_TRUE(WaitFor([] { return PosValue() == "10,792"; }, 10000)) << PosValue();
    vterm::Release(19, 40);
    ASSERT_TRUE(vterm::WaitForInput(10000));
}

}  // namespace

namespace {

using namespace viewertest;

// Alt+A and Ctrl+F12 open the screens every mode has; the viewer is as it was after.
TEST_F(ViewerScreen, TheSystemScreensOpenAndGiveTheViewerBack)
{
    Write("short.txt", "first line\r\nsecond line\r\n");
    Open("short.txt");
    const std::string before = Row(2);
    Press(KEY_ALT_A);
    EXPECT_NE(vterm::Screen().find("A  65"), std::string::npos) << vterm::Screen();
    Press(KEY_ESC);
    EXPECT_EQ(Row(2), before);
    Press(KEY_CTRL_F12);
    EXPECT_NE(vterm::Screen().find("System-Info"), std::string::npos) << vterm::Screen();
    Press(KEY_ENTER);
    EXPECT_EQ(Row(2), before);
    EXPECT_EQ(Leave(), VIEW_LEFT);
}

}  // namespace

namespace {

using namespace viewertest;

// F1 opens the help (or, without a help file, says that it is missing) and gives the
// viewer back.
TEST_F(ViewerScreen, F1OpensTheHelpAndGivesTheViewerBack)
{
    Write("short.txt", "first line\r\n");
    Open("short.txt");
    const std::string before = Row(2);
    Press(KEY_F1);
    const std::string screen = vterm::Screen();
    EXPECT_TRUE(screen.find("KYP.HLP") != std::string::npos || screen.find("Line:") != std::string::npos) << screen;
    Press(KEY_ESC);
    EXPECT_EQ(Row(2), before);
    EXPECT_EQ(Leave(), VIEW_LEFT);
}

}  // namespace
