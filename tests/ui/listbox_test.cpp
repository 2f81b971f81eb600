// List boxes and scroll bars on the virtual terminal: the keys of bar and scroll mode,
// the window and its clearing, horizontal scrolling, the notices, mouse clicks on
// items and bars, the default key bar, WinListBox.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "os2/vterm.h"
#include "support/screen_test_support.h"
#include "ui/box.h"
#include "ui/listbox.h"

namespace {

// LINE_ATTR and BAR_ATTR must differ: BarText recognises the selected row by its colour alone.
constexpr std::uint8_t LINE_ATTR = 0x07;
constexpr std::uint8_t BAR_ATTR = 0x70;

using testsupport::Program;
using testsupport::Trim;
using testsupport::Type;
using testsupport::WaitFor;

// Each test starts from a blank screen in colour 0x07, so a cell that differs later was drawn by
// the test or by the list it runs.
class ListBoxTest : public testsupport::ProgramScreenTest {
protected:
    void SetUp() override
    {
        ProgramScreenTest::SetUp();
        ClearScreen(0x07);
    }
};

// Types key and waits until the list reads input again.
void Step(KeyCode key)
{
    // The wait makes the screen checks that follow reliable, since the list has finished drawing
    // by then. Being fatal, a failed assertion here leaves Step but not the test that called it. A
    // key that ends the list must go through Type instead.
    Type(key);
    ASSERT_TRUE(vterm::WaitForInput());
}

// Numbering starts at 1 to match the list's own item numbers, so the text "Item 7" on the screen
// means item 7.
std::vector<std::string> Items(int n, const std::string& prefix = "Item ")
{
    std::vector<std::string> items;
    for (int i = 1; i <= n; ++i) items.push_back(prefix + std::to_string(i));
    return items;
}

// A list of texts in rows 5..14 (10 lines), columns 10..39, scroll bar in column 40.
ListBox TextList(const std::vector<std::string>* texts)
{
    ListBox l;
    // Only the pointer is kept, so the vector must outlive the list. Tests declare it before their
    // Program, which is therefore destroyed first.
    l.items = texts;
    l.count = static_cast<std::int16_t>(texts->size());
    l.left = 10;
    // For the text, right and bottom lie one past the end: 40 - 10 gives 30 columns and 15 - 5
    // gives 10 rows. Column 40 and row 15 are left for the scroll bars.
    l.right = 40;
    l.top = 5;
    l.bottom = 15;
    l.attr = LINE_ATTR;
    l.barAttr = BAR_ATTR;
    // Item numbers count from 1 and vector indexes from 0, hence item - 1. The routine draws in
    // the colour it is handed, so the same code serves plain lines and the bar.
    l.drawLine = [](ListBox& list, int item, int row, int col, std::uint8_t attr) {
        const auto& lines = *static_cast<const std::vector<std::string>*>(list.items);
        const std::string& text = lines[item - 1];
        // The offset is clipped to the length because substr throws when it starts past the end of
        // the string. A text of 3 characters at offset 4 thus gives an empty line.
        const std::size_t from = std::min<std::size_t>(text.size(), list.hOffset);
        const std::uint8_t old = SetAttr(attr);
        PutField(text.substr(from), row, col, list.right - list.left);
        SetAttr(old);
    };
    return l;
}

// The text on the row under the selection bar, "" when no row has the bar colour.
std::string BarText()
{
    // Looks at column 10 only and takes the first match from the top. It reads the screen and not
    // ListBox::current, so the tests check what was really drawn.
    for (int row = 5; row < 15; ++row)
        if (vterm::Attr(row, 10) == BAR_ATTR) return Trim(vterm::Text(row, 10, 30));
    return "";
}
// The top row of the window, which shows how far the view has scrolled whatever the bar does.
std::string FirstLine() { return Trim(vterm::Text(5, 10, 30)); }

TEST_F(ListBoxTest, BarModeKeysWalkTheList)
{
    // With 50 items in 10 lines the last page starts at item 41, the highest first line the cases
    // below can reach.
    const auto texts = Items(50);
    int result = 0;
    int finalCurrent = 0;
    Program program([&] {
        ListBox l = TextList(&texts);
        result = RunListBox(l);
        finalCurrent = l.current;
    });
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(BarText(), "Item 1");
    EXPECT_EQ(FirstLine(), "Item 1");

    struct Case {
        KeyCode key;
        const char* bar;
        const char* first;
    };
    const Case cases[] = {
        {KEY_DOWN, "Item 2", "Item 1"},
        {KEY_END, "Item 10", "Item 1"},       // the last line of the window
        {KEY_DOWN, "Item 11", "Item 2"},      // scrolls one line
        {KEY_PGDN, "Item 21", "Item 12"},
        {KEY_HOME, "Item 12", "Item 12"},     // the first line of the window
        {KEY_UP, "Item 11", "Item 11"},       // scrolls back one line
        {KEY_CTRL_END, "Item 50", "Item 41"},
        {KEY_PGUP, "Item 40", "Item 31"},
        {KEY_PGDN, "Item 50", "Item 41"},     // on the last page: the last item
        {KEY_CTRL_HOME, "Item 1", "Item 1"},
        {KEY_PGDN, "Item 11", "Item 11"},
        {KEY_PGUP, "Item 1", "Item 1"},       // less than a window left: item 1
    };
    for (const Case& c : cases) {
        Step(c.key);
        EXPECT_EQ(BarText(), c.bar) << "key " << c.key;
        EXPECT_EQ(FirstLine(), c.first) << "key " << c.key;
    }
    // Scroll bar: arrows at the ends of column 40, the thumb on the first track cell
    // for item 1 and on the last for the last item.
    EXPECT_EQ(vterm::Char(5, 40), 0x18);
    // The arrows take rows 5 and 14, leaving rows 6 to 13 as the track. The last case above ended
    // on item 1, so the thumb is in row 6.
    EXPECT_EQ(vterm::Char(14, 40), 0x19);
    EXPECT_EQ(vterm::Char(6, 40), 0xDB);
    EXPECT_EQ(vterm::Attr(6, 40), AttrListBar);
    Step(KEY_CTRL_END);
    EXPECT_EQ(vterm::Char(13, 40), 0xDB);
    EXPECT_EQ(vterm::Char(6, 40), 0xB0);

    Type(KEY_ESC);
    // The lambda sets result and finalCurrent on the program's thread after the list returns, so
    // the program has to finish before they are read.
    program.Finish();
    EXPECT_EQ(result, 27);
    EXPECT_EQ(finalCurrent, 50);
}

TEST_F(ListBoxTest, ShortListClearsTheRestOfTheWindow)
{
    // Filling the window with X in a colour the list does not use makes any cell it fails to clear
    // show up in the text or the colour check.
    SetAttr(0x4F);
    for (int row = 5; row < 15; ++row) PutStrAt(std::string(30, 'X'), row, 10);
    const auto texts = Items(3);
    Program program([&] {
        ListBox l = TextList(&texts);
        RunListBox(l);
    });
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(Trim(vterm::Text(5, 10, 30)), "Item 1");
    EXPECT_EQ(Trim(vterm::Text(7, 10, 30)), "Item 3");
    // Three items fill rows 5 to 7. The rows below must be blank and also carry the list's own
    // colour, not the 0x4F they had.
    for (int row = 8; row < 15; ++row) {
        EXPECT_EQ(vterm::Text(row, 10, 30), std::string(30, ' ')) << row;
        EXPECT_EQ(vterm::Attr(row, 10), LINE_ATTR) << row;
    }
    EXPECT_NE(vterm::Char(5, 40), 0x18);  // everything fits: no scroll bar
    Type(KEY_ESC);
}

TEST_F(ListBoxTest, EndOfListNoticeSwallowsTypedKeys)
{
    vterm::SetSleepScale(1.0);  // the notice stays up for its real 400 ms
    const auto texts = Items(5);
    std::mutex m;
    std::vector<KeyCode> seen;
    Program program([&] {
        ListBox l = TextList(&texts);
        l.current = 5;
        // The handler is also prepared for calls with key 0, which are not recorded. Returning 0
        // lets the list act on the key itself, so Down still brings up the notice.
        l.onKey = [&](ListBox&, KeyCode& key, MouseEvent&) {
            if (key != 0) {
                std::lock_guard<std::mutex> lock(m);
                seen.push_back(key);
            }
            return 0;
        };
        RunListBox(l);
    });
    ASSERT_TRUE(vterm::WaitForInput());
    vterm::TypeBytes("\x1b[Bab");  // Down on the last item, then two keys meanwhile
    // Polls the screen because the list is not reading input while the notice is up, so
    // WaitForInput would return only after it has gone.
    EXPECT_TRUE(WaitFor([] { return vterm::Screen().find("End of list reached") != std::string::npos; }));
    const std::string screen = vterm::Screen();
    const std::size_t at = screen.find("End of list reached");
    // This is a second look at the screen, and the notice may have gone since the first, so its
    // colour is checked only if the text is still found.
    if (at != std::string::npos) {
        // Screen lines end in a line feed, so the number of them before the match is the row of
        // the notice. Its colour is then sampled at column 40.
        const auto row = std::count(screen.begin(), screen.begin() + static_cast<std::ptrdiff_t>(at), '\n');
        EXPECT_EQ(vterm::Attr(static_cast<int>(row), 40), AttrError);
    }
    ASSERT_TRUE(vterm::WaitForInput(10000));
    EXPECT_EQ(vterm::Screen().find("End of list reached"), std::string::npos);  // restored
    EXPECT_EQ(BarText(), "Item 5");
    Type(KEY_ESC);
    program.Finish();
    std::lock_guard<std::mutex> lock(m);
    // The typed a and b are missing here: they were dropped during the notice and never reached
    // the handler.
    EXPECT_EQ(seen, (std::vector<KeyCode>{KEY_DOWN, KEY_ESC}));
}

TEST_F(ListBoxTest, TopOfListNotice)
{
    vterm::SetSleepScale(1.0);
    const auto texts = Items(5);
    Program program([&] {
        ListBox l = TextList(&texts);
        RunListBox(l);
    });
    ASSERT_TRUE(vterm::WaitForInput());
    // Type and not Step, because Step would wait until the list reads input again, and by then the
    // notice is gone.
    Type(KEY_UP);
    EXPECT_TRUE(WaitFor([] { return vterm::Screen().find("Top of list reached") != std::string::npos; }));
    ASSERT_TRUE(vterm::WaitForInput(10000));
    Type(KEY_ESC);
}

TEST_F(ListBoxTest, HorizontalScrollAndDefaultKeyBar)
{
    const std::vector<std::string> texts = {"0123456789ABCDEFGHIJ", "abcdefghijklmnopqrst"};
    int offset = -1;
    Program program([&] {
        ListBox l = TextList(&texts);
        // Limits hOffset to 0..4. This is also what brings up the horizontal bar and the "Fast
        // Scroll" entry, as the next test shows by leaving it unset.
        l.hScrollMax = 4;
        RunListBox(l);
        offset = l.hOffset;
    });
    ASSERT_TRUE(vterm::WaitForInput());
    const std::string keys = vterm::Line(24);
    EXPECT_NE(keys.find("ESC Close Box"), std::string::npos) << keys;
    EXPECT_NE(keys.find("Scroll"), std::string::npos) << keys;
    EXPECT_NE(keys.find("Ctrl"), std::string::npos) << keys;
    EXPECT_NE(keys.find("Fast Scroll"), std::string::npos) << keys;
    // The horizontal bar along row 15.
    EXPECT_EQ(vterm::Char(15, 10), 0x1B);
    EXPECT_EQ(vterm::Char(15, 39), 0x1A);

    Step(KEY_CTRL_RIGHT);  // 0 + 10, clipped to 4
    EXPECT_EQ(FirstLine(), "456789ABCDEFGHIJ");
    Step(KEY_RIGHT);  // stays at the maximum
    EXPECT_EQ(FirstLine(), "456789ABCDEFGHIJ");
    // A plain arrow moves one column, from 4 to 3. Ctrl+Left then takes 10 away and stops at 0.
    Step(KEY_LEFT);
    EXPECT_EQ(FirstLine(), "3456789ABCDEFGHIJ");
    Step(KEY_CTRL_LEFT);
    EXPECT_EQ(FirstLine(), "0123456789ABCDEFGHIJ");
    // Leaves the list at offset 4, so the final check tells a kept offset from one that was reset
    // to 0.
    Step(KEY_CTRL_RIGHT);
    Type(KEY_ESC);
    program.Finish();
    EXPECT_EQ(offset, 4);
}

TEST_F(ListBoxTest, KeyBarWithoutHorizontalScrollHasNoFastScroll)
{
    const auto texts = Items(3);
    Program program([&] {
        ListBox l = TextList(&texts);
        RunListBox(l);
    });
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(vterm::Line(24).find("Fast Scroll"), std::string::npos);
    EXPECT_NE(vterm::Char(15, 10), 0x1B);  // no horizontal bar drawn
    Type(KEY_ESC);
}

TEST_F(ListBoxTest, ScrollModeMovesTheView)
{
    const auto texts = Items(30);
    // Atomic because onMove sets it on the program's thread while the test reads it with the list
    // still running.
    std::atomic<int> current{0};
    Program program([&] {
        ListBox l = TextList(&texts);
        l.flags = LB_SCROLL;
        l.onMove = [&](ListBox&, int item) { current = item; };
        RunListBox(l);
    });
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(BarText(), "");  // no bar in scroll mode
    struct Case {
        KeyCode key;
        const char* first;
        int current;
    };
    // The cases build on each other. After the first PgDn the view is items 12 to 21. A second
    // full page would start at 22, but the last page of 30 items starts at 21, so the view stops
    // there with current at 30. Going down, current is the last visible line; going up, it is the
    // first.
    const Case cases[] = {
        {KEY_DOWN, "Item 2", 11},  // the view moves; current is its last line
        {KEY_PGDN, "Item 12", 21},
        {KEY_PGDN, "Item 21", 30}, // the last page
        {KEY_UP, "Item 20", 20},   // current is the first line
        {KEY_HOME, "Item 1", 1},   // as Ctrl+Home
        {KEY_END, "Item 21", 30},  // as Ctrl+End
        {KEY_PGUP, "Item 11", 11},
    };
    for (const Case& c : cases) {
        Step(c.key);
        EXPECT_EQ(FirstLine(), c.first) << "key " << c.key;
        EXPECT_EQ(current.load(), c.current) << "key " << c.key;
    }
    Type(KEY_ESC);
}

TEST_F(ListBoxTest, DoubleClickPassesEnterWithTheItemCurrent)
{
    const auto texts = Items(20);
    int result = 0, chosen = 0, enterOn = 0;
    Program program([&] {
        ListBox l = TextList(&texts);
        // Returning LBK_LEAVE16 ends the list with result 16, while 0 for other keys lets it carry
        // on.
        l.onKey = [&](ListBox& list, KeyCode& key, MouseEvent&) -> int {
            if (key != KEY_ENTER) return 0;
            enterOn = list.current;
            return LBK_LEAVE16;
        };
        result = RunListBox(l);
        chosen = l.current;
    });
    ASSERT_TRUE(vterm::WaitForInput());
    // Row 5 shows item 1, so row 8 is item 4 and row 11, double-clicked below, is item 7.
    vterm::Click(8, 15);  // a single click moves the bar
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(BarText(), "Item 4");
    // The double click lands on an item that is not current yet, so enterOn proves the bar moved
    // before Enter was passed to the handler.
    vterm::DoubleClick(11, 12);
    program.Finish();
    EXPECT_EQ(result, 16);
    EXPECT_EQ(enterOn, 7);
    EXPECT_EQ(chosen, 7);
}

TEST_F(ListBoxTest, HeldPressOnTheTrackPagesUntilTheThumb)
{
    const auto texts = Items(100);
    Program program([&] {
        ListBox l = TextList(&texts);
        RunListBox(l);
    });
    ASSERT_TRUE(vterm::WaitForInput());
    // With item 1 current the thumb starts in row 6, the top of the track, so row 12 is below it.
    vterm::Press(12, 40);  // track below the thumb: PgDn while held
    // The button is still down here. The list reads input again only once the paging has stopped
    // by itself.
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(vterm::Char(12, 40), 0xDB);  // paging stopped with the thumb under the pointer
    // Kept for comparison only: the release must leave the bar where it is, and the click on the
    // arrow must move it.
    const std::string bar = BarText();
    vterm::Release(12, 40);
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(BarText(), bar);
    vterm::Click(5, 40);  // the up arrow
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_NE(BarText(), bar);
    Type(KEY_ESC);
}

// "Q" hands the quit request to the routine the program installed; the list goes on.
TEST_F(ListBoxTest, QuitKeyAsksTheInstalledRoutine)
{
    // Static so that the lambda can use it without a capture. It keeps its value when the test is
    // repeated in one run, hence the reset on the next line.
    static int asked = 0;
    asked = 0;
    // Adding 10 tells a call with 1, which gives 11, from no call at all, which leaves 0.
    SetQuitHandler([](int ask) { asked = ask + 10; });
    const auto texts = Items(3);
    int result = 0;
    Program program([&] {
        ListBox l = TextList(&texts);
        result = RunListBox(l);
    });
    ASSERT_TRUE(vterm::WaitForInput());
    Step('q');
    EXPECT_EQ(asked, 11);
    EXPECT_EQ(BarText(), "Item 1");
    Type(KEY_ESC);
    program.Finish();
    EXPECT_EQ(result, 27);
    // Removes the routine again so that a quit key in a later test does not reach it.
    SetQuitHandler(nullptr);
}

TEST_F(ListBoxTest, EmptyListLeavesWithEsc)
{
    const std::vector<std::string> texts;
    // The -1 cannot be mistaken for the expected 0, the value of current when there is no item to
    // select.
    int result = 0, current = -1;
    Program program([&] {
        ListBox l = TextList(&texts);
        result = RunListBox(l);
        current = l.current;
    });
    ASSERT_TRUE(vterm::WaitForInput());
    // Step checks that the list still reads input after each movement key, although there is
    // nothing to move to.
    Step(KEY_DOWN);
    Step(KEY_PGDN);
    EXPECT_EQ(BarText(), "");
    Type(KEY_ESC);
    program.Finish();
    EXPECT_EQ(result, 27);
    EXPECT_EQ(current, 0);
}

TEST_F(ListBoxTest, WinListBoxFramesHeaderAndFooter)
{
    const auto texts = Items(12);
    int current = 0, key = 0;
    Program program([&] {
        // No window edges and no drawLine are set: WinListBox gets the frame as a BoxRect and
        // still shows the strings.
        ListBox l;
        l.items = &texts;
        l.count = 12;
        l.header = "Header";
        l.footer = "Footer";
        l.attr = 0x1E;
        l.barAttr = 0x70;
        l.current = 3;
        l.onKey = [](ListBox&, KeyCode& k, MouseEvent&) -> int { return k == KEY_ENTER ? LBK_LEAVE16 : 0; };
        current = WinListBox(l, BoxRect{4, 20, 16, 50}, &key);
    });
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(vterm::Char(4, 20), 0xDA);
    EXPECT_EQ(vterm::Char(16, 50), 0xD9);
    EXPECT_EQ(Trim(vterm::Text(5, 21, 29)), "Header");
    // A header adds a dividing line in row 6, joined to both sides of the frame, and the footer
    // adds one in row 14. Both lie inside the frame of rows 4 to 16.
    EXPECT_EQ(vterm::Char(6, 20), 0xC3);
    EXPECT_EQ(vterm::Char(6, 35), 0xC4);
    EXPECT_EQ(vterm::Char(6, 50), 0xB4);
    EXPECT_EQ(vterm::Char(14, 20), 0xC3);
    EXPECT_EQ(vterm::Char(14, 50), 0xB4);
    EXPECT_EQ(Trim(vterm::Text(15, 21, 29)), "Footer");
    // Rows 7..13 hold seven items; the bar is on item 3; the shadow is there.
    EXPECT_EQ(Trim(vterm::Text(7, 21, 29)), "Item 1");
    EXPECT_EQ(vterm::Attr(9, 21), 0x70);
    EXPECT_EQ(Trim(vterm::Text(9, 21, 29)), "Item 3");
    EXPECT_EQ(vterm::Char(7, 50), 0x18);  // the scroll bar runs in the frame column
    Step(KEY_DOWN);
    Type(KEY_ENTER);
    program.Finish();
    // WinListBox returns the current item, moved from 3 to 4 by Down. The code that ended the list
    // comes back through the key pointer.
    EXPECT_EQ(current, 4);
    EXPECT_EQ(key, 16);
}

// ---- Scroll-bar helpers ----------------------------------------------------------------

TEST(ScrollBar, ThumbEndsAndProportion)
{
    // The arrows are in cells 5 and 14, so the thumb has the 8 cells from 6 to 13. Item 25 of 1 to
    // 50 is 24 * 7 / 49 = 3 steps down after truncation, which gives cell 9.
    EXPECT_EQ(ScrollThumb(5, 14, 1, 1, 50), 6);
    EXPECT_EQ(ScrollThumb(5, 14, 50, 1, 50), 13);
    EXPECT_EQ(ScrollThumb(5, 14, 25, 1, 50), 9);
    EXPECT_EQ(ScrollThumb(5, 14, 99, 1, 50), 13);  // clipped
    EXPECT_EQ(ScrollThumb(5, 14, 1, 1, 1), 6);     // a single item
    EXPECT_EQ(ScrollThumb(5, 6, 1, 1, 9), -1);     // no track between the arrows
    // Here the track is 1 to 8, and 30000 * 7 / 32000 is 6 after truncation, which gives cell 7.
    // The product 210000 does not fit in 16 bits.
    EXPECT_EQ(ScrollThumb(0, 9, 30000, 0, 32000), 7);  // no overflow on long lists
}

TEST(ScrollBar, HitTurnsPressesIntoKeys)
{
    // The numbers are the row and column of the first arrow, then those of the last; the flag says
    // whether the bar is vertical.
    const ScrollBarPos vbar{5, 40, 14, 40, true};
    const ScrollBarPos hbar{15, 10, 15, 39, false};
    struct Case {
        const ScrollBarPos* bar;
        int row, col, thumb;
        bool shift;
        int hit;
        KeyCode key;
    };
    // The thumb is a row for the vertical bar and a column for the horizontal one. A press on row
    // 7 with the thumb in row 9 is above it and gives PgUp; row 12 is below it and gives PgDn.
    const Case cases[] = {
        {&vbar, 5, 40, 9, false, 1, KEY_UP},
        {&vbar, 14, 40, 9, false, 1, KEY_DOWN},
        {&vbar, 7, 40, 9, false, 1, KEY_PGUP},
        {&vbar, 12, 40, 9, false, 1, KEY_PGDN},
        {&vbar, 9, 40, 9, false, 1, 0},          // on the thumb
        {&vbar, 5, 40, 9, true, 1, KEY_DOWN},    // left Shift swaps
        {&vbar, 12, 40, 9, true, 1, KEY_PGUP},
        {&vbar, 12, 41, 9, false, 0, 1234},      // beside the bar: nothing
        {&hbar, 15, 10, 20, false, 1, KEY_LEFT},
        {&hbar, 15, 39, 20, false, 1, KEY_RIGHT},
        {&hbar, 15, 12, 20, false, 1, KEY_CTRL_LEFT},
        {&hbar, 15, 30, 20, false, 1, KEY_CTRL_RIGHT},
    };
    for (const Case& c : cases) {
        // ScrollBarHit takes the Shift state from this global and not from the event, so it is set
        // for every case and cleared after the loop.
        LeftShiftDown = c.shift ? 1 : 0;
        MouseEvent ev{};
        ev.fs = MOUSE_BN1_DOWN;
        ev.row = static_cast<std::uint16_t>(c.row);
        ev.col = static_cast<std::uint16_t>(c.col);
        // A value no case expects from a hit. It shows that a miss leaves key untouched, while a
        // press on the thumb sets it to 0.
        KeyCode key = 1234;
        EXPECT_EQ(ScrollBarHit(ev, *c.bar, c.thumb, key), c.hit) << c.row << "," << c.col;
        EXPECT_EQ(key, c.key) << c.row << "," << c.col;
    }
    LeftShiftDown = 0;
    // The event is on the up arrow, but its button flags are zero, so only the missing press can
    // explain the result 0.
    MouseEvent release{};
    release.row = 5;
    release.col = 40;
    KeyCode key = 1234;
    EXPECT_EQ(ScrollBarHit(release, vbar, 9, key), 0);  // a release is no press
}

TEST_F(ListBoxTest, DrawnBarsUseTheirColours)
{
    // The bar runs down column 60 from row 2 to row 11. The returned thumb row is the kind of
    // value ScrollBarHit needs to tell the two sides of the track apart.
    const int thumb = DrawVScrollBar(60, 2, 11, 1, 100);
    EXPECT_EQ(thumb, 3);
    EXPECT_EQ(vterm::Char(2, 60), 0x18);
    EXPECT_EQ(vterm::Attr(2, 60), 0x07);
    EXPECT_EQ(vterm::Char(11, 60), 0x19);
    EXPECT_EQ(vterm::Attr(5, 60), AttrPanelBar);
    EXPECT_EQ(vterm::Char(3, 60), 0xDB);
    EXPECT_EQ(vterm::Attr(3, 60), AttrListBar);
    // Position 8 of 8 puts the thumb in column 19, the last track cell before the arrow in column
    // 20.
    const int hthumb = DrawHScrollBar(20, 0, 20, 8, 8);
    EXPECT_EQ(hthumb, 19);
    EXPECT_EQ(vterm::Char(20, 0), 0x1B);
    EXPECT_EQ(vterm::Char(20, 20), 0x1A);
    EXPECT_EQ(vterm::Char(20, 19), 0xDB);
}

}  // namespace
