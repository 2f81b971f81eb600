// Story 0004: mark by mask.
#include "e2e/acceptance_fixture.h"

namespace {

using namespace stories;

TEST_F(AcceptanceTest, Story0004_MarkByMaskMarksMatchingNamesAndUnmarkByStarClearsThem)
{
    StartProgram();
    session_.SendKeys("+");
    ASSERT_TRUE(session_.WaitForText("Mark Entries")) << session_.CaptureText();
    ASSERT_TRUE(session_.WaitForText("Mask:")) << session_.CaptureText();
    session_.SendKeys("'*.txt'");
    ASSERT_TRUE(session_.WaitForText("Mask: *.TXT")) << session_.CaptureText();
    session_.SendKeys("Enter");
    // a.txt, b.txt and notes.TXT: the name is upper-cased before it is compared.
    ASSERT_TRUE(StatusIs(12, "3")) << session_.CaptureText();
    EXPECT_TRUE(StatusIs(7, "316")) << session_.CaptureText();
    EXPECT_EQ(MarkedRows(), 3);

    session_.SendKeys("-");
    ASSERT_TRUE(session_.WaitForText("Unmark Entries")) << session_.CaptureText();
    // The field keeps what was typed last time; Del takes it away, "*" matches all.
    session_.SendKeys("DC DC DC DC DC");
    session_.SendKeys("'*'");
    ASSERT_TRUE(session_.WaitForText("Mask: *  ")) << session_.CaptureText();
    session_.SendKeys("Enter");
    ASSERT_TRUE(StatusIs(12, "0")) << session_.CaptureText();
    EXPECT_EQ(MarkedRows(), 0);
    Quit();
}

}  // namespace
