// The external editor from the file panel ("E") and the command processor ("O"), each
// run in the program's own screen and waited for.
#include "programs/programs_fixture.h"

#include "base/shared.h"
#include "programs/editor.h"
#include "programs/exec.h"

namespace {

using namespace programtest;

class EditorCalls : public ProgramsTest {
protected:
    // The fixture's report lands in the panel's directory, so a re-read shows it.
    void ReportIntoC() { ::setenv("KYP_ECHO_OUT", (C() / "echo.out").string().c_str(), 1); }
    Echo TakeEchoInC()
    {
        Echo e = execfix::ReadEcho(C() / "echo.out");
        fs::remove(C() / "echo.out");
        return e;
    }
};

TEST_F(EditorCalls, TheDefaultEditorIsVisualWithTheFileAsOneArgumentAndThePanelIsReadAgain)
{
    WriteFile(C() / "MY FILE.TXT", "text");
    ::setenv("VISUAL", "echo-elf --wait", 1);
    ReportIntoC();
    Start({});
    CursorTo("MY FILE.TXT");
    Key('e', 0x12);
    EXPECT_EQ(EditorCommand, "E.EXE /PM");
    EXPECT_EQ(EditorSessionMode, 3);
    // The report written by the "editor" is in the list: it was read again, the
    // cursor still on the file.
    EXPECT_GE(RowOf("echo.out"), 0) << ScreenText();
    EXPECT_EQ(CursorEntryName(), "MY FILE.TXT");
    const Echo e = TakeEchoInC();
    ASSERT_TRUE(e.ran);
    EXPECT_EQ(e.Name(), "echo-elf");
    EXPECT_EQ(e.Args(), (std::vector<std::string>{"--wait", "MY FILE.TXT"}));
    EXPECT_EQ(fs::path(e.cwd), fs::canonical(C()));
    EXPECT_EQ(ProgramList[1], "E.EXE");
}

TEST_F(EditorCalls, KypEditAndTheEditorSectionNameTheEditor)
{
    WriteFile(C() / "a.txt", "x");
    fs::create_directories(C() / "dir");
    Ini("[Editor]\r\necho-sh -from-ini\r\n");
    ::setenv("KYPEDIT", "echo-elf -from-env /FS", 1);
    Start({});
    CursorTo("a.txt");
    Key('e', 0x12);
    Echo e = TakeEcho();
    ASSERT_TRUE(e.ran);
    EXPECT_EQ(e.Name(), "echo-elf");
    EXPECT_EQ(e.Args(), (std::vector<std::string>{"-from-env", "a.txt"}));
    EXPECT_EQ(EditorSessionMode, 1);
    // On a directory the editor gets no file.
    CursorTo("dir");
    Key('e', 0x12);
    e = TakeEcho();
    ASSERT_TRUE(e.ran);
    EXPECT_EQ(e.Args(), std::vector<std::string>{"-from-env"});

    ResetEditor();
    ::unsetenv("KYPEDIT");
    CursorTo("a.txt");
    Key('e', 0x12);
    e = TakeEcho();
    ASSERT_TRUE(e.ran);
    EXPECT_EQ(e.Name(), "echo-sh");
    EXPECT_EQ(e.Args(), (std::vector<std::string>{"-from-ini", "a.txt"}));
}

TEST_F(EditorCalls, AFileAbove500000BytesAsksFirst)
{
    WriteFile(C() / "big", std::string(500001, 'x'));
    WriteFile(C() / "limit", std::string(500000, 'x'));
    ::setenv("KYPEDIT", "echo-sh", 1);
    Start({});
    CursorTo("limit");
    Key('e', 0x12);
    EXPECT_FALSE(Shows("Continue loading ?"));
    EXPECT_TRUE(TakeEcho().ran);

    CursorTo("big");
    Key('e', 0x12);
    EXPECT_TRUE(Shows("Filesize greater than 500 KB")) << ScreenText();
    EXPECT_TRUE(Shows("Continue loading ?"));
    Key('N', ScanN);
    EXPECT_FALSE(Shows("Continue loading ?"));
    EXPECT_FALSE(fs::exists(Out()));

    Key('e', 0x12);
    Key('Y', ScanY);
    const Echo e = TakeEcho();
    ASSERT_TRUE(e.ran);
    EXPECT_EQ(e.Args(), std::vector<std::string>{"big"});
}

TEST_F(EditorCalls, AnEditorThatIsNotThereIsReportedAndNothingRuns)
{
    WriteFile(C() / "a.txt", "x");
    ::setenv("VISUAL", "no-such-editor-here -x", 1);
    Start({});
    CursorTo("a.txt");
    const std::string before = ListText();
    Key('e', 0x12);
    EXPECT_TRUE(Shows("SYS0002")) << ScreenText();
    Key(13, ScanEnter);
    EXPECT_EQ(ListText(), before);
    EXPECT_EQ(ProgramList[1], "CMD.EXE");
    EXPECT_FALSE(fs::exists(Out()));
}

class CommandShellRun : public ProgramsTest {
protected:
    // A command processor that writes its words, PS1, PROMPT and directory, and waits
    // until the test has seen the banner.
    void WriteShell(const fs::path& path)
    {
        Script(path, "#!/bin/sh\n"
                     "printf '%s\\0' \"$(pwd -P)\" \"${PS1-<unset>}|${PROMPT-<unset>}\" \"$0\" \"$@\" > \"$KYP_ECHO_OUT\"\n"
                     "while [ ! -e \"$KYP_ECHO_OUT.go\" ]; do sleep 0.01; done\n");
    }
    // Types "O" and lets the shell end once the screen showed the banner.
    bool RunO()
    {
        vterm::TypeKey('o', 0x18);
        const bool banner = testsupport::WaitFor([] { return vterm::Text(3, 0, 20) == "[ RETURN WITH EXIT ]"; });
        WriteFile(Out().string() + ".go", "");
        EXPECT_TRUE(Idle());
        fs::remove(Out().string() + ".go");
        return banner;
    }
};

TEST_F(CommandShellRun, TheShellRunsInThisScreenWithTheMarkedPrompt)
{
    WriteShell(Bin() / "kypshell");
    ::setenv("SHELL", (Bin() / "kypshell").c_str(), 1);  // CMD.EXE stands for it
    ::setenv("PROMPT", "$P$G", 1);
    WriteFile(C() / "a.txt", "x");
    Start({});
    const std::string before = ListText();
    EXPECT_TRUE(RunO());
    const Echo e = TakeEcho();
    ASSERT_TRUE(e.ran);
    EXPECT_EQ(e.value, "KYP/2 $ |KYP/2 $P$G");
    EXPECT_TRUE(e.Args().empty());
    EXPECT_EQ(fs::path(e.cwd), fs::canonical(C()));
    EXPECT_EQ(ListText(), before);
    EXPECT_FALSE(vterm::Cursor().visible);

    // A prompt of the user's own is kept behind the mark.
    ::setenv("PS1", "\\w> ", 1);
    EXPECT_TRUE(RunO());
    EXPECT_EQ(TakeEcho().value, "KYP/2 \\w> |KYP/2 $P$G");
}

TEST_F(CommandShellRun, ASHELLThatIsNotThereGivesTheSystemShell)
{
    // /bin/sh stands in; with no terminal it reads its end of input and ends.
    ::setenv("SHELL", "/no/such/shell", 1);
    Start({});
    const std::string before = ListText();
    Key('o', 0x18);
    EXPECT_FALSE(Shows("DosExecPgm")) << ScreenText();
    EXPECT_EQ(ListText(), before);
}

TEST_F(CommandShellRun, ComspecNamesTheShellAndAMissingOneIsReported)
{
    WriteShell(Bin() / "other-shell");
    ::setenv("COMSPEC", "other-shell", 1);
    Start({});
    EXPECT_TRUE(RunO());
    EXPECT_EQ(TakeEcho().Name(), "other-shell");

    ::setenv("COMSPEC", "C:\\NO\\SUCH.EXE", 1);
    ResetShared();
    const std::string before = ListText();
    Key('o', 0x18);
    EXPECT_TRUE(Shows("DosExecPgm( C:\\NO\\SUCH.EXE )")) << ScreenText();
    EXPECT_TRUE(Shows("SYS0003"));
    Key(13, ScanEnter);
    EXPECT_EQ(ListText(), before);
    EXPECT_EQ(CommandShell, "C:\\NO\\SUCH.EXE");
}

}  // namespace
