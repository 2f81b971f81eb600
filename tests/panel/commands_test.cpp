// The file panel's commands on the virtual terminal: mouse marks and moves, the Shift
// search, the list search, the print file, commands that need marks, the quit
// question, split screen and panel switch; and the print line format.
#include "panel/commands_test_fixture.h"

#include "os2/dosfile.h"
#include "panel/entries.h"
#include "base/format.h"

#include <functional>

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
    static bool OnScreen(const std::string& text) { return Row(text) >= 0; }
    // The first row showing text, -1 for none.
    static int Row(const std::string& text)
    {
        for (int r = 0; r < 25; ++r)
            if (ColumnOf(r, text) >= 0) return r;
        return -1;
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
    vterm::Click(8, 45, 1, KBDSTF_CONTROL);  // Ctrl-click on a name: the mark, the cursor stays
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(MarkedAt(8));
    EXPECT_EQ(CursorName(), "a3");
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

TEST_F(CommandsTest, ADirectoryThatCannotBeEnteredShowsItsNameAndTheListIsReadAgain)
{
    StartInList({"g1"});
    Key(0, ScanDown);
    ASSERT_EQ(CursorName(), "sub");
    fs::remove_all(C() / "list" / "sub");  // gone since the list was read
    Key(13, ScanEnter);
    // The system error box: the name, then the system's text.
    int textRow = -1;
    for (int row = 0; row < 25 && textRow < 0; ++row)
        if (ColumnOf(row, "SYS0003: The path cannot be found.") >= 0) textRow = row;
    ASSERT_GE(textRow, 2) << vterm::Screen();
    EXPECT_GE(ColumnOf(textRow - 2, "   sub   "), 0) << vterm::Screen();
    Key(13, ScanEnter);  // the error box closes
    ASSERT_TRUE(WaitFor([] { return RowOf("sub") == -1; })) << vterm::Screen();
    EXPECT_EQ(vterm::Text(22, 0, 10), "C:\\list\\* ");
    EXPECT_EQ(NameAt(4), "g1");
}

TEST_F(CommandsTest, ADirectoryTooDeepToListIsNotEntered)
{
    // C:\list\ and the name make 258 characters: no name would fit inside it.
    const std::string deep(250, 'd');
    fs::create_directories(C() / "list" / deep);
    StartInList({"h1"});
    Key(0, ScanDown);
    const std::string shown = CursorName();  // cut short with " ..."
    ASSERT_EQ(shown.substr(0, 8), "dddddddd");
    Key(13, ScanEnter);
    const int textRow = Row("SYS0206: The file name or extension is too long.");
    ASSERT_GE(textRow, 2) << vterm::Screen();
    EXPECT_GE(ColumnOf(textRow - 2, "dddddddd"), 0) << vterm::Screen();
    Key(13, ScanEnter);
    EXPECT_EQ(vterm::Text(22, 0, 10), "C:\\list\\* ");
    EXPECT_EQ(NameAt(3), "..");
    EXPECT_EQ(NameAt(6), "h1");
    EXPECT_EQ(CursorName(), shown);
}

TEST_F(CommandsTest, HotAreasOfTheFrameAndTheSplitLineGiveTheirKeys)
{
    StartInList({"h1"});
    struct Case {
        int row, col;
        std::function<bool()> shows;
        bool esc;  // a dialog to close with Esc
    };
    const Case cases[] = {
        {2, 20, [] { return ColumnOf(2, "Last Access") >= 0; }, false},                 // F2
        {2, 70, [] { return Row("Specifications") >= 0; }, true},                       // "?"
        {3, 62, [] { return Row(" Set Current Drive ") >= 0; }, true},                  // "L"
        {18, 70, [] { return vterm::Text(18, 77, 3) == "OFF"; }, false},                // Alt+C
        {18, 62, [] { return vterm::Char(12, 59) == 0xB4 && BarRow() == 3; }, false},  // Ctrl+Enter
        {15, 20, [] { return vterm::Text(18, 66, 1) == "2" && BarRow() == 13; }, false},  // the other panel: Tab
        {18, 62, [] { return vterm::Text(18, 66, 1) == "1"; }, false},                 // split: Tab
        {12, 30, [] { return vterm::Char(12, 59) == 0xB3; }, false},                   // the split line
    };
    for (const Case& c : cases) {
        vterm::Click(c.row, c.col);
        ASSERT_TRUE(Idle());
        EXPECT_TRUE(c.shows()) << c.row << "," << c.col << "\n" << vterm::Screen();
        if (c.esc) Key(27, ScanEsc);
    }
}

TEST_F(CommandsTest, ScrollBarArrowsMoveTheListAndRepeatWhileHeld)
{
    std::vector<std::string> names;
    for (int i = 10; i < 40; ++i) names.push_back("n" + std::to_string(i));
    StartInList(names);  // "..", sub and n10 to n39: 32 entries on 18 rows
    vterm::Click(20, 58);  // the arrow down: the cursor on the last row, then one line on
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(WaitFor([] { return NameAt(20) == "n26"; })) << vterm::Screen();
    EXPECT_EQ(BarRow(), 20);
    EXPECT_EQ(NameAt(3), "sub");
    vterm::Press(20, 58);  // held: the line moves on and on
    ASSERT_TRUE(WaitFor([] { return NameAt(20) == "n39"; })) << vterm::Screen();
    vterm::Release(20, 58);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(vterm::Text(2, 50, 9), "  32/32  ");
    vterm::Click(3, 58);  // the arrow up: the cursor on the first row, then one line back
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(WaitFor([] { return NameAt(3) == "n21"; })) << vterm::Screen();
    EXPECT_EQ(BarRow(), 3);
}

TEST_F(CommandsTest, AClickReadInOneGoEndsItsRepeatAndAHeldButtonNeverLocksOutKeys)
{
    std::vector<std::string> names;
    for (int i = 10; i < 50; ++i) names.push_back("n" + std::to_string(i));
    StartInList(names);  // 42 entries on 18 rows
    // Press and release of the arrow down in one read: one line on, and no more.
    vterm::TypeBytes("\x1b[<0;59;21M\x1b[<0;59;21m");
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(WaitFor([] { return NameAt(20) == "n26"; })) << vterm::Screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(NameAt(20), "n26") << vterm::Screen();
    EXPECT_EQ(vterm::Text(2, 50, 9), "  19/42  ");
    // A row clicked in one read, then Down: the cursor one row below the clicked one.
    vterm::TypeBytes("\x1b[<0;46;8M\x1b[<0;46;8m");
    ASSERT_TRUE(Idle());
    vterm::TypeBytes("\x1b[B");
    ASSERT_TRUE(Idle());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(BarRow(), 8) << vterm::Screen();
    // While the button is held the line runs on; a typed key still gets through.
    vterm::Press(20, 58);
    ASSERT_TRUE(WaitFor([] { return NameAt(20) != "n26"; })) << vterm::Screen();
    vterm::TypeKey(0, ScanHome);  // the first row of the page
    ASSERT_TRUE(WaitFor([] { return BarRow() == 3; })) << vterm::Screen();
    ASSERT_TRUE(Idle());  // waiting for input although the button is still held
    const std::string shown = vterm::Text(2, 50, 9);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(BarRow(), 3) << vterm::Screen();
    EXPECT_EQ(vterm::Text(2, 50, 9), shown);
    vterm::Release(20, 58);
    ASSERT_TRUE(Idle());
}

TEST_F(CommandsTest, APlainClickRightAfterACtrlClickMovesTheCursor)
{
    StartInList({"a1", "a2", "a3", "a4", "a5"});
    // Rows: 3 "..", 4 sub, 5 a1 .. 9 a5.
    for (std::uint16_t mods : {std::uint16_t{KBDSTF_CONTROL}, std::uint16_t{KBDSTF_LEFTSHIFT}}) {
        vterm::Click(5, 45, 1, mods);
        ASSERT_TRUE(Idle());
        // The keyboard side has seen the modifier and still holds it.
        ASSERT_TRUE(WaitFor([mods] { return (mods == KBDSTF_CONTROL ? CtrlDown : LeftShiftDown) != 0; }));
        vterm::Click(7, 45);
        ASSERT_TRUE(Idle());
        EXPECT_EQ(CursorName(), "a3") << mods;
        EXPECT_FALSE(MarkedAt(7)) << mods;
        EXPECT_FALSE(MarkedAt(6)) << mods;
        EXPECT_TRUE(MarkedAt(5)) << mods;
        vterm::Click(5, 0);  // a1 unmarked again
        ASSERT_TRUE(Idle());
        std::this_thread::sleep_for(std::chrono::milliseconds(800));  // the click's hold is over
    }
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

// A capital letter comes with an inferred Shift; chosen in a menu it is the entry's key,
// never a Shift search (nor Shift+Enter for an entry that gives Enter).
TEST_F(CommandsTest, ACapitalHotLetterInAMenuRunsItsEntry)
{
    StartInList({"t1", "t2"});  // rows: 3 "..", 4 sub, 5 t1, 6 t2
    Key(0, 0x44);               // F10: the File menu
    vterm::TypeBytes("P");      // Print File List
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(OnScreen("Print file:")) << vterm::Screen();
    EXPECT_FALSE(OnScreen("No closer match !"));
    Key(27, ScanEsc);

    Key(0, ScanDown);
    Key(0, ScanDown);
    ASSERT_EQ(CursorName(), "t1");
    Key(0, 0x44);
    for (int i = 0; i < 3; ++i) Key(0, ScanDown);
    vterm::TypeBytes("T");  // Toggle File Mark: Space
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(MarkedAt(5)) << vterm::Screen();
    EXPECT_EQ(CursorName(), "t2");

    Key(0, ScanUp);
    Key(0, ScanUp);
    ASSERT_EQ(CursorName(), "sub");
    Key(0, 0x44);
    vterm::TypeBytes("E");  // Execute File: Enter enters the directory
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(WaitFor([] { return vterm::Text(22, 0, 13) == "C:\\list\\sub\\*"; })) << vterm::Screen();
}

// Keys typed ahead arrive together: each is handled with the shift state it came with,
// not with that of a shifted key behind it.
TEST_F(CommandsTest, AKeyTypedJustBeforeAShiftedOneIsNotShifted)
{
    StartInList({"s1", "s2"});
    // The sort dialog, not a Shift search for "S"; "D" is its choice "Date".
    vterm::TypeBytes("sD");
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(OnScreen("Sort Mode")) << vterm::Screen();
    EXPECT_FALSE(OnScreen("No closer match !"));
    EXPECT_EQ(SortMode, SortByDate);
    EXPECT_EQ(CursorName(), "..");

    Key(0, ScanDown);
    Key(0, ScanDown);
    ASSERT_EQ(BarRow(), 5);  // the first file
    vterm::TypeBytes("t+");  // "T" marks it; "+" asks for the mask
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(OnScreen("Mark Entries")) << vterm::Screen();
    Key(27, ScanEsc);
    EXPECT_TRUE(MarkedAt(5)) << vterm::Screen();
    EXPECT_EQ(BarRow(), 6);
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
    // On D:, so that writing it changes no date of a listed directory.
    vterm::TypeBytes("D:\\OUT.LST\r");
    ASSERT_TRUE(Idle());
    const std::string bytes = ReadFile(D() / "OUT.LST");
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

// A host path names the print file on the drive that holds it; one on no drive says so.
TEST_F(CommandsTest, PrintFileTakesAHostPath)
{
    StartInList({"x.txt"});
    Key('p', 0x19);
    ASSERT_TRUE(OnScreen("Print file:")) << vterm::Screen();
    vterm::TypeBytes((D() / "host.lst").string() + "\r");
    ASSERT_TRUE(Idle());
    EXPECT_NE(ReadFile(D() / "host.lst").find("x.txt\r\n"), std::string::npos);
    Key('p', 0x19);
    vterm::TypeBytes("/kyp-no-such-root/out.lst\r");
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(OnScreen("is on no drive")) << vterm::Screen();
    Key(13, ScanEnter);
    EXPECT_FALSE(OnScreen("is on no drive")) << vterm::Screen();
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

TEST_F(CommandsTest, EscThenYesEndsTheProgram)
{
    StartInList({"q2"});
    Key(27, ScanEsc);
    ASSERT_TRUE(OnScreen("Quit KYP/2   ?")) << vterm::Screen();
    vterm::TypeKey('y', 0x15);
    thread_.join();
    EXPECT_EQ(exitCode_, 0);
    EXPECT_EQ(vterm::Line(22), "");  // the user's own (empty) screen is written back
}

TEST_F(CommandsTest, F12ShowsTheUserScreenUntilAKeyOrAPress)
{
    StartInList({"u1", "u2"});
    const std::string panel = vterm::Screen();
    ASSERT_TRUE(vterm::Modes().alternateScreen);
    // The key or press that ends the user screen is not a command: Down and the click
    // on u2 leave the cursor where it was.
    const std::function<void()> ends[] = {
        [] { vterm::TypeKey(0, ScanDown); },
        [] { vterm::Click(6, 45); },
    };
    for (const auto& end : ends) {
        Key(0, 0x86);  // F12
        EXPECT_FALSE(vterm::Modes().alternateScreen);
        for (int row = 0; row < 25; ++row) EXPECT_EQ(vterm::TermLine(row), "") << row;
        end();
        ASSERT_TRUE(Idle());
        EXPECT_TRUE(vterm::Modes().alternateScreen);
        EXPECT_EQ(vterm::Screen(), panel);
        for (int row = 0; row < 25; ++row) EXPECT_EQ(vterm::TermLine(row), vterm::Line(row)) << row;
        EXPECT_EQ(CursorName(), "..");
    }
}

TEST_F(CommandsTest, AboutBoxShowsItsLinesUntilOk)
{
    StartInList({"i1"});
    const std::string panel = vterm::Screen();
    Key(0, 0x23, KBDSTF_ALT);  // Alt+H: the Help menu
    Key('a', 0x1E);            // About KYP/2
    const int first = [] {
        for (int row = 0; row < 25; ++row)
            if (ColumnOf(row, "KYP/2  4.0") >= 0) return row;
        return -1;
    }();
    ASSERT_GE(first, 0) << vterm::Screen();
    const int col = ColumnOf(first, "KYP/2  4.0");
    // One row per message from 2084 on; the empty ones leave their row empty.
    EXPECT_EQ(ColumnOf(first + 2, "A full-screen text-mode file manager and disk utility"), col);
    EXPECT_EQ(ColumnOf(first + 5, "Browses directories in one or two panels"), col);
    EXPECT_EQ(ColumnOf(first + 11, "Settings: KYP.INI along DPATH"), col);
    EXPECT_EQ(vterm::Text(first + 1, col, 40), std::string(40, ' '));
    EXPECT_FALSE(OnScreen("KYP2084")) << vterm::Screen();
    EXPECT_FALSE(OnScreen("Message text not found"));
    // The framed OK button lies inside the box: the box's bottom frame follows the
    // button's and is whole.
    const int okRow = Row("OK");
    ASSERT_GT(okRow, first) << vterm::Screen();
    const int bottom = okRow + 2;
    const int left = ColumnOf(bottom, "\xC8");
    ASSERT_GE(left, 0) << vterm::Screen();
    EXPECT_EQ(vterm::Char(okRow + 1, left), 0xBA) << vterm::Screen();
    int corners = 0;
    for (int c = 0; c < 80; ++c) corners += vterm::Char(bottom, c) == 0xC8 || vterm::Char(bottom, c) == 0xBC;
    EXPECT_EQ(corners, 2) << vterm::Line(bottom);
    Key(13, ScanEnter);
    EXPECT_EQ(vterm::Screen(), panel);
}

TEST_F(CommandsTest, EscInFileFindModeAsksToLeaveIt)
{
    StartInList({"r1"});
    const std::string modeLine = "Mode: File Find        Press CTRL-F2 To Hide/Show Path";
    Panels[ActivePanel].findResults = true;
    Key(0, 0x5F, KBDSTF_CONTROL);  // Ctrl+F2: the page drawn again, with the mode line
    ASSERT_EQ(vterm::Text(22, 0, static_cast<int>(modeLine.size())), modeLine);
    struct Answer {
        std::uint8_t quitCh, quitScan;  // Esc or F3
        std::uint8_t ch, scan;
        bool leaves;
    };
    for (const Answer a : {Answer{0, 0x3D, 'n', 0x31, false}, Answer{27, ScanEsc, 13, ScanEnter, false},
                           Answer{27, ScanEsc, 'y', 0x15, true}}) {
        Key(a.quitCh, a.quitScan);
        EXPECT_TRUE(OnScreen("Exit File Find ?")) << vterm::Screen();
        EXPECT_FALSE(OnScreen("Quit KYP/2"));
        Key(a.ch, a.scan);
        EXPECT_FALSE(OnScreen("Exit File Find ?"));
        EXPECT_EQ(Panels[ActivePanel].findResults, !a.leaves) << a.ch;
        EXPECT_EQ(vterm::Text(22, 0, 10), a.leaves ? "C:\\list\\* " : "Mode: File") << a.ch;
    }
    EXPECT_EQ(CursorName(), "..");
}

TEST_F(CommandsTest, CtrlLShowsTheDiskSpaceMonitorUntilEsc)
{
    StartInList({"d1"});
    const std::string panel = vterm::Screen();
    Key(12, 0x26, KBDSTF_CONTROL);
    EXPECT_TRUE(OnScreen("Diskspace (KB)")) << vterm::Screen();
    EXPECT_TRUE(OnScreen("Update Cycle:"));
    Key(27, ScanEsc);
    EXPECT_EQ(vterm::Screen(), panel);
}

TEST_F(CommandsTest, AltLAndTheLabelAreaRenameTheVolume)
{
    StartInList({"v1"});
    Key(0, ScanAltL, KBDSTF_ALT);
    EXPECT_TRUE(OnScreen("Rename Volume Label")) << vterm::Screen();
    EXPECT_TRUE(OnScreen("New Label:"));
    vterm::TypeBytes("backup 1\r");
    ASSERT_TRUE(Idle());
    EXPECT_EQ(vterm::Text(3, 68, 11), "BACKUP 1   ");
    FsInfo info;
    ASSERT_EQ(DosQFSInfo(3, 2, info), NO_ERROR);
    EXPECT_EQ(info.volumeLabel, "BACKUP 1");

    vterm::Click(3, 72);  // the label in the status panel: the same dialog
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(OnScreen("Rename Volume Label")) << vterm::Screen();
    vterm::TypeBytes("other");
    ASSERT_TRUE(Idle());
    Key(27, ScanEsc);  // Esc keeps the label
    EXPECT_FALSE(OnScreen("Rename Volume Label"));
    EXPECT_EQ(vterm::Text(3, 68, 11), "BACKUP 1   ");
    ASSERT_EQ(DosQFSInfo(3, 2, info), NO_ERROR);
    EXPECT_EQ(info.volumeLabel, "BACKUP 1");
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
