// Story 0050: paste a long name into a field; a paste in the file panel does nothing.
#include "e2e/walk_fixture.h"

namespace {

using namespace stories;

TEST_F(CommandsWalkTest, Story0050_PasteIntoAFieldAndNotIntoThePanel)
{
    StartProgram();
    // In the panel a pasted "t" (mark) and Enter (into docs) are dropped: the cursor
    // stays on docs, nothing is marked, and the keyboard still works.
    session_.Paste("t\nt");
    session_.SendKeys("Down");
    ASSERT_TRUE(PositionIs("   2/6")) << session_.CaptureText();
    EXPECT_EQ(MarkedCount(), "0");
    EXPECT_EQ(Row(22).compare(0, 4, "C:\\*"), 0) << session_.CaptureText();

    // Into the print file's field 200 characters go whole: the field shows their end.
    std::string name;
    for (int i = 0; i < 200; ++i) name += static_cast<char>('a' + i % 26);
    session_.SendKeys("p");
    ASSERT_TRUE(Shows("Print file:")) << session_.CaptureText();
    session_.Paste(name);
    ASSERT_TRUE(Shows(name.substr(200 - 40))) << session_.CaptureText();
    session_.SendKeys("Escape");
    ASSERT_TRUE(Gone("Print file:")) << session_.CaptureText();
    Quit();
}

}  // namespace
