// The built program on a real terminal (tmux), and its command line without one.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux_harness.h"

namespace {

const std::string kBinary = e2e::Quote(KYP_BINARY);

int CountOf(const std::string& text, const std::string& glyph)
{
    int n = 0;
    for (std::size_t pos = text.find(glyph); pos != std::string::npos; pos = text.find(glyph, pos + glyph.size()))
        ++n;
    return n;
}

TEST(CommandLineTest, HelpAndVersionNeedNoTerminal)
{
    const struct {
        const char* arg;
        const char* shows;
    } cases[] = {
        {"--help", "kyp2"},
        {"--version", "KYP/2"},
    };
    for (const auto& c : cases) {
        const e2e::RunResult r = e2e::RunCommand(kBinary + " " + c.arg + " </dev/null");
        EXPECT_EQ(r.exitCode, 0) << c.arg;
        EXPECT_NE(r.out.find(c.shows), std::string::npos) << c.arg << ": " << r.out;
        EXPECT_EQ(r.err, "") << c.arg;
    }
}

TEST(CommandLineTest, WithoutATerminalItSaysSoInOneLineAndEndsWithTwo)
{
    const char* inputs[] = {"</dev/null", "<" KYP_SOURCE_DIR "/CMakeLists.txt"};
    for (const char* input : inputs) {
        const e2e::RunResult r = e2e::RunCommand("echo | " + kBinary + " " + input);
        EXPECT_EQ(r.exitCode, 2) << input;
        ASSERT_FALSE(r.err.empty()) << input;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << input << ": " << r.err;  // exactly one line
        EXPECT_NE(r.err.find("terminal"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << input;
    }
}

// A drive table that gives no drive ends the program before it takes the terminal, one
// line per problem naming KYP_DRIVES; a wrong entry among good ones is named and the
// others are used (the program then goes on to need its terminal).
TEST(CommandLineTest, ADriveTableWithoutDrivesIsNamedAndEndsWithTwo)
{
    const struct {
        std::string drives;
        const char* says;  // in the first line
        int lines;         // lines on standard error
        bool noDrive;      // ends for the table, not for the missing terminal
    } cases[] = {
        {"", "empty", 1, true},
        {"garbage", "garbage", 2, true},
        {"C=relative", "relative", 2, true},
        {"C=/no/such/directory/kyp", "does not exist", 2, true},
        {"C=" + ::testing::TempDir() + "; D = " + ::testing::TempDir(), "", 0, false},
        {"C=" + ::testing::TempDir() + ";D=nowhere", "D=nowhere", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drives);
        const e2e::RunResult r =
            e2e::RunCommand("KYP_DRIVES=" + e2e::Quote(c.drives) + " " + kBinary + " </dev/null");
        EXPECT_EQ(r.exitCode, 2);
        std::vector<std::string> lines;
        for (std::size_t at = 0, next; at < r.err.size(); at = next + 1) {
            next = r.err.find('\n', at);
            if (next == std::string::npos) next = r.err.size();
            lines.push_back(r.err.substr(at, next - at));
        }
        // Every problem names the variable; without a terminal one more line says so.
        ASSERT_EQ(static_cast<int>(lines.size()), c.lines + (c.noDrive ? 0 : 1)) << r.err;
        for (int i = 0; i < c.lines; ++i) EXPECT_NE(lines[i].find("KYP_DRIVES"), std::string::npos) << r.err;
        if (c.lines > 0) {
            EXPECT_NE(lines[0].find(c.says), std::string::npos) << r.err;
        }
        EXPECT_EQ(r.err.find("terminal") != std::string::npos, !c.noDrive) << r.err;
    }
}

class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::TmuxAvailable())
            GTEST_SKIP() << "tmux is not installed (make deps installs it)";
        std::ofstream(session_.Fixture() / "readme.txt") << "hello\n";
    }

    // The pane: two lines of the user's own, the program, then its exit code at the
    // cursor the program gave back. pidFile gets the program's process id.
    bool StartInShell()
    {
        const std::string pidFile = e2e::Quote((session_.Home() / "pid").string());
        const std::string inner = "echo $$ >" + pidFile + "; exec " + kBinary;
        return session_.Start("printf 'user line 1\\nuser line 2\\n'; sh -c " + e2e::Quote(inner) +
                              "; echo exit=$?; sleep 60");
    }

    // Waits for the program's screen: the frame lines of rows 1 and 23.
    void WaitForFrame()
    {
        ASSERT_TRUE(e2e::WaitUntil([this] {
            const std::vector<std::string> rows = session_.Capture();
            return rows.size() == 25 && CountOf(rows[1], "\u2500") >= 40 && CountOf(rows[23], "\u2500") >= 40;
        })) << session_.CaptureText();
    }

    e2e::TmuxSession session_;
};

TEST_F(TerminalTest, FrameIsDrawnAndAltXGivesTheShellScreenBackExactly)
{
    ASSERT_TRUE(StartInShell());
    WaitForFrame();
    EXPECT_NE(session_.CaptureText().find("readme.txt"), std::string::npos) << session_.CaptureText();
    EXPECT_EQ(session_.Display("#{alternate_on},#{mouse_sgr_flag},#{mouse_button_flag}"), "1,1,1");

    // The user's screen as the terminal keeps it while the program runs.
    const std::vector<std::string> before = session_.Capture(true);
    ASSERT_GE(before.size(), 3u);
    EXPECT_EQ(before[0], "user line 1");
    EXPECT_EQ(before[1], "user line 2");

    session_.SendKeys("M-x");
    ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
    std::vector<std::string> after = session_.Capture();
    // The same screen, with the shell's next output exactly where the cursor was.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[2], "exit=0");
    after[2] = before[2];
    EXPECT_EQ(after, before);
    EXPECT_EQ(session_.Display("#{alternate_on},#{mouse_sgr_flag},#{mouse_button_flag},#{cursor_flag}"), "0,0,0,1");
}

TEST_F(TerminalTest, SignalsGiveTheTerminalBack)
{
    const struct {
        const char* signal;
        int status;
    } cases[] = {
        {"TERM", 143},
        {"HUP", 129},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        e2e::TmuxSession session;
        std::ofstream(session.Fixture() / "readme.txt") << "hello\n";
        const std::string pidFile = (session.Home() / "pid").string();
        const std::string inner = "echo $$ >" + e2e::Quote(pidFile) + "; exec " + kBinary;
        ASSERT_TRUE(session.Start("printf 'user line 1\\n'; sh -c " + e2e::Quote(inner) + "; echo exit=$?; sleep 60"));
        ASSERT_TRUE(e2e::WaitUntil([&] { return session.CaptureText().find("readme.txt") != std::string::npos; }))
            << session.CaptureText();
        const e2e::RunResult kill = e2e::RunCommand(std::string("kill -") + c.signal + " $(cat " + e2e::Quote(pidFile) + ")");
        ASSERT_EQ(kill.exitCode, 0) << kill.err;
        const std::string want = "exit=" + std::to_string(c.status);
        ASSERT_TRUE(session.WaitForText(want)) << session.CaptureText();
        const std::vector<std::string> rows = session.Capture();
        ASSERT_GE(rows.size(), 3u);
        EXPECT_EQ(rows[0], "user line 1");
        // The shell may name the signal on a line of its own before its next output.
        EXPECT_TRUE(rows[1] == want || rows[2] == want) << session.CaptureText();
        EXPECT_EQ(session.CaptureText().find("readme.txt"), std::string::npos) << session.CaptureText();
        EXPECT_EQ(session.Display("#{alternate_on},#{mouse_sgr_flag},#{mouse_button_flag},#{cursor_flag}"), "0,0,0,1");
    }
}

TEST_F(TerminalTest, StopShowsTheUserScreenAndContinueRepaints)
{
    ASSERT_TRUE(StartInShell());
    WaitForFrame();
    const std::string pid = "$(cat " + e2e::Quote((session_.Home() / "pid").string()) + ")";
    ASSERT_EQ(e2e::RunCommand("kill -TSTP " + pid).exitCode, 0);
    ASSERT_TRUE(e2e::WaitUntil([&] { return session_.Display("#{alternate_on}") == "0"; }));
    EXPECT_EQ(session_.Display("#{mouse_sgr_flag},#{cursor_flag}"), "0,1");
    EXPECT_EQ(session_.Capture()[1], "user line 2");
    ASSERT_EQ(e2e::RunCommand("kill -CONT " + pid).exitCode, 0);
    WaitForFrame();
    EXPECT_EQ(session_.Display("#{alternate_on},#{mouse_sgr_flag}"), "1,1");
    EXPECT_NE(session_.CaptureText().find("readme.txt"), std::string::npos) << session_.CaptureText();
    session_.SendKeys("M-x");
    ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
}

TEST_F(TerminalTest, KeysReachTheProgramThroughTheTerminal)
{
    ASSERT_TRUE(StartInShell());
    WaitForFrame();
    // F10 opens the menu bar's first pull-down; Esc closes it again. Row 0 holds the
    // clock, which moves on its own.
    auto body = [this] {
        std::vector<std::string> rows = session_.Capture();
        if (!rows.empty())
            rows.erase(rows.begin());
        return rows;
    };
    const std::vector<std::string> plain = body();
    session_.SendKeys("F10");
    ASSERT_TRUE(e2e::WaitUntil([&] { return body() != plain; })) << session_.CaptureText();
    session_.SendKeys("Escape");
    ASSERT_TRUE(e2e::WaitUntil([&] { return body() == plain; }, 3000)) << session_.CaptureText();
    session_.SendKeys("M-x");
    ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
}

// The clock of row 0 (from column 63) and the cursor bar's "n/m" of row 2 (about
// column 50) of a capture.
std::string ClockText(const std::vector<std::string>& rows)
{
    return rows.empty() || rows[0].size() <= 63 ? std::string() : rows[0].substr(63);
}

std::string PositionText(const std::vector<std::string>& rows)
{
    std::smatch m;
    if (rows.size() < 3 || rows[2].size() < 45)
        return {};
    const std::string tail = rows[2].substr(45, 12);
    return std::regex_search(tail, m, std::regex("[0-9]+/[0-9]+")) ? m.str() : std::string();
}

TEST_F(TerminalTest, TheClockTicksAndDownMovesTheCursorBar)
{
    for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt"})
        std::ofstream(session_.Fixture() / name) << name;
    ASSERT_TRUE(StartInShell());
    WaitForFrame();
    ASSERT_TRUE(e2e::WaitUntil([&] { return PositionText(session_.Capture()) == "1/4"; }))
        << session_.CaptureText();

    const std::string first = ClockText(session_.Capture());
    EXPECT_TRUE(std::regex_search(first, std::regex("[0-9]+:[0-9][0-9]:[0-9][0-9]"))) << first;
    // The clock shows seconds: it changes within a second or so (longer on a busy
    // machine, so the wait allows more).
    std::string second;
    EXPECT_TRUE(e2e::WaitUntil([&] {
        second = ClockText(session_.Capture());
        return second != first;
    })) << first;
    EXPECT_TRUE(std::regex_search(second, std::regex("[0-9]+:[0-9][0-9]:[0-9][0-9]"))) << second;

    session_.SendKeys("Down");
    EXPECT_TRUE(e2e::WaitUntil([&] { return PositionText(session_.Capture()) == "2/4"; }))
        << session_.CaptureText();
    session_.SendKeys("Down Down");
    EXPECT_TRUE(e2e::WaitUntil([&] { return PositionText(session_.Capture()) == "4/4"; }))
        << session_.CaptureText();
    session_.SendKeys("Up");
    EXPECT_TRUE(e2e::WaitUntil([&] { return PositionText(session_.Capture()) == "3/4"; }))
        << session_.CaptureText();
    session_.SendKeys("M-x");
    ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
}

TEST_F(TerminalTest, ASmallTerminalShowsWhatFitsAndGrowingRepaints)
{
    e2e::TmuxOptions small;
    small.rows = 20;
    small.cols = 60;
    ASSERT_TRUE(session_.Start(kBinary + "; echo exit=$?; sleep 60", small));
    // The top-left part: the menu bar, the frame line of row 1 cut at the edge, the list.
    ASSERT_TRUE(session_.WaitForText("readme.txt")) << session_.CaptureText();
    std::vector<std::string> rows = session_.Capture();
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_NE(rows[0].find("File"), std::string::npos) << rows[0];
    EXPECT_EQ(CountOf(rows[1], "\u2500") + CountOf(rows[1], "\u252C"), 60) << rows[1];  // cut at the edge

    ASSERT_NE(session_.Tmux("resize-window -t t -x 80 -y 25 && echo ok"), "");
    ASSERT_TRUE(e2e::WaitUntil([&] {
        rows = session_.Capture();
        return rows.size() == 25 && CountOf(rows[23], "\u2500") >= 40 && !ClockText(rows).empty();
    })) << session_.CaptureText();
    EXPECT_TRUE(std::regex_search(ClockText(rows), std::regex("[0-9]+:[0-9][0-9]:[0-9][0-9]"))) << rows[0];
    session_.SendKeys("M-x");
    ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
}

}  // namespace
