// Story 0008: watch the disk space.
#include "e2e/acceptance_fixture.h"

namespace {

using namespace stories;

TEST_F(AcceptanceTest, Story0008_DiskSpaceMonitorShowsTheDrivesAndChangesItsCycle)
{
    StartProgram();
    session_.SendKeys("C-l");
    ASSERT_TRUE(session_.WaitForText("Diskspace (KB)")) << session_.CaptureText();
    ASSERT_TRUE(session_.WaitForText("Local Swapper:")) << session_.CaptureText();
    // The number is right-aligned, so 10 further down has one blank less before it than 5 and 1.
    ASSERT_TRUE(session_.WaitForText("Update Cycle:   5 [sec]")) << session_.CaptureText();
    const std::string text = session_.CaptureText();
    EXPECT_NE(text.find(" C:"), std::string::npos) << text;
    EXPECT_NE(text.find(" N:"), std::string::npos) << text;
    // "-" at 5 gives 1, "+" at 1 gives 5, then 10.
    session_.SendKeys("-");
    ASSERT_TRUE(session_.WaitForText("Update Cycle:   1 [sec]")) << session_.CaptureText();
    session_.SendKeys("+");
    // Waiting for each value before the next key checks every step by itself; two quick "+" would
    // show only the 10.
    ASSERT_TRUE(session_.WaitForText("Update Cycle:   5 [sec]")) << session_.CaptureText();
    session_.SendKeys("+");
    ASSERT_TRUE(session_.WaitForText("Update Cycle:  10 [sec]")) << session_.CaptureText();
    session_.SendKeys("Escape");
    ASSERT_TRUE(e2e::WaitUntil([&] { return session_.CaptureText().find("Diskspace (KB)") == std::string::npos; }))
        << session_.CaptureText();
    // The cursor is still on the first of six entries, as after the start.
    EXPECT_TRUE(PositionIs("   1/6")) << session_.CaptureText();
    Quit();
}

}  // namespace
