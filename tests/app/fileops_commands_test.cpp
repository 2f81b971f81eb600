// The file commands in the whole program: C, Ctrl+C, M, Ctrl+M, G, D, Ctrl+D, A,
// Ctrl+A, R, F7, Ctrl+F7 and F8 from the file panel, the default targets of the split
// screen, and both panels read again with their marks kept.
#include "panel/commands_test_fixture.h"

#include "console/keys.h"

namespace {

using namespace paneltest;

class FileCommands : public PanelProgram {
protected:
    static bool Shows(const std::string& text)
    {
        return WaitFor([&] { return vterm::Screen().find(text) != std::string::npos; });
    }
    static void Press(KeyCode key)
    {
        testsupport::Type(key);
        ASSERT_TRUE(Idle());
    }
    static void TypeText(const std::string& text)
    {
        vterm::TypeBytes(text);
        ASSERT_TRUE(Idle());
    }
    // The names a panel shows in split screen (panel 1 above the split line, 2 below)
    // and whether each is marked.
    static std::vector<std::string> Shown(int panel, bool marksOnly = false)
    {
        std::vector<std::string> names;
        const int first = panel == 1 ? 3 : 13, last = panel == 1 ? 11 : 20;
        for (int row = first; row <= last; ++row) {
            const std::string name = NameAt(row);
            if (name.empty() || name == "..") continue;
            if (!marksOnly || vterm::Char(row, 0) == 0x10) names.push_back(name);
        }
        return names;
    }
    static int RowIn(int panel, const std::string& name)
    {
        for (int row = panel == 1 ? 3 : 13; row <= (panel == 1 ? 11 : 20); ++row)
            if (NameAt(row) == name) return row;
        return -1;
    }
    // Moves the cursor of the active panel to name.
    static void CursorTo(int panel, const std::string& name)
    {
        Press(KEY_HOME);
        for (int i = 0; i < 9 && CursorName() != name; ++i) Press(KEY_DOWN);
        ASSERT_EQ(CursorName(), name) << vterm::Screen();
        ASSERT_GE(RowIn(panel, name), 0);
    }
    using Names = std::vector<std::string>;
};

TEST_F(FileCommands, CopyAndMoveIntoTheOtherPanelKeepTheMarks)
{
    for (const char* n : {"a.txt", "b.txt", "c.txt"}) WriteFile(C() / n, n);
    fs::create_directories(C() / "SUB");
    Start({});
    Press(KEY_CTRL_ENTER);  // split screen: both panels in C:\ .
    Press(KEY_TAB);
    CursorTo(2, "SUB");
    Press(KEY_ENTER);  // the second panel in C:\SUB
    Press(KEY_TAB);
    ASSERT_EQ(Shown(2), Names{}) << vterm::Screen();

    // Ctrl+C of two marked files: the other panel's directory is the default target.
    CursorTo(1, "a.txt");
    Press(KEY_SPACE);
    CursorTo(1, "b.txt");
    Press(KEY_SPACE);
    ASSERT_EQ(Shown(1, true), (Names{"a.txt", "b.txt"}));
    Press(KEY_CTRL_C);
    ASSERT_TRUE(Shows("Copy tagged Files/Directories")) << vterm::Screen();
    ASSERT_TRUE(Shows("C:\\SUB"));
    Press(KEY_ENTER);
    EXPECT_TRUE(WaitFor([this] { return fs::exists(C() / "SUB" / "b.txt"); }));
    EXPECT_EQ(ReadFile(C() / "SUB" / "a.txt"), "a.txt");
    EXPECT_EQ(Shown(1, true), (Names{"a.txt", "b.txt"}));  // the marks stay
    // The other panel reads its directory again when it becomes active.
    Press(KEY_TAB);
    EXPECT_TRUE(WaitFor([] { return Shown(2) == Names{"a.txt", "b.txt"}; })) << vterm::Screen();
    Press(KEY_TAB);
    EXPECT_EQ(Shown(1, true), (Names{"a.txt", "b.txt"}));

    // C of the cursor file to a new name in the same directory: both lists show it.
    CursorTo(1, "c.txt");
    Press('c');
    ASSERT_TRUE(Shows("Copy: c.txt")) << vterm::Screen();
    Press(KEY_HOME);
    Press(KEY_CTRL_Y);
    TypeText("d.txt\r");
    EXPECT_TRUE(WaitFor([] { return RowIn(1, "d.txt") >= 0; })) << vterm::Screen();
    EXPECT_EQ(ReadFile(C() / "d.txt"), "c.txt");
    EXPECT_EQ(Shown(1, true), (Names{"a.txt", "b.txt"}));

    // M of the cursor file: it leaves the first panel and arrives in the second.
    CursorTo(1, "c.txt");
    Press('m');
    ASSERT_TRUE(Shows("Move : c.txt")) << vterm::Screen();
    Press(KEY_ENTER);
    EXPECT_TRUE(WaitFor([] { return RowIn(1, "c.txt") < 0; })) << vterm::Screen();
    EXPECT_TRUE(fs::exists(C() / "SUB" / "c.txt"));
    EXPECT_FALSE(fs::exists(C() / "c.txt"));
    EXPECT_EQ(Shown(1, true), (Names{"a.txt", "b.txt"}));
    Press(KEY_TAB);
    EXPECT_TRUE(WaitFor([] { return Shown(2) == Names{"a.txt", "b.txt", "c.txt"}; })) << vterm::Screen();
    Press(KEY_TAB);

    // Ctrl+D of the marked files, "Rest without confirm" after the first question.
    Press(KEY_CTRL_D);
    ASSERT_TRUE(Shows("Delete File ?")) << vterm::Screen();
    Press('R');
    EXPECT_TRUE(WaitFor([] { return RowIn(1, "a.txt") < 0 && RowIn(1, "b.txt") < 0; })) << vterm::Screen();
    EXPECT_FALSE(fs::exists(C() / "a.txt"));
    EXPECT_FALSE(fs::exists(C() / "b.txt"));
    EXPECT_EQ(ReadFile(C() / "SUB" / "b.txt"), "b.txt");

    // G: every match of a pattern from anywhere into the panel's directory.
    Press('g');
    ASSERT_TRUE(Shows("Get File(s)")) << vterm::Screen();
    Press(KEY_HOME);
    Press(KEY_CTRL_Y);
    TypeText("C:\\SUB\\?.txt\r");
    EXPECT_TRUE(WaitFor([] { return RowIn(1, "a.txt") >= 0 && RowIn(1, "b.txt") >= 0; })) << vterm::Screen();
    EXPECT_EQ(ReadFile(C() / "c.txt"), "c.txt");
}

TEST_F(FileCommands, AttributesCaseRenameAndMakeDirectoryFromThePanel)
{
    for (const char* n : {"one.txt", "two.txt"}) WriteFile(C() / n, n);
    Start({});
    // A with "R": the cursor file is read-only on the disk and in the list.
    CursorTo(1, "one.txt");
    Press('a');
    ASSERT_TRUE(Shows("Set H,R,S,A  or Reset -H,-R,-S,-A,-X")) << vterm::Screen();
    TypeText("R\r");
    std::uint16_t attr = 0;
    EXPECT_TRUE(WaitFor([&] { return DosQFileMode("C:\\one.txt", attr) == NO_ERROR && (attr & FILE_READONLY); }));
    // Ctrl+A on the marked ones: "-R" on both.
    Press(KEY_SPACE);
    CursorTo(1, "two.txt");
    Press(KEY_SPACE);
    Press(KEY_CTRL_A);
    ASSERT_TRUE(Shows("Attributes:")) << vterm::Screen();
    TypeText("-R\r");
    EXPECT_TRUE(WaitFor([&] { return DosQFileMode("C:\\one.txt", attr) == NO_ERROR && !(attr & FILE_READONLY); }));

    // Ctrl+F7: the marked names in upper case, then F7/Shift+F7 on the cursor's.
    Press(KEY_CTRL_F7);
    ASSERT_TRUE(Shows("Change case of marked entries to")) << vterm::Screen();
    Press('U');
    ASSERT_TRUE(Shows("Rename to upper case  ?")) << vterm::Screen();
    Press('R');
    EXPECT_TRUE(WaitFor([this] { return fs::exists(C() / "ONE.TXT") && fs::exists(C() / "TWO.TXT"); }))
        << vterm::Screen();
    EXPECT_TRUE(WaitFor([] { return RowIn(1, "ONE.TXT") >= 0; })) << vterm::Screen();
    CursorTo(1, "TWO.TXT");
    Press(KEY_SHIFT_F7);
    ASSERT_TRUE(Shows("Rename to lower case  ?")) << vterm::Screen();
    Press('Y');
    EXPECT_TRUE(WaitFor([this] { return fs::exists(C() / "two.txt") && CursorName() == "two.txt"; }))
        << vterm::Screen();

    // R: the new name in the list.
    Press('r');
    ASSERT_TRUE(Shows("New Name:")) << vterm::Screen();
    Press(KEY_HOME);
    Press(KEY_CTRL_Y);
    TypeText("three.txt\r");
    EXPECT_TRUE(WaitFor([this] { return fs::exists(C() / "three.txt") && CursorName() == "three.txt"; }))
        << vterm::Screen();

    // F8: a new directory in the list.
    Press(KEY_F8);
    ASSERT_TRUE(Shows("Make Directory:")) << vterm::Screen();
    TypeText("NEWDIR\r");
    EXPECT_TRUE(WaitFor([] { return RowOf("NEWDIR") >= 0; })) << vterm::Screen();
    EXPECT_TRUE(fs::is_directory(C() / "NEWDIR"));

    // D on the directory: its question, then the list without it.
    CursorTo(1, "NEWDIR");
    Press('d');
    ASSERT_TRUE(Shows("Delete directory including all files ?")) << vterm::Screen();
    Press('Y');
    EXPECT_TRUE(WaitFor([] { return RowOf("NEWDIR") < 0; })) << vterm::Screen();
    EXPECT_FALSE(fs::exists(C() / "NEWDIR"));
}

TEST_F(FileCommands, AltTInTheCopyDialogPicksTheTargetInTheTree)
{
    WriteFile(C() / "x.txt", "x");
    fs::create_directories(C() / "DEST");
    Start({});
    CursorTo(1, "x.txt");
    Press('c');
    ASSERT_TRUE(Shows("Copy: x.txt")) << vterm::Screen();
    Press(KEY_ALT_T);
    ASSERT_TRUE(Shows("DEST")) << vterm::Screen();
    Press(KEY_HOME);
    Press(KEY_RIGHT);
    Press(KEY_ENTER);  // the tree's choice goes into the field
    ASSERT_TRUE(Shows("C:\\DEST")) << vterm::Screen();
    ASSERT_TRUE(Shows("Copy: x.txt"));
    Press(KEY_ENTER);
    EXPECT_TRUE(WaitFor([this] { return fs::exists(C() / "DEST" / "x.txt"); })) << vterm::Screen();
    // The panel is still where it was.
    EXPECT_TRUE(WaitFor([] { return CursorName() == "x.txt"; })) << vterm::Screen();
    EXPECT_EQ(RowOf("DEST"), 3);
}

}  // namespace
