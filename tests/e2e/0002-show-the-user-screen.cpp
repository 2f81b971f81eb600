// Story 0002: show the user screen.
#include "e2e/panel_fixture.h"

namespace {

using namespace stories;

TEST_F(PanelE2eTest, Story0002_F12ShowsTheShellScreenUntilAKey)
{
    // The printf leaves a known line on the normal screen before the program draws its own, and
    // the sleep keeps the pane open after it ends, so that exit=0 can still be read.
    ASSERT_TRUE(session_.Start("printf 'user line 1\\n'; " + kBinary + " " + e2e::Quote("C:\\WORK") +
                               "; echo exit=$?; sleep 60"));
    ASSERT_TRUE(RowStartsWith(22, "C:\\work\\*")) << session_.CaptureText();
    session_.SendKeys("F12");
    // tmux reports alternate_on as 0 while the pane shows its normal screen, the one that holds
    // the printf line.
    ASSERT_TRUE(e2e::WaitUntil([&] { return session_.Display("#{alternate_on}") == "0"; })) << session_.CaptureText();
    EXPECT_EQ(Row(0), "user line 1");
    EXPECT_EQ(session_.CaptureText().find("C:\\work\\*"), std::string::npos) << session_.CaptureText();
    // The key that ends it is no command: the cursor stays on "..".
    session_.SendKeys("Down");
    ASSERT_TRUE(e2e::WaitUntil([&] { return session_.Display("#{alternate_on}") == "1"; }));
    ASSERT_TRUE(RowStartsWith(22, "C:\\work\\*")) << session_.CaptureText();
    // Had Down also moved the cursor, this would read 2/4.
    EXPECT_TRUE(PositionIs("   1/4")) << session_.CaptureText();
    session_.SendKeys("M-x");
    ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
}

}  // namespace
