// The file panel's command keys and mouse actions on a real terminal (tmux): the keys
// for marked entries with nothing marked, keys whose work is not part of this program
// yet (they must leave the screen alone), the Current/Marked popup, the hot areas of
// the frame and the split line, and marking with the mouse.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux_harness.h"

namespace {

const std::string kBinary = e2e::Quote(KYP_BINARY);

class CommandsWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::TmuxAvailable())
            GTEST_SKIP() << "tmux is not installed (make deps installs it)";
        const std::filesystem::path c = session_.Fixture();
        std::filesystem::create_directories(c / "docs");
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.log"})
            std::ofstream(c / name) << name << "\n";
    }

    // Sorted by name: docs, a.txt, b.txt, c.txt, d.txt, e.log on rows 3 to 8.
    void StartProgram()
    {
        ASSERT_TRUE(session_.Start(kBinary + "; echo exit=$?; sleep 60"));
        ASSERT_TRUE(e2e::WaitUntil([&] {
            return Row(22).compare(0, 4, "C:\\*") == 0 && Row(24).find("F10Menu") != std::string::npos;
        })) << session_.CaptureText();
        ASSERT_TRUE(PositionIs("   1/6")) << session_.CaptureText();
    }

    std::string Row(int row)
    {
        const std::vector<std::string> rows = session_.Capture();
        return row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : std::string();
    }
    bool PositionIs(const std::string& text)
    {
        return e2e::WaitUntil([&] { return Row(2).substr(50, text.size()) == text; });
    }
    bool Shows(const std::string& text) { return session_.WaitForText(text); }
    // A box opened by a click is gone; the loop then still gives that click 100 ms to
    // become a double click and drops mouse events meanwhile, so wait that out too.
    bool Gone(const std::string& text)
    {
        const bool gone = e2e::WaitUntil([&] { return session_.CaptureText().find(text) == std::string::npos; });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return gone;
    }
    // Rows 1 to 24: everything but the clock.
    std::string ScreenBelowClock()
    {
        std::vector<std::string> rows = session_.Capture();
        std::string text;
        for (std::size_t r = 1; r < rows.size(); ++r)
            text += rows[r] + "\n";
        return text;
    }
    bool Marked(int row) { return Row(row).compare(0, 3, "\u25BA") == 0; }
    // The count of marked files in the status panel (row 12, after its colon).
    std::string MarkedCount()
    {
        const std::string r = Row(12);
        const std::size_t colon = r.rfind(':');
        if (colon == std::string::npos)
            return {};
        const std::size_t first = r.find_first_not_of(' ', colon + 1);
        return first == std::string::npos ? std::string() : r.substr(first);
    }
    bool MarkedCountIs(const std::string& n)
    {
        return e2e::WaitUntil([&] { return MarkedCount() == n; });
    }

    // A press and its release as a hand makes them, the release a moment later.
    // button: 0 left, 2 right; modifiers add 4 (Shift) or 16 (Ctrl).
    void Click(int col, int row, int button = 0)
    {
        const std::string at = std::to_string(button) + ";" + std::to_string(col + 1) + ";" + std::to_string(row + 1);
        session_.SendLiteral("\x1b[<" + at + "M");
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        session_.SendLiteral("\x1b[<" + at + "m");
        // Let the loop's wait for a second press of a double click pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    void Quit()
    {
        session_.SendKeys("M-x");
        ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
    }

    e2e::TmuxSession session_;
};

TEST_F(CommandsWalkTest, KeysForMarkedEntriesSayThatNothingIsSelected)
{
    StartProgram();
    // Ctrl+A, Ctrl+C, Ctrl+F, Ctrl+V, Ctrl+D, Ctrl+F7, Ctrl+F6, Ctrl+P.
    for (const char* key : {"C-a", "C-c", "C-f", "C-v", "C-d", "C-F7", "C-F6", "C-p"}) {
        SCOPED_TRACE(key);
        session_.SendKeys(key);
        ASSERT_TRUE(Shows("No entries selected")) << session_.CaptureText();
        session_.SendKeys("Enter");
        ASSERT_TRUE(Gone("No entries selected")) << session_.CaptureText();
        EXPECT_TRUE(PositionIs("   1/6"));
        EXPECT_EQ(MarkedCount(), "0");
    }
    Quit();
}

TEST_F(CommandsWalkTest, KeysOfWorkNotInThisProgramLeaveTheScreenAsItWas)
{
    StartProgram();
    // One file marked and the cursor on a file, so that no key stops at its condition.
    session_.SendKeys("Down t");
    ASSERT_TRUE(PositionIs("   3/6")) << session_.CaptureText();
    ASSERT_TRUE(MarkedCountIs("1")) << session_.CaptureText();
    const std::string before = ScreenBelowClock();
    // View, edit, rename, delete, copy, move, get, case, make directory, EAs, zoom,
    // trees, command processor, help, format, attach, detach, ASCII table, system
    // info, jump, File Find, execute, and the marked-entry forms of the same.
    for (const char* key : {"v", "e", "r", "d", "c", "m", "g", "a", "F7", "S-F7", "F8", "x", "z", "M-z", "F9", "M-t",
                            "M-r", "o", "F1", "q", "j", "k", "M-a", "C-F12", "F4", "C-s", "M-Enter", "Enter",
                            "C-a", "C-c", "C-v", "C-f", "C-d", "C-F7", "C-F6"}) {
        SCOPED_TRACE(key);
        session_.SendKeys(key);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(ScreenBelowClock(), before) << session_.CaptureText();
    }
    // Still at the keyboard's command.
    session_.SendKeys("Down");
    EXPECT_TRUE(PositionIs("   4/6")) << session_.CaptureText();
    Quit();
}

TEST_F(CommandsWalkTest, RightClickOpensTheCurrentAndMarkedPopup)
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
    // Choosing an entry closes the popup and runs its key: "Rename" has no work here.
    session_.SendKeys("r");
    ASSERT_TRUE(Gone(" Current ")) << session_.CaptureText();
    session_.SendKeys("Home");
    EXPECT_TRUE(PositionIs("   1/6")) << session_.CaptureText();
    Quit();
}

TEST_F(CommandsWalkTest, HotAreasOfTheFrameAndTheSplitLineGiveTheirKeys)
{
    StartProgram();
    // Row 2 over the list: F2, the next date kind.
    Click(10, 2);
    ASSERT_TRUE(e2e::WaitUntil([&] { return Row(2).find("Last Access") != std::string::npos; })) << session_.CaptureText();
    // Row 2 of the status panel: "?", the masks.
    Click(65, 2);
    ASSERT_TRUE(Shows("Specifications")) << session_.CaptureText();
    session_.SendKeys("Escape");
    ASSERT_TRUE(Gone("Specifications"));
    // Row 3 right: Alt+L, the volume label; row 3 left: "L", the drive box.
    Click(72, 3);
    ASSERT_TRUE(Shows("Rename Volume Label")) << session_.CaptureText();
    session_.SendKeys("Escape");
    ASSERT_TRUE(Gone("Rename Volume Label"));
    Click(62, 3);
    ASSERT_TRUE(Shows("Set Current Drive")) << session_.CaptureText();
    session_.SendKeys("Escape");
    ASSERT_TRUE(Gone("Set Current Drive"));
    // The frame column between them is no hot area.
    Click(59, 3);
    EXPECT_FALSE(session_.WaitForText("Set Current Drive", 400)) << session_.CaptureText();
    // Row 18 right: Alt+C, the confirmation switch.
    ASSERT_TRUE(Shows("Confirm: ON")) << session_.CaptureText();
    Click(72, 18);
    ASSERT_TRUE(Shows("Confirm: OFF")) << session_.CaptureText();
    // Row 18 left: Ctrl+Enter while one panel shows; in split screen the panel switch.
    Click(62, 18);
    ASSERT_TRUE(e2e::WaitUntil([&] { return Row(12).find("\u2524") != std::string::npos; })) << session_.CaptureText();
    ASSERT_TRUE(Shows("List #1")) << session_.CaptureText();
    Click(62, 18);
    ASSERT_TRUE(Shows("List #2")) << session_.CaptureText();
    // A click in the inactive panel's list (panel 1, rows 3 to 11) switches back.
    Click(20, 5);
    ASSERT_TRUE(Shows("List #1")) << session_.CaptureText();
    // The split line: Ctrl+Enter, one panel again.
    Click(20, 12);
    ASSERT_TRUE(e2e::WaitUntil([&] { return Row(12).find("\u2524") == std::string::npos; })) << session_.CaptureText();
    Quit();
}

TEST_F(CommandsWalkTest, MouseMarksInColumnZeroAsAShiftRunAndWithCtrl)
{
    StartProgram();
    // Column 0 toggles the mark and leaves the cursor where it is.
    Click(0, 5);
    ASSERT_TRUE(MarkedCountIs("1")) << session_.CaptureText();
    EXPECT_TRUE(Marked(5));
    EXPECT_TRUE(PositionIs("   1/6"));
    Click(0, 5);
    ASSERT_TRUE(MarkedCountIs("0")) << session_.CaptureText();
    // A plain click on a name moves the cursor there and marks nothing.
    Click(20, 7);
    EXPECT_TRUE(PositionIs("   5/6")) << session_.CaptureText();
    EXPECT_EQ(MarkedCount(), "0");

    // a.txt marked; a Shift+click on e.log marks e.log, d.txt, c.txt and b.txt and
    // stops at the marked a.txt.
    Click(0, 4);
    ASSERT_TRUE(MarkedCountIs("1")) << session_.CaptureText();
    Click(20, 8, 4);
    ASSERT_TRUE(MarkedCountIs("5")) << session_.CaptureText();
    for (int row = 4; row <= 8; ++row)
        EXPECT_TRUE(Marked(row)) << row;
    EXPECT_FALSE(Marked(3));
    EXPECT_TRUE(PositionIs("   5/6")) << session_.CaptureText();

    // Ctrl+U unmarks all; Home is a key without modifiers, so the Shift of the last
    // click no longer counts. Then Ctrl+click on a name toggles without moving.
    session_.SendKeys("C-u");
    ASSERT_TRUE(MarkedCountIs("0")) << session_.CaptureText();
    session_.SendKeys("Home");
    ASSERT_TRUE(PositionIs("   1/6")) << session_.CaptureText();
    Click(20, 6, 16);
    ASSERT_TRUE(MarkedCountIs("1")) << session_.CaptureText();
    EXPECT_TRUE(Marked(6));
    EXPECT_TRUE(PositionIs("   1/6"));
    Click(20, 6, 16);
    ASSERT_TRUE(MarkedCountIs("0")) << session_.CaptureText();
    Quit();
}

}  // namespace
