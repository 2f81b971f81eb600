// Story 0042: look up the system's figures, the service level and the character codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/tmux_harness.h"

namespace {

// Three information screens are opened in turn from one running program: the system figures, the
// service level and the character table. Each is closed, and seen to be gone, before the next key
// is sent, so that no key reaches the wrong window. The fixture only supplies a folder with one
// file; the test starts and ends the program itself.
class SystemInfoStory : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed (make deps installs it)";
        std::ofstream(session_.Fixture() / "a.txt") << "a\n";
    }
    std::string Row(int row) { return session_.Row(row); }
    bool RowStartsWith(int row, const std::string& text) { return session_.WaitRowStartsWith(row, text); }
    bool Gone(const std::string& text) { return session_.WaitGone(text); }

    e2e::TmuxSession session_;
};

TEST_F(SystemInfoStory, Story0042_CtrlF12TheServiceLevelAndAltAShowWhatTheySay)
{
    ASSERT_TRUE(session_.Start(e2e::Quote(KYP_BINARY) + "; echo exit=$?; sleep 60"));
    ASSERT_TRUE(RowStartsWith(22, "C:\\*")) << session_.CaptureText();

    session_.SendKeys("C-F12");
    ASSERT_TRUE(session_.WaitForText("System-Info")) << session_.CaptureText();
    EXPECT_TRUE(session_.WaitForText("OS/2 Level: 2.30")) << session_.CaptureText();
    EXPECT_TRUE(session_.WaitForText("Code Page: 437")) << session_.CaptureText();
    EXPECT_TRUE(session_.WaitForText("Memory: ")) << session_.CaptureText();
    session_.SendKeys("Enter");
    ASSERT_TRUE(Gone("System-Info")) << session_.CaptureText();

    // Help menu, Service Level.
    session_.SendKeys("M-h");
    ASSERT_TRUE(session_.WaitForText("Service Level")) << session_.CaptureText();
    session_.SendKeys("l");
    // The level is part of the awaited text because the menu entry "Service Level" is already on
    // the screen and would match at once.
    ASSERT_TRUE(session_.WaitForText("Service Level: A4055")) << session_.CaptureText();
    EXPECT_TRUE(session_.WaitForText("KYP/2  4.0")) << session_.CaptureText();
    session_.SendKeys("Enter");
    ASSERT_TRUE(Gone("Service Level: A4055")) << session_.CaptureText();

    // The table: "A" is code 65, column 2 and row 17; F2 shows it as 41.
    session_.SendKeys("M-a");
    ASSERT_TRUE(RowStartsWith(24, "Codepage: 437")) << session_.CaptureText();
    // The mode is the last text of the row, so everything from column 71 on is compared.
    EXPECT_EQ(Row(24).substr(71), "Dec Mode") << Row(24);
    // A column holds 24 codes, rows 0 to 23, and row 24 is the status line: code 65 is 2 * 24 +
    // 17, so column 2 and row 17, and code 48 is 2 * 24 + 0, the top of the same column.
    EXPECT_NE(Row(17).find("A  65"), std::string::npos) << Row(17);
    EXPECT_NE(Row(0).find("0  48"), std::string::npos) << Row(0);  // the clock stays off row 0
    session_.SendKeys("F2");
    // Row 24 is plain ASCII: its bytes are its columns.
    ASSERT_TRUE(e2e::WaitUntil([&] { return Row(24).size() > 71 && Row(24).substr(71) == "Hex"; }))
        << session_.CaptureText();
    EXPECT_NE(Row(17).find("A 41"), std::string::npos) << Row(17);
    EXPECT_EQ(Row(24).find("Dec Mode"), std::string::npos) << Row(24);
    session_.SendKeys("Escape");
    ASSERT_TRUE(RowStartsWith(22, "C:\\*")) << session_.CaptureText();
    EXPECT_EQ(session_.CaptureText().find("Codepage:"), std::string::npos) << session_.CaptureText();

    session_.SendKeys("M-x");
    ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
}

}  // namespace
