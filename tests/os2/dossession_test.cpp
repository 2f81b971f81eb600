// DosStartSession under a private tmux server (80 x 25), GNU screen, a terminal emulator
// and for PM programs; and a child in the program's own screen on a real terminal:
// this test program plays a small driver inside tmux that lends the terminal to
// children, while the test types Ctrl+C and text into the pane.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux_harness.h"
#include "exec_fixture.h"
#include "os2/dosfile.h"
#include "os2/dossession.h"
#include "os2/kbd.h"
#include "os2/mou.h"
#include "os2/term.h"
#include "os2/vio.h"

namespace {

namespace fs = std::filesystem;
using execfix::Echo;
using execfix::ExecTest;

// ---- The driver ------------------------------------------------------------------------

// KYP_TEST_ROLE=exec-driver: the program on the terminal. It shows its screen and runs
// the children the test wrote into KYP_TEST_DIR, reporting each result to "report".
int RunDriver(const std::string& dir)
{
    // The file is opened for appending and closed again for each line, so the test that polls it
    // sees a result as soon as it is reported.
    auto report = [&](const std::string& line) { std::ofstream(dir + "/report", std::ios::app) << line << "\n"; };
    if (TermStart() != NO_ERROR) {
        report("no terminal");
        return 1;
    }
    // The mouse is opened so that there are mouse reports to switch off for a child and on again
    // afterwards; the test reads both states from tmux.
    HMOU mouse = 0;
    MouOpen(nullptr, mouse);
    // Drawn once and not again by the driver. When the test finds this text after the children, it
    // was the return from the child that repainted it.
    VioWrtCharStr("DRIVER SCREEN", 2, 0);
    VioFlush();
    // EXEC_SYNC waits for the child, so a line in the report also means that the child has ended.
    // The fields are the program, the return code, the terminate code and the result code, as in
    // "reader 0 0 0".
    auto run = [&](const char* program) {
        std::string fail;
        RESULTCODES r;
        const APIRET rc = DosExecPgm(fail, EXEC_SYNC, "", nullptr, r, program);
        report(std::string(program) + " " + std::to_string(rc) + " " + std::to_string(r.codeTerminate) + " " +
               std::to_string(r.codeResult));
    };
    // Records the terminal modes a child starts with before any child has changed them;
    // "stty-after" is compared with this at the end.
    run("stty-before");
    run("sleeper");
    run("reader");
    // Line mode, as the command processor is run: the modes a child leaves must not stay.
    KbdInfo info;
    KbdGetStatus(info);
    info.fsMask = KEYBOARD_ASCII_MODE | KEYBOARD_ECHO_ON;
    KbdSetStatus(info);
    run("raw-leaver");
    run("stty-after");
    // Back to binary mode without echo, so that the read below gets a single key without waiting
    // for Enter.
    info.fsMask = KEYBOARD_BINARY_MODE | KEYBOARD_ECHO_OFF;
    KbdSetStatus(info);
    // Reported before the blocking read, because the test holds back its key until this line is
    // there.
    report("ready-for-key");
    KbdKeyInfo key;
    KbdCharIn(key, IO_WAIT);
    report(std::string("key ") + static_cast<char>(key.chChar));
    MouClose(mouse);
    // The terminal is handed back before "end" is written, so that line also tells the test that
    // TermStop has returned.
    TermStop();
    report("end");
    return 0;
}

// Turns this executable into the driver when the environment asks for it. Environments are set up
// before the first test, and _Exit leaves at once with the driver's result, so the copy in the
// pane runs no tests and prints no test summary into it.
class DriverRole : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* role = std::getenv("KYP_TEST_ROLE");
        const char* dir = std::getenv("KYP_TEST_DIR");
        if (role && dir && std::strcmp(role, "exec-driver") == 0)
            std::_Exit(RunDriver(dir));
    }
};
// Registered while static objects are initialised, which is before the tests are run. GoogleTest
// takes ownership of the object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const kDriverRole = ::testing::AddGlobalTestEnvironment(new DriverRole);

TEST(OwnScreenOnATerminal, CtrlCEndsTheChildOnlyTypingGoesToTheChildAndTheScreenComesBack)
{
    if (!e2e::TmuxAvailable())
        GTEST_SKIP() << "no tmux";
    e2e::TmuxSession s;
    const fs::path dir = s.Fixture();
    // The stream is a temporary that is closed at the end of its statement, so the script is
    // complete and no longer open for writing when a child runs it.
    auto script = [&](const char* name, const std::string& body) {
        const fs::path p = dir / name;
        std::ofstream(p) << "#!/bin/sh\n" << body;
        fs::permissions(p, fs::perms::owner_all);
    };
    script("stty-before", "stty -g > before\n");
    // The file appears before the sleep starts and tells the test when to press Ctrl+C. exec puts
    // sleep in the place of the shell, and its 30 seconds outlast the 10 the test waits, so an end
    // in time has to come from the key.
    script("sleeper", "echo ready > ready\nexec sleep 30\n");
    // Reads one line with blanks and backslashes kept, then leaves the terminal as untidy as it
    // can: alternate screen, mouse reports and bracketed paste switched on, and the line raw
    // without echo. The driver has to undo all of this.
    script("reader", "echo waiting > waiting\nIFS= read -r line\nprintf '%s' \"$line\" > line\n"
                     "printf '\\033[?1049h\\033[?1000h\\033[?2004h'\nstty raw -echo\n");
    // Leaves raw mode behind as well, but is started while the driver's keyboard is in line mode,
    // which is a separate case for restoring the modes.
    script("raw-leaver", "stty raw -echo\n");
    script("stty-after", "stty -g > after\n");
    e2e::TmuxOptions options;
    // These two variables make the copy of this executable in the pane act as the driver and tell
    // it where the scripts and the report are.
    options.env = {{"KYP_TEST_ROLE", "exec-driver"}, {"KYP_TEST_DIR", dir.string()}};
    ASSERT_TRUE(s.Start(e2e::Quote(execfix::SelfPath().string()), options));
    const auto report = [&] { return execfix::Slurp(dir / "report"); };

    ASSERT_TRUE(e2e::WaitUntil([&] { return fs::exists(dir / "ready"); }, 20000)) << report();
    // The child has the user's screen and no mouse reports.
    EXPECT_EQ(s.Display("#{alternate_on}"), "0");
    EXPECT_EQ(s.Display("#{mouse_any_flag}"), "0");
    s.SendKeys("C-c");
    ASSERT_TRUE(e2e::WaitUntil([&] { return report().find("sleeper ") != std::string::npos; }, 10000)) << report();
    // The call itself succeeded with 0; the child ended with terminate code 3 and result 2, the
    // number of the SIGINT that Ctrl+C raises. A child that ends normally gives 0 0 0. The driver
    // was not ended by the key, or this line would not have been written.
    EXPECT_NE(report().find("sleeper 0 3 2\n"), std::string::npos) << report();

    // Typing starts only once the reader has announced itself, so that the text goes to the child
    // and not to the driver.
    ASSERT_TRUE(e2e::WaitUntil([&] { return fs::exists(dir / "waiting"); }, 10000)) << report();
    s.SendLiteral("hello");
    s.SendKeys("Enter");
    // The content is polled and not the existence of the file, because the shell creates it empty
    // before printf fills it.
    ASSERT_TRUE(e2e::WaitUntil([&] { return execfix::Slurp(dir / "line") == "hello"; }, 10000)) << report();

    ASSERT_TRUE(e2e::WaitUntil([&] { return report().find("ready-for-key") != std::string::npos; }, 10000))
        << report();
    EXPECT_NE(report().find("reader 0 0 0\n"), std::string::npos) << report();
    EXPECT_NE(report().find("raw-leaver 0 0 0\n"), std::string::npos) << report();
    // Every child started in the user's line mode, whatever the one before left.
    EXPECT_EQ(execfix::Slurp(dir / "after"), execfix::Slurp(dir / "before"));
    // Two empty records would also compare equal, so this makes sure that the modes were really
    // recorded.
    EXPECT_FALSE(execfix::Slurp(dir / "before").empty());

    // The program's screen and modes are back: repainted, mouse reports on, and a key
    // is read at once (raw mode again).
    ASSERT_TRUE(s.WaitForText("DRIVER SCREEN", 5000)) << s.CaptureText();
    EXPECT_EQ(s.Display("#{alternate_on}"), "1");
    EXPECT_EQ(s.Display("#{mouse_any_flag}"), "1");
    s.SendLiteral("x");
    ASSERT_TRUE(e2e::WaitUntil([&] { return report().find("key x") != std::string::npos; }, 10000)) << report();
    // The terminal is given back and the driver ends (tmux does not always have the
    // exit status of a pane that has just died, so the driver says so itself).
    ASSERT_TRUE(e2e::WaitUntil([&] { return report().find("key x\nend\n") != std::string::npos; }, 10000))
        << report();
    ASSERT_TRUE(e2e::WaitUntil([&] { return s.Display("#{pane_dead}") == "1"; }, 10000));
}

// ---- Sessions ------------------------------------------------------------------------------

class SessionTest : public ExecTest {
protected:
    // Owned by the fixture, so a server ends with its test at the latest. A test that needs a
    // fresh one for each case resets it itself.
    std::unique_ptr<e2e::TmuxSession> tmux;

    // A private tmux server with one 80 x 25 pane, as if this program ran in it.
    void StartTmux()
    {
        tmux = std::make_unique<e2e::TmuxSession>();
        // The sleeping command keeps the first pane open while the test counts panes and windows.
        ASSERT_TRUE(tmux->Start("sleep 600"));
        const std::string session = tmux->Display("#{session_id}");
        // TMUX holds the socket, the server's process number and the session number, parted by
        // commas. The session id comes with a leading dollar sign, which substr drops: "$0"
        // becomes the 0 in "/path/socket,1234,0".
        setenv("TMUX", (tmux->Display("#{socket_path}") + "," + tmux->Display("#{pid}") + "," + session.substr(1)).c_str(), 1);
        setenv("TMUX_PANE", tmux->Display("#{pane_id}").c_str(), 1);
    }
    std::vector<std::string> Lines(const std::string& command)
    {
        // Gives one entry for each line of output, so that the size of the result is the number of
        // panes or windows tmux listed.
        std::vector<std::string> lines;
        std::istringstream in(tmux->Tmux(command));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    Echo WaitForEcho()
    {
        // A program in a new pane or window reports some time after DosStartSession has returned,
        // so its record is polled for up to 10 seconds. If none comes, the result has ran false,
        // which callers check before they look at the rest.
        Echo e;
        e2e::WaitUntil([&] { return (e = execfix::ReadEcho(out)).ran; }, 10000);
        return e;
    }
    STARTDATA Start(const std::string& program, const std::string& inputs, std::uint16_t type)
    {
        // Fills in what the tests have in common; title, FgBg and TraceOpt are left for the test
        // to set. The environment entry tells the echo programs where to write their record, which
        // has to reach them through whatever multiplexer or terminal starts them.
        STARTDATA sd;
        sd.PgmName = program;
        sd.PgmInputs = inputs;
        sd.SessionType = type;
        sd.Related = SSF_RELATED_CHILD;
        sd.InheritOpt = SSF_INHERTOPT_PARENT;
        sd.Environment = {"KYP_ECHO_OUT=" + out.string()};
        return sd;
    }
    bool Planted() const
    {
        // The titles, arguments and directory names in these tests contain commands that would
        // create X or Y if a shell or tmux expanded them. The places searched are those where such
        // a command could have run; without a tmux session, base stands in for its two
        // directories.
        for (const fs::path& d : {c, base, tmux ? tmux->Home() : base, tmux ? tmux->Fixture() : base})
            if (fs::exists(d / "X") || fs::exists(d / "Y"))
                return true;
        return false;
    }
};

TEST_F(SessionTest, TmuxWindowedIsAPaneFullScreenAWindowWithTitleAndDirectory)
{
    if (!e2e::TmuxAvailable())
        GTEST_SKIP() << "no tmux";
    // Holds a command in tmux's #( ) form and one in the shell's $( ) form, so the start directory
    // must pass through both as plain text.
    const std::string dirName = "Work #(touch X) $(touch X)";
    fs::create_directories(c / dirName);
    const std::string inputs = QuoteArgument("a b") + " " + QuoteArgument("$(touch X)") + " " + QuoteArgument("#{pane_id}") +
                               " " + QuoteArgument("'") + " -x";
    // What the program has to receive: the four quoted words without their quotes and the bare -x,
    // five arguments in all.
    const std::vector<std::string> args{"a b", "$(touch X)", "#{pane_id}", "'", "-x"};
    const std::string title = "KYP/2  : #(touch Y) caf\x82";  // code page 437
    // Byte 82 in code page 437 is an e with an acute accent, which is C3 A9 in UTF-8, so the title
    // has to be converted on its way to tmux.
    const std::string shownTitle = "KYP/2  : #(touch Y) caf\xc3\xa9";
    const struct {
        std::uint16_t type;
        const char* program;
        bool window;
    } cases[] = {
        {SSF_TYPE_WINDOWABLEVIO, "echo-sh", false},
        {SSF_TYPE_DEFAULT, "echo-elf", false},
        {SSF_TYPE_WINDOWEDVDM, "echo-sh", false},
        {SSF_TYPE_FULLSCREEN, "echo-sh", true},
        {SSF_TYPE_VDM, "echo-elf", true},
    };
    for (const auto& k : cases) {
        // A new server for each case, so that the counts below start from one window with one
        // pane.
        StartTmux();
        ASSERT_EQ(DosChDir("C:\\" + dirName), NO_ERROR);
        // Removes the record of the case before, which WaitForEcho would otherwise take for the
        // new one.
        fs::remove(out);
        STARTDATA sd = Start(k.program, inputs, k.type);
        sd.PgmTitle = title;
        std::uint16_t session = 0;
        PID pid = 0;
        ASSERT_EQ(DosStartSession(sd, session, pid), NO_ERROR) << k.program << " " << k.type;
        EXPECT_GT(session, 0);
        EXPECT_GT(pid, 0u);
        const Echo e = WaitForEcho();
        ASSERT_TRUE(e.ran) << k.program << " " << k.type;
        EXPECT_EQ(e.Args(), args) << k.type;
        // The program reports its real directory, so the expected path has its symbolic links
        // resolved too.
        EXPECT_EQ(fs::path(e.cwd), fs::canonical(c / dirName)) << k.type;
        // With -s the panes of the whole session are counted, so there are two whether the new one
        // shares the window or has its own. The window count below tells the two apart.
        EXPECT_EQ(Lines("list-panes -s -t t -F '#{pane_id}'").size(), 2u) << k.type;
        EXPECT_EQ(Lines("list-windows -t t -F '#{window_id}'").size(), k.window ? 2u : 1u) << k.type;
        const std::vector<std::string> titles =
            Lines(k.window ? "list-windows -t t -F '#{window_name}'" : "list-panes -s -t t -F '#{pane_title}'");
        EXPECT_NE(std::find(titles.begin(), titles.end(), shownTitle), titles.end()) << k.type;
        // A command expanded by mistake could run beside the program, so it gets a moment to leave
        // its file before the search.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(Planted()) << k.type;
        // The server goes only after the search, because Planted asks it for its directories.
        tmux.reset();
    }
}

TEST_F(SessionTest, TmuxGetsProgramsThatRunAndNothingElse)
{
    if (!e2e::TmuxAvailable())
        GTEST_SKIP() << "no tmux";
    StartTmux();
    // Four ways for a program to be unusable are told apart: not found, present without permission
    // to execute, a text without a #! line, and a script whose interpreter does not exist. The
    // last counts as a file not found, although the script itself is there.
    Write(c / "noexec", execfix::kEchoScript);
    Script(c / "text", "echo hello\n");
    Script(c / "noshell", "#!/no/such/shell\n");
    const struct {
        const char* program;
        APIRET rc;
    } refused[] = {
        {"no-such-program", ERROR_FILE_NOT_FOUND},
        {"C:\\noexec", ERROR_ACCESS_DENIED},
        {"C:\\text", ERROR_BAD_EXE_FORMAT},
        {"C:\\noshell", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& k : refused) {
        for (std::uint16_t type : {SSF_TYPE_WINDOWABLEVIO, SSF_TYPE_FULLSCREEN}) {
            std::uint16_t session = 0;
            PID pid = 0;
            EXPECT_EQ(DosStartSession(Start(k.program, "", type), session, pid), k.rc) << k.program;
        }
    }
    // Four programs were refused with two session types each, and none of the eight calls may
    // leave a pane behind: the one from the start is still alone.
    EXPECT_EQ(Lines("list-panes -s -t t -F '#{pane_id}'").size(), 1u);

    // A program without arguments (one word would be a shell command for tmux), in the
    // background: the new window is not the current one.
    STARTDATA sd = Start("echo-sh", "", SSF_TYPE_FULLSCREEN);
    sd.FgBg = SSF_FGBG_BACK;
    std::uint16_t session = 0;
    PID pid = 0;
    ASSERT_EQ(DosStartSession(sd, session, pid), NO_ERROR);
    const Echo e = WaitForEcho();
    ASSERT_TRUE(e.ran);
    EXPECT_TRUE(e.Args().empty());
    // The first window is still the active one and the new window, listed second, is not.
    EXPECT_EQ(Lines("list-windows -t t -F '#{window_active}'"), (std::vector<std::string>{"1", "0"}));

    // The command processor's /C text: the shell runs it in the new pane.
    fs::remove(out);
    // Both words are quoted for the shell that runs the text, so the apostrophe and the $( ) reach
    // the program as they stand.
    const std::string text = "/C " + QuoteForShell((bin / "echo-elf").string()) + " " + QuoteForShell("it's $(touch X)");
    ASSERT_EQ(DosStartSession(Start("CMD.EXE", text, SSF_TYPE_DEFAULT), session, pid), NO_ERROR);
    EXPECT_EQ(WaitForEcho().Args(), std::vector<std::string>{"it's $(touch X)"});
    EXPECT_FALSE(Planted());
}

TEST_F(SessionTest, WithoutAReachableMultiplexerTheSessionRunsInTheProgramsScreen)
{
    // Names a socket that does not exist, so the environment claims a tmux that cannot be reached.
    setenv("TMUX", (base / "gone.sock,1,0").string().c_str(), 1);
    std::uint16_t session = 0;
    PID pid = 0;
    for (std::uint16_t type : {SSF_TYPE_WINDOWABLEVIO, SSF_TYPE_FULLSCREEN}) {
        fs::remove(out);
        ASSERT_EQ(DosStartSession(Start("echo-sh", "\"a b\"", type), session, pid), NO_ERROR);
        // Waited for: the child has reported when the call returns.
        EXPECT_EQ(execfix::ReadEcho(out).Args(), std::vector<std::string>{"a b"});
    }
}

TEST_F(SessionTest, GnuScreenGetsANewWindowWithEveryWordAsGiven)
{
    if (std::system("command -v screen >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no screen";
    const fs::path sockets = base / "screens";
    fs::create_directories(sockets);
    // GNU screen insists on a socket directory that is closed to other users.
    fs::permissions(sockets, fs::perms::owner_all);
    setenv("SCREENDIR", sockets.c_str(), 1);
    // An empty configuration keeps the user's own settings out, and -dmS starts the session
    // detached, since the test has no terminal to lend it.
    ASSERT_EQ(std::system("screen -c /dev/null -dmS kyptest sleep 600"), 0);
    // The destructor ends the screen session on each way out, also when a failed ASSERT returns
    // early; otherwise it would live on for its 600 seconds.
    struct Quit {
        ~Quit() { [[maybe_unused]] int rc = std::system("screen -S kyptest -X quit >/dev/null 2>&1"); }
    } quit;
    std::string name;
    // The directory belongs to this test alone, so the one entry that turns up is the session's
    // socket. Its file name, of the form "1234.kyptest", is also what screen puts into STY.
    e2e::WaitUntil([&] {
        for (const auto& entry : fs::directory_iterator(sockets))
            name = entry.path().filename().string();
        return !name.empty();
    });
    ASSERT_FALSE(name.empty());
    setenv("STY", name.c_str(), 1);

    const std::string dirName = "In $HOME ^A";
    fs::create_directories(c / dirName);
    ASSERT_EQ(DosChDir("C:\\" + dirName), NO_ERROR);
    // Each of these words except "a b" has a character that screen treats specially in its own
    // commands: a dollar sign, a backslash or a caret. They must arrive unexpanded and with their
    // backslashes.
    const std::vector<std::string> args{"$HOME", "\\n", "^A", "a b", "x\\y", "${PATH}"};
    std::string inputs;
    for (const std::string& a : args)
        inputs += QuoteArgument(a) + " ";
    // It stays, so that its window can be seen.
    Script(c / "stay", "#!/bin/sh\n'" + (bin / "echo-sh").string() + "' \"$@\"\nexec sleep 30\n");
    STARTDATA sd = Start("C:\\stay", inputs, SSF_TYPE_WINDOWABLEVIO);
    sd.PgmTitle = "Editor $HOME";
    std::uint16_t session = 0;
    PID pid = 0;
    ASSERT_EQ(DosStartSession(sd, session, pid), NO_ERROR);
    const Echo e = WaitForEcho();
    ASSERT_TRUE(e.ran);
    EXPECT_EQ(e.Args(), args);
    EXPECT_EQ(fs::path(e.cwd), fs::canonical(c / dirName));
    // Asks the running session for its window list. The title must appear with $HOME written out
    // as it was given.
    const e2e::RunResult windows = e2e::RunCommand("screen -S kyptest -Q windows");
    EXPECT_NE(windows.out.find("Editor $HOME"), std::string::npos) << windows.out;
}

TEST_F(SessionTest, ATerminalEmulatorOpensWindowedSessionsOnADisplay)
{
    // A copy of the echo program takes the name of the terminal emulator, so the test sees the
    // command line the emulator would get and no window has to open.
    fs::copy_file(bin / "echo-sh", bin / "x-terminal-emulator");
    setenv("DISPLAY", ":99", 1);
    fs::create_directories(c / "Docs");
    // The directory was created as "Docs", so this also relies on DosChDir finding names
    // regardless of case.
    ASSERT_EQ(DosChDir("C:\\DOCS"), NO_ERROR);
    STARTDATA sd = Start("echo-elf", "\"a b\" c", SSF_TYPE_WINDOWABLEVIO);
    sd.PgmTitle = "KYP/2  : echo-elf";
    std::uint16_t session = 0;
    PID pid = 0;
    ASSERT_EQ(DosStartSession(sd, session, pid), NO_ERROR);
    const Echo e = WaitForEcho();
    ASSERT_TRUE(e.ran);
    EXPECT_EQ(e.Name(), "x-terminal-emulator");
    // After -e the program's path and its arguments follow as separate words, so "a b" stays one
    // argument without further quoting.
    EXPECT_EQ(e.Args(), (std::vector<std::string>{"-T", "KYP/2  : echo-elf", "-e", (bin / "echo-elf").string(), "a b", "c"}));
    EXPECT_EQ(fs::path(e.cwd), fs::canonical(c / "Docs"));

    // Full screen has no terminal window: the program's own screen, waited for.
    fs::remove(out);
    ASSERT_EQ(DosStartSession(Start("echo-elf", "d", SSF_TYPE_FULLSCREEN), session, pid), NO_ERROR);
    const Echo own = execfix::ReadEcho(out);
    EXPECT_EQ(own.Name(), "echo-elf");
    EXPECT_EQ(own.Args(), std::vector<std::string>{"d"});
}

TEST_F(SessionTest, PmProgramsStartDetachedAndNeedADisplay)
{
    // This program made a GUI one: its libstdc++ replaced by libX11 in its needed list.
    std::string gui = execfix::Slurp(execfix::SelfPath());
    const std::string lib = "libstdc++.so.6";
    std::string replacement = "libX11.so.6";
    // Padded with null bytes to the same length, 11 characters to 14, so that nothing else in the
    // executable moves and its offsets stay valid.
    replacement.resize(lib.size(), '\0');
    // The null byte in the search text limits it to places where the name ends there, so longer
    // names that start the same are left alone. The search can go on from the same position
    // because the replaced text no longer matches.
    for (std::size_t at = gui.find(lib + '\0'); at != std::string::npos; at = gui.find(lib + '\0', at))
        gui.replace(at, lib.size(), replacement);
    Script(c / "gui", gui);
    // The same program behind the command processor's /C, which must be recognised as a GUI
    // program too and gets the same results below.
    const std::string viaShell = "/C " + QuoteForShell((c / "gui").string()) + " --x";
    const struct {
        const char* display;
        const char* program;
        std::string inputs;
        std::uint16_t type;
        APIRET rc;
    } cases[] = {
        {nullptr, "C:\\gui", "", SSF_TYPE_DEFAULT, ERROR_SMG_INVALID_PROGRAM_TYPE},
        {nullptr, "C:\\gui", "", SSF_TYPE_PM, ERROR_SMG_INVALID_PROGRAM_TYPE},
        {nullptr, "CMD.EXE", viaShell, SSF_TYPE_DEFAULT, ERROR_SMG_INVALID_PROGRAM_TYPE},
        {":99", "C:\\gui", "", SSF_TYPE_DEFAULT, NO_ERROR},
        {":99", "C:\\gui", "", SSF_TYPE_PM, NO_ERROR},
        {":99", "CMD.EXE", viaShell, SSF_TYPE_DEFAULT, NO_ERROR},
        {":99", "echo-sh", "", SSF_TYPE_PM, ERROR_SMG_INVALID_PROGRAM_TYPE},  // not a PM program
        {":99", "no-such", "", SSF_TYPE_PM, ERROR_FILE_NOT_FOUND},
    };
    for (const auto& k : cases) {
        // The variable is removed for the rows without a display, so a desktop on which the tests
        // run cannot change their result.
        k.display ? setenv("WAYLAND_DISPLAY", k.display, 1) : unsetenv("WAYLAND_DISPLAY");
        std::uint16_t session = 0;
        PID pid = 0;
        EXPECT_EQ(DosStartSession(Start(k.program, k.inputs, k.type), session, pid), k.rc)
            << k.program << " " << k.inputs << " " << k.type;
        // A process number is given exactly when the start succeeded; after a refusal it stays 0.
        EXPECT_EQ(pid > 0, k.rc == NO_ERROR) << k.program;
    }
    std::uint16_t session = 0;
    PID pid = 0;
    STARTDATA sd = Start("echo-sh", "", 5);
    EXPECT_EQ(DosStartSession(sd, session, pid), ERROR_SMG_INVALID_PROGRAM_TYPE);
    // The type is made valid first, so that the refusal below can only come from TraceOpt.
    sd.SessionType = SSF_TYPE_WINDOWABLEVIO;
    sd.TraceOpt = 1;
    EXPECT_EQ(DosStartSession(sd, session, pid), ERROR_NOT_SUPPORTED);
}

}  // namespace
