// The dialogs of the program commands on the virtual terminal: Execute in both forms,
// the Program List, Jump to directory and Specify Editor.
#include "programs/programs_fixture.h"

#include "base/format.h"
#include "base/pathlist.h"
#include "base/shared.h"
#include "programs/editor.h"
#include "programs/exec.h"

namespace {

using namespace programtest;

// The Execute dialog: 70 x 12 (form 1: 14) centred, so its left edge is column 4.
constexpr int DialogLeft = 4;
// Form 1 is two rows taller than form 0, so it opens one row higher. The tests read every field as
// an offset from these tops, so a moved dialog needs a change only here.
constexpr int Form0Top = 6, Form1Top = 5;

// Shared by the tests of all the dialogs here. Each test drives the running program by keys and
// then judges it by screen cells, by the report of the echo fixture, or by the program's own
// globals.
class ProgramDialogs : public ProgramsTest {
protected:
    // Trimming drops the padding of an input field, so an empty field reads as "". Blanks at
    // either end of a value go unseen; labels whose blanks matter are compared with vterm::Text
    // instead.
    static std::string Field(int row, int col, int width) { return testsupport::Trim(vterm::Text(row, col, width)); }
    static void AltKey(std::uint8_t scan) { Key(0, scan, KBDSTF_ALT); }
};

TEST_F(ProgramDialogs, ExecuteForm0TakesTheAssociationOrTheFileItself)
{
    // The two files differ in kind: Script sets the run bit, so "tool" can be started itself,
    // while this one is plain data that needs a program.
    WriteFile(C() / "MY FILE.TXT", "x");
    Script(C() / "tool", execfix::kEchoScript);
    // The file has to be written before Start, because the program reads KYP.INI as it starts.
    Ini("[Ext]\r\nTXT=echo-elf,,\r\n");
    Start({});

    CursorTo("MY FILE.TXT");
    Key(13, ScanEnter);
    const int top = Form0Top;
    EXPECT_EQ(vterm::Text(top, 35, 9), " Execute ");
    EXPECT_EQ(vterm::Text(top + 2, DialogLeft + 2, 12), "   Program :");
    EXPECT_EQ(Field(top + 2, DialogLeft + 15, 33), "echo-elf");
    EXPECT_EQ(vterm::Text(top + 2, DialogLeft + 52, 11), "Related (X)");
    EXPECT_EQ(vterm::Text(top + 5, DialogLeft + 2, 12), "Parameters :");
    // A name with a blank is one word of the parameters.
    EXPECT_EQ(Field(top + 5, DialogLeft + 15, 45), "\"MY FILE.TXT\"");
    for (const char* button : {"Windowed", "Fullscreen", "F4 List", "Cancel"})
        EXPECT_TRUE(Shows(button)) << button;
    EXPECT_EQ(vterm::Cursor().row, top + 2);  // the input starts in the program field
    Key(13, ScanEnter);
    // TakeEcho also deletes the report. A later report can then only come from a later run, and
    // the check at the end that none exists proves that nothing was started.
    Echo e = TakeEcho();
    ASSERT_TRUE(e.ran);
    // The quotes in the field only group the words; they are gone by the time the child gets its
    // argument.
    EXPECT_EQ(e.Args(), std::vector<std::string>{"MY FILE.TXT"});

    // Without an association the file is the program; the input starts in Parameters,
    // which keeps its text from the last use.
    CursorTo("tool");
    Key(13, ScanEnter);
    EXPECT_EQ(Field(top + 2, DialogLeft + 15, 33), "tool");
    // The text kept here is not rebuilt for the new file, which is why "tool" below receives the
    // name of the other file as its argument.
    EXPECT_EQ(Field(top + 5, DialogLeft + 15, 45), "\"MY FILE.TXT\"");
    EXPECT_EQ(vterm::Cursor().row, top + 5);
    Key(13, ScanEnter);
    e = TakeEcho();
    ASSERT_TRUE(e.ran);
    EXPECT_EQ(e.Name(), "tool");
    EXPECT_EQ(e.Args(), std::vector<std::string>{"MY FILE.TXT"});

    // Esc, or an empty program field, starts nothing.
    CursorTo("tool");
    Key(13, ScanEnter);
    Key(27, ScanEsc);
    EXPECT_FALSE(Shows("Execute"));
    // Shift+Return offers no file, so the program field is empty even with the cursor on "tool".
    Key(13, ScanEnter, KBDSTF_LEFTSHIFT);
    EXPECT_EQ(Field(top + 2, DialogLeft + 15, 33), "");
    Key(13, ScanEnter);
    EXPECT_FALSE(Shows("Execute"));
    EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(ProgramDialogs, AnInfFileGoesToTheViewerOnlyByItsExtension)
{
    WriteFile(C() / "guide.inf", "x");
    // Holds ".INF" in the middle of its name, so a search for that text anywhere would wrongly
    // pick the viewer.
    WriteFile(C() / "guide.INF.txt", "x");
    Start({});
    CursorTo("guide.inf");
    Key(13, ScanEnter);
    EXPECT_EQ(Field(Form0Top + 2, DialogLeft + 15, 33), "VIEW.EXE");
    EXPECT_EQ(Field(Form0Top + 5, DialogLeft + 15, 45), "guide.inf");
    Key(27, ScanEsc);
    CursorTo("guide.INF.txt");
    Key(13, ScanEnter);
    EXPECT_EQ(Field(Form0Top + 2, DialogLeft + 15, 33), "guide.INF.txt");
    Key(27, ScanEsc);
}

TEST_F(ProgramDialogs, ExecuteForm1PutsTheNameBetweenTheTwoTexts)
{
    WriteFile(C() / "MY FILE.TXT", "x");
    WriteFile(C() / "other.dat", "x");
    // Longer than the 40 columns of the name frame, so it cannot be shown whole.
    const std::string longName = "a-name-of-sixty-characters-that-the-frame-shows-shortened.log";
    WriteFile(C() / longName, "x");
    // The two texts after the program are the one before the name and the one after it: "-b" and
    // "-a" arrive around the file name.
    Ini("[Ext]\r\nTXT=echo-elf,-b,-a\r\n");
    Start({});

    CursorTo("MY FILE.TXT");
    Key(0, ScanEnter);  // Alt+Return
    const int top = Form1Top;
    EXPECT_EQ(Field(top + 2, DialogLeft + 15, 33), "echo-elf");
    EXPECT_EQ(vterm::Text(top + 5, DialogLeft + 4, 11), " Arguments ");
    EXPECT_EQ(Field(top + 6, DialogLeft + 3, 12), "-b");
    // Unlike the parameters of form 0, the frame shows the name without quotes, yet it still
    // reaches the program as one argument.
    EXPECT_EQ(Field(top + 6, DialogLeft + 16, 40), "MY FILE.TXT");
    EXPECT_EQ(Field(top + 6, DialogLeft + 57, 12), "-a");
    Key(13, ScanEnter);
    Echo e = TakeEcho();
    ASSERT_TRUE(e.ran);
    EXPECT_EQ(e.Args(), (std::vector<std::string>{"-b", "MY FILE.TXT", "-a"}));

    // Without an association the last program of this form is offered again, and the
    // texts come from the table: none.
    CursorTo("other.dat");
    Key(0, ScanEnter);
    EXPECT_EQ(Field(top + 2, DialogLeft + 15, 33), "echo-elf");
    EXPECT_EQ(Field(top + 6, DialogLeft + 3, 12), "");
    Key(0x09, ScanTab);  // Related
    Key(0x09, ScanTab);  // the text before
    TypeText("--in");
    Key(13, ScanEnter);
    e = TakeEcho();
    ASSERT_TRUE(e.ran);
    // The empty text after the name adds no empty argument: exactly two arrive.
    EXPECT_EQ(e.Args(), (std::vector<std::string>{"--in", "other.dat"}));

    CursorTo(longName);
    Key(0, ScanEnter);
    EXPECT_EQ(Field(top + 6, DialogLeft + 16, 40), ShortenPath(longName, 40));
    Key(27, ScanEsc);
}

TEST_F(ProgramDialogs, TheRelatedBoxAndTheParametersAreKeptBetweenUses)
{
    Start({});
    Key(13, ScanEnter, KBDSTF_LEFTSHIFT);
    Key(0x09, ScanTab);
    // The box starts marked, so one blank clears it.
    Key(' ', ScanSpace);
    EXPECT_EQ(vterm::Text(Form0Top + 2, DialogLeft + 52, 11), "Related ( )");
    Key(0x09, ScanTab);
    TypeText("one two");
    // The third Tab comes round from Parameters to the program field, so the name typed next lands
    // there.
    Key(0x09, ScanTab);
    TypeText("echo-sh");
    Key(13, ScanEnter);
    Echo e = TakeEcho();
    ASSERT_TRUE(e.ran);
    // Without quotes the blank separates, so "one two" becomes two arguments.
    EXPECT_EQ(e.Args(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(ExecRelated, 0);

    Key(13, ScanEnter, KBDSTF_LEFTSHIFT);
    EXPECT_EQ(vterm::Text(Form0Top + 2, DialogLeft + 52, 11), "Related ( )");
    EXPECT_EQ(Field(Form0Top + 5, DialogLeft + 15, 45), "one two");
    Key(27, ScanEsc);
}

TEST_F(ProgramDialogs, F4PicksFromTheProgramList)
{
    Start({});
    Key(13, ScanEnter, KBDSTF_LEFTSHIFT);
    Key(0, ScanF4);
    EXPECT_TRUE(Shows("Program List"));
    for (const char* entry : {"CMD.EXE", "COMMAND.COM", "WINOS2.COM"})
        EXPECT_TRUE(Shows(entry)) << entry;
    // CMD.EXE is the first entry, so one step down reaches COMMAND.COM.
    Key(0, ScanDown);
    Key(13, ScanEnter);
    EXPECT_FALSE(Shows("Program List"));
    EXPECT_EQ(Field(Form0Top + 2, DialogLeft + 15, 33), "COMMAND.COM");
    // The cursor stands behind the name: typing goes on from there.
    EXPECT_EQ(vterm::Cursor().row, Form0Top + 2);
    // COMMAND.COM has 11 characters, which puts the cursor at column 4 + 15 + 11 = 30.
    EXPECT_EQ(vterm::Cursor().col, DialogLeft + 15 + 11);

    // Esc in the list leaves the field as it was.
    Key(0, ScanF4);
    Key(27, ScanEsc);
    EXPECT_EQ(Field(Form0Top + 2, DialogLeft + 15, 33), "COMMAND.COM");
    Key(27, ScanEsc);

    // A program started goes to the top; one already there keeps its place.
    Key(13, ScanEnter, KBDSTF_LEFTSHIFT);
    TypeText("echo-sh");
    Key(13, ScanEnter);
    ASSERT_TRUE(TakeEcho().ran);
    Key(13, ScanEnter, KBDSTF_LEFTSHIFT);
    TypeText("echo-elf");
    Key(13, ScanEnter);
    ASSERT_TRUE(TakeEcho().ran);
    Key(13, ScanEnter, KBDSTF_LEFTSHIFT);
    TypeText("echo-sh");
    Key(13, ScanEnter);
    ASSERT_TRUE(TakeEcho().ran);
    // Entries count from 1. The first echo-sh goes to 1, echo-elf then pushes it to 2, and the
    // second echo-sh run leaves both where they are, with CMD.EXE behind them at 3.
    EXPECT_EQ(ProgramList[1], "echo-elf");
    EXPECT_EQ(ProgramList[2], "echo-sh");
    EXPECT_EQ(ProgramList[3], "CMD.EXE");
}

class JumpDialog : public ProgramDialogs {
protected:
    static constexpr int Top = 7, Left = 7;
    static std::string PathLine() { return testsupport::Trim(vterm::Text(22, 0, 58)); }
    // A failed ASSERT here leaves only this function, so a caller such as Jump still goes on to
    // type its keys.
    void Open()
    {
        Key(0, ScanF4);
        ASSERT_TRUE(Shows("═ Jump to directory ═")) << ScreenText();
    }
    // The dialog opens with a path already in its field; the first character typed replaces it, so
    // typed is the whole input.
    void Jump(const std::string& typed)
    {
        Open();
        TypeText(typed);
        Key(13, ScanEnter);
    }
};

TEST_F(JumpDialog, ATypedPathKeepsItsCaseAndLinuxCharacters)
{
    fs::create_directories(C() / "Sub+Dir,1;[x]=y");
    fs::create_directories(C() / "twin");
    fs::create_directories(C() / "TWIN");
    Start({});
    Open();
    EXPECT_EQ(Field(Top + 4, Left + 2, 60), "C:\\");
    for (const char* button : {"Execute", "Cancel", "F4 Path List"})
        EXPECT_TRUE(Shows(button)) << button;
    TypeText("Sub+Dir,1;[x]=y");
    Key(13, ScanEnter);
    EXPECT_EQ(PathLine(), "C:\\Sub+Dir,1;[x]=y\\*");
    EXPECT_EQ(PathList[1], "C:\\Sub+Dir,1;[x]=y");

    // Back to the root first, since "twin" is taken relative to the current directory. "\\TWIN"
    // below starts at the root and so works from inside C:\twin.
    Jump("..");
    Jump("twin");
    EXPECT_EQ(PathLine(), "C:\\twin\\*");
    Jump("\\TWIN");
    EXPECT_EQ(PathLine(), "C:\\TWIN\\*");
    // The path list holds the directories reached, whole, each once whatever its case.
    EXPECT_EQ(PathList[1], "C:\\twin");
    // Newest first, with the root held as "C:". The jump to TWIN matched the entry C:\twin and
    // added nothing, so the older spelling stays.
    EXPECT_EQ(PathList[2], "C:");
    EXPECT_EQ(PathList[3], "C:\\Sub+Dir,1;[x]=y");
}

TEST_F(JumpDialog, AHostPathIsTakenOnItsDriveAndOneOnNoDriveIsRefused)
{
    fs::create_directories(D() / "Deep" / "er");
    Start({});
    Jump((D() / "Deep" / "er").string());
    EXPECT_EQ(PathLine(), "D:\\Deep\\er\\*");
    // Drives count from A: as 1, so D: is 4.
    EXPECT_EQ(CurrentDrive(), 4);

    Jump("/no-such-drive-for-this/dir");
    EXPECT_TRUE(Shows("lies on no drive")) << ScreenText();
    Key(13, ScanEnter);
    // The dialog again, with the text typed.
    EXPECT_EQ(Field(Top + 4, Left + 2, 60), "/no-such-drive-for-this/dir");
    TypeText("nosuchdir");
    Key(13, ScanEnter);
    EXPECT_TRUE(Shows("nosuchdir"));
    EXPECT_TRUE(Shows("SYS0003")) << ScreenText();
    Key(13, ScanEnter);
    EXPECT_EQ(Field(Top + 4, Left + 2, 60), "nosuchdir");
    Key(27, ScanEsc);
    // Neither refused path moved the panel: it is still where the first jump led.
    EXPECT_EQ(PathLine(), "D:\\Deep\\er\\*");
    EXPECT_FALSE(Shows("Jump to directory"));
}

TEST_F(JumpDialog, WithFileFindResultsTheCursorEntrysDirectoryIsOffered)
{
    fs::create_directories(C() / "DIR");
    WriteFile(C() / "DIR" / "A.TXT", "x");
    WriteFile(C() / "b.txt", "x");
    Start({});
    // The panel as File Find leaves it: full paths (the program waits for a key).
    PanelState& p = ActivePanelState();
    CursorTo("b.txt");
    // The entry must be found by its real name before it is renamed. The panel itself stays at
    // C:\, so an offer of C:\DIR can only come from the entry's path with the file name cut off.
    SetEntryName(*p.entries, "C:\\DIR\\A.TXT", CursorIndex(p));
    p.findResults = true;
    Open();
    EXPECT_EQ(Field(Top + 4, Left + 2, 60), "C:\\DIR");
    Key(13, ScanEnter);
    EXPECT_EQ(PathLine(), "C:\\DIR\\*");
}

TEST_F(JumpDialog, F4PicksFromThePathList)
{
    fs::create_directories(C() / "picked");
    Ini("[PathList]\r\nC:\\picked\r\n");
    Start({});
    Open();
    Key(0, ScanF4);
    EXPECT_TRUE(Shows(" Path List ")) << ScreenText();
    // The first Return only copies the entry into the field; the second one makes the jump.
    Key(13, ScanEnter);
    EXPECT_EQ(Field(Top + 4, Left + 2, 60), "C:\\picked") << ScreenText();
    Key(13, ScanEnter);
    EXPECT_EQ(PathLine(), "C:\\picked\\*");
}

TEST_F(ProgramDialogs, SpecifyEditorKeepsTheCaseAndTheArgumentsOfTheCommand)
{
    WriteFile(C() / "notes.txt", "x");
    ::setenv("KYPEDIT", "EPM.EXE /PM", 1);
    Start({});
    AltKey(0x18);  // Alt+O: the Options menu
    vterm::TypeBytes("N");
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Shows(" Specify Editor "));
    EXPECT_TRUE(Shows("** You can specify editor's name and sessiontype in the environment **"));
    EXPECT_TRUE(Shows("Example : SET KYPEDIT=Q.EXE {/FS, /WIN, /PM}"));
    const int row = 12 - 5 + 2;
    // The column is looked up from the label, whose six characters are then skipped to reach the
    // input.
    const int col = ColumnOf(row, "Name: ");
    ASSERT_GT(col, 0);
    EXPECT_EQ(Field(row, col + 6, 60), "EPM.EXE /PM");  // KYPEDIT as the preset
    TypeText("echo-elf --Line=2 /FS");
    Key(13, ScanEnter);
    // The command is stored whole, with its switch. Only at the start is /FS taken out: the editor
    // gets "--Line=2" and the file, and the session mode becomes 1.
    EXPECT_EQ(EditorCommand, "echo-elf --Line=2 /FS");

    CursorTo("notes.txt");
    Key('e', 0x12);
    Echo e = TakeEcho();
    ASSERT_TRUE(e.ran);
    EXPECT_EQ(e.Args(), (std::vector<std::string>{"--Line=2", "notes.txt"}));
    EXPECT_EQ(EditorSessionMode, 1);

    // Esc keeps the command as it was.
    AltKey(0x18);
    vterm::TypeBytes("N");
    ASSERT_TRUE(Idle());
    // The dialog now offers the command entered before, no longer the value of KYPEDIT.
    EXPECT_EQ(Field(row, col + 6, 60), "echo-elf --Line=2 /FS");
    TypeText("other");
    Key(27, ScanEsc);
    EXPECT_EQ(EditorCommand, "echo-elf --Line=2 /FS");
}

}  // namespace
