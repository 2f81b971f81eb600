// V, Ctrl+V and Ctrl+F of the file panel, in the whole program on the virtual terminal:
// the viewer over the panel and the panel back afterwards, entries that are empty, a
// FIFO or a directory, the marked files one after the other, and the search in the
// marked files with each hit in the viewer.
#include "panel/commands_test_fixture.h"

#include <cstdlib>

#include "os2/fs_test.h"

namespace {

using namespace paneltest;

constexpr std::uint8_t ScanV = 0x2F, ScanF = 0x21, ScanT = 0x14, ScanN = 0x31;

class ViewerCommands : public PanelProgram {
protected:
    // C:\LIST: "..", the directory sub, and the files given.
    void StartInList(const std::vector<std::pair<std::string, std::string>>& files)
    {
        fs::create_directories(C() / "list" / "sub");
        for (const auto& [name, bytes] : files) WriteFile(C() / "list" / name, bytes);
        Start({"C:\\LIST"});
    }
    void CursorTo(const std::string& name)
    {
        for (int i = 0; i < 20 && CursorName() != name; ++i) Key(0, ScanDown);
        ASSERT_EQ(CursorName(), name);
    }
    static bool Shows(const std::string& text) { return vterm::Screen().find(text) != std::string::npos; }
    // The viewer's file name on its status line.
    static std::string ViewedFile() { return vterm::Text(21, 21, 6) == "File: " ? Trim(vterm::Text(21, 27, 53)) : ""; }
    static std::string Trim(std::string s)
    {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

TEST_F(ViewerCommands, VShowsTheCursorFileAndEscBringsThePanelBack)
{
    StartInList({{"a.txt", "hello viewer\n"}});
    CursorTo("a.txt");
    const std::string panel = vterm::Screen();
    Key('v', ScanV);
    EXPECT_EQ(ViewedFile(), "a.txt");
    EXPECT_EQ(Trim(vterm::Text(2, 0, 79)), "hello viewer");
    Key(KEY_ESC, 0x01);
    EXPECT_EQ(vterm::Screen(), panel);
}

// V on an archive lists it; a file named like one that is none, and an archive whose
// structure cannot be read (after the message), are shown in the viewer.
TEST_F(ViewerCommands, VListsAnArchiveAndLeavesTheOthersToTheViewer)
{
    fs::create_directories(C() / "list");
    WriteFile(C() / "list" / "member.txt", "a member\n");
    // The shell starts in the folder it works in (an earlier program may have left the
    // process in a folder that is gone).
    fs::current_path(C() / "list");
    ASSERT_EQ(std::system("zip -q -X arc.zip member.txt"), 0);
    const std::string zip = ReadFile(C() / "list" / "arc.zip");
    StartInList({{"cut.zip", zip.substr(0, 26)}, {"fake.zip", "no archive, only a name\n"}});
    CursorTo("arc.zip");
    const std::string panel = vterm::Screen();
    Key('v', ScanV);
    EXPECT_TRUE(Shows(" Org. Size   Arc. Size      Last Write"));
    EXPECT_TRUE(Shows("Name      : arc.zip"));
    EXPECT_TRUE(Shows("member.txt"));
    EXPECT_EQ(ViewedFile(), "");
    Key(KEY_ESC, 0x01);
    EXPECT_EQ(vterm::Screen(), panel);

    CursorTo("cut.zip");
    Key('v', ScanV);
    EXPECT_TRUE(Shows("Can't read archive structure"));
    Key(KEY_ENTER, ScanEnter);
    EXPECT_EQ(ViewedFile(), "cut.zip");
    Key(KEY_ESC, 0x01);

    CursorTo("fake.zip");
    Key('v', ScanV);
    EXPECT_EQ(ViewedFile(), "fake.zip");
    EXPECT_EQ(Trim(vterm::Text(2, 0, 79)), "no archive, only a name");
    Key(KEY_ESC, 0x01);
    EXPECT_EQ(CursorName(), "fake.zip");
}

TEST_F(ViewerCommands, EmptyFilesAndFifosAreNotOpened)
{
    StartInList({{"empty.txt", ""}});
    ASSERT_EQ(std::system(("mkfifo '" + (C() / "list" / "pipe").string() + "'").c_str()), 0);
    fs::create_symlink("/dev/zero", C() / "list" / "zero");
    Key(0, ScanF5);
    CursorTo("empty.txt");
    Key('v', ScanV);
    EXPECT_TRUE(Shows("Zero Length File"));
    Key(KEY_ENTER, ScanEnter);
    EXPECT_EQ(CursorName(), "empty.txt");
    // A FIFO would wait for a writer, a device never end: neither is opened.
    for (const char* name : {"pipe", "zero"}) {
        CursorTo(name);
        Key('v', ScanV);
        EXPECT_TRUE(Shows("Zero Length File")) << name;
        Key(KEY_ENTER, ScanEnter);
        EXPECT_EQ(CursorName(), name);
    }
}

TEST_F(ViewerCommands, CtrlVEndsAfterARoundInWhichNoMarkedFileOpens)
{
    StartInList({{"a.txt", "first\n"}, {"b.txt", "second\n"}});
    Key(KEY_CTRL_T, ScanT);
    Os2FailNextCalls(2, ERROR_SHARING_VIOLATION, "DosOpen");
    Key(KEY_CTRL_V, ScanV);
    for (int box = 0; box < 2; ++box) {
        EXPECT_TRUE(Shows("The file is in use by another process.")) << box;
        EXPECT_EQ(ViewedFile(), "");
        Key(KEY_ENTER, ScanEnter);
    }
    EXPECT_FALSE(Shows("The file is in use"));
    EXPECT_EQ(ViewedFile(), "");
    EXPECT_EQ(NameAt(FirstListRow), "..");
}

TEST_F(ViewerCommands, VOnADirectoryShowsTheErrorBox)
{
    StartInList({{"a.txt", "x\n"}});
    CursorTo("sub");
    Key('v', ScanV);
    EXPECT_TRUE(Shows("Access is denied."));
    EXPECT_TRUE(Shows("sub"));
    Key(KEY_ENTER, ScanEnter);
    EXPECT_FALSE(Shows("Access is denied."));
    EXPECT_EQ(CursorName(), "sub");
}

TEST_F(ViewerCommands, CtrlVShowsTheMarkedFilesInTurnUntilEsc)
{
    StartInList({{"a.txt", "first\n"}, {"b.txt", "second\n"}, {"c.txt", "third\n"}});
    Key(KEY_CTRL_T, ScanT);  // every entry marked, the directory too
    Key(KEY_CTRL_V, ScanV);
    const char* const order[] = {"a.txt", "b.txt", "c.txt", "a.txt"};
    for (const char* name : order) {
        EXPECT_EQ(ViewedFile(), name);
        Key(KEY_TAB, ScanTab);
    }
    EXPECT_EQ(ViewedFile(), "b.txt");
    Key(KEY_ESC, 0x01);
    EXPECT_EQ(ViewedFile(), "");
    EXPECT_EQ(NameAt(FirstListRow), "..");
}

TEST_F(ViewerCommands, CtrlFShowsEveryHitInTheViewer)
{
    StartInList({{"a.txt", "nothing here\n"}, {"b.txt", "one NEEDLE\n"}, {"c.txt", "two\nneedle\n"}, {"d.txt", ""}});
    ASSERT_EQ(std::system(("mkfifo '" + (C() / "list" / "e-pipe").string() + "'").c_str()), 0);
    Key(0, ScanF5);
    Key(KEY_CTRL_T, ScanT);
    Key(KEY_CTRL_F, ScanF);
    ASSERT_TRUE(Shows("Text Search"));
    for (char c : std::string("needle")) Key(static_cast<std::uint8_t>(c), 0);
    Key(KEY_ENTER, ScanEnter);
    EXPECT_EQ(ViewedFile(), "b.txt");
    EXPECT_EQ(vterm::Attr(2, 4), AttrNotice);  // the hit in the found colour
    EXPECT_EQ(Trim(vterm::Text(22, 60, 20)), "Found at:       4");
    Key('n', ScanN);  // no second hit: the message, then the next file
    EXPECT_TRUE(Shows("String not found"));
    Key(KEY_ENTER, ScanEnter);
    EXPECT_EQ(ViewedFile(), "c.txt");
    EXPECT_EQ(Trim(vterm::Text(22, 60, 20)), "Found at:       4");
    Key(KEY_ESC, 0x01);  // Esc ends the search
    EXPECT_EQ(ViewedFile(), "");
    EXPECT_FALSE(Shows("Text Search"));
    EXPECT_EQ(NameAt(FirstListRow), "..");
}

}  // namespace
