// The help viewer on the virtual terminal: the frame, the position line and the key
// bar; Enter from a topic of the contents to its heading and from a line to the next
// that holds its text; topics a mode opens at; marks, Tab and Shift+Tab; printing with
// and without marks; an empty, a missing, an unreadable and an overlong help file.
#include "help/help_test_support.h"

#include <atomic>

#include "base/shared.h"
#include "ui/menu.h"

namespace {

using namespace helptest;

// Two topics and a contents that names them; "copy files" lines to follow.
std::vector<std::string> TopicLines()
{
    std::vector<std::string> lines = {
        " Test help",                                 // 1
        "",                                           // 2
        " Contents",                                  // 3
        "    1  Alpha topic",                         // 4
        "    2  Beta topic",                          // 5
        "",                                           // 6
        Heading + "1  Alpha topic " + std::string(20, '\xCD'),  // 7
        "      COPY FILES",                           // 8
        " nothing here",                              // 9
        " this line holds Copy Files too",            // 10
    };
    while (lines.size() < 40) lines.push_back(" filler " + std::to_string(lines.size() + 1));
    lines.push_back(Heading + "2  Beta topic " + std::string(20, '\xCD'));  // 41
    lines.push_back(" beta text");                                          // 42
    return lines;
}

class HelpViewer : public HelpScreenTest {};

TEST_F(HelpViewer, FrameListAndKeyBar)
{
    WriteHelp(CrLf(TopicLines()));
    Program program([] { ShowHelp(); });
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(vterm::Text(0, 0, 14), "KYP/2     Help");
    EXPECT_EQ(vterm::Attr(0, 0), ColorTable.lightGrey | 0x08 | ColorTable.cyanBg);
    EXPECT_EQ(vterm::Attr(0, 59), ColorTable.lightGrey | 0x08 | ColorTable.cyanBg);  // the title's field
    EXPECT_EQ(vterm::Attr(0, 60), ColorTable.black | ColorTable.cyanBg);
    for (int col : {0, 40, 79}) {
        EXPECT_EQ(vterm::Char(1, col), 0xC4);
        EXPECT_EQ(vterm::Char(23, col), 0xC4);
    }
    EXPECT_EQ(Shown(2), " Test help");
    EXPECT_EQ(Shown(8), HeadingShown + "1  Alpha topic " + Repeat("\u2550", 20));
    EXPECT_EQ(BarRow(), 2);
    EXPECT_EQ(Position(), "Line:   1/  42");
    EXPECT_EQ(vterm::Attr(22, 63), ColorTable.lightGrey | 0x08 | AttrPanel);
    EXPECT_EQ(vterm::Char(2, 79), 0x18);   // the vertical bar's arrows
    EXPECT_EQ(vterm::Char(20, 79), 0x19);
    EXPECT_EQ(vterm::Char(21, 0), 0x1B);   // the horizontal bar
    EXPECT_EQ(vterm::Char(21, 79), 0x1A);
    const std::string keys = vterm::Line(24);
    std::size_t at = 0;
    for (const char* item : {"ESCancel", "Unmark", "RETURN Find curr. text", "HOME Top", "END Bott", "Print", "Find",
                             "Next Find"}) {
        const std::size_t found = keys.find(item, at);
        ASSERT_NE(found, std::string::npos) << item << " in " << keys;
        at = found + 1;
    }
    Step(KEY_END);
    EXPECT_EQ(Position(), "Line:  42/  42");
    EXPECT_EQ(Shown(BarRow()), " beta text");
    Step(KEY_HOME);
    EXPECT_EQ(Position(), "Line:   1/  42");
    Type(KEY_ESC);
    program.Finish();
}

// Enter follows the text of the bar's line (without its leading blanks, upper-cased)
// to the next line that holds it: a contents line leads to its topic.
TEST_F(HelpViewer, EnterFollowsTheLineToTheNextPlace)
{
    WriteHelp(CrLf(TopicLines()));
    Program program([] { ShowHelp(); });
    ASSERT_TRUE(vterm::WaitForInput());
    for (int i = 0; i < 3; ++i) Step(KEY_DOWN);
    EXPECT_EQ(Position(), "Line:   4/  42");
    Step(KEY_ENTER);
    EXPECT_EQ(Position(), "Line:   7/  42");
    EXPECT_EQ(Shown(BarRow()), HeadingShown + "1  Alpha topic " + Repeat("\u2550", 20));
    // A line of blanks and COPY FILES finds "Copy Files" in any case below it.
    Step(KEY_DOWN);
    Step(KEY_ENTER);
    EXPECT_EQ(Position(), "Line:  10/  42");
    // The topic off the page: its heading comes to the top.
    Step(KEY_HOME);
    Step(KEY_DOWN);
    Step(KEY_DOWN);
    Step(KEY_DOWN);
    Step(KEY_DOWN);
    Step(KEY_ENTER);
    EXPECT_EQ(Position(), "Line:  41/  42");
    EXPECT_EQ(BarRow(), 2);
    EXPECT_EQ(Shown(3), " beta text");
    // Nothing below: "Not found", and the bar stays.
    Step(KEY_ENTER);
    EXPECT_NE(vterm::Screen().find("Not found"), std::string::npos);
    Step(KEY_ENTER);
    EXPECT_EQ(Position(), "Line:  41/  42");
    // A double click follows the line as Enter does.
    Step(KEY_HOME);
    vterm::DoubleClick(6, 10);  // the contents line of the Beta topic
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(Position(), "Line:  41/  42");
    Type(KEY_ESC);
    program.Finish();
}

// F asks for a text and finds it from the first line on, in any case; N goes on.
TEST_F(HelpViewer, FindAndNextFind)
{
    WriteHelp(CrLf(TopicLines()));
    Program program([] { ShowHelp(); });
    ASSERT_TRUE(vterm::WaitForInput());
    Step('f');
    ASSERT_NE(vterm::Screen().find("Find String Match"), std::string::npos);
    TypeText("beta");
    Step(KEY_ENTER);
    EXPECT_EQ(Position(), "Line:   5/  42");
    Step('n');
    EXPECT_EQ(Position(), "Line:  41/  42");
    Step('N');
    EXPECT_EQ(Position(), "Line:  42/  42");
    Step('n');
    EXPECT_NE(vterm::Screen().find("Not found"), std::string::npos);
    Step(KEY_ENTER);
    EXPECT_EQ(Position(), "Line:  42/  42");
    Type(KEY_ESC);
    program.Finish();
    EXPECT_EQ(TextSearchText, "BETA");  // the search text the other lists share
}

TEST_F(HelpViewer, OpensAtTheTopicOfTheMode)
{
    WriteHelp(CrLf(TopicLines()));
    const struct {
        const char* topic;
        const char* position;
    } cases[] = {{"Beta topic", "Line:  41/  42"}, {"ALPHA TOPIC", "Line:   7/  42"},
                 {"Gamma topic", "Line:   1/  42"}, {"", "Line:   1/  42"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic);
        Program program([&] { ShowHelp(c.topic); });
        ASSERT_TRUE(vterm::WaitForInput());
        EXPECT_EQ(Position(), c.position);
        Type(KEY_ESC);
        program.Finish();
    }
}

TEST_F(HelpViewer, MarksTabAndUnmark)
{
    WriteHelp(CrLf(TopicLines()));
    Program program([] { ShowHelp(); });
    ASSERT_TRUE(vterm::WaitForInput());
    Step(KEY_DOWN);
    Step(' ');  // line 2 marked, the bar on 3
    Step(' ');  // line 3 marked, the bar on 4
    EXPECT_EQ(vterm::Char(3, 0), 0x04);
    EXPECT_EQ(vterm::Attr(3, 10), ColorTable.lightGrey | 0x08 | AttrPanel);
    Step(KEY_END);
    Step(KEY_UP);
    Step(' ');  // line 41 marked
    Step(KEY_HOME);
    Step(KEY_TAB);
    EXPECT_EQ(Position(), "Line:   2/  42");
    Step(KEY_TAB);
    EXPECT_EQ(Position(), "Line:   3/  42");
    Step(KEY_TAB);
    EXPECT_EQ(Position(), "Line:  41/  42");
    EXPECT_EQ(BarRow(), 2);  // made the top row
    Step(KEY_TAB);
    EXPECT_EQ(Position(), "Line:  41/  42");  // none after it: the bar stays
    Step(KEY_SHIFT_TAB);
    EXPECT_EQ(Position(), "Line:   3/  42");
    EXPECT_EQ(BarRow(), 2);  // above the page: made the top row
    // A click moves the bar and keeps the marks.
    vterm::Click(4, 20);
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(Position(), "Line:   5/  42");
    EXPECT_EQ(vterm::Char(2, 0), 0x04);
    Step(KEY_CTRL_U);
    EXPECT_EQ(vterm::Char(2, 0), ' ');
    Step(KEY_HOME);
    Step(KEY_TAB);
    EXPECT_EQ(Position(), "Line:   1/  42");
    Type(KEY_ESC);
    program.Finish();
}

// P prints every line when none is marked, else only the marked ones; the mark column
// is blank in the print file either way.
TEST_F(HelpViewer, PrintsAllLinesOrTheMarkedOnes)
{
    WriteHelp(CrLf({" first", "", "   third line   ", Heading + "4  Topic"}));
    Program program([] { ShowHelp(); });
    ASSERT_TRUE(vterm::WaitForInput());
    Step('p');
    ASSERT_NE(vterm::Screen().find("Print file:"), std::string::npos);
    TypeText("X:\\ALL.PRN");
    Step(KEY_ENTER);
    EXPECT_EQ(Shown(2), " first");  // the list is back
    Step(KEY_DOWN);
    Step(KEY_DOWN);
    Step(' ');
    Step(' ');
    Step('p');
    TypeText("X:\\MARKED.PRN");
    Step(KEY_ENTER);
    Step('u');
    Step('P');
    TypeText("X:\\AGAIN.PRN");
    Step(KEY_ENTER);
    Type(KEY_ESC);
    program.Finish();
    const std::string all = "\r\n\r\n   first\r\n\r\n     third line\r\n  " + Heading + "4  Topic\r\n";
    EXPECT_EQ(Slurp(dir_ / "ALL.PRN"), all);
    EXPECT_EQ(Slurp(dir_ / "MARKED.PRN"), "\r\n\r\n     third line\r\n  " + Heading + "4  Topic\r\n");
    EXPECT_EQ(Slurp(dir_ / "AGAIN.PRN"), all);
}

// An empty help file: "Line:" 0 of 0; every key but Esc and F5 beeps and does nothing.
TEST_F(HelpViewer, EmptyFileBeepsAtKeys)
{
    WriteHelp("");
    Program program([] { ShowHelp(); });
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(Position(), "Line:   0/   0");
    const auto beeps = [] {
        const std::string out = vterm::Output();
        return std::count(out.begin(), out.end(), '\a');
    };
    vterm::ClearOutput();
    Step(KEY_DOWN);
    Step('p');
    Step('f');
    EXPECT_EQ(beeps(), 3);
    EXPECT_EQ(vterm::Screen().find("Print file:"), std::string::npos);
    Step(KEY_F5);
    EXPECT_EQ(beeps(), 3);
    Type(KEY_ESC);
    program.Finish();
}

// The help leaves the screen as it found it, also after an error box.
TEST_F(HelpViewer, MissingFileShowsTheErrorAndTheScreenComesBack)
{
    ClearScreen(AttrWindow);
    PutStrAt("the mode's own screen", 5, 10);
    const auto screen = [] {
        std::string cells;
        for (int row = 0; row < 25; ++row)
            for (int col = 0; col < 80; ++col) {
                if (row == 0 && col >= 63) continue;  // the clock
                cells += static_cast<char>(vterm::Char(row, col));
                cells += static_cast<char>(vterm::Attr(row, col));
            }
        return cells;
    };
    const std::string before = screen();
    ::setenv("DPATH", (dir_ / "nothing").c_str(), 1);
    ::setenv("PATH", (dir_ / "nothing").c_str(), 1);
    Program program([] { ShowHelp(); });
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_NE(vterm::Screen().find("KYP.HLP"), std::string::npos);
    Type(KEY_ENTER);
    program.Finish();
    EXPECT_EQ(screen(), before);

    ::setenv("DPATH", dir_.c_str(), 1);
    WriteHelp(CrLf({" text"}));
    Program again([] { ShowHelp(); });
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(Shown(2), " text");
    Type(KEY_ESC);
    again.Finish();
    EXPECT_EQ(screen(), before);
}

// PATH is searched after DPATH; a folder outside every drive is found too.
TEST_F(HelpViewer, FoundAlongPathAndOutsideTheDrives)
{
    const fs::path outside = testsupport::UniqueTempPath("kyp_help_outside_");
    WriteHelp(CrLf({" from outside"}), outside);
    ::setenv("DPATH", (dir_ / "nothing").c_str(), 1);
    ::setenv("PATH", ("/nonexistent:" + outside.string()).c_str(), 1);
    Program program([] { ShowHelp(); });
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(Shown(2), " from outside");
    Type(KEY_ESC);
    program.Finish();
    testsupport::RemoveTree(outside);
}

// A read error is shown, and the lines read before it are there.
TEST_F(HelpViewer, ReadErrorIsShown)
{
    WriteHelp(CrLf(TopicLines()));
    Os2FailNextCalls(1, ERROR_READ_FAULT, "DosRead", 1);  // the read after the whole file
    Program program([] { ShowHelp(); });
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_NE(vterm::Screen().find("KYP.HLP"), std::string::npos);
    Type(KEY_ENTER);
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(Position(), "Line:   1/  42");
    Type(KEY_ESC);
    program.Finish();
}

// A file of more lines than the list holds: a box says so, and the first 16,000 are
// shown.
TEST_F(HelpViewer, TooManyLinesAreNamed)
{
    std::string bytes;
    for (int i = 1; i <= 16001; ++i) bytes += "line " + std::to_string(i) + "\n";
    WriteHelp(bytes);
    Program program([] { ShowHelp(); });
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_NE(vterm::Screen().find("only its first 16,000 lines are shown"), std::string::npos);
    Type(KEY_ENTER);
    ASSERT_TRUE(vterm::WaitForInput());
    Step(KEY_END);
    EXPECT_EQ(Position(), "Line:16000/16000");
    EXPECT_EQ(Shown(BarRow()), "line 16000");
    Type(KEY_ESC);
    program.Finish();
}

}  // namespace
