// Story 0003: mark files.
#include "e2e/acceptance_fixture.h"

namespace {

using namespace stories;

// Sorted by name: docs, a.txt, b.txt, big.bin, notes.TXT, readme. Rows 3 to 8.
TEST_F(AcceptanceTest, Story0003_MarkingKeysUpdateTheStatusPanelFigures)
{
    StartProgram();
    EXPECT_TRUE(StatusIs(6, "1,234,886")) << session_.CaptureText();  // Match.: bytes of all files
    EXPECT_TRUE(StatusIs(11, "6")) << session_.CaptureText();         // entries (no ".." in a root)

    // Space on docs marks it (no bytes) and moves down; "t" marks a.txt and moves on.
    session_.SendKeys("Space");
    ASSERT_TRUE(PositionIs("   2/6")) << session_.CaptureText();
    session_.SendKeys("t");
    ASSERT_TRUE(PositionIs("   3/6")) << session_.CaptureText();
    EXPECT_TRUE(StatusIs(7, "6")) << session_.CaptureText();
    EXPECT_TRUE(StatusIs(12, "2")) << session_.CaptureText();
    EXPECT_EQ(MarkedRows(), 2);

    session_.SendKeys("Up");
    ASSERT_TRUE(PositionIs("   2/6")) << session_.CaptureText();
    session_.SendKeys("u");  // unmarks a.txt and moves down
    ASSERT_TRUE(PositionIs("   3/6")) << session_.CaptureText();
    EXPECT_TRUE(StatusIs(7, "0")) << session_.CaptureText();
    EXPECT_TRUE(StatusIs(12, "1")) << session_.CaptureText();

    // Ctrl+T marks every file (docs stays marked); Ctrl+U clears everything.
    session_.SendKeys("C-t");
    ASSERT_TRUE(StatusIs(12, "6")) << session_.CaptureText();
    EXPECT_TRUE(StatusIs(7, "1,234,886")) << session_.CaptureText();
    session_.SendKeys("C-u");
    ASSERT_TRUE(StatusIs(12, "0")) << session_.CaptureText();
    EXPECT_TRUE(StatusIs(7, "0")) << session_.CaptureText();
    EXPECT_EQ(MarkedRows(), 0);

    // A click on column 0 toggles the mark of that row without moving the cursor.
    Click(0, 7);  // notes.TXT
    ASSERT_TRUE(StatusIs(7, "300")) << session_.CaptureText();
    EXPECT_TRUE(PositionIs("   3/6")) << session_.CaptureText();
    Quit();
}

}  // namespace
