// Story 0013: view a file: V on a file, scroll, Find, Esc.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/tmux_harness.h"

namespace {

// Writes a file of 60 numbered lines into the session's fixture directory before the program
// starts, so the first listing already holds it. The number in each line tells how far the viewer
// has scrolled.
class ViewAFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::TmuxAvailable())
            GTEST_SKIP() << "tmux is not installed (make deps installs it)";
        // The stream closes when SetUp returns, so the text is complete on disk before the test
        // body runs.
        std::ofstream notes(session_.Fixture() / "notes.txt", std::ios::binary);
        for (int i = 1; i <= 60; ++i)
            notes << "Line " << i << (i == 42 ? " holds the needle" : "") << "\n";
    }
    std::string Row(int row) { return session_.Row(row); }
    bool RowStartsWith(int row, const std::string& text) { return session_.WaitRowStartsWith(row, text); }
    e2e::TmuxSession session_;
};

TEST_F(ViewAFile, Story0013_VShowsTheFileScrollsFindsAndEscGoesBack)
{
    ASSERT_TRUE(session_.Start(e2e::Quote(KYP_BINARY) + "; echo exit=$?; sleep 60"));
    ASSERT_TRUE(session_.WaitForText("notes.txt")) << session_.CaptureText();
    ASSERT_TRUE(session_.WaitForText("F10Menu")) << session_.CaptureText();
    // Kept to recognise the panel again after Esc.
    const std::string panelRow3 = Row(3);

    session_.SendKeys("v");
    ASSERT_TRUE(RowStartsWith(2, "Line 1 ")) << session_.CaptureText();
    ASSERT_TRUE(session_.WaitForText("File: notes.txt")) << session_.CaptureText();
    EXPECT_TRUE(session_.WaitForText("Mode: Formatted"));
    EXPECT_TRUE(RowStartsWith(19, "Line 18 ")) << session_.CaptureText();

    session_.SendKeys("Down");
    EXPECT_TRUE(RowStartsWith(2, "Line 2 ")) << session_.CaptureText();
    session_.SendKeys("PageDown");
    EXPECT_TRUE(RowStartsWith(2, "Line 20 ")) << session_.CaptureText();

    session_.SendKeys("f");
    ASSERT_TRUE(session_.WaitForText("Ascii:")) << session_.CaptureText();
    session_.SendLiteral("needle");
    session_.SendKeys("Enter");
    // Find brings the line with the hit to the top row.
    ASSERT_TRUE(RowStartsWith(2, "Line 42 holds the needle")) << session_.CaptureText();
    EXPECT_TRUE(session_.WaitForText("Found at:")) << session_.CaptureText();

    session_.SendKeys("Escape");
    ASSERT_TRUE(e2e::WaitUntil([&] { return Row(3) == panelRow3; })) << session_.CaptureText();
    EXPECT_EQ(session_.CaptureText().find("Found at:"), std::string::npos);
    session_.SendKeys("M-x");
    ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
}

}  // namespace
