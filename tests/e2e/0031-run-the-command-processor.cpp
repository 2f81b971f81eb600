// Story 0031: run the command processor with "O". The shell gets the terminal on the
// user's screen with a prompt starting "KYP/2 ", every key typed goes to it, Ctrl+C ends
// what runs in it and never this program, and "exit" brings the panel back as it was.
#include "e2e/programs_fixture.h"

namespace {

using namespace stories;

TEST_F(ProgramsE2eTest, Story0031_OGivesTheShellAndExitComesBack)
{
    Write(C() / "a.txt", "x");
    StartProgram(false);
    const std::string panel = Row(3);
    Keys("o");
    ASSERT_TRUE(e2e::WaitUntil([&] { return PaneFormat("#{alternate_on}") == "0"; })) << CaptureText();
    ASSERT_TRUE(Shows("KYP/2 $")) << CaptureText();
    // The line that says how to come back stands above the prompt.
    EXPECT_TRUE(Shows("[ RETURN WITH EXIT ]")) << CaptureText();

    // The very first key reaches the shell.
    Literal("echo first-$((6*7))");
    Keys("Enter");
    EXPECT_TRUE(Shows("first-42")) << CaptureText();

    // Ctrl+C stops the command in the shell; this program goes on.
    Literal("sleep 30; echo not-interrupted");
    Keys("Enter");
    ASSERT_TRUE(Shows("sleep 30")) << CaptureText();
    Keys("C-c");
    auto lastLine = [&] {
        std::vector<std::string> rows = Capture();
        while (!rows.empty() && rows.back().empty())
            rows.pop_back();
        return rows.empty() ? std::string() : rows.back();
    };
    EXPECT_TRUE(e2e::WaitUntil([&] { return lastLine() == "KYP/2 $" && Shows("^C", 0); })) << CaptureText();
    for (const std::string& row : Capture())
        EXPECT_NE(row, "not-interrupted");
    EXPECT_EQ(PaneFormat("#{pane_dead}"), "0");

    Literal("exit");
    Keys("Enter");
    ASSERT_TRUE(e2e::WaitUntil([&] { return PaneFormat("#{alternate_on}") == "1"; })) << CaptureText();
    ASSERT_TRUE(e2e::WaitUntil([&] { return Row(3) == panel; })) << CaptureText();
    EXPECT_NE(Row(24).find("F10Menu"), std::string::npos);
    // The panel takes keys again.
    Keys("M-x");
    EXPECT_TRUE(Shows("exit=0")) << CaptureText();
}

TEST_F(ProgramsE2eTest, Story0031_AComSpecThatIsNotThereIsReported)
{
    StartProgram(false, {{"COMSPEC", "/no/such/shell"}});
    const std::string panel = Row(3);
    Keys("o");
    ASSERT_TRUE(Shows("DosExecPgm( /no/such/shell )")) << CaptureText();
    EXPECT_EQ(PaneFormat("#{alternate_on}"), "1");
    Keys("Enter");
    ASSERT_TRUE(e2e::WaitUntil([&] { return CaptureText().find("DosExecPgm") == std::string::npos; }));
    EXPECT_EQ(Row(3), panel);
}

}  // namespace
