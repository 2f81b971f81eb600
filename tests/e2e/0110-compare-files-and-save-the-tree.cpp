// Story 0110: mark three files and compare them with Ctrl+F6 against the directory the
// other panel shows; write the tree to a file with Alt+W in the tree view, read it back
// with Alt+R from the file panel, and look at its directories in the directory list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/tmux_harness.h"

namespace {

namespace fs = std::filesystem;

class CompareAndTreeFileStory : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed (make deps installs it)";
        const fs::path c = session_.Fixture();
        fs::create_directories(c / "backup");
        std::ofstream(c / "changed.txt") << "abcdefgh";
        std::ofstream(c / "backup" / "changed.txt") << "abcXefgh";
        std::ofstream(c / "only.txt") << "nowhere else";
        std::ofstream(c / "same.txt") << std::string(3000, 's');
        std::ofstream(c / "backup" / "same.txt") << std::string(3000, 's');
        std::ofstream(c / "backup" / "extra.bin") << std::string(5000, 'e');
    }
    std::string Row(int row)
    {
        const std::vector<std::string> rows = session_.Capture();
        return row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : std::string();
    }
    bool RowHas(int row, const std::string& text)
    {
        return e2e::WaitUntil([&] { return Row(row).find(text) != std::string::npos; });
    }
    bool Shows(const std::string& text) { return session_.WaitForText(text); }
    // The line of the result list that names file.
    std::string ResultOf(const std::string& file)
    {
        for (const std::string& row : session_.Capture())
            if (row.size() > file.size() && row.find(" " + file) != std::string::npos) return row;
        return {};
    }

    e2e::TmuxSession session_;
};

TEST_F(CompareAndTreeFileStory, Story0110_CompareMarkedFilesThenSaveAndReadTheTree)
{
    ASSERT_TRUE(session_.Start(e2e::Quote(KYP_BINARY) + "; echo exit=$?; sleep 60"));
    ASSERT_TRUE(RowHas(22, "C:\\*")) << session_.CaptureText();
    ASSERT_TRUE(RowHas(24, "F10Menu")) << session_.CaptureText();

    // The other panel shows C:\backup (the directory comes first in the list).
    session_.SendKeys("C-j");
    ASSERT_TRUE(e2e::WaitUntil([&] { return Row(12).find("\u2524") != std::string::npos; })) << session_.CaptureText();
    session_.SendKeys("Tab");
    session_.SendKeys("Enter");
    ASSERT_TRUE(RowHas(22, "C:\\backup\\*")) << session_.CaptureText();
    session_.SendKeys("Tab");
    ASSERT_TRUE(RowHas(22, "C:\\*")) << session_.CaptureText();
    // The three files marked.
    session_.SendKeys("Down Space Space Space");
    ASSERT_TRUE(e2e::WaitUntil([&] {
        int marks = 0;
        for (const std::string& row : session_.Capture()) marks += row.find("\u25BA") != std::string::npos ? 1 : 0;
        return marks == 3;
    })) << session_.CaptureText();

    // Ctrl+F6: the dialog holds the other panel's directory; Enter compares.
    session_.SendKeys("C-F6");
    ASSERT_TRUE(Shows("Compare to files in directory:")) << session_.CaptureText();
    EXPECT_TRUE(Shows("C:\\backup")) << session_.CaptureText();
    session_.SendKeys("Enter");
    ASSERT_TRUE(Shows("Compare Results")) << session_.CaptureText();
    EXPECT_TRUE(Shows("Files searched in path: C:\\BACKUP")) << session_.CaptureText();
    EXPECT_NE(ResultOf("changed.txt").find("Byte mismatch at offset: 3"), std::string::npos) << session_.CaptureText();
    EXPECT_NE(ResultOf("only.txt").find("Not found"), std::string::npos) << session_.CaptureText();
    EXPECT_NE(ResultOf("same.txt").find("Ok"), std::string::npos) << session_.CaptureText();
    session_.SendKeys("Escape");
    ASSERT_TRUE(e2e::WaitUntil([&] { return session_.CaptureText().find("Compare Results") == std::string::npos; }))
        << session_.CaptureText();
    // Nothing changed on disk.
    std::ifstream backup(session_.Fixture() / "backup" / "changed.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(backup), {}), "abcXefgh");

    // Alt+T, then Alt+W: the tree into C:\tree.kyt.
    session_.SendKeys("C-j");
    session_.SendKeys("M-t");
    ASSERT_TRUE(RowHas(24, "F2 Size Mode")) << session_.CaptureText();
    ASSERT_TRUE(RowHas(22, "Count:     2")) << session_.CaptureText();
    session_.SendKeys("M-w");
    ASSERT_TRUE(Shows("Save Tree to:")) << session_.CaptureText();
    session_.SendLiteral("C:\\tree.kyt");
    session_.SendKeys("Enter");
    const fs::path file = session_.Fixture() / "tree.kyt";
    // The header, the root's record and the one of backup.
    ASSERT_TRUE(e2e::WaitUntil([&] {
        std::error_code ec;
        return fs::file_size(file, ec) == 1024u + 45u + 48u;
    })) << session_.CaptureText();
    ASSERT_TRUE(RowHas(24, "F2 Size Mode")) << session_.CaptureText();
    session_.SendKeys("Escape");
    ASSERT_TRUE(RowHas(24, "F10Menu")) << session_.CaptureText();

    // Alt+R in the file panel: the name kept from before, the origin box, the tree view.
    session_.SendKeys("M-r");
    ASSERT_TRUE(Shows("Restore Tree from:")) << session_.CaptureText();
    EXPECT_TRUE(Shows("C:\\tree.kyt")) << session_.CaptureText();
    session_.SendKeys("Enter");
    ASSERT_TRUE(Shows("Origin of tree data:")) << session_.CaptureText();
    EXPECT_TRUE(Shows("Assign tree to:")) << session_.CaptureText();
    EXPECT_TRUE(Shows("(Date: ")) << session_.CaptureText();
    session_.SendKeys("O");
    ASSERT_TRUE(RowHas(24, "F2 Size Mode")) << session_.CaptureText();
    EXPECT_TRUE(RowHas(22, "Count:     2")) << session_.CaptureText();
    EXPECT_TRUE(RowHas(2, "backup")) << session_.CaptureText();

    // Tab: the directory list, sorted by size: backup (8,008 bytes) before the root.
    session_.SendKeys("Tab");
    ASSERT_TRUE(RowHas(1, "Bytes in Tree")) << session_.CaptureText();
    EXPECT_TRUE(RowHas(2, "\\backup")) << session_.CaptureText();
    EXPECT_NE(Row(2).find("8,008"), std::string::npos) << Row(2);
    EXPECT_NE(Row(3).find("11,028"), std::string::npos) << Row(3);
    EXPECT_TRUE(RowHas(22, "Filter: OFF")) << session_.CaptureText();
    EXPECT_TRUE(RowHas(22, "/    2")) << session_.CaptureText();
    // Return on backup: back in the tree with the cursor there, then the panel.
    session_.SendKeys("Home Enter");
    ASSERT_TRUE(RowHas(24, "F2 Size Mode")) << session_.CaptureText();
    session_.SendKeys("Enter");
    ASSERT_TRUE(RowHas(22, "C:\\backup\\*")) << session_.CaptureText();

    session_.SendKeys("M-x");
    ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
}

}  // namespace
