// Story 0006: choose from menus and the key bar.
#include "e2e/acceptance_fixture.h"

namespace {

using namespace stories;

TEST_F(AcceptanceTest, Story0006_MenuChoicesAndKeyBarClicksActAsTheirKeys)
{
    StartProgram();
    // File menu, ninth entry "Toggle File Mark  Space": marks docs and moves down.
    session_.SendKeys("F10");
    ASSERT_TRUE(session_.WaitForText("Toggle File Mark")) << session_.CaptureText();
    session_.SendKeys("Down Down Down Down Down Down Down Down");
    session_.SendKeys("Enter");
    ASSERT_TRUE(PositionIs("   2/6")) << session_.CaptureText();
    EXPECT_TRUE(StatusIs(12, "1")) << session_.CaptureText();

    // Marked menu by its Alt key, "Unmark all Files" by its hot letter.
    session_.SendKeys("M-m");
    ASSERT_TRUE(session_.WaitForText("Unmark all Files")) << session_.CaptureText();
    session_.SendKeys("u");
    ASSERT_TRUE(StatusIs(12, "0")) << session_.CaptureText();

    // Switches menu, Ext. Attributes: the EA-Size column, as Ctrl+X gives it; the
    // check mark follows when the menu opens again.
    session_.SendKeys("M-s");
    ASSERT_TRUE(session_.WaitForText("Ext. Attributes")) << session_.CaptureText();
    session_.SendKeys("x");
    ASSERT_TRUE(e2e::WaitUntil([&] { return Row(2).find("EA-Size") != std::string::npos; })) << session_.CaptureText();
    session_.SendKeys("M-s");
    ASSERT_TRUE(session_.WaitForText("\u221A Ext. Attributes")) << session_.CaptureText();
    session_.SendKeys("Escape");
    // Esc and a following key in one burst would read as an Alt key: let it close first.
    ASSERT_TRUE(e2e::WaitUntil([&] { return session_.CaptureText().find("\u221A Ext. Attributes") == std::string::npos; }));
    session_.SendKeys("C-x");
    ASSERT_TRUE(e2e::WaitUntil([&] { return Row(2).find("Last Write       Size") != std::string::npos; }))
        << session_.CaptureText();

    // A click on "Disk" of the menu bar, then on "Log another Disk": the drive box.
    Click(9, 0);
    ASSERT_TRUE(session_.WaitForText("Log another Disk")) << session_.CaptureText();
    Click(12, 4);
    ASSERT_TRUE(session_.WaitForText("Set Current Drive")) << session_.CaptureText();
    EXPECT_TRUE(session_.WaitForText("Press a letter for selecting a drive")) << session_.CaptureText();
    session_.SendKeys("Escape");
    ASSERT_TRUE(e2e::WaitUntil([&] { return session_.CaptureText().find("Set Current Drive") == std::string::npos; }));

    // The key bar's "? Mask" item opens the mask dialog as "?" does.
    const std::string bar = Row(24);
    const std::size_t mask = bar.find("? Mask");
    ASSERT_NE(mask, std::string::npos) << bar;
    Click(static_cast<int>(mask) + 2, 24);
    ASSERT_TRUE(session_.WaitForText("Specifications")) << session_.CaptureText();
    session_.SendKeys("Escape");
    ASSERT_TRUE(e2e::WaitUntil([&] { return session_.CaptureText().find("Specifications") == std::string::npos; }));
    Quit();
}

}  // namespace
