// Story 0090: list an archive: V on a zip lists its members, End goes to the last one,
// Esc brings the file panel back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/tmux_harness.h"

namespace {

// A zip of thirty small members, more than fit on the screen at once, is made with the zip command
// and then listed by the program. The test checks the head of the list, jumps to its end and
// leaves it again, using a panel row saved beforehand to recognise the file panel. SetUp must have
// made the archive before the program starts, because the panel is expected to show it at once.
class ListAnArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::TmuxAvailable())
            GTEST_SKIP() << "tmux is not installed (make deps installs it)";
        const std::filesystem::path files = session_.Home() / "files";
        std::filesystem::create_directories(files);
        // Two digits make the shell's alphabetical order of member*.txt the numeric one, so
        // member01 is stored first and member30 last.
        for (int i = 1; i <= 30; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "member%02d.txt", i);
            std::ofstream(files / name, std::ios::binary) << "member " << i << "\n";
        }
        // The cd makes the archive hold bare names without a folder, and -X leaves out the extra
        // file attributes.
        const std::string zip = "cd " + e2e::Quote(files.string()) + " && zip -q -X " +
                                e2e::Quote((session_.Fixture() / "stories.zip").string()) + " member*.txt";
        ASSERT_EQ(std::system(zip.c_str()), 0) << "zip is missing (make test installs it)";
    }
    std::string Row(int row) { return session_.Row(row); }
    e2e::TmuxSession session_;
};

TEST_F(ListAnArchive, Story0090_VListsTheMembersEndGoesToTheLastEscGoesBack)
{
    ASSERT_TRUE(session_.Start(e2e::Quote(KYP_BINARY) + "; echo exit=$?; sleep 60"));
    ASSERT_TRUE(session_.WaitForText("stories.zip")) << session_.CaptureText();
    ASSERT_TRUE(session_.WaitForText("F10Menu")) << session_.CaptureText();
    const std::string panelRow3 = Row(3);

    session_.SendKeys("v");
    ASSERT_TRUE(session_.WaitForText("Org. Size   Arc. Size      Last Write")) << session_.CaptureText();
    EXPECT_TRUE(session_.WaitForText("Name      : stories.zip"));
    EXPECT_TRUE(session_.WaitForText("Type      : ZIP"));
    EXPECT_TRUE(session_.WaitForText("Files     : 30"));
    EXPECT_TRUE(session_.WaitForText("member01.txt"));
    EXPECT_TRUE(session_.WaitForText("Archive: stories.zip"));
    // The 36 lines are the 30 members and six further lines of the listing, so the line count
    // differs from the file count above.
    EXPECT_TRUE(session_.WaitForText("Line :   1/  36"));
    EXPECT_TRUE(session_.WaitForText("View in dump mode"));

    session_.SendKeys("End");
    ASSERT_TRUE(session_.WaitForText("Line :  36/  36")) << session_.CaptureText();
    EXPECT_NE(Row(17).find("member30.txt"), std::string::npos) << session_.CaptureText();
    // The first member has scrolled off. This is read without waiting, as the line counter has
    // already shown that the jump is done.
    EXPECT_EQ(session_.CaptureText().find("member01.txt"), std::string::npos);

    session_.SendKeys("Escape");
    ASSERT_TRUE(e2e::WaitUntil([&] { return Row(3) == panelRow3; })) << session_.CaptureText();
    EXPECT_EQ(session_.CaptureText().find("Org. Size"), std::string::npos);
    session_.SendKeys("M-x");
    ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
}

}  // namespace
