// The main loop as a user meets it: the first list, walking directories, the split
// screen and the panel switch, the quit question.
#include "panel/commands_test_fixture.h"

#include "app/app.h"
#include "os2/fs_test.h"

namespace {

using namespace paneltest;

class MainLoopTest : public PanelProgram {
protected:
    void MakeTree()
    {
        for (const char* dir : {"work/alpha", "work/beta", "work/gamma/inner"})
            fs::create_directories(C() / dir);
        WriteFile(C() / "work/a.txt", "12345");
        WriteFile(C() / "work/b.txt", "1");
        WriteFile(C() / "work/beta/in_beta.txt", "x");
    }
    // Ends the running program and starts it again with args.
    void Restart(const std::vector<std::string>& args)
    {
        Quit();
        for (int i = 1; i <= 2; ++i) {
            FreeEntryArray(Panels[i].entries);
            Panels[i].entries = nullptr;
        }
        FreeScrMem(ScreenSaveBuffer);
        ScreenSaveBuffer = nullptr;
        // A new process starts on the first drive in its roots.
        DosChDir("C:\\");
        DosChDir("D:\\");
        DosSelectDisk(3);
        Start(args);
    }
    // The active panel's number as the status panel shows it.
    static std::string PanelNumber() { return vterm::Text(18, 66, 1); }
    // The row of a name within rows first to last (-1: not there).
    static int RowIn(const std::string& name, int first, int last)
    {
        for (int row = first; row <= last; ++row)
            if (NameAt(row) == name) return row;
        return -1;
    }
    static int LowerRowOf(const std::string& name) { return RowIn(name, 13, 20); }
    static bool MarkedAt(int row) { return vterm::Char(row, 0) == 0x10; }
    static bool OnScreen(const std::string& text) { return vterm::Screen().find(text) != std::string::npos; }
    void TearDown() override
    {
        Os2ClearFailures();
        PanelProgram::TearDown();
    }
};

// Scan codes beyond the fixture's.
constexpr std::uint8_t ScanCtrlDown = 0x91, ScanT = 0x14, ScanL = 0x26, ScanD = 0x20, ScanQuestion = 0x35,
                       ScanF5 = 0x3F;
constexpr APIRET NoThreadSlots = 89;

TEST_F(MainLoopTest, FirstListShowsDirectoriesThenFilesWithPathLine)
{
    MakeTree();
    Start({"C:\\WORK"});
    EXPECT_EQ(NameAt(3), "..");
    EXPECT_EQ(NameAt(4), "alpha");
    EXPECT_EQ(NameAt(5), "beta");
    EXPECT_EQ(NameAt(6), "gamma");
    EXPECT_EQ(NameAt(7), "a.txt");
    EXPECT_EQ(NameAt(8), "b.txt");
    EXPECT_EQ(vterm::Text(3, 39, 2), " \\");
    EXPECT_EQ(vterm::Text(22, 0, 11), "C:\\work\\*  ");
    EXPECT_EQ(CursorName(), "..");
    EXPECT_EQ(vterm::Text(2, 50, 9), "   1/6   ");
}

// Users pass host paths; one inside a drive lists that drive's directory.
TEST_F(MainLoopTest, AHostPathArgumentListsItsDirectoryOnItsDrive)
{
    MakeTree();
    Start({(C() / "work" / "beta").string()});
    EXPECT_EQ(vterm::Text(22, 0, 16), "C:\\work\\beta\\*  ") << vterm::Screen();
    EXPECT_EQ(NameAt(4), "in_beta.txt");
}

TEST_F(MainLoopTest, EnterAndParentPutTheCursorOnTheDirectoryLeft)
{
    MakeTree();
    Start({"C:\\WORK"});
    Key(0, ScanDown);
    Key(0, ScanDown);
    ASSERT_EQ(CursorName(), "beta");
    Key(13, ScanEnter);
    EXPECT_EQ(vterm::Text(22, 0, 14), "C:\\work\\beta\\*");
    EXPECT_EQ(NameAt(4), "in_beta.txt");
    EXPECT_EQ(CursorName(), "..");
    Key(13, ScanEnter);  // ".." goes to the parent
    EXPECT_EQ(vterm::Text(22, 0, 11), "C:\\work\\*  ");
    EXPECT_EQ(CursorName(), "beta");
    Key('.', 0x34);      // "." too
    EXPECT_EQ(vterm::Text(22, 0, 5), "C:\\* ");
    EXPECT_EQ(CursorName(), "work");
}

// The argument is a directory (listed with "*") or a mask (the current directory of
// the drive it names, or of the current drive, listed with it).
TEST_F(MainLoopTest, TheArgumentChoosesTheDirectoryOrTheMask)
{
    MakeTree();
    WriteFile(C() / "top.txt", "t");
    WriteFile(C() / "top.cmd", "c");
    WriteFile(D() / "on_d.txt", "d");
    struct Case {
        const char* arg;
        const char* pathLine;
        const char* shown;   // a name that is listed
        const char* hidden;  // one that is not ("" = none)
    };
    const Case cases[] = {
        {"c:\\work\\", "C:\\work\\*", "alpha", ""},
        {"*.cmd", "C:\\*.CMD", "top.cmd", "top.txt"},
        {"c:\\work\\*.txt", "C:\\*.TXT", "top.txt", "a.txt"},  // the directory part is not used
        {"c:\\", "C:\\*", "top.cmd", ""},
        {"d:", "D:\\*", "on_d.txt", ""},
        {"x:\\*.cmd", "C:\\*.CMD", "top.cmd", "top.txt"},  // no such drive: the current one stays
    };
    bool first = true;
    for (const Case& c : cases) {
        if (first)
            Start({c.arg});
        else
            Restart({c.arg});
        first = false;
        const std::string line = c.pathLine;
        EXPECT_EQ(vterm::Text(22, 0, static_cast<int>(line.size()) + 1), line + " ") << c.arg;
        EXPECT_GE(RowOf(c.shown), 3) << c.arg << "\n" << vterm::Screen();
        if (*c.hidden) {
            EXPECT_EQ(RowOf(c.hidden), -1) << c.arg;
        }
    }
}

// Tab, Shift+Tab, Ctrl+Down and Ctrl+Up all switch panels; with one panel only they do
// nothing.
TEST_F(MainLoopTest, EveryPanelSwitchKeySwitchesOnlyWhenThereIsASecondPanel)
{
    MakeTree();
    Start({"C:\\WORK"});
    struct SwitchKey {
        std::uint8_t ch, scan;
        std::uint16_t shift;
        const char* name;
    };
    const SwitchKey keys[] = {
        {9, ScanTab, 0, "Tab"},
        {0, ScanTab, KBDSTF_LEFTSHIFT, "Shift+Tab"},
        {0, ScanCtrlDown, KBDSTF_CONTROL, "Ctrl+Down"},
        {0, ScanCtrlUp, KBDSTF_CONTROL, "Ctrl+Up"},
    };
    for (const SwitchKey& k : keys) {
        Key(k.ch, k.scan, k.shift);
        EXPECT_EQ(PanelNumber(), "1") << k.name;
        EXPECT_EQ(BarRow(), 3) << k.name;
    }
    Key(10, ScanEnter, KBDSTF_CONTROL);  // split
    const char* expected[] = {"2", "1", "2", "1"};
    for (int i = 0; i < 4; ++i) {
        Key(keys[i].ch, keys[i].scan, keys[i].shift);
        EXPECT_EQ(PanelNumber(), expected[i]) << keys[i].name;
        EXPECT_EQ(BarRow(), expected[i][0] == '2' ? 13 : 3) << keys[i].name;
    }
}

// Enter with either Shift key held asks for a program to run instead of acting on the
// cursor entry: the directory under the cursor is not entered.
TEST_F(MainLoopTest, ShiftEnterDoesNotActOnTheCursorEntry)
{
    MakeTree();
    Start({"C:\\WORK"});
    Key(0, ScanDown);
    ASSERT_EQ(CursorName(), "alpha");
    for (std::uint16_t shift : {std::uint16_t{KBDSTF_LEFTSHIFT}, std::uint16_t{KBDSTF_RIGHTSHIFT}}) {
        Key(13, ScanEnter, shift);
        EXPECT_EQ(vterm::Text(22, 0, 11), "C:\\work\\*  ") << shift;
        EXPECT_EQ(CursorName(), "alpha") << shift;
    }
    Key(13, ScanEnter);
    EXPECT_EQ(vterm::Text(22, 0, 15), "C:\\work\\alpha\\*");
}

// The masks belong to the program, not to a panel: one set in panel 1 applies to the
// next read of panel 2.
TEST_F(MainLoopTest, AMaskSetInOnePanelAppliesToTheOtherPanelsNextRead)
{
    MakeTree();
    WriteFile(C() / "work/c.dat", "c");
    Start({"C:\\WORK"});
    Key(10, ScanEnter, KBDSTF_CONTROL);
    Key(9, ScanTab);  // panel 2 reads C:\WORK with "*"
    ASSERT_EQ(PanelNumber(), "2");
    ASSERT_GE(LowerRowOf("c.dat"), 13);
    Key(9, ScanTab);
    Key('?', ScanQuestion);
    ASSERT_TRUE(OnScreen("Specifications")) << vterm::Screen();
    vterm::TypeBytes("*.txt\r");
    ASSERT_TRUE(Idle());
    ASSERT_FALSE(OnScreen("Specifications")) << vterm::Screen();
    EXPECT_EQ(vterm::Text(22, 0, 14), "C:\\work\\*.TXT ");
    Key(9, ScanTab);
    EXPECT_GE(LowerRowOf("c.dat"), 13);  // not read again yet: the page stays as it was
    Key(0, ScanF5);                 // read again
    EXPECT_EQ(vterm::Text(22, 0, 14), "C:\\work\\*.TXT ");
    EXPECT_EQ(LowerRowOf("c.dat"), -1) << vterm::Screen();
    EXPECT_GE(LowerRowOf("a.txt"), 13);
}

// The clock is optional: the program shows why it has none and goes on.
TEST_F(MainLoopTest, WithoutAClockThreadTheProgramSaysSoAndGoesOn)
{
    MakeTree();
    vterm::SetSleepScale(0.01);
    Os2FailNextCalls(1, NoThreadSlots, "DosCreateThread");  // the clock starts first
    Start({"C:\\WORK"});
    EXPECT_NE(vterm::Output().find("Error: DateTimeThread !"), std::string::npos);
    EXPECT_FALSE(OnScreen("DateTimeThread")) << vterm::Screen();  // nothing of the box is left
    EXPECT_EQ(NameAt(4), "alpha");
    Key(0, ScanDown);
    EXPECT_EQ(CursorName(), "alpha");
}

// The mouse is optional too: its thread failing shows the box and the keys still work.
TEST_F(MainLoopTest, WithoutAMouseThreadTheProgramSaysSoAndGoesOn)
{
    MakeTree();
    vterm::SetSleepScale(0.01);
    Os2FailNextCalls(1, NoThreadSlots, "DosCreateThread", 2);  // clock, keyboard, then the mouse
    Start({"C:\\WORK"});
    EXPECT_TRUE(OnScreen("MouEventThread")) << vterm::Screen();  // the error box waits
    Key(13, ScanEnter);
    EXPECT_FALSE(OnScreen("MouEventThread")) << vterm::Screen();
    EXPECT_EQ(NameAt(4), "alpha");
    Key(0, ScanDown);
    EXPECT_EQ(CursorName(), "alpha");
}

// The keyboard thread is required: without it the program ends with the system's code.
TEST_F(MainLoopTest, WithoutAKeyboardThreadTheProgramEndsWithTheErrorCode)
{
    vterm::SetSleepScale(0.01);
    Os2FailNextCalls(1, NoThreadSlots, "DosCreateThread", 1);  // the clock starts, then the keyboard
    ::setenv("KYP_DRIVES", ("C=" + C().string()).c_str(), 1);
    Os2ReloadDriveTable();
    exitCode_ = vterm::RunProgram([] {
        StartUp({});
        MainLoop();
    });
    EXPECT_EQ(exitCode_, static_cast<int>(NoThreadSlots));
    EXPECT_NE(vterm::Output().find("Error: KbdThread !"), std::string::npos);
    EXPECT_EQ(vterm::Screen(), std::string(25, '\n'));  // cleared
    EXPECT_EQ(vterm::Attr(12, 40), 0x07);
}

// Marks that a command asked to keep survive the read that the panel's drive becoming
// current again brings; they never pass to the names of another directory.
TEST_F(MainLoopTest, KeptMarksSurviveADriveChangeButNeverMoveToAnotherDirectory)
{
    MakeTree();
    WriteFile(D() / "a.txt", "d");
    Start({"C:\\WORK"});
    Key(10, ScanEnter, KBDSTF_CONTROL);
    Key(9, ScanTab);
    for (int i = 0; i < 4; ++i) Key(0, ScanDown);
    ASSERT_EQ(CursorName(), "a.txt");
    Key('t', ScanT);  // mark it
    const int row = LowerRowOf("a.txt");
    ASSERT_TRUE(MarkedAt(row));
    Key(9, ScanTab);
    Key('l', ScanL);
    Key('d', ScanD);  // panel 1 goes to D:
    ASSERT_EQ(vterm::Text(22, 0, 4), "D:\\*") << vterm::Screen();

    Panels[2].rereadKeepMarks = true;  // as a copy into panel 2's directory asks
    Key(9, ScanTab);
    ASSERT_EQ(vterm::Text(22, 0, 9), "C:\\work\\*");
    EXPECT_TRUE(MarkedAt(LowerRowOf("a.txt"))) << vterm::Screen();
    EXPECT_EQ(vterm::Text(12, 71, 4), "   1");  // "Marked:" of the status panel

    // Panel 2's directory cannot be entered on the next switch: the drive box, and with
    // Esc the drive stays the one panel 1 left current.
    Key(9, ScanTab);
    ASSERT_EQ(vterm::Text(22, 0, 4), "D:\\*");
    Panels[2].rereadKeepMarks = true;
    Os2FailNextCalls(1, ERROR_PATH_NOT_FOUND, "DosChDir");
    Key(9, ScanTab);
    ASSERT_TRUE(OnScreen("Set Current Drive")) << vterm::Screen();
    Key(27, ScanEsc);
    EXPECT_FALSE(OnScreen("Set Current Drive"));
    EXPECT_EQ(PanelNumber(), "2");
    EXPECT_EQ(vterm::Text(22, 0, 5), "D:\\* ") << vterm::Screen();
    ASSERT_GE(LowerRowOf("a.txt"), 13);
    EXPECT_FALSE(MarkedAt(LowerRowOf("a.txt")));
    EXPECT_EQ(vterm::Text(12, 71, 4), "   0");
}

}  // namespace

namespace {

using namespace paneltest;

// The position text of a list of five-digit size keeps the column headers readable:
// it grows to the left only as far as its figures need.
TEST_F(MainLoopTest, ThePositionTextOfALargeListEndsAtTheScrollBar)
{
    fs::create_directories(C() / "many");
    for (int i = 0; i < 10000; ++i) WriteFile(C() / "many" / ("F" + std::to_string(10000 + i)), "");
    Start({"C:\\MANY"});
    ASSERT_TRUE(WaitFor([] { return vterm::Text(2, 49, 10) == "   1/10001"; })) << vterm::Line(2);
    EXPECT_EQ(vterm::Text(2, 41, 8), "Filename");
    Key(0, 0x75);  // Ctrl+End
    ASSERT_TRUE(WaitFor([] { return vterm::Text(2, 48, 11) == "10001/10001"; })) << vterm::Line(2);
    Key(0, 0x77);  // Ctrl+Home
    ASSERT_TRUE(WaitFor([] { return vterm::Text(2, 49, 10) == "   1/10001"; })) << vterm::Line(2);
    EXPECT_EQ(vterm::Text(2, 41, 8), "Filename");
}

}  // namespace
