// Story 0040: empty a diskette with the quick format.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/tmux_harness.h"

namespace {

namespace fs = std::filesystem;

// A real 1440 KB FAT12 image holding two files stands in for the diskette, and the quick format is
// judged from outside the program: by the names mdir lists, by fsck.fat and by the image's own
// bytes. SetUp only prepares the image and folders; the test then starts the program with
// KYP_DRIVES mapping A: to them. The steps build on each other: the refusal on C:, the question
// declined on A:, then the question accepted.
class QuickFormatStory : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed (make deps installs it)";
        if (e2e::RunCommand("command -v mkfs.fat && command -v mcopy && command -v fsck.fat").exitCode != 0)
            GTEST_SKIP() << "dosfstools and mtools are needed";
        img_ = session_.Home() / "floppy.img";
        fd_ = session_.Home() / "fd";
        fs::create_directories(fd_);
        std::ofstream(session_.Fixture() / "local.txt") << "stays\n";
        // 3000 bytes need six 512-byte sectors, so the format has a chain of several sectors to
        // free and not only a directory entry.
        std::ofstream(session_.Home() / "letter.txt") << std::string(3000, 'l');
        const std::string i = "MTOOLS_SKIP_CHECK=1 mcopy -i " + e2e::Quote(img_.string()) + " ";
        // The three commands are joined with &&, so exit code 0 means that the image was made and
        // both files were copied; otherwise the fatal assertion keeps the test body from running.
        ASSERT_EQ(e2e::RunCommand("mkfs.fat -C -F 12 " + e2e::Quote(img_.string()) + " 1440 && " + i +
                                  e2e::Quote((session_.Home() / "letter.txt").string()) + " ::/ && " + i +
                                  e2e::Quote((session_.Fixture() / "local.txt").string()) + " ::/")
                      .exitCode,
                  0);
    }

    std::string Row(int row) { return session_.Row(row); }
    bool RowStartsWith(int row, const std::string& text) { return session_.WaitRowStartsWith(row, text); }
    bool Gone(const std::string& text) { return session_.WaitGone(text); }
    // With -b mdir prints bare paths without header or totals, so an empty root directory gives an
    // empty string.
    std::string Listing()
    {
        return e2e::RunCommand("MTOOLS_SKIP_CHECK=1 mdir -b -i " + e2e::Quote(img_.string()) + " ::/").out;
    }

    e2e::TmuxSession session_;
    fs::path img_, fd_;
};

TEST_F(QuickFormatStory, Story0040_QOnTheDisketteDriveEmptiesItAndOnCSaysWhy)
{
    e2e::TmuxOptions options;
    options.env.push_back({"KYP_DRIVES", "C=" + session_.Fixture().string() + ";A=" + fd_.string() + "," +
                                             img_.string()});
    // The sleep keeps the pane open after the program ends, so that the exit code can still be
    // read from the screen.
    ASSERT_TRUE(session_.Start(e2e::Quote(KYP_BINARY) + "; echo exit=$?; sleep 60", options));
    ASSERT_TRUE(RowStartsWith(22, "C:\\*")) << session_.CaptureText();
    ASSERT_NE(Listing(), "");

    // Not a diskette drive: the message, and nothing else.
    session_.SendKeys("q");
    ASSERT_TRUE(session_.WaitForText("Current drive must be A: or B:")) << session_.CaptureText();
    session_.SendKeys("Enter");
    ASSERT_TRUE(Gone("Current drive must be")) << session_.CaptureText();

    // To A:, then Q; No is the default, so Enter changes nothing.
    session_.SendKeys("l");
    ASSERT_TRUE(session_.WaitForText("Set Current Drive")) << session_.CaptureText();
    session_.SendKeys("a");
    ASSERT_TRUE(RowStartsWith(22, "A:\\*")) << session_.CaptureText();
    // These bytes serve twice: the whole image must equal them after the declined question, and
    // the first sector must equal them after the format.
    const std::string before = e2e::ReadFile(img_);
    session_.SendKeys("q");
    ASSERT_TRUE(session_.WaitForText("Quick Format Drive A:")) << session_.CaptureText();
    session_.SendKeys("Enter");
    ASSERT_TRUE(Gone("Quick Format Drive A:")) << session_.CaptureText();
    EXPECT_EQ(e2e::ReadFile(img_), before);

    session_.SendKeys("q");
    ASSERT_TRUE(session_.WaitForText("Quick Format Drive A:")) << session_.CaptureText();
    session_.SendKeys("y");
    ASSERT_TRUE(Gone("Quick Format Drive A:")) << session_.CaptureText();
    ASSERT_TRUE(Gone("Quick Formatting")) << session_.CaptureText();
    ASSERT_TRUE(RowStartsWith(22, "A:\\*")) << session_.CaptureText();
    EXPECT_EQ(Listing(), "");
    EXPECT_EQ(e2e::RunCommand("fsck.fat -n " + e2e::Quote(img_.string())).exitCode, 0);
    // The first 512 bytes are the boot sector with the disk's geometry; a quick format clears the
    // tables and the root directory but leaves this sector as it was.
    EXPECT_EQ(e2e::ReadFile(img_).substr(0, 512), before.substr(0, 512));

    session_.SendKeys("M-x");
    ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
}

}  // namespace
