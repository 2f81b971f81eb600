// The file panel's commands on the virtual terminal: mouse marks and moves, the Shift
// search, the list search, the print file, commands that need marks, the quit
// question, split screen and panel switch; and the print line format.
#include "panel/commands_test_fixture.h"

#include "os2/dosfile.h"
#include "panel/entries.h"
#include "panel/format.h"

namespace {

using namespace paneltest;

// ---- The print line ----------------------------------------------------------------------

TEST(PrintLine, FieldsInTheirColumns)
{
    struct Case {
        const char* name;
        std::uint16_t attr;
        std::uint64_t size;
        std::uint64_t eaSize;
        std::string expectedTail;  // after the date and the time
    };
    const Case cases[] = {
        {"..", FILE_DIRECTORY, 0, 0, "     0              0  d.....  \\.."},
        {"A.TXT", FILE_ARCHIVED, 1234567, 0, "     0      1,234,567  ....a.   A.TXT"},
        {"SYS.BIN", FILE_SYSTEM | FILE_HIDDEN | FILE_READONLY, 5, 1500, " 1,500              5  .shr.x   SYS.BIN"},
    };
    for (const Case& c : cases) {
        FileEntry e;
        e.name = c.name;
        e.attr = c.attr;
        e.size = c.size;
        e.eaSize = c.eaSize;
        e.written.date = static_cast<FDATE>((44 << 9) | (3 << 5) | 5);  // 5.03.24
        e.written.time = static_cast<FTIME>((9 << 11) | (7 << 5) | 4);  // 9.07.08
        EXPECT_EQ(PrintLine(e), " 5.03.24   9.07.08 " + c.expectedTail) << c.name;
    }
}

// ---- On the screen -----------------------------------------------------------------------

class CommandsTest : public PanelProgram {
protected:
    // C:\LIST: "..", the directory sub, and the files of names.
    void StartInList(const std::vector<std::string>& names)
    {
        fs::create_directories(C() / "list" / "sub");
        for (const std::string& n : names) WriteFile(C() / "list" / n, n);
        Start({"C:\\LIST"});
    }
    // A mark on a row is the 0x10 in column 0.
    static bool MarkedAt(int row) { return vterm::Char(row, 0) == 0x10; }
    static bool OnScreen(const std::string& text)
    {
        for (int r = 0; r < 25; ++r)
            if (ColumnOf(r, text) >= 0) return true;
        return false;
    }
};

TEST_F(CommandsTest, ClicksMarkAndMoveTheCursor)
{
    StartInList({"a1", "a2", "a3", "a4", "a5"});
    // Rows: 3 "..", 4 sub, 5 a1 .. 9 a5.
    ASSERT_EQ(NameAt(5), "a1");
    vterm::Click(6, 0);  // column 0: the mark, the cursor stays
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(MarkedAt(6));
    EXPECT_EQ(CursorName(), "..");
    vterm::Click(7, 45);  // on a name: the cursor goes there
    ASSERT_TRUE(Idle());
    EXPECT_EQ(CursorName(), "a3");
    EXPECT_FALSE(MarkedAt(7));
    vterm::TypeBytes("\x1b[57442;5u");  // Ctrl held (a terminal that reports it)
    ASSERT_TRUE(Idle());
    vterm::Click(8, 45);                 // Ctrl: the mark
    ASSERT_TRUE(Idle());
    vterm::TypeBytes("\x1b[57442;1:3u");
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(MarkedAt(8));
    vterm::Click(6, 0);  // unmark a2 again
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(MarkedAt(6));
    vterm::Click(5, 0);  // mark a1
    ASSERT_TRUE(Idle());
    // Shift-click on a5 (unmarked; a4 marked above it): a5 alone. Then unmark a4 first
    // and Shift-click again: a5 (now marked) back up... so use a fresh case: a4 marked
    // is the stop, and from a3 upwards the unmarked run a3, a2 stops at a1 (marked).
    vterm::TypeBytes("\x1b[57441;2u");  // left Shift held
    ASSERT_TRUE(Idle());
    vterm::Click(7, 45);
    ASSERT_TRUE(Idle());
    vterm::TypeBytes("\x1b[57441;1:3u");
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(MarkedAt(5));
    EXPECT_TRUE(MarkedAt(6));
    EXPECT_TRUE(MarkedAt(7));
    EXPECT_TRUE(MarkedAt(8));
    EXPECT_FALSE(MarkedAt(9));
    EXPECT_EQ(vterm::Text(12, 71, 4), "   4");  // "Marked:" of the status panel
}

TEST_F(CommandsTest, ShiftClickMarksTheUnmarkedRunUpToAMarkedEntry)
{
    StartInList({"b1", "b2", "b3", "b4", "b5"});
    vterm::Click(5, 0);  // b1 marked; b2, b3, b4 unmarked above b5
    ASSERT_TRUE(Idle());
    vterm::Click(9, 45, 1, KBDSTF_LEFTSHIFT);
    ASSERT_TRUE(Idle());
    for (int row = 5; row <= 9; ++row) EXPECT_TRUE(MarkedAt(row)) << row;
    EXPECT_FALSE(MarkedAt(4));  // sub was not in the run: it is below nothing marked
}

TEST_F(CommandsTest, DoubleClickEntersADirectory)
{
    StartInList({"f1"});
    fs::create_directories(C() / "list" / "sub" / "deeper");
    vterm::DoubleClick(4, 45);
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(WaitFor([] { return NameAt(4) == "deeper"; })) << vterm::Screen();
    EXPECT_EQ(vterm::Text(22, 0, 13), "C:\\list\\sub\\*");
}

TEST_F(CommandsTest, RightClickOpensTheCurrentMarkedPopup)
{
    StartInList({"p1", "p2"});
    vterm::Click(5, 40, 2);
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(OnScreen(" Current ")) << vterm::Screen();
    EXPECT_TRUE(OnScreen("View"));
    EXPECT_TRUE(OnScreen("Ext. Att."));
    EXPECT_FALSE(OnScreen("Ctrl-V"));  // nothing marked: no right column
    EXPECT_EQ(vterm::Text(24, 0, 17), "Current Entry: p1");
    Key(27, ScanEsc);
    EXPECT_FALSE(OnScreen(" Current "));
    EXPECT_EQ(CursorName(), "p1");
}

TEST_F(CommandsTest, ShiftSearchFindsByStartAndSkipsWithShiftEnter)
{
    StartInList({"alpha", "red", "rest", "ret1", "ret12", "zulu"});
    auto hold = [] { vterm::TypeBytes("\x1b[57441;2u"); };
    auto release = [] { vterm::TypeBytes("\x1b[57441;1:3u"); };
    auto type = [](const char* bytes) {
        vterm::TypeBytes(bytes);
        ASSERT_TRUE(Idle());
    };
    hold();
    type("R");
    EXPECT_EQ(CursorName(), "red");
    type("E");
    EXPECT_EQ(CursorName(), "red");
    type("\x1b[13;2u");  // Shift+Enter: the next entry starting with RE
    EXPECT_EQ(CursorName(), "rest");
    release();
    ASSERT_TRUE(WaitFor([] { return ShiftSearchGet().empty(); }));  // released: the text is gone
    hold();  // a new text: the count of passed entries starts again
    type("R");
    type("E");
    type("T");
    EXPECT_EQ(CursorName(), "ret1");
    type("!");  // "!" from the 1 key types the digit: RET1
    EXPECT_EQ(CursorName(), "ret1");
    type("\x1b[13;2u");
    EXPECT_EQ(CursorName(), "ret12");
    vterm::TypeBytes("X");  // RET1X: none
    ASSERT_TRUE(WaitFor([this] { return OnScreen("No closer match !") && OnScreen("Release left shift key"); }))
        << vterm::Screen();
    release();
    ASSERT_TRUE(WaitFor([this] { return !OnScreen("No closer match !"); }));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(CursorName(), "ret12");
    ASSERT_TRUE(WaitFor([] { return ShiftSearchGet().empty(); }));
    hold();
    vterm::TypeBytes("A");
    ASSERT_TRUE(Idle());
    EXPECT_EQ(CursorName(), "alpha");
    release();
    ASSERT_TRUE(Idle());
}

TEST_F(CommandsTest, ListSearchFindsContainedTextAndContinuesWithN)
{
    StartInList({"one.txt", "two.doc", "three.txt"});
    // Sorted: .., sub, one.txt, three.txt, two.doc
    vterm::TypeBytes("f");
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(OnScreen("Find List Entry")) << vterm::Screen();
    vterm::TypeBytes("txt\r");
    ASSERT_TRUE(Idle());
    EXPECT_EQ(CursorName(), "one.txt");
    Key('n', 0x31);
    EXPECT_EQ(CursorName(), "three.txt");
    Key('n', 0x31);  // none behind the cursor
    EXPECT_TRUE(OnScreen("No file matches condition(s)")) << vterm::Screen();
    Key(13, ScanEnter);
    EXPECT_FALSE(OnScreen("No file matches condition(s)"));
    EXPECT_EQ(CursorName(), "three.txt");
}

TEST_F(CommandsTest, CommandsForMarkedEntriesNeedMarks)
{
    StartInList({"m1"});
    struct Case {
        std::uint8_t ch;
        std::uint8_t scan;
    };
    for (const Case c : {Case{3, 0x2E}, Case{16, 0x19}, Case{4, 0x20}}) {  // Ctrl+C, Ctrl+P, Ctrl+D
        Key(c.ch, c.scan, KBDSTF_CONTROL);
        EXPECT_TRUE(OnScreen("No entries selected")) << int(c.ch) << "\n" << vterm::Screen();
        Key(13, ScanEnter);
        EXPECT_FALSE(OnScreen("No entries selected"));
        EXPECT_FALSE(OnScreen("Print file:"));
    }
}

TEST_F(CommandsTest, PrintFileHoldsOneLinePerEntryWithCrLf)
{
    StartInList({"x.txt"});
    Key('p', 0x19);
    ASSERT_TRUE(OnScreen("Print file:")) << vterm::Screen();
    vterm::TypeBytes("C:\\OUT.LST\r");
    ASSERT_TRUE(Idle());
    const std::string bytes = ReadFile(C() / "OUT.LST");
    std::string expected;
    for (const char* name : {"..", "sub", "x.txt"}) {
        FileStatus st;
        ASSERT_EQ(DosQPathInfo(std::string("C:\\LIST\\") + name, 2, st), NO_ERROR) << name;
        const bool dir = st.attrFile & FILE_DIRECTORY;
        expected += FormatDate(st.fdateLastWrite, 0) + "  " + FormatTime(st.ftimeLastWrite) + " " +
                    "     0  " + (dir ? std::string("            0") : std::string("            5")) + "  " +
                    (dir ? "d...." : "....") + (dir ? "." : (st.attrFile & FILE_ARCHIVED ? "a." : "..")) +
                    (dir ? "  \\" : "   ") + name + "\r\n";
    }
    EXPECT_EQ(bytes, expected);

    // A file that cannot be created: the error box with its name, nothing written.
    Key('p', 0x19);
    vterm::TypeBytes("C:\\NODIR\\OUT.LST\r");
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(OnScreen("C:\\NODIR\\OUT.LST")) << vterm::Screen();
    Key(13, ScanEnter);
    EXPECT_FALSE(fs::exists(C() / "NODIR"));
}

TEST_F(CommandsTest, EscAsksToQuitAndEnterKeepsThePanel)
{
    StartInList({"q1"});
    const std::string before = vterm::Screen();
    Key(27, ScanEsc);
    EXPECT_TRUE(OnScreen("Quit KYP/2   ?")) << vterm::Screen();
    Key(13, ScanEnter);  // No is the default
    EXPECT_EQ(vterm::Screen(), before);
}

TEST_F(CommandsTest, SplitScreenAndPanelSwitch)
{
    StartInList({"s1"});
    Key(9, ScanTab);  // one panel only: nothing
    EXPECT_EQ(vterm::Text(18, 66, 1), "1");
    Key(10, ScanEnter, KBDSTF_CONTROL);  // Ctrl+Enter
    EXPECT_EQ(vterm::Char(12, 59), 0xB4);
    EXPECT_EQ(vterm::Char(12, 10), 0xC4);
    EXPECT_EQ(NameAt(13), "..");  // the other panel shows the same directory
    EXPECT_EQ(BarRow(), 3);
    Key(0, ScanDown);
    Key(9, ScanTab);
    EXPECT_EQ(vterm::Text(18, 66, 1), "2");
    EXPECT_EQ(BarRow(), 13);
    EXPECT_EQ(vterm::Attr(4, NameColumn), ColorTable.lightGreyBg);  // old panel without its bar
    Key(0, ScanDown);
    Key(0, ScanCtrlUp, KBDSTF_CONTROL);  // back to panel 1
    EXPECT_EQ(vterm::Text(18, 66, 1), "1");
    EXPECT_EQ(CursorName(), "sub");
    Key(10, ScanEnter, KBDSTF_CONTROL);  // unsplit
    EXPECT_EQ(vterm::Char(12, 59), 0xB3);
    Key(9, ScanTab);  // both panels have entries now: the switch works unsplit too
    EXPECT_EQ(vterm::Text(18, 66, 1), "2");
}

}  // namespace
