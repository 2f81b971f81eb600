// Story 0001: walk into a directory and back.
#include "e2e/panel_fixture.h"

namespace {

using namespace stories;

TEST_F(PanelE2eTest, Story0001_WalkIntoADirectoryAndBackThenSplitAndSwitch)
{
    ASSERT_TRUE(session_.Start(kBinary + " " + e2e::Quote("C:\\WORK") + "; echo exit=$?; sleep 60"));
    // "..", alpha, beta, file.txt
    ASSERT_TRUE(RowStartsWith(22, "C:\\work\\*")) << session_.CaptureText();
    ASSERT_TRUE(PositionIs("   1/4")) << session_.CaptureText();

    session_.SendKeys("Down Down");
    ASSERT_TRUE(PositionIs("   3/4")) << session_.CaptureText();
    session_.SendKeys("Enter");
    ASSERT_TRUE(RowStartsWith(22, "C:\\work\\beta\\*")) << session_.CaptureText();
    EXPECT_NE(session_.CaptureText().find("inner.txt"), std::string::npos) << session_.CaptureText();
    ASSERT_TRUE(PositionIs("   1/2")) << session_.CaptureText();

    // Enter on "..": back, the cursor on the directory that was left.
    session_.SendKeys("Enter");
    ASSERT_TRUE(RowStartsWith(22, "C:\\work\\*")) << session_.CaptureText();
    EXPECT_TRUE(PositionIs("   3/4")) << session_.CaptureText();
    EXPECT_EQ(session_.CaptureText().find("inner.txt"), std::string::npos);

    // "." goes to the parent too.
    session_.SendKeys(".");
    ASSERT_TRUE(RowStartsWith(22, "C:\\*")) << session_.CaptureText();
    session_.SendKeys("Enter");  // the cursor is on work
    ASSERT_TRUE(RowStartsWith(22, "C:\\work\\*")) << session_.CaptureText();

    // Ctrl+Enter arrives as a line feed: the split line on row 12, panel 1 active.
    session_.SendKeys("C-j");
    ASSERT_TRUE(e2e::WaitUntil([&] { return Row(12).find("\u2524") != std::string::npos; })) << session_.CaptureText();
    EXPECT_TRUE(ActiveListIs('1')) << session_.CaptureText();
    session_.SendKeys("Tab");
    ASSERT_TRUE(ActiveListIs('2')) << session_.CaptureText();
    // Panel 2 walks on its own: into alpha; panel 1 keeps its path.
    session_.SendKeys("Down Enter");
    ASSERT_TRUE(RowStartsWith(22, "C:\\work\\alpha\\*")) << session_.CaptureText();
    session_.SendKeys("Tab");
    ASSERT_TRUE(ActiveListIs('1')) << session_.CaptureText();
    EXPECT_TRUE(RowStartsWith(22, "C:\\work\\*")) << session_.CaptureText();
    // Ctrl+Enter again: one panel, the split line gone.
    session_.SendKeys("C-j");
    ASSERT_TRUE(e2e::WaitUntil([&] { return Row(12).find("\u2524") == std::string::npos; })) << session_.CaptureText();
    EXPECT_EQ(Row(12).find("\u2500\u2500\u2500"), std::string::npos) << session_.CaptureText();

    session_.SendKeys("M-x");
    ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
    EXPECT_EQ(session_.Display("#{alternate_on}"), "0");
}

}  // namespace
