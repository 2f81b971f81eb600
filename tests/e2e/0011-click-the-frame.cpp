// Story 0011: click the frame.
#include "e2e/walk_fixture.h"

namespace {

using namespace stories;

TEST_F(CommandsWalkTest, Story0011_HotAreasOfTheFrameAndTheSplitLineGiveTheirKeys)
{
    StartProgram();
    // Row 2 over the list: F2, the next date kind.
    Click(10, 2);
    ASSERT_TRUE(e2e::WaitUntil([&] { return Row(2).find("Last Access") != std::string::npos; })) << session_.CaptureText();
    // Row 2 of the status panel: "?", the masks.
    Click(65, 2);
    ASSERT_TRUE(Shows("Specifications")) << session_.CaptureText();
    session_.SendKeys("Escape");
    ASSERT_TRUE(Gone("Specifications"));
    // Row 3 right: Alt+L, the volume label; row 3 left: "L", the drive box.
    Click(72, 3);
    ASSERT_TRUE(Shows("Rename Volume Label")) << session_.CaptureText();
    session_.SendKeys("Escape");
    ASSERT_TRUE(Gone("Rename Volume Label"));
    Click(62, 3);
    ASSERT_TRUE(Shows("Set Current Drive")) << session_.CaptureText();
    session_.SendKeys("Escape");
    ASSERT_TRUE(Gone("Set Current Drive"));
    // The frame column between them is no hot area.
    // A click there, then one with a visible effect (the next date kind): once that
    // shows, the first click has been handled and must have opened nothing.
    Click(59, 3);
    Click(10, 2);
    ASSERT_TRUE(e2e::WaitUntil([&] { return Row(2).find("Creation") != std::string::npos; })) << session_.CaptureText();
    EXPECT_EQ(session_.CaptureText().find("Set Current Drive"), std::string::npos) << session_.CaptureText();
    // Row 18 right: Alt+C, the confirmation switch.
    ASSERT_TRUE(Shows("Confirm: ON")) << session_.CaptureText();
    Click(72, 18);
    ASSERT_TRUE(Shows("Confirm: OFF")) << session_.CaptureText();
    // Row 18 left: Ctrl+Enter while one panel shows; in split screen the panel switch.
    Click(62, 18);
    ASSERT_TRUE(e2e::WaitUntil([&] { return Row(12).find("\u2524") != std::string::npos; })) << session_.CaptureText();
    ASSERT_TRUE(Shows("List #1")) << session_.CaptureText();
    Click(62, 18);
    ASSERT_TRUE(Shows("List #2")) << session_.CaptureText();
    // A click in the inactive panel's list (panel 1, rows 3 to 11) switches back.
    Click(20, 5);
    ASSERT_TRUE(Shows("List #1")) << session_.CaptureText();
    // The split line: Ctrl+Enter, one panel again.
    Click(20, 12);
    ASSERT_TRUE(e2e::WaitUntil([&] { return Row(12).find("\u2524") == std::string::npos; })) << session_.CaptureText();
    Quit();
}

}  // namespace
