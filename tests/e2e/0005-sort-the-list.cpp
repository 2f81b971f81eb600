// Story 0005: sort the list.
#include "e2e/acceptance_fixture.h"

namespace {

using namespace stories;

TEST_F(AcceptanceTest, Story0005_SortDialogChangesTheOrderOfTheList)
{
    StartProgram();
    ASSERT_TRUE(NamesAre({"docs", "a.txt", "b.txt", "big.bin", "notes.TXT", "readme"})) << session_.CaptureText();

    session_.SendKeys("s");
    ASSERT_TRUE(session_.WaitForText("Sort Mode")) << session_.CaptureText();
    // Descending is ticked here while the names run from a.txt to readme; with Size the same
    // setting puts the largest first.
    EXPECT_NE(session_.CaptureText().find("\u221A  Name"), std::string::npos) << session_.CaptureText();
    EXPECT_NE(session_.CaptureText().find("\u221A  - Descending"), std::string::npos) << session_.CaptureText();
    // Size right after the start is descending: largest first, the directory (0) last.
    session_.SendKeys("s");
    // The sizes are 1,234,567, 300, 10, 6, 3 and 0: no two are equal, so the whole order can be
    // checked.
    ASSERT_TRUE(NamesAre({"big.bin", "notes.TXT", "b.txt", "a.txt", "readme", "docs"})) << session_.CaptureText();

    session_.SendKeys("s");
    // The tick beside Size shows that the dialog opens with the sort chosen last time.
    ASSERT_TRUE(session_.WaitForText("\u221A  Size")) << session_.CaptureText();
    session_.SendKeys("+");
    ASSERT_TRUE(NamesAre({"docs", "readme", "a.txt", "b.txt", "notes.TXT", "big.bin"})) << session_.CaptureText();

    // Extension: names without one first, then .bin before .TXT/.txt.
    session_.SendKeys("s");
    ASSERT_TRUE(session_.WaitForText("Sort Mode")) << session_.CaptureText();
    session_.SendKeys("e");
    // Just the first three names are compared, since the other three share one extension and their
    // order among themselves is not at issue here.
    ASSERT_TRUE(e2e::WaitUntil([&] {
        const std::vector<std::string> n = Names();
        return n.size() == 6 && n[0] == "docs" && n[1] == "readme" && n[2] == "big.bin";
    })) << session_.CaptureText();

    // Esc leaves the order as it is.
    const std::vector<std::string> before = Names();
    session_.SendKeys("s");
    ASSERT_TRUE(session_.WaitForText("Sort Mode")) << session_.CaptureText();
    session_.SendKeys("Escape");
    // Names read before the dialog has gone could come from a screen on which Esc has not acted
    // yet.
    ASSERT_TRUE(e2e::WaitUntil([&] { return session_.CaptureText().find("Sort Mode") == std::string::npos; }));
    EXPECT_EQ(Names(), before);
    Quit();
}

}  // namespace
