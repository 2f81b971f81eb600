// Story 0033: programs that misbehave in the program's own screen. One that leaves the
// terminal raw, on the alternate screen, with mouse reports and no cursor; one killed by
// a signal; one that ends at once; one that is not there. After each the panel is
// painted again and takes keys; nothing else runs.
#include "e2e/programs_fixture.h"

namespace {

using namespace stories;

TEST_F(ProgramsE2eTest, Story0033_ThePanelComesBackWhateverTheProgramLeft)
{
    Script(C() / "messy", "#!/bin/sh\nprintf '\\033[?1049h\\033[?1000h\\033[?25l\\033[2J'\nstty raw -echo\nexit 0\n");
    Script(C() / "killed", "#!/bin/sh\nkill -KILL $$\n");
    Script(C() / "quick", "#!/bin/sh\n");
    StartProgram(false);
    const std::string header = Row(2).substr(0, 40);
    for (const char* program : {"messy", "killed", "quick"}) {
        SCOPED_TRACE(program);
        ASSERT_TRUE(CursorTo(program)) << CaptureText();
        const int position = Position();
        Keys("Enter");
        ASSERT_TRUE(Shows("Execute")) << CaptureText();
        Keys("Enter");
        ASSERT_TRUE(e2e::WaitUntil([&] {
            return CaptureText().find("Execute") == std::string::npos && Row(24).find("F10Menu") != std::string::npos;
        })) << CaptureText();
        EXPECT_EQ(Row(2).substr(0, 40), header);
        EXPECT_EQ(PaneFormat("#{alternate_on}"), "1");
        EXPECT_EQ(Position(), position);
        // Keys are read as keys again: Down moves the bar.
        Keys("Home");
        ASSERT_TRUE(e2e::WaitUntil([&] { return Position() == 1; }));
        Keys("Down");
        EXPECT_TRUE(e2e::WaitUntil([&] { return Position() == 2; })) << CaptureText();
    }
    Keys("M-x");
    ASSERT_TRUE(Shows("exit=0")) << CaptureText();
    // The user's terminal is as it was: the line mode echoes what is typed.
    Literal("echo typed-back");
    EXPECT_TRUE(Shows("echo typed-back", 3000));
}

TEST_F(ProgramsE2eTest, Story0033_AProgramThatIsNotThereIsReportedWithItsCode)
{
    StartProgram(false);
    const std::string list = Row(3);
    Keys("M-o");
    ASSERT_TRUE(Shows("Execute any Program")) << CaptureText();
    Keys("x");
    ASSERT_TRUE(Shows("Execute")) << CaptureText();
    Literal("no-such-program");
    Keys("Enter");
    ASSERT_TRUE(Shows("SYS0002")) << CaptureText();
    Keys("Enter");
    ASSERT_TRUE(e2e::WaitUntil([&] { return CaptureText().find("SYS0002") == std::string::npos; }));
    EXPECT_EQ(Row(3), list);
    // Nothing was started in its place.
    Keys("M-o");
    ASSERT_TRUE(Shows("Execute any Program"));
    Keys("x");
    Keys("F4");
    ASSERT_TRUE(Shows("Program List")) << CaptureText();
    EXPECT_EQ(CaptureText().find("no-such-program"), std::string::npos);
    EXPECT_EQ(CaptureText().find(".BAT"), std::string::npos);
}

}  // namespace
