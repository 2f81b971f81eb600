// Story 0101: R renames a file to its name in capitals, A makes it read-only, F8 makes
// a directory three levels deep, D deletes a directory that holds a read-only file
// after both questions; each change is on the disk and in the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/tmux_harness.h"

namespace {

namespace fs = std::filesystem;

class DeleteRenameAttributes : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed (make deps installs it)";
        const fs::path c = session_.Fixture();
        fs::create_directories(c / "project");
        std::ofstream(c / "project" / "locked.txt") << "locked\n";
        fs::permissions(c / "project" / "locked.txt", fs::perms::owner_read | fs::perms::group_read);
        std::ofstream(c / "readme.txt") << "read me\n";
    }
    // The name column of the right panel.
    std::string NameAt(int row) { return session_.Cells(row, 41, 17); }
    bool NameIs(int row, const std::string& name)
    {
        return e2e::WaitUntil([&] { return NameAt(row) == name; });
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(session_.Fixture())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    e2e::TmuxSession session_;
};

TEST_F(DeleteRenameAttributes, Story0101_RenameAttributesMakeDirectoryAndDelete)
{
    ASSERT_TRUE(session_.Start(e2e::Quote(KYP_BINARY) + "; echo exit=$?; sleep 60"));
    ASSERT_TRUE(session_.WaitForText("F10Menu")) << session_.CaptureText();
    ASSERT_TRUE(NameIs(3, "project")) << session_.CaptureText();
    ASSERT_TRUE(NameIs(4, "readme.txt")) << session_.CaptureText();

    // R: a change of case alone is a rename.
    session_.SendKeys("Down");
    session_.SendKeys("r");
    ASSERT_TRUE(session_.WaitForText("Old Name: readme.txt")) << session_.CaptureText();
    session_.SendKeys("Home C-y");
    session_.SendLiteral("README.TXT");
    session_.SendKeys("Enter");
    EXPECT_TRUE(NameIs(4, "README.TXT")) << session_.CaptureText();
    EXPECT_EQ(Names(), (std::vector<std::string>{"README.TXT", "project"}));

    // A: "R" sets read-only.
    session_.SendKeys("a");
    ASSERT_TRUE(session_.WaitForText("Set H,R,S,A  or Reset -H,-R,-S,-A,-X")) << session_.CaptureText();
    session_.SendLiteral("R");
    session_.SendKeys("Enter");
    EXPECT_TRUE(e2e::WaitUntil([&] {
        return (fs::status(session_.Fixture() / "README.TXT").permissions() & fs::perms::owner_write) == fs::perms::none;
    })) << session_.CaptureText();
    EXPECT_EQ(e2e::ReadFile(session_.Fixture() / "README.TXT"), "read me\n");

    // F8: three levels in one go.
    session_.SendKeys("F8");
    ASSERT_TRUE(session_.WaitForText("Make Directory:")) << session_.CaptureText();
    session_.SendLiteral("new\\deeper\\deepest");
    session_.SendKeys("Enter");
    EXPECT_TRUE(e2e::WaitUntil([&] { return fs::is_directory(session_.Fixture() / "new" / "deeper" / "deepest"); }))
        << session_.CaptureText();
    EXPECT_TRUE(NameIs(3, "new")) << session_.CaptureText();

    // D on project: the directory's question, then the read-only file's.
    session_.SendKeys("Home Down");
    ASSERT_TRUE(e2e::WaitUntil([&] { return NameAt(4) == "project"; })) << session_.CaptureText();
    session_.SendKeys("d");
    ASSERT_TRUE(session_.WaitForText("Delete directory including all files ?")) << session_.CaptureText();
    session_.SendKeys("y");
    ASSERT_TRUE(session_.WaitForText("Attribute is READ ONLY")) << session_.CaptureText();
    EXPECT_TRUE(session_.WaitForText("locked.txt")) << session_.CaptureText();
    session_.SendKeys("y");
    EXPECT_TRUE(e2e::WaitUntil([&] { return !fs::exists(session_.Fixture() / "project"); })) << session_.CaptureText();
    EXPECT_TRUE(NameIs(4, "README.TXT")) << session_.CaptureText();
    EXPECT_EQ(Names(), (std::vector<std::string>{"README.TXT", "new"}));

    session_.SendKeys("M-x");
    ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
}

}  // namespace
