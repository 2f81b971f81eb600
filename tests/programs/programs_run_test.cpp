// Programs started from the file panel reach the child exactly: every file name is one
// unchanged argument (or the program itself), no shell ever parses one, the working
// directory is the panel's and the environment is this program's. Programs that cannot
// run give their code in the error box and leave the program list as it was.
#include <csignal>

#include "programs/programs_fixture.h"

#include "programs/exec.h"
#include "support/echo_fixture.h"

namespace {

// Started with KYP_ECHO_OUT set, this program is the echo fixture.
const bool kEchoFixture = testsupport::BeEchoFixtureWhenAsked();

using namespace programtest;

// Host names with a unique prefix each (the shown name of a name the code page cannot
// hold is mangled behind it): blanks, shell syntax, quotes, a leading "-", case twins.
const struct NameCase {
    const char* prefix;
    const char* name;
} kNames[] = {
    {"n01", "n01 a b"},
    {"n02", "n02$(touch X)"},
    {"n03", "n03a;b"},
    {"n04", "n04it's"},
    {"-n05", "-n05lead"},
    {"n06T", "n06Twin"},
    {"n06t", "n06twin"},
    {"n07", "n07`touch X`&|<>*?\"[]{}!#~=%^\\"},
    {"n08", "n08 \"\" ''"},
};

class RunPrograms : public ProgramsTest {
protected:
    void StartHere()
    {
        Ini("[Ext]\r\nDAT=echo-elf,,\r\nSCR=echo-sh,,\r\n");
        Start({});
    }
    // Puts the cursor on the entry whose shown name begins with prefix and ends with tail.
    void CursorToPrefix(const std::string& prefix, const std::string& tail)
    {
        Key(0, ScanHome);
        for (int i = 0; i < 60; ++i) {
            const std::string name = CursorEntryName();
            if (name.starts_with(prefix) && name.ends_with(tail))
                return;
            Key(0, ScanDown);
        }
        FAIL() << "no entry " << prefix << "..." << tail;
    }
    bool Touched() const { return fs::exists(C() / "X") || fs::exists(root_ / "X"); }
};

TEST_F(RunPrograms, EveryNameArrivesAsOneUnchangedArgumentByEitherForm)
{
    for (const NameCase& n : kNames)
        for (const char* ext : {".dat", ".scr"})
            WriteFile(C() / (std::string(n.name) + ext), "data");
    StartHere();
    for (const NameCase& n : kNames) {
        for (const char* ext : {".dat", ".scr"}) {
            for (int form = 0; form < 2; ++form) {
                SCOPED_TRACE(std::string(n.name) + ext + (form == 0 ? " by Return" : " by Alt+Return"));
                CursorToPrefix(n.prefix, ext);
                if (form == 0)
                    Key(13, ScanEnter);
                else
                    Key(0, ScanEnter);  // Alt+Return
                ASSERT_TRUE(Shows("Execute"));
                Key(13, ScanEnter);
                const Echo e = TakeEcho();
                ASSERT_TRUE(e.ran) << ScreenText();
                EXPECT_EQ(e.Name(), std::string(ext) == ".dat" ? "echo-elf" : "echo-sh");
                EXPECT_EQ(e.Args(), std::vector<std::string>{std::string(n.name) + ext});
                EXPECT_EQ(fs::path(e.cwd), fs::canonical(C()));
                EXPECT_EQ(e.value, "inherited");
                EXPECT_FALSE(Touched());
            }
        }
    }
}

TEST_F(RunPrograms, AFileNamedLikeCodeIsTheProgramRunAndNothingElse)
{
    const char* programs[] = {"p1 a b", "p2$(touch X)", "p3;touch X", "-p4", "Tool", "tool", "p5'q'"};
    for (const char* p : programs)
        Script(C() / p, execfix::kEchoScript);
    StartHere();
    for (const char* p : programs) {
        SCOPED_TRACE(p);
        CursorTo(p);
        Key(13, ScanEnter);
        // Without an association the file is the program and the input starts in the
        // Parameters field.
        ASSERT_TRUE(Shows("Execute"));
        TypeText("-x");
        Key(13, ScanEnter);
        const Echo e = TakeEcho();
        ASSERT_TRUE(e.ran);
        EXPECT_EQ(e.Name(), p);
        EXPECT_EQ(e.Args(), std::vector<std::string>{"-x"});
        EXPECT_FALSE(Touched());
    }
    // The list keeps each program under the name it was run by; it holds a name once
    // whatever its case.
    EXPECT_EQ(ProgramList[1], "p5'q'");
    EXPECT_EQ(ProgramList[2], "Tool");
    EXPECT_EQ(ProgramList[3], "-p4");
}

TEST_F(RunPrograms, ATypedNameRunsTheFileOfThatCaseAndIsSearchedWithItsExtensions)
{
    Script(Bin() / "x", execfix::kEchoScript);
    Script(Bin() / "X", "#!/bin/sh\necho wrong > \"$KYP_ECHO_OUT\"\n");
    Script(Bin() / "edit.CMD", "#!/bin/sh\nexit 0\n");
    Script(Bin() / "EDIT.EXE", execfix::kEchoScript);
    StartHere();
    const struct {
        const char* typed;
        const char* ran;
    } cases[] = {{"x", "x"}, {"edit", "EDIT.EXE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Key(13, ScanEnter, KBDSTF_LEFTSHIFT);  // Shift+Return: Execute any program
        ASSERT_TRUE(Shows("Execute"));
        TypeText(c.typed);
        Key(13, ScanEnter);
        const Echo e = TakeEcho();
        ASSERT_TRUE(e.ran);
        EXPECT_EQ(e.Name(), c.ran);
    }
    EXPECT_EQ(ProgramList[1], "edit.EXE");
    EXPECT_EQ(ProgramList[2], "x");
}

TEST_F(RunPrograms, ABatchFileRunsInTheCommandProcessorWithItsArguments)
{
    // A batch file needs no run bit: the command processor reads it.
    WriteFile(C() / "REPORT.CMD",
              "printf '%s\\0' \"$(pwd -P)\" batch \"$0\" \"$@\" > \"$KYP_ECHO_OUT\"\n");
    WriteFile(C() / "REPORT.CMD.BAK", "printf x > \"$KYP_ECHO_OUT\"\n");
    StartHere();
    CursorTo("REPORT.CMD");
    Key(13, ScanEnter);
    TypeText("\"a b\" \"$(touch X);c\"");
    Key(13, ScanEnter);
    const Echo e = TakeEcho();
    ASSERT_TRUE(e.ran);
    EXPECT_EQ(e.value, "batch");
    EXPECT_EQ(fs::path(e.argv[0]), fs::canonical(C()) / "REPORT.CMD");
    EXPECT_EQ(e.Args(), (std::vector<std::string>{"a b", "$(touch X);c"}));
    EXPECT_FALSE(Touched());
    EXPECT_EQ(ProgramList[1], "CMD.EXE");

    // Only the extension makes a batch file: this one is a text file without the run bit.
    CursorTo("REPORT.CMD.BAK");
    Key(13, ScanEnter);
    Key(13, ScanEnter);
    EXPECT_TRUE(Shows("SYS0191")) << ScreenText();
    Key(13, ScanEnter);
    EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(RunPrograms, AProgramThatCannotRunShowsItsCodeAndTheListStaysAsItWas)
{
    WriteFile(C() / "norun", execfix::kEchoScript);  // no run bit
    WriteFile(C() / "text.bin", "just text\n");
    fs::permissions(C() / "text.bin", fs::perms::owner_all);
    StartHere();
    const auto before = ProgramList;
    const struct {
        const char* typed;
        const char* code;
    } cases[] = {
        {"nosuchprog", "SYS0002"},        // not found: never NOSUCHPROG.BAT
        {"norun", "SYS0005"},             // no run bit
        {"text.bin", "SYS0191"},          // not a program
        {"C:\\NODIR\\PROG", "SYS0003"},
        {"/no/such/host/dir/prog", "SYS0003"},  // a host path on no drive
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Key(13, ScanEnter, KBDSTF_LEFTSHIFT);
        TypeText(c.typed);
        Key(13, ScanEnter);
        EXPECT_TRUE(Shows(c.code)) << ScreenText();
        Key(13, ScanEnter);
        EXPECT_FALSE(Shows(c.code));
        EXPECT_FALSE(Shows("Execute"));  // the panel is back
    }
    EXPECT_EQ(ProgramList, before);
    EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(RunPrograms, ProgramsThatEndBadlyLeaveThePanelAsItWas)
{
    Script(C() / "quick", "#!/bin/sh\nexit 0\n");
    Script(C() / "killed", "#!/bin/sh\nkill -KILL $$\n");
    Script(C() / "failing", "#!/bin/sh\nexit 3\n");
    StartHere();
    const std::string panel = vterm::Line(FirstListRow);
    for (const char* p : {"quick", "killed", "failing"}) {
        SCOPED_TRACE(p);
        CursorTo(p);
        Key(13, ScanEnter);
        Key(13, ScanEnter);
        EXPECT_FALSE(Shows("Execute"));
        EXPECT_FALSE(Shows("SYS0"));
        EXPECT_EQ(CursorName(), p);  // re-read with the cursor where it was
        EXPECT_EQ(vterm::Line(FirstListRow), panel);
    }
}

}  // namespace
