// Story 0012: mark with the mouse.
#include "e2e/walk_fixture.h"

namespace {

using namespace stories;

TEST_F(CommandsWalkTest, Story0012_MouseMarksInColumnZeroAsAShiftRunAndWithCtrl)
{
    StartProgram();
    // Column 0 toggles the mark and leaves the cursor where it is.
    Click(0, 5);
    ASSERT_TRUE(MarkedCountIs("1")) << session_.CaptureText();
    EXPECT_TRUE(Marked(5));
    EXPECT_TRUE(PositionIs("   1/6"));
    Click(0, 5);
    ASSERT_TRUE(MarkedCountIs("0")) << session_.CaptureText();
    // A plain click on a name moves the cursor there and marks nothing.
    Click(20, 7);
    EXPECT_TRUE(PositionIs("   5/6")) << session_.CaptureText();
    EXPECT_EQ(MarkedCount(), "0");

    // a.txt marked; a Shift+click on e.log marks e.log, d.txt, c.txt and b.txt and
    // stops at the marked a.txt.
    Click(0, 4);
    ASSERT_TRUE(MarkedCountIs("1")) << session_.CaptureText();
    Click(20, 8, 4);
    ASSERT_TRUE(MarkedCountIs("5")) << session_.CaptureText();
    for (int row = 4; row <= 8; ++row)
        EXPECT_TRUE(Marked(row)) << row;
    EXPECT_FALSE(Marked(3));
    EXPECT_TRUE(PositionIs("   5/6")) << session_.CaptureText();

    // Ctrl+U unmarks all; Home is a key without modifiers, so the Shift of the last
    // click no longer counts. Then Ctrl+click on a name toggles without moving.
    session_.SendKeys("C-u");
    ASSERT_TRUE(MarkedCountIs("0")) << session_.CaptureText();
    session_.SendKeys("Home");
    ASSERT_TRUE(PositionIs("   1/6")) << session_.CaptureText();
    Click(20, 6, 16);
    ASSERT_TRUE(MarkedCountIs("1")) << session_.CaptureText();
    EXPECT_TRUE(Marked(6));
    EXPECT_TRUE(PositionIs("   1/6"));
    Click(20, 6, 16);
    ASSERT_TRUE(MarkedCountIs("0")) << session_.CaptureText();
    Quit();
}

}  // namespace
