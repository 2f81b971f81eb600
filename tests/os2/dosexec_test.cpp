// DosExecPgm, the argument texts, the OS/2 program names and DosQAppType: real children
// (a script and this test program as an ELF) that report what they got.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "os2/dosfile.h"
#include "os2/dossession.h"
#include "os2/kbd.h"
#include "os2/mou.h"
#include "os2/vio.h"
#include "os2/vterm.h"
#include "exec_fixture.h"
#include "support/echo_fixture.h"

namespace {

// Started with KYP_ECHO_OUT set, this program is the echo fixture.
const bool kEchoFixture = testsupport::BeEchoFixtureWhenAsked();

using execfix::Echo;
using execfix::ExecTest;
namespace fs = std::filesystem;

// ---- Argument texts ------------------------------------------------------------------

TEST(ArgumentTexts, SplitAndQuoteRoundTrip)
{
    // Double quotes group words and are dropped; a doubled quote inside a quoted stretch stands
    // for one quote, so "a""b" gives a"b and """" gives a single quote. Single quotes and
    // backslashes are ordinary characters: the backslash before the closing quote in "C:\MY DIR\"
    // stays in the word and does not keep the quote open.
    const struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"a  b\tc", {"a", "b", "c"}},
        {"\"MY FILE.TXT\" x", {"MY FILE.TXT", "x"}},
        {"pre\"fix mid\"post", {"prefix midpost"}},
        {"\"\"", {""}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\"\"\"\"", {"\""}},
        {"\"open to the end", {"open to the end"}},
        {"it's 'single' quotes", {"it's", "'single'", "quotes"}},
        {"C:\\DIR\\ \"C:\\MY DIR\\\"", {"C:\\DIR\\", "C:\\MY DIR\\"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitArguments(c.text), c.words) << c.text;

    // The round trip runs twice because a quote left open reads to the end of the text: a missing
    // closing quote would pass alone and show only when " next" follows and gets swallowed.
    for (const std::string word : {"plain", "", " ", "a b", "\"", "say \"hi\"", "tab\there", "'", "C:\\MY DIR\\"}) {
        EXPECT_EQ(SplitArguments(QuoteArgument(word)), std::vector<std::string>{word}) << word;
        EXPECT_EQ(SplitArguments(QuoteArgument(word) + " next"), (std::vector<std::string>{word, "next"})) << word;
    }
    EXPECT_EQ(QuoteArgument("plain"), "plain");
    // Nothing can be escaped inside a shell's single quotes, so the text closes them, adds \' and
    // opens them again.
    EXPECT_EQ(QuoteForShell("it's"), "'it'\\''s'");
    // Without the pair of quotes an empty word would vanish from the shell's argument list.
    EXPECT_EQ(QuoteForShell(""), "''");
}

// ---- Names reach the child unchanged ------------------------------------------------------

// Texts a shell would act on, names a program could take for options, and case twins:
// each must arrive as one unchanged argument, directly and through CMD.EXE /C.
const char* const kNames[] = {
    "my file.txt", " ",  "$(touch X)", "`touch X`", ";", "; touch X", "'", "don't", "\"q\"", "-rf", "--", "x", "X",
    "*.txt",       "a\\b", "$HOME",    "&", "|",    "",
};

TEST_F(ExecTest, EveryNameArrivesAsOneUnchangedArgument)
{
    for (const char* program : {"echo-sh", "echo-elf"}) {
        for (const char* name : kNames) {
            // The second argument marks where the first one ends. For the empty name the child
            // must report two words, "" and "next", so a dropped empty word is noticed.
            const Echo direct = Exec(program, QuoteArgument(name) + " " + QuoteArgument("next"));
            EXPECT_TRUE(direct.ran) << program << " [" << name << "]";
            EXPECT_EQ(direct.Args(), (std::vector<std::string>{name, "next"})) << program << " [" << name << "]";

            // Here a shell reads the text, so both the program's host path and the name need shell
            // quoting, not the OS/2 quoting used above. The name don't becomes 'don'\''t'.
            const std::string text = "/C " + QuoteForShell((bin / program).string()) + " " + QuoteForShell(name);
            const Echo viaShell = Exec("CMD.EXE", text);
            EXPECT_TRUE(viaShell.ran) << "CMD.EXE " << text;
            EXPECT_EQ(viaShell.Args(), std::vector<std::string>{name}) << "CMD.EXE " << text;
        }
    }
    // The names holding "touch X" leave this file behind if a shell runs them, even when the
    // reported arguments look right.
    EXPECT_FALSE(fs::exists(c / "X"));
    EXPECT_FALSE(fs::exists(c / "x"));
}

TEST_F(ExecTest, ProgramsAreFoundInTheCurrentDirectoryThenAlongPathInTheCaseTyped)
{
    // Case twins on PATH, one more in the current directory.
    for (const char* twin : {"tw", "TW"})
        fs::create_symlink(bin / "echo-elf", bin / twin);
    fs::create_directories(c / "SUB");
    // A script, unlike the linked ELF twins on PATH: the interpreter is handed the path of the
    // script, so argv[0] tells which of the files named tw was started.
    Script(c / "SUB" / "tw", execfix::kEchoScript);
    const struct {
        const char* cwd;
        const char* program;
        std::string expectPath;  // "" : found on PATH, argv[0] is the name below
        const char* name;
    } cases[] = {
        {"C:\\", "tw", "", "tw"},
        {"C:\\", "TW", "", "TW"},
        {"C:\\", "Tw", "", ""},  // without regard to case: one of the twins
        {"C:\\SUB", "tw", (c / "SUB" / "tw").string(), "tw"},
        {"C:\\SUB", "TW", "", "TW"},  // the exact name on PATH wins over a case match here
        {"C:\\", "tw.EXE", "", "tw"},
        {"C:\\", "C:\\SUB\\TW", (c / "SUB" / "tw").string(), ""},
        {"C:\\", "SUB\\tw", (c / "SUB" / "tw").string(), ""},
    };
    // The current directory belongs to the process and outlives a row, so each row sets its own
    // before it starts the program.
    for (const auto& k : cases) {
        ASSERT_EQ(DosChDir(k.cwd), NO_ERROR);
        const Echo e = Exec(k.program, "");
        ASSERT_TRUE(e.ran) << k.program;
        if (!k.expectPath.empty()) {
            EXPECT_EQ(e.argv[0], k.expectPath) << k.program;  // a script sees the path it was run by
        } else if (*k.name) {
            EXPECT_EQ(e.argv[0], k.name) << k.program;
        } else {
            // Tw matches neither twin exactly, and which of the two is met first is left open, so
            // both are accepted.
            EXPECT_TRUE(e.argv[0] == "tw" || e.argv[0] == "TW") << e.argv[0];
        }
    }
}

TEST_F(ExecTest, ProgramsThatCannotRunGiveTheirCode)
{
    Write(c / "data.txt", "no program\n");
    Write(c / "noexec", execfix::kEchoScript);
    // It has no #! line, so the kernel refuses it as a program. A shell would run such a file
    // itself; DosExecPgm must report a bad format instead.
    Script(c / "textexec", "echo hello\n");
    fs::create_directories(c / "dir.exe");
    // The script exists and may be run, but for a missing interpreter the kernel reports "no such
    // file", hence ERROR_FILE_NOT_FOUND in its row.
    Script(c / "badinterp", "#!/nonexistent/interpreter\n");
    // A missing last part of the name gives "file not found" and a missing directory before it
    // "path not found". Files without the run bit and directories give "access denied", whether
    // the name has a drive or is searched for.
    const struct {
        const char* program;
        APIRET rc;
    } cases[] = {
        {"no-such-program", ERROR_FILE_NOT_FOUND},
        {"C:\\no-such-program", ERROR_FILE_NOT_FOUND},
        {"C:\\NODIR\\prog", ERROR_PATH_NOT_FOUND},
        {"C:\\noexec", ERROR_ACCESS_DENIED},
        {"noexec", ERROR_ACCESS_DENIED},
        {"C:\\data.txt", ERROR_ACCESS_DENIED},
        {"C:\\textexec", ERROR_BAD_EXE_FORMAT},
        {"C:\\dir.exe", ERROR_ACCESS_DENIED},
        {"C:\\badinterp", ERROR_FILE_NOT_FOUND},
        {"", ERROR_FILE_NOT_FOUND},
        {"Q:\\prog", ERROR_INVALID_DRIVE},
    };
    for (const auto& k : cases) {
        std::string fail;
        // The sevens are neither result expected below, so the zeros prove that a failed call
        // clears both fields and does not just leave them alone.
        RESULTCODES r{7, 7};
        EXPECT_EQ(DosExecPgm(fail, EXEC_SYNC, "", nullptr, r, k.program), k.rc) << k.program;
        // The failing name is filled in for each row except the one with an empty program name,
        // where there is nothing to report.
        EXPECT_EQ(fail.empty(), *k.program == 0) << k.program;
        EXPECT_EQ(r.codeTerminate, 0) << k.program;
        EXPECT_EQ(r.codeResult, 0) << k.program;
    }
    std::string fail;
    RESULTCODES r;
    // The program is one that other tests run, so these two codes come from the flag: a known mode
    // that is not offered, then a number that is no mode.
    EXPECT_EQ(DosExecPgm(fail, EXEC_ASYNC, "", nullptr, r, "echo-sh"), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(DosExecPgm(fail, 9, "", nullptr, r, "echo-sh"), ERROR_INVALID_FUNCTION);
}

TEST_F(ExecTest, ExitCodesAndSignalsComeBackAsResultCodes)
{
    // Each row sets either an exit code or a signal, and the other is null. An exit gives TC_EXIT
    // with the code; signals 15, 9 and 2 give TC_KILLPROCESS, while the crash signals 11 and 6
    // give TC_TRAP, each with the signal number as the result.
    const struct {
        const char* program;
        const char* exitCode;
        const char* signal;
        std::uint16_t term;
        std::uint16_t code;
    } cases[] = {
        {"echo-sh", "0", nullptr, TC_EXIT, 0},
        {"echo-sh", "3", nullptr, TC_EXIT, 3},
        {"echo-elf", "255", nullptr, TC_EXIT, 255},
        {"echo-sh", nullptr, "15", TC_KILLPROCESS, 15},
        {"echo-elf", nullptr, "9", TC_KILLPROCESS, 9},
        {"echo-sh", nullptr, "2", TC_KILLPROCESS, 2},
        {"echo-sh", nullptr, "11", TC_TRAP, 11},
        {"echo-sh", nullptr, "6", TC_TRAP, 6},
    };
    for (const auto& k : cases) {
        // The variable not used by a row is removed, or the setting of an earlier row would still
        // reach this child: the exit code 255 would otherwise be passed on to the first signal
        // row.
        k.exitCode ? setenv("KYP_ECHO_EXIT", k.exitCode, 1) : unsetenv("KYP_ECHO_EXIT");
        k.signal ? setenv("KYP_ECHO_SIGNAL", k.signal, 1) : unsetenv("KYP_ECHO_SIGNAL");
        APIRET rc = 99;
        // 99 appears in no row, so a result that was never written cannot pass for a right one.
        RESULTCODES r{99, 99};
        const Echo e = Exec(k.program, "", &rc, &r);
        EXPECT_EQ(rc, NO_ERROR) << k.program;
        EXPECT_TRUE(e.ran) << k.program;
        EXPECT_EQ(r.codeTerminate, k.term) << k.program << " " << (k.signal ? k.signal : k.exitCode);
        EXPECT_EQ(r.codeResult, k.code) << k.program << " " << (k.signal ? k.signal : k.exitCode);
    }
}

TEST_F(ExecTest, TheChildGetsTheEnvironmentGivenAndTheCurrentDirectory)
{
    fs::create_directories(c / "Sub Dir");
    // The directory is typed in capitals while the host has "Sub Dir"; the child must find itself
    // in the directory as the host spells it.
    ASSERT_EQ(DosChDir("C:\\SUB DIR"), NO_ERROR);
    setenv("KYP_ECHO_VALUE", "inherited", 1);
    for (const char* program : {"echo-sh", "echo-elf"}) {
        Echo e = Exec(program, "");
        EXPECT_EQ(e.value, "inherited") << program;
        // The expected path is resolved through symbolic links, so a linked folder above the
        // test's directory makes no difference to the comparison.
        EXPECT_EQ(fs::path(e.cwd), fs::canonical(c / "Sub Dir")) << program;

        // A given list is the child's whole environment. KYP_ECHO_OUT must therefore be in it, or
        // the child would not know where to report, and echo-elf would not act as the echo fixture
        // at all.
        const std::vector<std::string> given{"KYP_ECHO_OUT=" + out.string(), "KYP_ECHO_VALUE=given", "PATH=/usr/bin:/bin"};
        e = Exec(program, "", nullptr, nullptr, &given);
        EXPECT_EQ(e.value, "given") << program;
        // This process still has KYP_ECHO_VALUE=inherited, so "<unset>" in the child shows that
        // the list replaces the environment and is not merged into it.
        const std::vector<std::string> without{"KYP_ECHO_OUT=" + out.string(), "PATH=/usr/bin:/bin"};
        e = Exec(program, "", nullptr, nullptr, &without);
        EXPECT_EQ(e.value, "<unset>") << program;
    }
}

TEST_F(ExecTest, FileNamesInArgumentsReachTheChildAsHostNames)
{
    std::ofstream(c / "R\xc3\xa9sum\xc3\xa9.txt") << "x";  // UTF-8 on the host
    std::ofstream(c / "report.txt") << "x";
    std::ofstream(c / "\xe5\xa0\xb1\xe5\x91\x8a.pdf") << "x";  // shown mangled
    std::ofstream(c / "x") << "x";
    std::ofstream(c / "X") << "x";
    fs::create_directories(c / "Sub");
    std::ofstream(c / "Sub" / "file.txt") << "x";
    HDIR h = HDIR_CREATE;
    FileFindBuf found;
    std::uint16_t count = 1;
    // The directory search supplies the name the layer shows for this file, so the test passes
    // back what a program would see and does not fix the mangled form itself.
    ASSERT_EQ(DosFindFirst("C:\\*.pdf", h, 0, found, count), NO_ERROR);
    DosFindClose(h);
    // If the name came back as plain UTF-8, its row in the table would not test the way back from
    // a mangled name.
    ASSERT_NE(found.achName, "\xe5\xa0\xb1\xe5\x91\x8a.pdf");

    // Names of existing files take the host's spelling, and an exact match wins between x and X. A
    // drive or an existing directory in front turns the word into a full host path, even for
    // C:\NEW.TXT, which does not exist. Other words keep their form, but their characters are
    // still converted: caf\x82 is no file and arrives in UTF-8.
    const struct {
        std::string word;  // code page
        std::string arrives;
    } cases[] = {
        {"R\x82sum\x82.txt", "R\xc3\xa9sum\xc3\xa9.txt"},
        {"REPORT.TXT", "report.txt"},
        {found.achName, "\xe5\xa0\xb1\xe5\x91\x8a.pdf"},
        {"x", "x"},
        {"X", "X"},
        {"C:\\SUB\\FILE.TXT", (c / "Sub" / "file.txt").string()},
        {"Sub\\file.txt", (c / "Sub" / "file.txt").string()},
        {"C:\\NEW.TXT", (c / "NEW.TXT").string()},
        {"\\n", "\\n"},
        {"new.txt", "new.txt"},
        {"/usr/bin", "/usr/bin"},
        {"caf\x82", "caf\xc3\xa9"},
    };
    for (const auto& k : cases) {
        const Echo e = Exec("echo-sh", QuoteArgument(k.word));
        EXPECT_EQ(e.Args(), std::vector<std::string>{k.arrives}) << k.word;
    }
}

TEST_F(ExecTest, OS2ProgramNamesRunTheirLinuxCounterparts)
{
    // Only the fixtures' folder: the machine's own editor must not start.
    setenv("PATH", bin.string().c_str(), 1);
    fs::create_symlink(bin / "echo-elf", bin / "vi");
    fs::create_symlink(bin / "echo-elf", bin / "pager");
    // The last row of the table starts sh by name, and PATH now offers it only through this link.
    fs::create_symlink("/bin/sh", bin / "sh");
    const std::string elf = (bin / "echo-elf").string();
    struct Case {
        const char* program;
        std::string arguments;
        std::vector<std::pair<const char*, std::string>> env;
        std::string name;
        std::vector<std::string> args;
    };
    // VISUAL goes before EDITOR, and a value of blanks counts as unset. The value is split into a
    // program and options, which come before the file name: "pager -x" with a.txt gives -x, a.txt.
    // What follows /C goes to a shell, so $KYP_ECHO_VALUE is expanded; of two commands the second
    // writes its report last, which is why only y is expected.
    const Case cases[] = {
        {"E.EXE", "\"my notes.txt\"", {}, "vi", {"my notes.txt"}},
        {"e.exe", "a.txt", {{"EDITOR", elf + " -t"}}, elf, {"-t", "a.txt"}},
        {"E.EXE", "a.txt", {{"VISUAL", elf + " --visual"}, {"EDITOR", "vi"}}, elf, {"--visual", "a.txt"}},
        {"E.EXE", "a.txt", {{"VISUAL", "   "}, {"EDITOR", "pager -x"}}, "pager", {"-x", "a.txt"}},
        {"VIEW.EXE", "\"HELP FILE.INF\"", {{"PAGER", "pager -R"}}, "pager", {"-R", "HELP FILE.INF"}},
        {"CMD.EXE", "/C echo-elf 'a b' c", {}, "echo-elf", {"a b", "c"}},
        {"COMMAND.COM", "/c  echo-elf \"$KYP_ECHO_VALUE\"", {{"KYP_ECHO_VALUE", "v"}}, "echo-elf", {"v"}},
        {"WINOS2.COM", "/C echo-elf x;echo-elf y", {}, "echo-elf", {"y"}},
        {"CMD.EXE", "/C echo-elf " + QuoteForShell("it's $(touch X)"), {}, "echo-elf",
         {"it's $(touch X)"}},
        {"sh", "/C echo-elf via-sh", {}, "echo-elf", {"via-sh"}},
    };
    for (const Case& k : cases) {
        // All four are cleared before a row sets its own, so neither the tester's settings nor
        // those of the row before choose the program.
        for (const char* v : {"VISUAL", "EDITOR", "PAGER", "KYP_ECHO_VALUE"})
            unsetenv(v);
        for (const auto& [name, value] : k.env)
            setenv(name, value.c_str(), 1);
        const Echo e = Exec(k.program, k.arguments);
        ASSERT_TRUE(e.ran) << k.program << " " << k.arguments;
        EXPECT_EQ(e.argv[0], k.name) << k.program << " " << k.arguments;
        EXPECT_EQ(e.Args(), k.args) << k.program << " " << k.arguments;
    }
    // "editor" comes before vi when there is one.
    fs::create_symlink(bin / "echo-elf", bin / "editor");
    unsetenv("VISUAL");
    unsetenv("EDITOR");
    // The link is made only after the table has run, because the first row expects vi. at(0)
    // throws when the child left no report, where [0] would read past the end.
    EXPECT_EQ(Exec("E.EXE", "f").argv.at(0), "editor");
    EXPECT_FALSE(fs::exists(c / "X"));
}

TEST_F(ExecTest, ABackgroundProgramHasNoTerminalAndItsOwnSession)
{
    // The report is written under another name and then moved, so the loop waiting for the file
    // cannot read half of it. Fields 6 and 7 of the stat line are the session and the controlling
    // terminal.
    Script(c / "bg", "#!/bin/sh\n{ readlink /proc/$$/fd/0; readlink /proc/$$/fd/2; cut -d' ' -f6,7 /proc/$$/stat; } > \"$KYP_ECHO_OUT.tmp\"\n"
                     "mv \"$KYP_ECHO_OUT.tmp\" \"$KYP_ECHO_OUT\"\n");
    std::string fail;
    RESULTCODES r;
    ASSERT_EQ(DosExecPgm(fail, EXEC_BACKGROUND, "", nullptr, r, "C:\\bg"), NO_ERROR);
    // A background start returns before the child is done, so the report is awaited for up to 5
    // seconds (500 times 10 ms).
    for (int i = 0; i < 500 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::istringstream report(execfix::Slurp(out));
    std::string in, errFd, session, tty;
    report >> in >> errFd >> session >> tty;
    EXPECT_EQ(in, "/dev/null");
    EXPECT_EQ(errFd, "/dev/null");
    EXPECT_EQ(tty, "0");  // no controlling terminal
    std::ifstream self("/proc/self/stat");
    std::string field;
    // The body is empty because the condition does the reading. The loop stops with the sixth word
    // in field, which is this process's own session number.
    for (int i = 0; i < 6 && self >> field; ++i) {
    }
    EXPECT_NE(session, field);  // a session of its own
    // Even without waiting for the child, the caller learns at once that the program could not be
    // started.
    EXPECT_EQ(DosExecPgm(fail, EXEC_BACKGROUND, "", nullptr, r, "C:\\missing"), ERROR_FILE_NOT_FOUND);
}

// ---- The program's screen around a child ------------------------------------------------

class ExecScreenTest : public ExecTest {
protected:
    void SetUp() override
    {
        ExecTest::SetUp();
        vterm::Install();
        // The waiter first writes its report file to show that it runs, then loops until a file
        // named go appears in its current directory, so the test decides how long the child lives.
        Script(c / "waiter", "#!/bin/sh\necho started > \"$KYP_ECHO_OUT\"\n"
                             "while [ ! -e go ]; do sleep 0.01; done\n");
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the terminal goes before the base fixture that was
        // there first.
        vterm::Uninstall();
        ExecTest::TearDown();
    }
    // Runs the waiter; during its run calls during() and then lets it end.
    void RunWaiter(const std::function<void()>& during)
    {
        APIRET rc = 99;
        RESULTCODES r;
        // EXEC_SYNC blocks until the child ends, so the call gets a thread of its own and the
        // test's thread is free to look at the terminal meanwhile.
        std::thread t([&] {
            std::string fail;
            rc = DosExecPgm(fail, EXEC_SYNC, "", nullptr, r, "waiter");
        });
        // Once the report exists the child is running, so the terminal must already have been
        // handed over when during() looks at it.
        for (int i = 0; i < 1000 && !fs::exists(out); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        during();
        Write(c / "go", "");
        // rc is written by the other thread; only after the join may it be read here.
        t.join();
        EXPECT_EQ(rc, NO_ERROR);
        // A go file left behind would end the next waiter started in this directory at once.
        fs::remove(c / "go");
    }
};

TEST_F(ExecScreenTest, TheChildGetsTheUsersModesAndTheProgramItsScreenBack)
{
    HMOU mouse = 0;
    // With the mouse open, its reporting is one more mode that has to be switched off for the
    // child and on again afterwards.
    ASSERT_EQ(MouOpen(nullptr, mouse), NO_ERROR);
    VioWrtCharStr("PROGRAM SCREEN", 5, 10);
    VioFlush();
    // Both asserts fix the starting point: without the program's modes set now, finding them off
    // during the child would prove nothing.
    ASSERT_TRUE(vterm::Modes().alternateScreen);
    ASSERT_TRUE(vterm::Modes().raw);
    // Emptied here so that the searches in the output below find only what was sent from now on.
    vterm::ClearOutput();

    RunWaiter([] {
        const vterm::TermModes m = vterm::Modes();
        EXPECT_FALSE(m.alternateScreen);
        EXPECT_FALSE(m.raw);
        EXPECT_FALSE(m.mouseButtons);
        EXPECT_EQ(m.kittyFlagsPushed, 0);
        EXPECT_EQ(m.modifyOtherKeys, 0);
        // Typed while the child runs: the layer's reader leaves it alone, and
        // nothing drawn now reaches the terminal.
        vterm::TypeBytes("k");
        VioWrtCharStr("DRAWN MEANWHILE", 6, 10);
        // Gives the layer's reader and any drawing time to go wrong; checked at once, the
        // expectations could pass merely because nothing had happened yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        KbdKeyInfo key;
        EXPECT_EQ(KbdCharIn(key, IO_NOWAIT), NO_ERROR);
        // Bit 0x40 is set when a key was delivered. With IO_NOWAIT the call returns NO_ERROR
        // without one too, so the bit has to be tested and not the return code.
        EXPECT_EQ(key.fbStatus & 0x40, 0);
        EXPECT_EQ(vterm::Output().find("DRAWN"), std::string::npos);
    });

    const vterm::TermModes m = vterm::Modes();
    EXPECT_TRUE(m.alternateScreen);
    EXPECT_TRUE(m.raw);
    EXPECT_TRUE(m.mouseButtons);
    EXPECT_TRUE(m.mouseSgr);
    // Exactly one: the flags taken off for the child are pushed again once, so pushes do not pile
    // up with each program run.
    EXPECT_EQ(m.kittyFlagsPushed, 1);
    VioFlush();
    EXPECT_EQ(vterm::TermLine(5), std::string(10, ' ') + "PROGRAM SCREEN");
    // Text written while the child ran was kept in the program's screen, though not sent, and
    // appears with the first flush after it.
    EXPECT_EQ(vterm::TermLine(6), std::string(10, ' ') + "DRAWN MEANWHILE");
    // The whole screen was sent again: the terminal's picture was the user's.
    EXPECT_NE(vterm::Output().find("\x1b[2J"), std::string::npos);
    // Left for the program: the terminal's input was never read meanwhile.
    KbdKeyInfo key;
    // The reader needs a moment to pick up the waiting byte, so the key is polled for up to 2.5
    // seconds (500 times 5 ms).
    for (int i = 0; i < 500 && !(key.fbStatus & 0x40); ++i) {
        KbdCharIn(key, IO_NOWAIT);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(key.chChar, 'k');
    MouClose(mouse);
}

TEST_F(ExecScreenTest, AProgramInLineModeOrOnTheUsersScreenStaysThere)
{
    KbdInfo info;
    // The status is read first so that only the mask changes and the other fields go back as they
    // were.
    KbdGetStatus(info);
    info.fsMask = KEYBOARD_ASCII_MODE | KEYBOARD_ECHO_ON;
    ASSERT_EQ(KbdSetStatus(info), NO_ERROR);
    VioShowUserScreen();
    RunWaiter([] { EXPECT_FALSE(vterm::Modes().raw); });
    // After the child the terminal returns to the state before it, not to a fixed set of program
    // modes: raw mode and the alternate screen were off and must stay off.
    EXPECT_FALSE(vterm::Modes().raw);
    EXPECT_FALSE(vterm::Modes().alternateScreen);
    VioEnterProgramScreen();
    // Staying on the user's screen is not final: the program can still switch to its own when it
    // asks.
    EXPECT_TRUE(vterm::Modes().alternateScreen);
}

// ---- DosQAppType ---------------------------------------------------------------------------

// The libraries a program needs, as readelf lists them ("" when readelf is missing).
std::string NeededLibraries(const fs::path& program)
{
    std::string text;
    if (FILE* p = popen(("readelf -d '" + program.string() + "' 2>/dev/null").c_str(), "r")) {
        char buffer[512];
        // fread gives 0 at the end, which ends the loop. The buffer has no terminating zero, so
        // the length is passed along.
        while (std::size_t n = fread(buffer, 1, sizeof buffer, p))
            text.append(buffer, n);
        pclose(p);
    }
    return text;
}

TEST_F(ExecTest, AppTypesOfProgramsScriptsAndOtherFiles)
{
    Write(c / "notes.txt", "just text\n");
    Write(c / "empty", "");
    Write(c / "script", "#!/bin/sh\necho\n");  // no run bit: the type is in the file
    const std::string self = execfix::Slurp(execfix::SelfPath());
    // In a 64-bit ELF file the header takes 64 bytes and each program header 56, so 100 bytes end
    // inside the first program header, while the 64 bytes of the next file hold the header alone.
    // Both start like a program but lack what is needed to tell its type.
    Write(c / "cut.elf", self.substr(0, 100));
    Write(c / "header.elf", self.substr(0, 64));
    // A copy of this program that needs libX11 instead of libstdc++: a GUI program.
    std::string gui = self;
    const std::string lib = "libstdc++.so.6";
    std::string replacement = "libX11.so.6";
    // The new name has 11 characters and the old one 14, so three zero bytes fill it up. The file
    // keeps its length and all offsets in it stay valid, and a reader stops at the first zero.
    replacement.resize(lib.size(), '\0');
    // Searching with the zero byte included finds only names that end there. Going on from the
    // same place is fine, as the old name is no longer there and the loop moves on.
    for (std::size_t at = gui.find(lib + '\0'); at != std::string::npos; at = gui.find(lib + '\0', at))
        gui.replace(at, lib.size(), replacement);
    Write(c / "gui.elf", gui);
    // A shared library is no program.
    std::string library;
    // The list of this process's mapped files gives the path of the libstdc++ in use, wherever the
    // system keeps it; the path starts at the first slash of the line.
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("libstdc++") != std::string::npos)
            library = line.substr(line.find('/'));
    ASSERT_FALSE(library.empty());
    fs::copy_file(library, c / "lib.so");

    const struct {
        const char* program;
        APIRET rc;
        std::uint16_t type;
    } cases[] = {
        {"echo-elf", NO_ERROR, FAPPTYP_WINDOWCOMPAT},
        {"ECHO-ELF.EXE", NO_ERROR, FAPPTYP_WINDOWCOMPAT},
        {"echo-sh", NO_ERROR, FAPPTYP_WINDOWCOMPAT},
        {"C:\\script", NO_ERROR, FAPPTYP_WINDOWCOMPAT},
        {"C:\\gui.elf", NO_ERROR, FAPPTYP_WINDOWAPI},
        {"C:\\notes.txt", ERROR_BAD_EXE_FORMAT, 0},
        {"C:\\empty", ERROR_BAD_EXE_FORMAT, 0},
        {"C:\\cut.elf", ERROR_BAD_EXE_FORMAT, 0},
        {"C:\\header.elf", ERROR_BAD_EXE_FORMAT, 0},
        {"C:\\lib.so", ERROR_BAD_EXE_FORMAT, 0},
        {"C:\\missing", ERROR_FILE_NOT_FOUND, 0},
        {"missing", ERROR_FILE_NOT_FOUND, 0},
        {"CMD.EXE", NO_ERROR, FAPPTYP_WINDOWCOMPAT},
        {"E.EXE", NO_ERROR, FAPPTYP_WINDOWCOMPAT},
    };
    // E.EXE needs an editor to stand for, and the machine may have none.
    fs::create_symlink(bin / "echo-elf", bin / "vi");
    for (const auto& k : cases) {
        // Set to a value no row expects, so the 0 of the failing rows proves that the call resets
        // the type.
        std::uint16_t type = 0xFFFF;
        EXPECT_EQ(DosQAppType(k.program, type), k.rc) << k.program;
        EXPECT_EQ(type, k.type) << k.program;
    }
    // "/C PROG" takes the type of the program named: a PM program's session is a PM one
    // (DosStartSession), but the command processor itself is a terminal program.
    std::uint16_t type = 0;
    EXPECT_EQ(DosQAppType("CMD.EXE", type), NO_ERROR);
    EXPECT_EQ(type, FAPPTYP_WINDOWCOMPAT);
}

TEST_F(ExecTest, AGuiProgramOfThisMachineIsAPmProgram)
{
    // The names are passed without a directory below, so PATH must lead to the folder being
    // listed.
    setenv("PATH", "/usr/bin", 1);
    std::string found;
    for (const auto& entry : fs::directory_iterator("/usr/bin")) {
        std::uint16_t type = 0;
        const std::string name = entry.path().filename().string();
        // Blanks, backslashes, colons and quotes mean something else in an OS/2 program name, so
        // such files are passed over, as are directories and links that lead nowhere.
        if (name.find_first_of(" \\:\"") != std::string::npos || !entry.is_regular_file())
            continue;
        if (DosQAppType(name, type) == NO_ERROR && type == FAPPTYP_WINDOWAPI) {
            found = entry.path().string();
            break;
        }
    }
    if (found.empty())
        GTEST_SKIP() << "no program in /usr/bin needs a GUI toolkit";
    // readelf gives a second opinion that does not depend on DosQAppType. Without it, or without a
    // GUI program, the test is skipped, as neither says anything about the code.
    const std::string needed = NeededLibraries(found);
    if (needed.empty())
        GTEST_SKIP() << "no readelf to confirm " << found;
    bool gui = false;
    // readelf prints a needed library as [libX11.so.6], so the bracket ties the match to the start
    // of the name; the ends are left open to accept different library versions.
    for (const char* lib : {"libX11.so", "libxcb.so", "libwayland-client.so", "libgtk-", "libgdk-", "libQt"})
        gui = gui || needed.find(std::string("[") + lib) != std::string::npos;
    EXPECT_TRUE(gui) << found << "\n" << needed;
}

}  // namespace
