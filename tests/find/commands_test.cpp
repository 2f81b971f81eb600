// Ctrl+S in the whole program on the virtual terminal: the form, the result list in
// File Find mode, Ctrl+F2, Esc and "Exit File Find ?", F5, no match, and the file
// commands on the results' full names (V, marks with Ctrl+V and Ctrl+F, the print list).
#include "panel/commands_test_fixture.h"

namespace {

using namespace paneltest;

constexpr std::uint8_t ScanS = 0x1F, ScanV = 0x2F, ScanT = 0x14, ScanF = 0x21, ScanP = 0x19, ScanN = 0x31,
                       ScanY = 0x15, ScanCtrlF2 = 0x5F;
const std::string FindNotice = "Mode: File Find        Press CTRL-F2 To Hide/Show Path";

class FindCommands : public PanelProgram {
protected:
    void SetUp() override
    {
        PanelProgram::SetUp();
        WriteFile(C() / "dir" / "a.txt", "hello\n");
        WriteFile(C() / "dir" / "sub" / "b.txt", "the world\n");
        WriteFile(C() / "dirx" / "c.txt", "x\n");
        WriteFile(C() / "top.txt", "y\n");
        WriteFile(C() / "readme.doc", "z\n");
        WriteFile(D() / "far.txt", "far away\n");
        Start({"C:\\"});
    }
    static bool Shows(const std::string& text) { return vterm::Screen().find(text) != std::string::npos; }
    // The list with its headers and the path line (the disk figures beside it change
    // with the machine).
    static std::string List()
    {
        std::string text;
        for (int row = 2; row <= 22; ++row) text += vterm::Text(row, 0, 58) + "\n";
        return text;
    }
    // Ctrl+S, the mask typed into the form, the other fields as given by keys, Enter.
    void FindFiles(const std::string& mask, const std::function<void()>& more = {})
    {
        Key(KEY_CTRL_S, ScanS);
        ASSERT_GT(ColumnOf(3, " File Find "), 0) << vterm::Screen();
        for (char c : mask) Key(static_cast<std::uint8_t>(c), 0);
        if (more) more();
        Key('\r', ScanEnter);
    }
    std::vector<std::string> ListedNames()
    {
        std::vector<std::string> names;
        for (int row = FirstListRow; row <= LastListRow && !NameAt(row).empty(); ++row) names.push_back(NameAt(row));
        return names;
    }
};

TEST_F(FindCommands, TheResultsAreListedWithFullPathsInFileFindMode)
{
    const std::string panel = List();
    FindFiles("*.txt");
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"\\dir\\a.txt", "\\dir\\sub\\b.txt", "\\dirx\\c.txt",
                                                      "\\top.txt"}));
    EXPECT_EQ(vterm::Text(22, 0, static_cast<int>(FindNotice.size())), FindNotice);
    EXPECT_EQ(BarRow(), FirstListRow);
    // Ctrl+F2 shows the names without their paths, and with them again.
    Key(0, ScanCtrlF2);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "top.txt"}));
    Key(0, ScanCtrlF2);
    EXPECT_EQ(NameAt(FirstListRow), "\\dir\\a.txt");
    // Esc asks; No keeps the list.
    Key(KEY_ESC, ScanEsc);
    EXPECT_TRUE(Shows("Exit File Find ?"));
    Key('n', ScanN);
    EXPECT_FALSE(Shows("Exit File Find ?"));
    EXPECT_EQ(NameAt(FirstListRow), "\\dir\\a.txt");
    // Yes goes back to the directory.
    Key(KEY_ESC, ScanEsc);
    Key('y', ScanY);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"dir", "dirx", "readme.doc", "top.txt"}));
    EXPECT_FALSE(Shows("Mode: File Find"));
    EXPECT_EQ(List(), panel);
}

TEST_F(FindCommands, F5ReturnsToTheDirectory)
{
    FindFiles("*.doc");
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"\\readme.doc"}));
    Key(0, ScanF5);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"dir", "dirx", "readme.doc", "top.txt"}));
    EXPECT_FALSE(Shows("Mode: File Find"));
}

TEST_F(FindCommands, NoMatchSaysSoAndTheDirectoryStays)
{
    FindFiles("*.PDF");
    EXPECT_TRUE(Shows("No file matches condition(s)")) << vterm::Screen();
    Key('\r', ScanEnter);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"dir", "dirx", "readme.doc", "top.txt"}));
    EXPECT_FALSE(Shows("Mode: File Find"));
}

TEST_F(FindCommands, EscOrABlankMaskSearchesNothing)
{
    const std::string panel = List();
    Key(KEY_CTRL_S, ScanS);
    Key('*', 0);
    Key(KEY_ESC, ScanEsc);
    EXPECT_EQ(List(), panel);
    EXPECT_FALSE(Shows(" File Find "));
    // What was typed stays for the next time: Ctrl+Y blanks it.
    FindFiles("", [] { Key(KEY_CTRL_Y, 0x15); });
    EXPECT_EQ(List(), panel);
    EXPECT_FALSE(Shows(" File Find "));
}

TEST_F(FindCommands, TwoDrivesGiveNamesWithTheirLetters)
{
    // Only Current Drive off (the sixth field).
    FindFiles("*.txt", [] {
        for (int i = 0; i < 5; ++i) Key('\t', ScanTab);
        Key(' ', ScanSpace);
    });
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"C:\\dir\\a.txt", "C:\\dir\\sub\\b.txt", "C:\\dirx\\c.txt",
                                                      "C:\\top.txt", "D:\\far.txt"}));
}

TEST_F(FindCommands, VShowsAResultByItsFullName)
{
    FindFiles("*.txt", [] {
        for (int i = 0; i < 5; ++i) Key('\t', ScanTab);
        Key(' ', ScanSpace);
    });
    for (int i = 0; i < 4; ++i) Key(0, ScanDown);
    ASSERT_EQ(CursorName(), "D:\\far.txt");
    Key('v', ScanV);
    EXPECT_EQ(vterm::Text(21, 21, 16), "File: D:\\far.txt");
    EXPECT_EQ(vterm::Text(2, 0, 8), "far away");
    Key(KEY_ESC, ScanEsc);
    EXPECT_EQ(CursorName(), "D:\\far.txt");
}

TEST_F(FindCommands, MarkedResultsAreViewedWithCtrlVAndSearchedWithCtrlF)
{
    FindFiles("*.txt");
    Key(KEY_CTRL_T, ScanT);
    Key(KEY_CTRL_V, ScanV);
    EXPECT_EQ(vterm::Text(21, 21, 16), "File: \\dir\\a.txt");
    EXPECT_EQ(vterm::Text(2, 0, 5), "hello");
    Key(KEY_ESC, ScanEsc);
    Key(KEY_CTRL_F, ScanF);
    ASSERT_TRUE(Shows("Text Search"));
    for (char c : std::string("world")) Key(static_cast<std::uint8_t>(c), 0);
    Key('\r', ScanEnter);
    EXPECT_EQ(vterm::Text(21, 21, 20), "File: \\dir\\sub\\b.txt");
    Key(KEY_ESC, ScanEsc);
    EXPECT_EQ(vterm::Text(22, 0, static_cast<int>(FindNotice.size())), FindNotice);
}

TEST_F(FindCommands, ThePrintListNamesTheResultsByTheirFullNames)
{
    FindFiles("*.txt");
    Key('p', ScanP);
    ASSERT_TRUE(Shows("Print file:"));
    for (char c : std::string("D:\\LIST.PRN")) Key(static_cast<std::uint8_t>(c), 0);
    Key('\r', ScanEnter);
    const std::string printed = ReadFile(D() / "LIST.PRN");
    for (const char* name : {"\\dir\\a.txt\r\n", "\\dir\\sub\\b.txt\r\n", "\\dirx\\c.txt\r\n", "\\top.txt\r\n"})
        EXPECT_NE(printed.find(std::string("   ") + name), std::string::npos) << name << printed;
    // The results stay: a list of results is not read again.
    EXPECT_EQ(NameAt(FirstListRow), "\\dir\\a.txt");
    EXPECT_EQ(vterm::Text(22, 0, static_cast<int>(FindNotice.size())), FindNotice);
}

}  // namespace
