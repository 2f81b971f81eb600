// Story 0080: find files: Ctrl+S, a mask, Enter, the list of the files found with their
// paths, Ctrl+F2 for the names alone, Esc and "Exit File Find ?" back to the directory;
// the files are as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "e2e/tmux_harness.h"

namespace {

namespace fs = std::filesystem;

// Every file below root with its bytes.
std::map<std::string, std::string> Contents(const fs::path& root)
{
    // The map is sorted by full path, so two snapshots compare equal whatever order the directory
    // iterator gives. Folders are not recorded, only regular files.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files[entry.path().string()] = e2e::ReadFile(entry.path());
    return files;
}

// A small tree with three .txt files at different depths and one .c file is searched with the mask
// *.txt, and the result list is read row by row from the name column. The same rows are read again
// after each step: with paths, with names alone, after a declined exit and after the real one. A
// snapshot of the files' bytes, taken before the program starts and compared after it ends, shows
// that finding changes nothing.
class FindFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::TmuxAvailable())
            GTEST_SKIP() << "tmux is not installed (make deps installs it)";
        const fs::path c = session_.Fixture();
        fs::create_directories(c / "docs" / "old");
        fs::create_directories(c / "src");
        std::ofstream(c / "docs" / "plan.txt") << "plan\n";
        std::ofstream(c / "docs" / "old" / "notes.txt") << "notes\n";
        std::ofstream(c / "src" / "main.c") << "int main() {}\n";
        std::ofstream(c / "readme.txt") << "read me\n";
    }
    std::string Row(int row) { return session_.Row(row); }
    // The name column of a list row (view 0), trailing blanks removed.
    std::string NameAt(int row) { return session_.Cells(row, 41, 17); }
    bool NameIs(int row, const std::string& name)
    {
        // The name is polled because the screen is repainted some time after a key; an empty name
        // waits for a blank row.
        return e2e::WaitUntil([&] { return NameAt(row) == name; });
    }
    e2e::TmuxSession session_;
};

TEST_F(FindFiles, Story0080_CtrlSFindsTheFilesCtrlF2HidesThePathsEscGoesBack)
{
    const auto before = Contents(session_.Fixture());
    ASSERT_TRUE(session_.Start(e2e::Quote(KYP_BINARY) + "; echo exit=$?; sleep 60"));
    ASSERT_TRUE(session_.WaitForText("readme.txt")) << session_.CaptureText();
    ASSERT_TRUE(session_.WaitForText("F10Menu")) << session_.CaptureText();

    session_.SendKeys("C-s");
    ASSERT_TRUE(session_.WaitForText(" File Find ")) << session_.CaptureText();
    ASSERT_TRUE(session_.WaitForText("File Mask  :")) << session_.CaptureText();
    session_.SendLiteral("*.txt");
    session_.SendKeys("Enter");

    ASSERT_TRUE(session_.WaitForText("Mode: File Find        Press CTRL-F2 To Hide/Show Path"))
        << session_.CaptureText();
    // The column is 17 wide and "\\docs\\old\\notes.txt" has 19 characters, so the first 13 are
    // kept and " ..." fills the other four. The 14 characters of "\\docs\\plan.txt" fit whole.
    EXPECT_TRUE(NameIs(3, "\\docs\\old\\not ...")) << session_.CaptureText();
    EXPECT_TRUE(NameIs(4, "\\docs\\plan.txt")) << session_.CaptureText();
    EXPECT_TRUE(NameIs(5, "\\readme.txt")) << session_.CaptureText();
    // A blank row after the third hit shows that src\\main.c was not taken in.
    EXPECT_TRUE(NameIs(6, "")) << session_.CaptureText();

    session_.SendKeys("C-F2");
    EXPECT_TRUE(NameIs(3, "notes.txt")) << session_.CaptureText();
    EXPECT_TRUE(NameIs(4, "plan.txt")) << session_.CaptureText();
    EXPECT_TRUE(NameIs(5, "readme.txt")) << session_.CaptureText();

    session_.SendKeys("Escape");
    ASSERT_TRUE(session_.WaitForText("Exit File Find ?")) << session_.CaptureText();
    session_.SendKeys("n");
    // The question must be gone before the next Escape, or that key would answer this question
    // instead of asking it anew.
    ASSERT_TRUE(e2e::WaitUntil([&] { return session_.CaptureText().find("Exit File Find ?") == std::string::npos; }));
    // The name still has no path: declining keeps both the list and the mode set with Ctrl+F2.
    EXPECT_TRUE(NameIs(3, "notes.txt")) << session_.CaptureText();

    session_.SendKeys("Escape");
    ASSERT_TRUE(session_.WaitForText("Exit File Find ?")) << session_.CaptureText();
    session_.SendKeys("y");
    // The directory's own listing is back, folders before files, with readme.txt moved from its
    // place as third hit to the row after src.
    EXPECT_TRUE(NameIs(3, "docs")) << session_.CaptureText();
    EXPECT_TRUE(NameIs(4, "src")) << session_.CaptureText();
    EXPECT_TRUE(NameIs(5, "readme.txt")) << session_.CaptureText();
    EXPECT_EQ(session_.CaptureText().find("Mode: File Find"), std::string::npos);

    session_.SendKeys("M-x");
    ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
    EXPECT_EQ(Contents(session_.Fixture()), before);
}

}  // namespace
