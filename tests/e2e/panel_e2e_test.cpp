// The file panel on a real terminal (tmux): walking into a directory and back, the
// split screen and the panel switch, Alt+X.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/tmux_harness.h"

namespace {

const std::string kBinary = e2e::Quote(KYP_BINARY);

class PanelE2eTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::TmuxAvailable())
            GTEST_SKIP() << "tmux is not installed (make deps installs it)";
        const std::filesystem::path work = session_.Fixture() / "work";
        std::filesystem::create_directories(work / "alpha");
        std::filesystem::create_directories(work / "beta");
        std::ofstream(work / "beta" / "inner.txt") << "inside\n";
        std::ofstream(work / "file.txt") << "x\n";
    }

    // One row of the pane ("" when there is no such row).
    std::string Row(int row)
    {
        const std::vector<std::string> rows = session_.Capture();
        return row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : std::string();
    }
    // Waits until row begins with text.
    bool RowStartsWith(int row, const std::string& text)
    {
        return e2e::WaitUntil([&] { return Row(row).compare(0, text.size(), text) == 0; });
    }
    // The active panel's number as the status panel shows it ("List #1"), or ' '.
    char ActiveList()
    {
        const std::string row = Row(18);
        const std::size_t at = row.find("List #");
        return at == std::string::npos || at + 6 >= row.size() ? ' ' : row[at + 6];
    }
    bool ActiveListIs(char list)
    {
        return e2e::WaitUntil([&] { return ActiveList() == list; });
    }
    // The position text of row 2: cursor index and count, as "   3/4".
    bool PositionIs(const std::string& text)
    {
        return e2e::WaitUntil([&] { return Row(2).substr(50, text.size()) == text; });
    }

    e2e::TmuxSession session_;
};

TEST_F(PanelE2eTest, WalkIntoADirectoryAndBackThenSplitAndSwitch)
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

TEST_F(PanelE2eTest, F12ShowsTheShellScreenUntilAKey)
{
    ASSERT_TRUE(session_.Start("printf 'user line 1\\n'; " + kBinary + " " + e2e::Quote("C:\\WORK") +
                               "; echo exit=$?; sleep 60"));
    ASSERT_TRUE(RowStartsWith(22, "C:\\work\\*")) << session_.CaptureText();
    session_.SendKeys("F12");
    ASSERT_TRUE(e2e::WaitUntil([&] { return session_.Display("#{alternate_on}") == "0"; })) << session_.CaptureText();
    EXPECT_EQ(Row(0), "user line 1");
    EXPECT_EQ(session_.CaptureText().find("C:\\work\\*"), std::string::npos) << session_.CaptureText();
    // The key that ends it is no command: the cursor stays on "..".
    session_.SendKeys("Down");
    ASSERT_TRUE(e2e::WaitUntil([&] { return session_.Display("#{alternate_on}") == "1"; }));
    ASSERT_TRUE(RowStartsWith(22, "C:\\work\\*")) << session_.CaptureText();
    EXPECT_TRUE(PositionIs("   1/4")) << session_.CaptureText();
    session_.SendKeys("M-x");
    ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
}

}  // namespace
