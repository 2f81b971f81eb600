// The main loop as a user meets it: the first list, walking directories, the split
// screen and the panel switch, the quit question.
#include "panel/commands_test_fixture.h"

#include "core/core.h"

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
};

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

}  // namespace
