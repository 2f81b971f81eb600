// Story 0010: right click for the popup.
#include "e2e/walk_fixture.h"

namespace {

using namespace stories;

TEST_F(CommandsWalkTest, Story0010_RightClickOpensTheCurrentAndMarkedPopup)
{
    StartProgram();
    // A right click on b.txt (row 5): the cursor goes there and the popup opens at the
    // mouse; with nothing marked its right column is empty.
    Click(20, 5, 2);
    ASSERT_TRUE(Shows(" Current ")) << session_.CaptureText();
    EXPECT_TRUE(PositionIs("   3/6")) << session_.CaptureText();
    EXPECT_NE(Row(5).find("\u250C\u2500 Current \u2500\u252C\u2500 Marked \u2500\u2510"), std::string::npos)
        << session_.CaptureText();
    for (const char* item : {"View", "Edit", "Copy", "Move", "Attribute", "Delete", "Rename", "Ext. Att."})
        EXPECT_NE(session_.CaptureText().find(item), std::string::npos) << item;
    EXPECT_EQ(session_.CaptureText().find("Ctrl-V"), std::string::npos) << session_.CaptureText();
    EXPECT_EQ(Row(24), "Current Entry: b.txt");
    session_.SendKeys("Escape");
    ASSERT_TRUE(Gone(" Current ")) << session_.CaptureText();
    ASSERT_TRUE(e2e::WaitUntil([&] { return Row(24).find("F10Menu") != std::string::npos; }));

    // With a mark the right column holds the keys for the marked entries. A click
    // outside the popup closes it like Esc.
    session_.SendKeys("t");
    ASSERT_TRUE(MarkedCountIs("1")) << session_.CaptureText();
    Click(20, 5, 2);
    ASSERT_TRUE(Shows(" Current ")) << session_.CaptureText();
    for (const char* item : {"Ctrl-V", "Ctrl-C", "Ctrl-M", "Ctrl-A", "Ctrl-D"})
        EXPECT_NE(session_.CaptureText().find(item), std::string::npos) << item;
    Click(10, 18);
    ASSERT_TRUE(Gone(" Current ")) << session_.CaptureText();

    // Near the right edge and the bottom the popup opens to the left and above.
    Click(57, 8, 2);
    ASSERT_TRUE(Shows(" Current ")) << session_.CaptureText();
    EXPECT_TRUE(e2e::WaitUntil([&] {
        // Top row 8 + 9 does not reach row 23; left 57 - 23 = 34.
        const std::string r = Row(8);
        return r.find("\u250C") != std::string::npos && r.substr(0, r.find("\u250C")).size() == 34;
    })) << session_.CaptureText();
    // Choosing an entry closes the popup and runs its key: "Rename" opens the name box,
    // which Esc leaves with the name as it was.
    session_.SendKeys("r");
    ASSERT_TRUE(Gone(" Current ")) << session_.CaptureText();
    ASSERT_TRUE(Shows("New Name:")) << session_.CaptureText();
    session_.SendKeys("Escape");
    ASSERT_TRUE(Gone("New Name:")) << session_.CaptureText();
    session_.SendKeys("Home");
    EXPECT_TRUE(PositionIs("   1/6")) << session_.CaptureText();
    Quit();
}

}  // namespace
