// Story 0100: mark a directory and a file, Ctrl+C them to another drive (the directory
// notice, the "Copying File(s)" window), then M a file there; the copies are whole,
// the moved file has left the list and its directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/tmux_harness.h"

namespace {

namespace fs = std::filesystem;

class CopyAndMove : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed (make deps installs it)";
        const fs::path c = session_.Fixture();
        fs::create_directories(c / "docs" / "sub");
        std::ofstream(c / "docs" / "a.txt") << "alpha\n";
        std::ofstream(c / "docs" / "sub" / "b.txt") << std::string(200000, 'b');
        std::ofstream(c / "notes.txt") << "notes\n";
        std::ofstream(c / "old.txt") << "old\n";
        fs::create_directories(D());
    }
    fs::path D() const { return session_.Home() / "d"; }
    // The name column of the right panel.
    std::string NameAt(int row) { return session_.Cells(row, 41, 17); }
    bool NameIs(int row, const std::string& name)
    {
        return e2e::WaitUntil([&] { return NameAt(row) == name; });
    }
    e2e::TmuxSession session_;
};

TEST_F(CopyAndMove, Story0100_CtrlCCopiesTheMarkedEntriesAndMMovesAFile)
{
    e2e::TmuxOptions options;
    options.env.push_back({"KYP_DRIVES", "C=" + session_.Fixture().string() + ";D=" + D().string()});
    ASSERT_TRUE(session_.Start(e2e::Quote(KYP_BINARY) + "; echo exit=$?; sleep 60", options));
    ASSERT_TRUE(session_.WaitForText("F10Menu")) << session_.CaptureText();
    ASSERT_TRUE(NameIs(3, "docs")) << session_.CaptureText();
    ASSERT_TRUE(NameIs(4, "notes.txt")) << session_.CaptureText();

    // Space marks and moves on: docs and notes.txt.
    session_.SendKeys("Space");
    session_.SendKeys("Space");
    ASSERT_TRUE(session_.WaitForText(" Marked:      2")) << session_.CaptureText();
    session_.SendKeys("C-c");
    ASSERT_TRUE(session_.WaitForText("Copy tagged Files/Directories")) << session_.CaptureText();
    session_.SendLiteral("D:\\");
    session_.SendKeys("Enter");
    ASSERT_TRUE(session_.WaitForText("At Least One Directory For Copy Selected !")) << session_.CaptureText();
    EXPECT_TRUE(session_.WaitForText("D:\\docs\\...")) << session_.CaptureText();
    session_.SendKeys("y");
    // notes.txt comes last: once it holds its text the copy is through.
    ASSERT_TRUE(e2e::WaitUntil([&] { return fs::exists(D() / "notes.txt") && e2e::ReadFile(D() / "notes.txt") == "notes\n"; }))
        << session_.CaptureText();
    const e2e::RunResult diff =
        e2e::RunCommand("diff -r " + e2e::Quote((session_.Fixture() / "docs").string()) + " " + e2e::Quote((D() / "docs").string()));
    EXPECT_EQ(diff.exitCode, 0) << diff.out << diff.err;
    EXPECT_EQ(e2e::ReadFile(D() / "notes.txt"), "notes\n");
    // The marks stay after the copy.
    EXPECT_TRUE(session_.WaitForText(" Marked:      2")) << session_.CaptureText();

    // M on old.txt: the field offers the panel's directory; D:\ typed over it.
    session_.SendKeys("End");
    ASSERT_TRUE(e2e::WaitUntil([&] { return session_.CaptureText().find("old.txt") != std::string::npos; }));
    session_.SendKeys("m");
    ASSERT_TRUE(session_.WaitForText("Move : old.txt")) << session_.CaptureText();
    session_.SendKeys("Home C-y");
    session_.SendLiteral("D:\\");
    session_.SendKeys("Enter");
    // Another drive letter: the file is copied, then the original goes.
    ASSERT_TRUE(e2e::WaitUntil([&] { return fs::exists(D() / "old.txt") && !fs::exists(session_.Fixture() / "old.txt"); }))
        << session_.CaptureText();
    EXPECT_EQ(e2e::ReadFile(D() / "old.txt"), "old\n");
    EXPECT_TRUE(e2e::WaitUntil([&] { return session_.CaptureText().find("old.txt") == std::string::npos; }))
        << session_.CaptureText();

    session_.SendKeys("M-x");
    ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
}

}  // namespace
