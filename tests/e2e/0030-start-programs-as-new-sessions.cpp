// Story 0030: start programs as new sessions. Inside tmux a windowed session is a new
// pane beside the program, a full-screen one a new window; each is titled
// "KYP/2  : " and the program as given, starts in the panel's directory with this
// program's environment, and gets every file name as one unchanged argument.
#include "e2e/programs_fixture.h"

namespace {

using namespace stories;

class SessionsE2e : public ProgramsE2eTest {
protected:
    int Count(const std::string& what)
    {
        const std::string out = session_.Tmux(what + " -t t -F x");
        return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
    }
    int Panes() { return Count("list-panes"); }
    int Windows() { return Count("list-windows"); }
    std::string Newest(const std::string& what, const std::string& format)
    {
        std::string out = session_.Tmux(what + " -t t -F " + e2e::Quote(format));
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        const std::size_t nl = out.rfind('\n');
        return nl == std::string::npos ? out : out.substr(nl + 1);
    }
};

TEST_F(SessionsE2e, Story0030_ReturnOpensAPaneAltFAWindowAndNamesArriveWhole)
{
    Write(C() / "MY FILE.dat", "x");
    Write(C() / "$(touch X).dat", "x");
    Write(C() / "a;b'c.dat", "x");
    Ini("[Ext]\r\nDAT=echo-elf,,\r\n");
    StartProgram(true);
    ASSERT_EQ(Panes(), 1);
    ASSERT_EQ(Windows(), 1);

    // Return: windowed, a pane split from this one.
    ASSERT_TRUE(CursorTo("MY FILE.dat")) << CaptureText();
    Keys("Enter");
    ASSERT_TRUE(Shows("Execute")) << CaptureText();
    Keys("Enter");
    EchoReport e = ReadEcho();
    ASSERT_TRUE(e.ran) << CaptureText();
    EXPECT_EQ(e.Args(), std::vector<std::string>{"MY FILE.dat"});
    EXPECT_EQ(std::filesystem::path(e.cwd), std::filesystem::canonical(C()));
    EXPECT_EQ(e.value, "from-kyp2");  // this program's environment, not the server's
    EXPECT_EQ(Panes(), 2);
    EXPECT_EQ(Windows(), 1);
    EXPECT_EQ(Newest("list-panes", "#{pane_title}"), "KYP/2  : echo-elf");
    EXPECT_EQ(Newest("list-panes", "#{pane_start_path}"), C().string());
    session_.Tmux("kill-pane -t " + e2e::Quote(Newest("list-panes", "#{pane_id}")));
    ASSERT_TRUE(e2e::WaitUntil([&] { return Panes() == 1; }));

    // Alt+F: full screen, a window next to this one; then Alt+W, a pane again.
    for (const char* name : {"$(touch X).dat", "a;b'c.dat"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(e2e::WaitUntil([&] { return Row(24).find("F10Menu") != std::string::npos; })) << CaptureText();
        ASSERT_TRUE(CursorTo(name)) << CaptureText();
        Keys("M-Enter");
        ASSERT_TRUE(Shows("Arguments")) << CaptureText();
        Keys("M-f");
        e = ReadEcho();
        ASSERT_TRUE(e.ran);
        EXPECT_EQ(e.Args(), std::vector<std::string>{name});
        EXPECT_EQ(Windows(), 2);
        EXPECT_EQ(Newest("list-windows", "#{window_name}"), "KYP/2  : echo-elf");
        session_.Tmux("kill-window -t " + e2e::Quote(Newest("list-windows", "#{window_id}")));
        ASSERT_TRUE(e2e::WaitUntil([&] { return Windows() == 1; }));
    }
    ASSERT_TRUE(CursorTo("MY FILE.dat"));
    Keys("Enter");
    ASSERT_TRUE(Shows("Execute"));
    Keys("M-w");
    e = ReadEcho();
    ASSERT_TRUE(e.ran);
    EXPECT_EQ(Panes(), 2);
    EXPECT_EQ(Windows(), 1);
    EXPECT_FALSE(std::filesystem::exists(C() / "X"));
    EXPECT_FALSE(std::filesystem::exists(session_.Home() / "X"));

    // The program went on meanwhile: its pane still takes keys.
    session_.Tmux("kill-pane -t " + e2e::Quote(Newest("list-panes", "#{pane_id}")));
    ASSERT_TRUE(e2e::WaitUntil([&] { return Panes() == 1; }));
    Keys("M-x");
    EXPECT_TRUE(Shows("exit=0")) << CaptureText();
}

}  // namespace
