/*
 * Drives the text splitter, button rows and message boxes on a virtual terminal and checks the
 * cells, attributes and key codes that come out. Drawing calls run straight in the test body, with
 * keys queued beforehand where one waits. Boxes that ask run inside a Program while the test waits
 * for input, looks at the screen and only then types or clicks. Results are read once the
 * Program's block has closed or Finish has returned. Cells are 0-based row and column, and frame
 * corners are compared as code page 437 bytes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/console.h"
#include "base/memory.h"
#include "base/messages.h"
#include "os2/vterm.h"
#include "support/screen_test_support.h"
#include "ui/box.h"

namespace {

using testsupport::ColumnOf;
using testsupport::Program;
using testsupport::QueueKey;
using testsupport::WaitFor;

class BoxTest : public testsupport::ProgramScreenTest {
protected:
    // The base set-up comes first, then every cell is cleared to 0x07. Later checks count on that
    // background, for instance those that expect row 12 to read as an empty string.
    void SetUp() override
    {
        ProgramScreenTest::SetUp();
        ClearScreen(0x07);
    }
};

// SGR mouse reports, 0-based cells: press, motion with button 1 held, release.
std::string Sgr(int code, int row, int col, char final)
{
    // SGR reports are 1-based and put the column before the row, so a press on row 11, column 27
    // becomes ESC [ < 0 ; 28 ; 12 M.
    return "\x1b[<" + std::to_string(code) + ";" + std::to_string(col + 1) + ";" + std::to_string(row + 1) + final;
}
void PressAt(int row, int col) { vterm::TypeBytes(Sgr(0, row, col, 'M')); }
// 32 is the motion flag added to button code 0. A release keeps code 0 and differs from a press
// only in its lower-case final letter.
void DragTo(int row, int col) { vterm::TypeBytes(Sgr(32, row, col, 'M')); }
void ReleaseAt(int row, int col) { vterm::TypeBytes(Sgr(0, row, col, 'm')); }

// ---- Text markup -----------------------------------------------------------------------

TEST(BoxText, LinesAndCuts)
{
    // Two bars in a row enclose an empty line, so the result has three entries, not two.
    auto lines = SplitBoxText("A||B");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "A");
    EXPECT_EQ(lines[1].text, "");
    EXPECT_EQ(lines[2].text, "B");

    // A line holds at most 70 characters: 75 splits into 70 and 5. The flags mark the joint from
    // both sides, cutAfter on the first piece and cutBefore on the second, while the outer ends
    // stay unmarked.
    lines = SplitBoxText(std::string(75, 'x').c_str());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text.size(), 70u);
    EXPECT_TRUE(lines[0].cutAfter);
    EXPECT_FALSE(lines[0].cutBefore);
    EXPECT_EQ(lines[1].text.size(), 5u);
    EXPECT_TRUE(lines[1].cutBefore);
    EXPECT_FALSE(lines[1].cutAfter);

    lines = SplitBoxText((std::string(150, 'y') + "|end|").c_str());
    ASSERT_EQ(lines.size(), 4u);  // 70, 70, 10, "end"; the final "|" opens no line
    // A middle piece is cut on both sides, so the two flags have to be independent of each other.
    EXPECT_TRUE(lines[1].cutBefore && lines[1].cutAfter);
    EXPECT_EQ(lines[3].text, "end");
    // Empty text still counts as one line, unlike the empty rest after a final bar.
    EXPECT_EQ(SplitBoxText("").size(), 1u);
}

// ---- Boxes --------------------------------------------------------------------------------

TEST_F(BoxTest, ShowMessageSizeAndPlace)
{
    SetAttr(0x07);
    // Minimum sizes of 0 let the text decide: 20 characters plus 5 give width 25, one line plus 3
    // gives height 4. The box is then centred with integer division, left = 39 - 25/2 = 27 and top
    // = 13 - 4/2 = 11. Width and height are distances between opposite borders, so right is 27 +
    // 25 = 52.
    ShowMessage("12345678901234567890", AttrWindow, 0, 0);
    // 25 wide, 4 high at top 11, left 27: the frame spans 11..15 and 27..52.
    EXPECT_EQ(vterm::Char(11, 27), 0xC9);
    EXPECT_EQ(vterm::Char(11, 52), 0xBB);
    EXPECT_EQ(vterm::Char(15, 27), 0xC8);
    EXPECT_EQ(vterm::Char(15, 52), 0xBC);
    EXPECT_EQ(vterm::Attr(11, 27), AttrWindow);
    EXPECT_EQ(vterm::Text(13, 30, 20), "12345678901234567890");  // centred: 40 - 20/2
    EXPECT_EQ(vterm::Attr(13, 30), AttrWindow);
    EXPECT_EQ(vterm::Attr(16, 28), 0x07 & 0x07);  // shadow row
    EXPECT_EQ(GetAttr(), 0x07);  // the current attribute is left alone
    EXPECT_EQ(vterm::Cursor().row, 11);
    EXPECT_EQ(vterm::Cursor().col, 27);

    ClearScreen(0x07);
    ShowMessage(std::string(75, 'x').c_str(), AttrWindow, 0, 0);
    // width 75 at left 2, right 77; the two pieces on rows top + 2 and top + 3.
    const int top = 13 - 5 / 2;
    EXPECT_EQ(vterm::Char(top, 2), 0xC9);
    EXPECT_EQ(vterm::Char(top, 77), 0xBB);
    EXPECT_EQ(vterm::Text(top + 2, 5, 70), std::string(70, 'x'));
    // 0x1A, a right arrow in code page 437, marks the cut. It closes the first row at column 76,
    // just inside the border at 77, and opens the second at column 3, just inside the border at 2.
    EXPECT_EQ(vterm::Char(top + 2, 76), 0x1A);
    EXPECT_EQ(vterm::Char(top + 3, 3), 0x1A);
    // Six cells are compared so that the blank after the five remaining characters (75 - 70) is
    // checked too.
    EXPECT_EQ(vterm::Text(top + 3, 5, 6), "xxxxx ");  // the continuation starts in the same column
}

TEST_F(BoxTest, FormBoxKeepsOffTheKeyBar)
{
    std::string text;
    for (int i = 0; i < 15; ++i) text += "line|";
    BoxRect r;
    // The final bar opens no line, so the text has 15 lines and the box is 15 + 7 = 22 high.
    // Centring alone would give top 13 - 11 = 2 and bottom 24; the box moves up one row instead of
    // shrinking.
    FormBox(text.c_str(), AttrWindow, 0, 0, r);
    EXPECT_EQ(r.top, 1);  // 22 high: top 2 would put the bottom on row 24
    EXPECT_EQ(r.bottom, 23);
    EXPECT_EQ(vterm::Char(1, r.left), 0xC9);
    EXPECT_EQ(vterm::Char(23, r.left), 0xC8);

    // The 14 characters need less room than the minimum passed in, so 42 x 9 wins. Half of 9 is
    // rounded down, which puts the top at 13 - 4 = 9.
    FormBox("Quit KYP/2   ?", AttrWindow, 42, 9, r);
    EXPECT_EQ(r.right - r.left, 42);
    EXPECT_EQ(r.bottom - r.top, 9);
    EXPECT_EQ(r.left, 39 - 21);
    EXPECT_EQ(r.top, 13 - 4);
}

TEST_F(BoxTest, LayoutButtonsWorkedExample)
{
    // Three buttons of widths 8, 8 and 8 from left column 0: gap (80 - 24) / 4 = 14 is
    // cut to 5 and the row moves right by (14 - 5) * 4 / 2 = 18, so they start at 23, 36
    // and 49. The standard Yes, No, Cancel row (7, 6, 10) works out to 23, 35, 46.
    const struct {
        const char* labels[3];
        // The "~" marks take no cell and the frame adds two. " ~Abc~  " shows 6 characters and is
        // 8 wide, " ~Cancel~ " shows 8 and is 10 wide.
        int widths[3];
        int lefts[3];
    } rows[] = {
        {{" ~Abc~  ", " ~Def  ", "  ~Ghi "}, {8, 8, 8}, {23, 36, 49}},
        {{" ~Yes ", " ~No ", " ~Cancel~ "}, {7, 6, 10}, {23, 35, 46}},
    };
    for (const auto& r : rows) {
        ClearScreen(0x07);
        // A null list starts a new one, and passing a button appends to the list it belongs to.
        // Row 20 is the label row, so the frame lies on 19 and 21. The column given here is 0
        // because BL_DISTRIBUTE works out the real ones.
        Button* first = AddButton(nullptr, r.labels[0], 'A', 20, 0, 0);
        Button* second = AddButton(first, r.labels[1], 'D', 20, 0, BF_DEFAULT);
        AddButton(second, r.labels[2], 'G', 20, 0, 0);
        // The style has to be chosen before LayoutButtons, which draws the buttons in the colours
        // in force at that moment.
        SetButtonStyle(4);
        LayoutButtons(first, 0, 0, 0, BL_FRAMED | BL_DISTRIBUTE);
        int i = 0;
        for (Button* b = first; b; b = b->next, ++i) {
            EXPECT_EQ(b->width, r.widths[i]) << r.labels[i];
            EXPECT_EQ(b->left, r.lefts[i]) << r.labels[i];
            EXPECT_EQ(b->right, r.lefts[i] + r.widths[i] - 1) << r.labels[i];
            EXPECT_EQ(b->top, 19);
            EXPECT_EQ(b->bottom, 21);
            EXPECT_EQ(vterm::Char(19, b->left), i == 1 ? 0xC9 : 0xDA) << "double frame only for the default";
            EXPECT_EQ(vterm::Char(21, b->right), i == 1 ? 0xBC : 0xD9);
        }
        FreeButtons(second);  // any button of the list frees all
    }

    ClearScreen(0x07);
    Button* first = AddButton(nullptr, " ~Abc~  ", 'A', 20, 0, 0);
    Button* second = AddButton(first, " ~Def  ", 'D', 20, 0, BF_DEFAULT);
    AddButton(second, "  ~Ghi ", 'G', 20, 0, 0);
    SetButtonStyle(4);
    LayoutButtons(first, 0, 0, 0, BL_FRAMED | BL_DISTRIBUTE);
    // The first button starts at 23 with its frame, so its label fills 24 to 29: a blank, "Abc" on
    // 25 to 27, two blanks. The second starts at 36, which puts its blank on 37, "D" on 38 and "e"
    // on 39.
    EXPECT_EQ(vterm::Text(20, 24, 6), " Abc  ");
    EXPECT_EQ(vterm::Attr(20, 24), AttrButton);
    EXPECT_EQ(vterm::Attr(20, 25), AttrButtonHot);  // "Abc" between the two "~"
    EXPECT_EQ(vterm::Attr(20, 27), AttrButtonHot);
    EXPECT_EQ(vterm::Attr(20, 28), AttrButton);
    EXPECT_EQ(vterm::Attr(20, 38), AttrButtonHot);  // single "~": only "D"
    EXPECT_EQ(vterm::Attr(20, 39), AttrButton);
    EXPECT_EQ(vterm::Attr(19, 36), AttrButton);     // the frame in the face colour

    KeyCode key = KEY_ENTER;
    // ButtonHit answers by rewriting key in place: Enter turns into the key of the button flagged
    // BF_DEFAULT, here the second one.
    ButtonHit(first, key, MouseEvent{});
    EXPECT_EQ(key, 'D');
    FreeButtons(second);  // any button of the list frees all

    // Style colours: 1, 2 and 8, and an unknown style keeps the last one.
    const struct {
        int style;
        std::uint8_t face, hot;
    } styles[] = {{1, 0x1E, 0x1F}, {2, 0x40, 0x4F}, {8, 0x20, 0x2F}, {3, 0x20, 0x2F}, {4, 0x30, 0x3F}};
    // The order of the rows matters. Style 3 is the unknown one and must come right after 8, whose
    // colours 0x20 and 0x2F it is expected to keep.
    for (const auto& s : styles) {
        // Without BL_DISTRIBUTE the button stays at row 5, column 10, and without a frame its
        // label starts in that very cell. "~X" therefore shows the hot colour there, while "X~Y"
        // below puts an unmarked letter in the same cell and shows the face colour.
        Button* b = AddButton(nullptr, "~X", 'X', 5, 10, 0);
        SetButtonStyle(s.style);
        LayoutButtons(b, 0, 0, 0, 0);
        EXPECT_EQ(vterm::Attr(5, 10), s.hot) << s.style;
        EXPECT_EQ(b->width, 1);
        FreeButtons(b);
        b = AddButton(nullptr, "X~Y", 'X', 5, 10, 0);
        // SetButtonStyle is not called again: the style outlives the freed list and applies to the
        // next one.
        LayoutButtons(b, 0, 0, 0, 0);
        EXPECT_EQ(vterm::Attr(5, 10), s.face) << s.style;
        FreeButtons(b);
    }
}

TEST_F(BoxTest, StandardButtonsBothColumns)
{
    // Asking for all seven buttons shows their fixed order, whatever the default is. Execute and
    // OK share key 13, so a key code alone does not tell those two apart.
    Button* b = StdButtons(0x7F, SB_NO, 4, 10, 0);
    const char* labels[] = {" ~Yes ", " ~Execute~ ", " ~Rest without confirm ", " ~OK~ ", " ~No ", " ~Compare ", " ~Cancel~ "};
    const KeyCode keys[] = {89, 13, 82, 13, 78, 67, 27};
    int i = 0;
    for (Button* p = b; p; p = p->next, ++i) {
        // Stops the test before an unexpected extra button would index past the arrays.
        ASSERT_LT(i, 7);
        EXPECT_EQ(p->label, labels[i]);
        EXPECT_EQ(p->key, keys[i]);
        EXPECT_EQ(p->flags, i == 4 ? BF_DEFAULT : 0);
    }
    EXPECT_EQ(i, 7);
    FreeButtons(b);

    // The same mask yields only five buttons here: Rest and Compare have no place in this set. Yes
    // and No carry extra blanks, and the row stays 0 until a later layout.
    b = StdButtonsUnplaced(0x7F, SB_OK);
    const char* unplaced[] = {" ~Yes  ", " ~Execute~ ", " ~OK~ ", "  ~No  ", " ~Cancel~ "};
    i = 0;
    for (Button* p = b; p; p = p->next, ++i) {
        ASSERT_LT(i, 5);
        EXPECT_EQ(p->label, unplaced[i]);
        EXPECT_EQ(p->row, 0);
        EXPECT_EQ(p->flags, i == 2 ? BF_DEFAULT : 0);
    }
    EXPECT_EQ(i, 5);
    FreeButtons(b);

    b = ExecCancelButtons(15, 0);
    EXPECT_EQ(b->key, 13);
    EXPECT_EQ(b->flags, BF_DEFAULT);
    EXPECT_EQ(b->next->key, 27);
    FreeButtons(b);
}

TEST_F(BoxTest, WaitButtonKeys)
{
    Button* b = StdButtons(SB_YES | SB_NO | SB_CANCEL, SB_NO, 4, 10, 0);
    // No Program runs here, so each key must be in the queue before WaitButton is called. Letters
    // match in either case: 'y' comes back as 89, the code of 'Y'.
    QueueKey('x');  // no button has 88: ignored
    QueueKey('y');
    EXPECT_EQ(WaitButton(b), 89);
    // F1 belongs to no button and is passed over; Enter then gives 78, the key of the default
    // button No.
    QueueKey(KEY_F1);
    QueueKey(KEY_ENTER);
    EXPECT_EQ(WaitButton(b), 78);
    QueueKey(KEY_ESC);
    EXPECT_EQ(WaitButton(b), 27);
    FreeButtons(b);

    MouseEvent e{};
    e.row = 5;
    e.col = 7;
    // The bounds are top, left, bottom, right, and all four are inclusive: a rectangle of the
    // single cell (5, 7) contains the point. The next two rectangles miss it by one row and by one
    // column.
    EXPECT_EQ(PointInRect(e, 5, 7, 5, 7), 1);
    EXPECT_EQ(PointInRect(e, 6, 0, 9, 79), 0);
    EXPECT_EQ(PointInRect(e, 0, 8, 24, 79), 0);
}

// The asking boxes flush both queues before they wait, so the keys are typed once the
// box is up.
TEST_F(BoxTest, ConfirmationBoxesAnswer)
{
    struct Key {
        std::uint8_t ch, scan;
    };
    const Key x{'x', 0x2D}, y{'y', 0x15}, n{'n', 0x31}, r{'r', 0x13}, enter{13, 0x1C}, esc{27, 0x01};
    const struct {
        const char* what;
        // Held as a function so that the box opens only when the Program calls it, not while the
        // table is being built.
        std::function<int()> box;
        // Typed in order. Just the last one may close the box; those before it must leave it open
        // and waiting.
        std::vector<Key> keys;
        int result;
        const char* shown;
    } cases[] = {
        {"AskContinue x then y", [] { return AskContinue(); }, {x, y}, 1, "Continue ?"},
        {"AskContinue Enter is Yes", [] { return AskContinue(); }, {enter}, 1, "Continue ?"},
        {"AskContinue No", [] { return AskContinue(); }, {n}, 0, "Continue ?"},
        {"AskContinue Esc", [] { return AskContinue(); }, {esc}, 0, "Continue ?"},
        {"AskYesNo default No", [] { return AskYesNo("Delete ?", SB_NO, AttrWindow, 4); }, {enter}, 78, "Delete ?"},
        {"AskYesNo y", [] { return AskYesNo("Delete ?", SB_NO, AttrWindow, 4); }, {y}, 89, "Delete ?"},
        {"AskYesNo Esc", [] { return AskYesNo("Delete ?", SB_YES, AttrWindow, 4); }, {esc}, 27, "Delete ?"},
        {"MessageOK ignores r", [] { return MessageOK("Done", AttrWindow); }, {r, enter}, 13, "Done"},
        {"MessageOK Esc", [] { return MessageOK("Done", AttrWindow); }, {esc}, 27, "Done"},
    };
    for (const auto& c : cases) {
        // Lies within the area the boxes cover, so the comparison at the end proves that real text
        // is restored and not merely blanks.
        PutStrAt("under the box", 12, 33);
        // Row 0 belongs to the clock.
        auto below = [] {
            std::string rows;
            for (int row = 1; row < 25; ++row) rows += vterm::Line(row) + "\n";
            return rows;
        };
        const std::string before = below();
        // -1 is none of the expected answers, so a box that never delivered a result cannot pass
        // for one that answered 0.
        std::atomic<int> result{-1};
        {
            Program p([&] { result = c.box(); });
            for (const Key& k : c.keys) {
                // Waiting before each key keeps it from being typed ahead and flushed. After an
                // ignored key it also shows that the box is asking again, with its text still on
                // the screen.
                ASSERT_TRUE(vterm::WaitForInput()) << c.what;
                EXPECT_NE(vterm::Screen().find(c.shown), std::string::npos) << c.what;
                vterm::TypeKey(k.ch, k.scan);
            }
        }
        EXPECT_EQ(result.load(), c.result) << c.what;
        EXPECT_EQ(below(), before) << c.what << ": the screen came back";
    }
}

// Size and place of the waiting boxes, the row of their buttons and the default button
// (double frame); each is closed with the key given and returns what is listed.
TEST_F(BoxTest, WaitingBoxLayouts)
{
    const struct {
        const char* what;
        std::function<int()> box;
        // The frame's corner cells. They follow from the size: 42 x 9 gives left 39 - 21 = 18,
        // right 60, top 13 - 4 = 9 and bottom 18.
        int top, left, bottom, right;
        std::uint8_t attr;
        int textRow;
        const char* text;
        int buttonRow;
        std::vector<const char*> buttons;  // in order; the first is the default
        std::uint8_t ch, scan;
        int result;
    } cases[] = {
        // "Continue ?": at least 42 x 9, Yes default, buttons on bottom - 3
        {"AskContinue", [] { return AskContinue(); }, 9, 18, 18, 60, AttrWindow, 11, "Continue ?", 15,
         {"Yes", "No", "Cancel"}, 'n', 0x31, 0},
        // width 42, height 1 + 7: top 13 - 4, buttons on bottom - 3
        {"AskYesNo", [] { return AskYesNo("Delete ?", SB_YES, AttrWindow, 4); }, 9, 18, 17, 60, AttrWindow, 11,
         "Delete ?", 14, {"Yes", "No", "Cancel"}, 13, 0x1C, 89},
        // at least 13 wide: 39 - 6 = 33; OK on bottom - 2
        {"MessageOK", [] { return MessageOK("Done", AttrWindow); }, 9, 33, 17, 46, AttrWindow, 11, "Done", 15,
         {"OK"}, 13, 0x1C, 13},
        // at least 30 x 10: the system's text of 5 is 26 long, so 31 wide; OK on bottom - 3
        {"ErrorBox without text", [] { return ErrorBox(5, "", 0); }, 8, 24, 18, 55, AttrError, 10,
         "SYS0005: Access is denied.", 15, {"OK"}, 27, 0x01, 27},
        // three lines (text, empty line, "Retry ?") still fit the minimum height
        {"ErrorBox asking to retry", [] { return ErrorBox(5, "", EB_RETRY); }, 8, 24, 18, 55, AttrError, 12,
         "Retry ?", 15, {"Yes", "No"}, 'n', 0x31, 78},
    };
    for (const auto& c : cases) {
        ClearScreen(0x07);
        std::atomic<int> result{-1};
        {
            Program p([&] { result = c.box(); });
            ASSERT_TRUE(vterm::WaitForInput()) << c.what;
            EXPECT_EQ(vterm::Char(c.top, c.left), 0xC9) << c.what;
            EXPECT_EQ(vterm::Char(c.bottom, c.right), 0xBC) << c.what;
            EXPECT_EQ(vterm::Attr(c.top, c.left), c.attr) << c.what;
            // Centred text starts half its length left of column 40: "Continue ?" has 10
            // characters and starts at 35, the 26 of the SYS0005 text start at 27.
            EXPECT_EQ(ColumnOf(c.textRow, c.text), 40 - static_cast<int>(std::string_view(c.text).size()) / 2)
                << c.what;
            // Each label must stand to the right of the one before it, which checks the order of
            // the buttons as well as their presence.
            int from = 0;
            for (std::size_t b = 0; b < c.buttons.size(); ++b) {
                const int col = ColumnOf(c.buttonRow, c.buttons[b]);
                ASSERT_GT(col, from) << c.what << " " << c.buttons[b];
                // The label's first letter follows the frame and one blank, so the upper left
                // corner is two columns to the left and one row up.
                EXPECT_EQ(vterm::Char(c.buttonRow - 1, col - 2), b == 0 ? 0xC9 : 0xDA) << c.what << " " << c.buttons[b];
                EXPECT_EQ(vterm::Attr(c.buttonRow, col), AttrButtonHot) << c.what;
                from = col;
            }
            vterm::TypeKey(c.ch, c.scan);
        }
        EXPECT_EQ(result.load(), c.result) << c.what;
    }
}

TEST_F(BoxTest, AskYesRestNoCancelOnScreen)
{
    std::atomic<int> result{0};
    // Atomic because the test reads it while the Program is still inside the box.
    std::atomic<int> buttonRow{0};
    {
        Program p([&] {
            BoxRect r;
            // The caller draws the question itself and passes on only the row for the buttons. The
            // minimum of 60 x 9 puts the bottom on 18, hence row 15.
            FormBox("Overwrite ?", AttrWindow, 60, 9, r);
            buttonRow = r.bottom - 3;
            result = AskYesRestNoCancel(r.bottom - 3, SB_YES, 4);
        });
        ASSERT_TRUE(vterm::WaitForInput());
        EXPECT_EQ(buttonRow.load(), 15);
        const std::string row = vterm::Line(buttonRow.load());
        EXPECT_NE(row.find("Yes"), std::string::npos) << row;
        EXPECT_NE(row.find("Rest without confirm"), std::string::npos) << row;
        EXPECT_NE(row.find("No"), std::string::npos) << row;
        EXPECT_NE(row.find("Cancel"), std::string::npos) << row;
        vterm::TypeKey('r', 0x13);
    }
    EXPECT_EQ(result.load(), 82);
}

TEST_F(BoxTest, ErrorBoxTexts)
{
    // These codes return 0 at once without a box. The calls can therefore run in the test body
    // with no key queued; a box would wait for an answer here.
    EXPECT_EQ(ErrorBox(18, "C:\\X", 0), 0);
    EXPECT_EQ(ErrorBox(0, "C:\\X", 0), 0);
    EXPECT_EQ(ErrorBox(-27, "C:\\X", 0), 0);
    EXPECT_EQ(vterm::Line(12), "");  // nothing shown

    KeyCode result = 0;
    {
        Program p([&] { result = ErrorBox(2, "C:\\DATA\\MISSING.TXT", EB_CONTINUE); });
        ASSERT_TRUE(vterm::WaitForInput());
        const std::string screen = vterm::Screen();
        // caller's text, empty line, the system's text (its line break kept), empty line, question
        const std::size_t callerAt = screen.find("C:\\DATA\\MISSING.TXT");
        ASSERT_NE(callerAt, std::string::npos) << screen;
        // The search needs no bound, since the check above has already found the text on the
        // screen.
        int row = 0;
        while (vterm::Line(row).find("MISSING") == std::string::npos) ++row;
        // Line returns UTF-8, and the three bytes are the double vertical border. A row made up of
        // nothing but blanks and those bytes is the empty line inside the frame.
        EXPECT_EQ(vterm::Line(row + 1).find_first_not_of(" \xe2\x95\x91"), std::string::npos);
        EXPECT_NE(vterm::Line(row + 2).find("SYS0002: The file cannot be found."), std::string::npos);
        EXPECT_NE(vterm::Line(row + 3).find("Check the name, the path and the drive."), std::string::npos);
        EXPECT_NE(vterm::Line(row + 5).find("Continue ?"), std::string::npos);
        // the code on the bottom border and the Yes/No buttons
        int bottom = row;
        while (vterm::Char(bottom, 40) != 0xCD && bottom < 24) ++bottom;
        int left = 0;
        while (vterm::Char(bottom, left) != 0xC8) ++left;
        // The code is padded to five digits with a blank on either side and starts two cells right
        // of the corner.
        EXPECT_EQ(vterm::Text(bottom, left + 2, 7), " 00002 ");
        EXPECT_EQ(vterm::Attr(row, 40), AttrError);
        const std::string buttons = vterm::Line(bottom - 3);
        EXPECT_NE(buttons.find("Yes"), std::string::npos) << buttons;
        EXPECT_NE(buttons.find("No"), std::string::npos) << buttons;
        // EB_CONTINUE replaces the OK button with Yes and No. Enter then returns 89, so Yes is the
        // default.
        EXPECT_EQ(buttons.find("OK"), std::string::npos) << buttons;
        EXPECT_NE(vterm::Output().find('\a'), std::string::npos);  // the beep
        vterm::TypeKey(13, 0x1C);
    }
    EXPECT_EQ(result, 89);
    EXPECT_EQ(vterm::Line(12), "");  // the screen came back

    {
        // A caller's text of blanks alone counts as no text, so no line and no separating empty
        // line is spent on it.
        Program p([&] { result = ErrorBox(5, "   ", 0); });
        ASSERT_TRUE(vterm::WaitForInput());
        int row = 0;
        while (row < 25 && vterm::Line(row).find("SYS0005") == std::string::npos) ++row;
        ASSERT_LT(row, 25);
        // no caller text: the system's text is the first line, right below the frame's top + 1
        EXPECT_NE(vterm::Char(row - 2, 40), ' ');
        EXPECT_EQ(vterm::Char(row - 2, 40), 0xCD);
        EXPECT_NE(vterm::Screen().find("OK"), std::string::npos);
        vterm::TypeKey(27, 0x01);
    }
    EXPECT_EQ(result, 27);
}

// A press on a button follows the pointer: dragged off and released elsewhere nothing is
// chosen; dragged back and released on it, it is.
TEST_F(BoxTest, ClickDraggedOffAndBack)
{
    std::atomic<int> result{0};
    Button* buttons = nullptr;
    int row = 0, yesCol = 0, noCol = 0;
    // Set only after row and the two columns are filled in. Those are plain ints, so the test must
    // see ready before it reads them.
    std::atomic<bool> ready{false};
    Program p([&] {
        buttons = StdButtons(SB_YES | SB_NO, SB_YES, 4, 12, 0);
        row = buttons->row;
        yesCol = buttons->left + 2;
        noCol = buttons->next->left + 2;
        ready = true;
        result = WaitButton(buttons);
        // Packs both answers into one number: No and then Yes give 78 * 1000 + 89 = 78089. While
        // the first wait is still going on the value stays 0, which the check after the first
        // release relies on.
        result = result * 1000 + WaitButton(buttons);
        FreeButtons(buttons);
    });
    ASSERT_TRUE(WaitFor([&] { return ready.load(); }));
    ASSERT_TRUE(vterm::WaitForInput());
    // Sampled after the buttons are drawn and before the first press, as the reference for "dark"
    // from here on.
    const std::uint8_t normal = vterm::Attr(row, yesCol);

    PressAt(row, yesCol);
    // The redraw happens on the Program's side some time after the bytes are typed, so the colour
    // is polled instead of read once.
    EXPECT_TRUE(WaitFor([&] { return vterm::Attr(row, yesCol) == 0x0F; })) << "lit while pressed";
    DragTo(row + 4, yesCol);
    EXPECT_TRUE(WaitFor([&] { return vterm::Attr(row, yesCol) == normal; })) << "dark when off";
    ReleaseAt(row + 4, yesCol);
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(result.load(), 0) << "released off the button: nothing chosen";

    PressAt(row, noCol);  // the first wait ends with No
    ReleaseAt(row, noCol);
    ASSERT_TRUE(vterm::WaitForInput());

    PressAt(row, yesCol);
    EXPECT_TRUE(WaitFor([&] { return vterm::Attr(row, yesCol) == 0x0F; }));
    DragTo(row, yesCol + 20);
    EXPECT_TRUE(WaitFor([&] { return vterm::Attr(row, yesCol) == normal; }));
    DragTo(row, yesCol);
    EXPECT_TRUE(WaitFor([&] { return vterm::Attr(row, yesCol) == 0x0F; }));
    ReleaseAt(row, yesCol);
    // The Program lives in the test's own scope here, so it has to be finished explicitly before
    // the second answer is read.
    p.Finish();
    EXPECT_EQ(result.load(), 78 * 1000 + 89);
    EXPECT_EQ(vterm::Attr(row, yesCol), normal);
}

// Key-less key-bar items yield the cursor key of the arrow clicked.
TEST_F(BoxTest, ArrowItems)
{
    KeyCode keys[3] = {};
    std::atomic<bool> ready{false};
    Program p([&] {
        Button* bar = AddButton(nullptr, "\x1b\x1a", 0, 24, 0, 0);
        // Unframed labels start in their own column. The first item's arrows are therefore on
        // columns 0 and 1, and the second's follow the five cells of "Ctrl " on 15 and 16.
        AddButton(bar, "Ctrl \x1b\x1a", 0, 24, 10, 0);
        SetButtonStyle(4);
        LayoutButtons(bar, 0, 0, 0, 0);
        ready = true;
        for (KeyCode& k : keys) {
            MouseEvent e{};
            // ButtonHit turns a click on an arrow into a key code. An event that hits nothing
            // leaves k at 0, and the loop asks for the next one.
            while (k == 0) {
                k = GetEvent("", e, 0);
                ButtonHit(bar, k, e);
            }
        }
        FreeButtons(bar);
    });
    ASSERT_TRUE(WaitFor([&] { return ready.load(); }));
    ASSERT_TRUE(vterm::WaitForInput());
    vterm::Click(24, 1);   // "\x1a" of the first item
    ASSERT_TRUE(vterm::WaitForInput());
    vterm::Click(24, 15);  // "\x1b" of "Ctrl"
    ASSERT_TRUE(vterm::WaitForInput());
    vterm::Click(24, 16);  // "\x1a" of "Ctrl"
    p.Finish();
    EXPECT_EQ(keys[0], KEY_RIGHT);
    EXPECT_EQ(keys[1], KEY_CTRL_LEFT);
    EXPECT_EQ(keys[2], KEY_CTRL_RIGHT);
}

// ---- Messages in boxes -----------------------------------------------------------------------

TEST_F(BoxTest, ProgramMessages)
{
    // The box of a text that cannot be retrieved, as the program installs it.
    SetMissingTextHandler(ShowMissingText);
    KeyCode result = 0;
    {
        // With attribute 0 the box comes up in AttrError; the next block passes AttrWindow and
        // gets that instead.
        Program p([&] { result = ShowProgramMessage(2104, "", 0); });
        ASSERT_TRUE(vterm::WaitForInput());
        const std::string screen = vterm::Screen();
        EXPECT_NE(screen.find("KYP2104: No entries selected"), std::string::npos) << screen;
        int row = 0;
        while (vterm::Line(row).find("KYP2104") == std::string::npos) ++row;
        EXPECT_EQ(vterm::Attr(row, 40), AttrError);
        vterm::TypeKey(13, 0x1C);
    }
    EXPECT_EQ(result, 13);

    {
        Program p([&] { result = ShowProgramMessage(2104, "Copy", AttrWindow); });
        ASSERT_TRUE(vterm::WaitForInput());
        int row = 0;
        while (row < 25 && vterm::Line(row).find("Copy") == std::string::npos) ++row;
        ASSERT_LT(row, 25);
        // The caption takes the first line and an empty line follows, so the message is two rows
        // below it.
        EXPECT_NE(vterm::Line(row + 2).find("KYP2104: No entries selected"), std::string::npos);
        EXPECT_EQ(vterm::Attr(row, 40), AttrWindow);
        vterm::TypeKey(13, 0x1C);
    }

    // A number no component holds: message 2123 first, then "Undetermined Error" in
    // AttrError, the caption dropped.
    {
        // Two boxes appear one after the other, so the test waits and presses Enter twice; the
        // call returns only after the second.
        Program p([&] { result = ShowProgramMessage(3000, "Caption", AttrWindow); });
        ASSERT_TRUE(vterm::WaitForInput());
        EXPECT_NE(vterm::Screen().find("KYP2123: Message text not found"), std::string::npos);
        vterm::TypeKey(13, 0x1C);
        ASSERT_TRUE(vterm::WaitForInput());
        const std::string screen = vterm::Screen();
        EXPECT_NE(screen.find("Undetermined Error"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("Caption"), std::string::npos) << screen;
        int row = 0;
        while (vterm::Line(row).find("Undetermined") == std::string::npos) ++row;
        EXPECT_EQ(vterm::Attr(row, 40), AttrError);
        vterm::TypeKey(13, 0x1C);
    }

    // A text that does not fit the out size is a failed retrieval: message 2123, the
    // system's code, no text.
    std::atomic<int> rc{-1};
    // Filled beforehand to show that a failed retrieval empties the string instead of leaving the
    // old contents.
    std::string text = "junk";
    {
        // A limit of 10 is too small for the message, although number 2104 itself exists. The call
        // returns only after the box about the failure is closed.
        Program p([&] { rc = GetMessageText(2104, text, 10, MSGFILE_KYP); });
        ASSERT_TRUE(vterm::WaitForInput());
        EXPECT_NE(vterm::Screen().find("KYP2123: Message text not found"), std::string::npos);
        vterm::TypeKey(13, 0x1C);
    }
    EXPECT_EQ(rc.load(), ERROR_MR_MSG_TOO_LONG);
    EXPECT_EQ(text, "");
}

}  // namespace
