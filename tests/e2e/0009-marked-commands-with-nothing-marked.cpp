// Story 0009: marked commands with nothing marked.
#include "e2e/walk_fixture.h"

namespace {

using namespace stories;

TEST_F(CommandsWalkTest, Story0009_KeysForMarkedEntriesSayThatNothingIsSelected)
{
    StartProgram();
    // Ctrl+A, Ctrl+C, Ctrl+F, Ctrl+V, Ctrl+D, Ctrl+F7, Ctrl+F6, Ctrl+P.
    for (const char* key : {"C-a", "C-c", "C-f", "C-v", "C-d", "C-F7", "C-F6", "C-p"}) {
        SCOPED_TRACE(key);
        session_.SendKeys(key);
        ASSERT_TRUE(Shows("No entries selected")) << session_.CaptureText();
        session_.SendKeys("Enter");
        ASSERT_TRUE(Gone("No entries selected")) << session_.CaptureText();
        EXPECT_TRUE(PositionIs("   1/6"));
        EXPECT_EQ(MarkedCount(), "0");
    }
    Quit();
}

}  // namespace
