// Story 0070: open the directory tree with Alt+T, move around in it, and make a
// directory current with Enter; then read a subtree with F9 from the file panel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/tmux_harness.h"

namespace {

class TreeStory : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed (make deps installs it)";
        // One directory per level, so the picture does not depend on the listing order.
        const std::filesystem::path c = session_.Fixture();
        std::filesystem::create_directories(c / "projects" / "kyp" / "src");
        std::ofstream(c / "projects" / "kyp" / "src" / "main.cpp") << std::string(1500, 'x');
        std::ofstream(c / "readme.txt") << "hello\n";
    }
    std::string Row(int row)
    {
        const std::vector<std::string> rows = session_.Capture();
        return row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : std::string();
    }
    bool RowStartsWith(int row, const std::string& text)
    {
        return e2e::WaitUntil([&] { return Row(row).compare(0, text.size(), text) == 0; });
    }
    bool RowHas(int row, const std::string& text)
    {
        return e2e::WaitUntil([&] { return Row(row).find(text) != std::string::npos; });
    }
    // The cursor's name: the only text of the tree rows on a red background.
    std::string CursorName()
    {
        std::istringstream in(session_.Tmux("capture-pane -p -e -t t"));
        std::string row;
        for (int r = 0; std::getline(in, row); ++r) {
            if (r < 2 || r > 19) continue;
            std::string name;
            int background = 49;
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (row[i] != '\x1b' || i + 1 >= row.size() || row[i + 1] != '[') {
                    if (background == 41) name += row[i];
                    continue;
                }
                const std::size_t end = row.find('m', i);
                if (end == std::string::npos) break;
                std::istringstream params(row.substr(i + 2, end - i - 2));
                for (std::string p; std::getline(params, p, ';');) {
                    const int n = p.empty() ? 0 : std::stoi(p);
                    if (n == 0 || n == 49) background = 49;
                    else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) background = n;
                }
                i = end;
            }
            if (!name.empty()) return name;
        }
        return {};
    }
    bool CursorIs(const std::string& name)
    {
        return e2e::WaitUntil([&] { return CursorName() == name; });
    }

    e2e::TmuxSession session_;
};

TEST_F(TreeStory, Story0070_AltTMovesAroundAndEnterChangesThePanelsDirectory)
{
    ASSERT_TRUE(session_.Start(e2e::Quote(KYP_BINARY) + "; echo exit=$?; sleep 60"));
    ASSERT_TRUE(RowStartsWith(22, "C:\\*")) << session_.CaptureText();

    session_.SendKeys("M-t");
    ASSERT_TRUE(RowHas(24, "F2 Size Mode")) << session_.CaptureText();
    // The horizontal tree: each first subdirectory continues the line.
    ASSERT_TRUE(RowHas(2, "C:\\\u2500")) << session_.CaptureText();
    EXPECT_NE(Row(2).find("\u2500projects\u2500"), std::string::npos) << Row(2);
    EXPECT_NE(Row(2).find("\u2500kyp\u2500"), std::string::npos) << Row(2);
    EXPECT_NE(Row(2).find("\u2500src"), std::string::npos) << Row(2);
    EXPECT_TRUE(RowHas(22, "Count:     4")) << session_.CaptureText();
    EXPECT_TRUE(RowHas(22, "Mode: Standard")) << session_.CaptureText();
    ASSERT_TRUE(CursorIs("C:\\")) << session_.CaptureText();

    // Right goes into a directory's first subdirectory, Left back to its parent.
    session_.SendKeys("Right");
    ASSERT_TRUE(CursorIs("projects")) << session_.CaptureText();
    session_.SendKeys("Right Right");
    ASSERT_TRUE(CursorIs("src")) << session_.CaptureText();
    session_.SendKeys("Left");
    ASSERT_TRUE(CursorIs("kyp")) << session_.CaptureText();
    // The sizes of the subtrees, then back to the plain tree.
    session_.SendKeys("F2 F2");
    ASSERT_TRUE(RowHas(22, "Mode: Bytes in Subtrees")) << session_.CaptureText();
    EXPECT_NE(Row(2).find("kyp(  2K)"), std::string::npos) << Row(2);
    session_.SendKeys("F2 F2");
    ASSERT_TRUE(RowHas(22, "Mode: Standard")) << session_.CaptureText();
    session_.SendKeys("Right");
    ASSERT_TRUE(CursorIs("src")) << session_.CaptureText();

    // Enter: back in the file panel, in that directory.
    session_.SendKeys("Enter");
    ASSERT_TRUE(RowStartsWith(22, "C:\\projects\\kyp\\src\\*")) << session_.CaptureText();
    EXPECT_TRUE(session_.WaitForText("main.cpp")) << session_.CaptureText();

    // F9 reads the tree from here down: the path chain and the subtree; Esc leaves it
    // with the panel where it was.
    session_.SendKeys("F9");
    ASSERT_TRUE(RowHas(24, "F2 Size Mode")) << session_.CaptureText();
    EXPECT_TRUE(RowHas(22, "Count:     4")) << session_.CaptureText();
    ASSERT_TRUE(CursorIs("src")) << session_.CaptureText();
    session_.SendKeys("Escape");
    ASSERT_TRUE(RowStartsWith(22, "C:\\projects\\kyp\\src\\*")) << session_.CaptureText();

    session_.SendKeys("M-x");
    ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
}

}  // namespace
