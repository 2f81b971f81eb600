// The hex editor on the viewer's hex screen: typing on both sides, the cursor at the
// edges, the change count and colour, the save question after F4 and Esc, and what
// reaches the file (compared with cmp): only the bytes shown, only after Yes, nothing
// on a failed write or a read-only file.
#include "viewer/viewer_fixture.h"

#include <cstdlib>

#include "console/console.h"

namespace {

using namespace viewertest;

// A path for /bin/sh (the fixture paths hold no single quote).
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

class HexEditor : public ViewerScreen {
protected:
    // The file with bytes, opened in the viewer, and the editor on its first screen.
    void Edit(const std::string& name, const std::string& bytes)
    {
        Write(name, bytes);
        original_ = bytes;
        Open(name);
        Press('E');  // to the hex screen, and E again opens the editor
        ASSERT_TRUE(WaitFor([] { return Shows("F4 Save"); })) << vterm::Screen();
    }
    // cmp of the file with the bytes expected.
    bool FileHolds(const std::string& name, const std::string& expected)
    {
        Write("expected.bin", expected);
        const std::string command = "cmp -s " + Quoted(Path(name)) + " " + Quoted(Path("expected.bin"));
        return std::system(command.c_str()) == 0;
    }
    static std::string Changes() { return Strip(vterm::Text(22, 21, 11)); }
    std::string original_;
};

TEST_F(HexEditor, TypingFourOneOnTheFirstByteMakesItA)
{
    Edit("zero.bin", std::string(40, '\0'));
    EXPECT_EQ(vterm::Cursor().row, 2);
    EXPECT_EQ(vterm::Cursor().col, 11);
    TypeText("41");
    EXPECT_EQ(vterm::Text(2, 11, 2), "41");
    EXPECT_EQ(vterm::Char(2, 61), 'A');
    EXPECT_EQ(vterm::Attr(2, 11), AttrPanelAccent);  // changed
    EXPECT_EQ(Changes(), "Changes:  1");
    // The cursor on the high digit of the second byte.
    EXPECT_EQ(vterm::Cursor().col, 14);
    EXPECT_EQ(Strip(vterm::Text(22, 5, 13)), "1");
}

TEST_F(HexEditor, TypingOnTheLastByteKeepsTheCursorThere)
{
    Edit("last.bin", std::string(20, '\x11'));
    Press(KEY_CTRL_END);
    EXPECT_EQ(vterm::Cursor().row, 3);
    EXPECT_EQ(vterm::Cursor().col, 11 + 3 * 3);
    TypeText("AB");
    EXPECT_EQ(vterm::Text(3, 20, 2), "AB");
    EXPECT_EQ(vterm::Cursor().col, 11 + 3 * 3);  // the high digit of the same byte
    TypeText("C");
    EXPECT_EQ(vterm::Text(3, 20, 2), "CB");
    Press(KEY_HOME);
    EXPECT_EQ(vterm::Cursor().col, 11);
    Press(KEY_UP);
    EXPECT_EQ(vterm::Cursor().row, 2);
    Press(KEY_UP);  // not above the first row
    EXPECT_EQ(vterm::Cursor().row, 2);
    Press(KEY_END);
    EXPECT_EQ(vterm::Cursor().col, 11 + 3 * 15);
    Press(KEY_DOWN);  // row 3 has only four bytes: no byte below
    EXPECT_EQ(vterm::Cursor().row, 2);
}

TEST_F(HexEditor, AChangeUndoneLeavesWithoutTheQuestion)
{
    Edit("undo.bin", "abcdef\n");
    TypeText("41");
    Press(KEY_LEFT);  // back to the first byte
    TypeText("61");
    EXPECT_EQ(Changes(), "Changes:  0");
    EXPECT_EQ(vterm::Attr(2, 11), AttrPanel);
    Press(KEY_ESC);
    EXPECT_FALSE(Shows("Save Changes"));
    EXPECT_TRUE(Shows("F2 Mode"));  // the viewer's key bar again
    EXPECT_TRUE(FileHolds("undo.bin", original_));
}

TEST_F(HexEditor, F4WritesAndTheEditorStays)
{
    Edit("save.bin", "abcdef\n");
    TypeText("41");
    Press(KEY_F4);
    ASSERT_TRUE(Shows("Save Changes  ?"));
    Press(KEY_ENTER);  // Yes is the default
    EXPECT_TRUE(FileHolds("save.bin", "Abcdef\n"));
    EXPECT_TRUE(Shows("F4 Save"));
    EXPECT_EQ(vterm::Attr(2, 11), AttrPanel);  // the bytes are the file's now
    EXPECT_EQ(Changes(), "Changes:  0");
    Press(KEY_ESC);  // nothing changed since: no question
    EXPECT_FALSE(Shows("Save Changes"));
    EXPECT_EQ(vterm::Char(2, 61), 'A');
}

TEST_F(HexEditor, EscThenCancelKeepsTheChangesAndNoDiscardsThem)
{
    Edit("keep.bin", "abcdef\n");
    TypeText("42");
    Press(KEY_ESC);
    ASSERT_TRUE(Shows("Save Changes  ?"));
    Press(KEY_ESC);  // Cancel
    EXPECT_TRUE(Shows("F4 Save"));
    EXPECT_EQ(Changes(), "Changes:  1");
    Press(KEY_ESC);
    ASSERT_TRUE(Shows("Save Changes  ?"));
    Press('N');
    EXPECT_TRUE(Shows("F2 Mode"));
    EXPECT_EQ(vterm::Char(2, 61), 'a');  // the viewer shows the file's bytes
    EXPECT_TRUE(FileHolds("keep.bin", original_));
}

TEST_F(HexEditor, TheCharacterSideAndClicks)
{
    Edit("chars.bin", std::string(40, '.'));
    Press(KEY_TAB);
    TypeText("Hi");
    EXPECT_EQ(vterm::Text(2, 11, 5), "48 69");
    vterm::Click(3, 61 + 2);  // the 19th byte, on the character side
    ASSERT_TRUE(vterm::WaitForInput());
    TypeText("Z");
    vterm::Click(2, 11 + 3 * 5 + 1);  // the low digit of the 6th byte, on the hex side
    ASSERT_TRUE(vterm::WaitForInput());
    TypeText("0");
    Press(KEY_F4);
    Press('Y');
    std::string expected(40, '.');
    expected[0] = 'H';
    expected[1] = 'i';
    expected[18] = 'Z';
    expected[5] = 0x20;
    EXPECT_TRUE(FileHolds("chars.bin", expected));
}

TEST_F(HexEditor, OnlyTheBytesShownAreWrittenAtTheirOffsetsWhateverTheBuffer)
{
    ConfigText = "[FileView]\nBufferSize=2048\n";
    std::string bytes;
    for (int i = 0; i < 10000; ++i) bytes += static_cast<char>('a' + i % 26);
    Write("mid.txt", bytes);
    Open("mid.txt");
    Press(KEY_F2);
    Press('O');
    TypeText("5000");
    Press(KEY_ENTER);
    Press('E');
    ASSERT_TRUE(Shows("F4 Save"));
    TypeText("FF");
    Press(KEY_CTRL_END);
    TypeText("00");
    Press(KEY_ESC);
    Press('Y');
    bytes[5000] = '\xFF';
    bytes[5000 + 287] = '\0';
    EXPECT_TRUE(FileHolds("mid.txt", bytes));
}

TEST_F(HexEditor, AReadOnlyFileIsRefusedAndTheViewerGoesOn)
{
    Write("ro.bin", "abc");
    fs::permissions(Path("ro.bin"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Open("ro.bin");
    Press(KEY_F2);
    testsupport::Type('E');
    ASSERT_TRUE(WaitFor([] { return Shows("C:\\ro.bin") && Shows("Access"); })) << vterm::Screen();
    Press(KEY_ENTER);
    EXPECT_TRUE(Shows("F2 Mode"));
    EXPECT_EQ(vterm::Text(2, 11, 8), "61 62 63");
    EXPECT_EQ(Leave(), VIEW_LEFT);
}

TEST_F(HexEditor, AFailedWriteIsReportedAndTheFileStaysAsItWas)
{
    Edit("fail.bin", std::string(100, 'x'));
    TypeText("41");
    Os2FailNextCalls(1, ERROR_WRITE_FAULT, "DosWrite");
    Press(KEY_F4);
    testsupport::Type('Y');
    ASSERT_TRUE(WaitFor([] { return Shows("C:\\fail.bin") && Shows("00029"); })) << vterm::Screen();
    Press(KEY_ENTER);
    EXPECT_TRUE(Shows("F2 Mode"));  // a failed write ends the editor
    EXPECT_TRUE(FileHolds("fail.bin", original_));
    EXPECT_EQ(vterm::Char(2, 61), 'x');
}

}  // namespace
