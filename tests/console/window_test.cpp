// Windows and the window stack on the virtual terminal.
#include <string>
#include <vector>

#include "console_fixture.h"

namespace {

using WindowTest = ConsoleScreenTest;

// Allocates a window, checks its empty defaults and fills in the fields; opening and drawing are
// left to the caller. Height and width are distances to the last row and column, not counts:
// height 9 from top 8 ends on row 17, so ten rows are covered.
Window* MakeWindow(int top, int left, int height, int width, std::uint16_t flags, std::uint8_t attr,
                   const char* title = "")
{
    Window* win = nullptr;
    EXPECT_EQ(WinAlloc(win), 0);
    EXPECT_NE(win, nullptr);
    EXPECT_EQ(win->prev, nullptr);
    EXPECT_EQ(win->buttons, nullptr);
    EXPECT_STREQ(win->title, "");
    WinSetTitle(win, title);
    win->top = static_cast<std::int16_t>(top);
    win->left = static_cast<std::int16_t>(left);
    win->height = static_cast<std::int16_t>(height);
    win->width = static_cast<std::int16_t>(width);
    win->flags = flags;
    win->attr = attr;
    win->buttonStyle = 4;
    return win;
}

// Takes the window off the stack, then releases it, so the pointer must not be used afterwards.
// Mode 0 leaves the screen as it is, mode 1 brings back the screen from before the window, and
// mode 2 brings back the area kept by WinSaveArea.
void Close(Window* win, int mode)
{
    WinClose(win, mode);
    WinFree(win);
}

TEST_F(WindowTest, CentredWindowOfNineBySixty)
{
    ClearScreen(0x5F);
    Window* win = MakeWindow(0, 0, 9, 60, WF_CENTER | WF_DOUBLE | WF_SHADOW, 0x1E);
    EXPECT_EQ(WinOpen(win), 0);
    // WF_CENTER replaces the 0, 0 passed in, and WinOpen already stores the computed position in
    // the window.
    EXPECT_EQ(win->top, 8);
    EXPECT_EQ(win->left, 9);
    EXPECT_EQ(WinDraw(win), 0);
    EXPECT_EQ(vterm::Char(8, 9), 0xC9);
    // The opposite corner is at 8 + 9 = 17 and 9 + 60 = 69.
    EXPECT_EQ(vterm::Char(17, 69), 0xBC);
    EXPECT_EQ(vterm::Attr(12, 40), 0x1E);
    // The shadow is the window's outline moved one row down and one column right. Row 18 is
    // therefore dark from column 10 to 70 but not at 9, and column 70 is dark from row 9 but not
    // on row 8.
    EXPECT_EQ(vterm::Attr(18, 10), 0x07);  // shadow row
    EXPECT_EQ(vterm::Attr(18, 70), 0x07);
    EXPECT_EQ(vterm::Attr(18, 9), 0x5F);
    EXPECT_EQ(vterm::Attr(9, 70), 0x07);   // shadow column
    EXPECT_EQ(vterm::Attr(8, 70), 0x5F);
    EXPECT_EQ(GetAttr(), 0x07);
    Close(win, 1);
    EXPECT_EQ(vterm::Attr(12, 40), 0x5F);
    EXPECT_EQ(vterm::Attr(18, 10), 0x5F);
}

TEST_F(WindowTest, NoShadowWhenTheWindowReachesTheLastRowOrColumn)
{
    ClearScreen(0x5F);
    const std::string before = Attrs(0, 0, 80 * 25);
    struct Case {
        // The first window ends on row 20 + 4 = 24, the second on column 60 + 19 = 79, the last of
        // each on the screen.
        int top, left, height, width;
    } cases[] = {{20, 10, 4, 20}, {3, 60, 5, 19}};
    for (const Case& c : cases) {
        Window* win = MakeWindow(c.top, c.left, c.height, c.width, WF_SINGLE | WF_SHADOW, 0x1E);
        WinOpen(win);
        WinDraw(win);
        // The expected picture is the old screen with only the window's own cells recoloured, so a
        // shadow cell anywhere would make the comparison fail.
        std::string expected = before;
        for (int r = c.top; r <= c.top + c.height; ++r)
            for (int col = c.left; col <= c.left + c.width; ++col) expected[static_cast<std::size_t>(r * 80 + col)] = 0x1E;
        EXPECT_EQ(Attrs(0, 0, 80 * 25), expected) << "window at " << c.top << "," << c.left;
        Close(win, 1);
    }
}

TEST_F(WindowTest, LongTitleIsWrittenInFullLeftOfTheWindow)
{
    ClearScreen(0x07);
    const std::string title = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    // The window covers only columns 30 to 40, while the title needs 30 cells and its two blanks.
    // It is neither cut nor moved to fit.
    Window* win = MakeWindow(5, 30, 3, 10, WF_DOUBLE, 0x1E, title.c_str());
    WinOpen(win);
    WinDraw(win);
    // c = 30 + 10/2 - 30/2 = 20: a blank at 19, the title, and a blank after it
    EXPECT_EQ(vterm::Text(5, 19, 32), " " + title + " ");
    EXPECT_EQ(vterm::Attr(5, 19), 0x1E);
    EXPECT_EQ(vterm::Attr(5, 49), 0x1E);
    Close(win, 1);
    // Mode 1 also clears the part of the title that was written outside the window.
    EXPECT_EQ(vterm::Text(5, 19, 32), std::string(32, ' '));
}

TEST_F(WindowTest, ShortTitleStandsBetweenBlanksOnTheFrame)
{
    ClearScreen(0x07);
    Window* win = MakeWindow(2, 10, 4, 20, WF_SINGLE, 0x30, "Copy");
    WinOpen(win);
    WinDraw(win);
    // c = 10 + 10 - 2 = 18
    EXPECT_EQ(vterm::Char(2, 16), 0xC4);
    // The four letters take columns 18 to 21 and the blanks 17 and 22, so the frame line resumes
    // at 16 and 23.
    EXPECT_EQ(vterm::Text(2, 17, 6), " Copy ");
    EXPECT_EQ(vterm::Char(2, 23), 0xC4);
    Close(win, 1);
}

TEST_F(WindowTest, CloseModeOneDiscardsLaterDrawingModeTwoKeepsIt)
{
    for (int mode : {1, 2}) {
        // Mode 2 leaves its window on the screen, so each round starts from a cleared one.
        ClearScreen(0x5F);
        PutStrAt("under", 6, 12);
        Window* win = MakeWindow(5, 10, 4, 20, WF_DOUBLE | WF_SHADOW, 0x1E);
        WinOpen(win);
        WinDraw(win);
        WinPutStr(win, "window", 1, 2, 0x1E);
        // This is the picture mode 2 returns to: it holds the word window but not the later text.
        WinSaveArea(win);
        WinPutStr(win, "changed", 1, 2, 0x4F);  // inside, after the save
        PutStrAt("outside", 20, 0);            // outside, after the window was drawn
        Close(win, mode);
        if (mode == 1) {
            EXPECT_EQ(vterm::Text(6, 12, 5), "under");
            // Mode 1 puts back the whole screen, not just the window's rectangle, so text written
            // far outside is lost too.
            EXPECT_EQ(vterm::Text(20, 0, 7), "       ");
            EXPECT_EQ(vterm::Attr(10, 11), 0x5F);
            EXPECT_EQ(vterm::Char(5, 10), ' ');
        } else {
            EXPECT_EQ(vterm::Text(6, 12, 7), "window ");
            // The later word has seven letters, so the blank after window shows that its last cell
            // was put back as well.
            EXPECT_EQ(vterm::Attr(6, 12), 0x1E);
            EXPECT_EQ(vterm::Text(20, 0, 7), "outside");
            EXPECT_EQ(vterm::Char(5, 10), 0xC9);
            EXPECT_EQ(vterm::Attr(10, 11), 0x5F & 0x07);  // the shadow stays
        }
        // The window is freed by now, so the entry left on top must no longer point to it.
        EXPECT_EQ(TopWindow()->next, nullptr);
    }
}

TEST_F(WindowTest, RestoreWithoutASavedAreaOrAWindowDoesNothing)
{
    ClearScreen(0x07);
    Window* win = MakeWindow(5, 10, 4, 20, WF_SINGLE, 0x1E);
    WinOpen(win);
    WinDraw(win);
    // The marker lies inside the window, where a restore would wipe it out.
    PutStrAt("later", 6, 12);
    // WinSaveArea was not called for this window, so mode 2 has nothing to put back.
    WinRestore(win, 2);
    WinRestore(win, 3);
    WinRestore(nullptr, 1);
    EXPECT_EQ(vterm::Text(6, 12, 5), "later");
    // Mode 0 removes the window from the stack but leaves what was drawn.
    Close(win, 0);
    EXPECT_EQ(vterm::Text(6, 12, 5), "later");
}

TEST_F(WindowTest, StackLinksWindowsInOpeningOrder)
{
    // The stack has a bottom entry even when no window is open. The first window's prev therefore
    // points to it and is not null.
    Window* head = TopWindow();
    EXPECT_EQ(head->next, nullptr);
    Window* a = MakeWindow(2, 2, 5, 20, WF_SINGLE, 0x1E);
    Window* b = MakeWindow(4, 4, 5, 20, WF_SINGLE, 0x30);
    WinOpen(a);
    WinDraw(a);
    WinOpen(b);
    WinDraw(b);
    EXPECT_EQ(TopWindow(), b);
    EXPECT_EQ(b->prev, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(a->prev, head);
    Close(b, 1);
    EXPECT_EQ(TopWindow(), a);
    EXPECT_EQ(a->next, nullptr);
    Close(a, 1);
    EXPECT_EQ(TopWindow(), head);
}

// Every cell, character and attribute, of the whole screen.
std::string Cells()
{
    // Two bytes for each cell, 4000 in all, so one string comparison covers both text and colour.
    std::string out;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            out.push_back(static_cast<char>(vterm::Char(r, c)));
            out.push_back(static_cast<char>(vterm::Attr(r, c)));
        }
    return out;
}

TEST_F(WindowTest, NestedWindowsGiveBackEveryCellExactly)
{
    // a busy background: every row different in text and colour, the clock on row 0
    for (int r = 0; r < 25; ++r) {
        // Letter and colour both depend on the row. Row 10 gets 0x2A and the letter K; rows 0 and
        // 16 share colour 0x00 but differ in letter, A against Q. A row put back in the wrong
        // place would show.
        SetAttr(static_cast<std::uint8_t>(0x10 * (r % 8) + (r % 16)));
        PutStrAt(std::string(80, static_cast<char>('A' + r)), r, 0);
    }
    DrawClock();
    struct Level {
        int top, left, height, width;
        std::uint16_t flags;
        std::uint8_t attr;
        const char* title;
    } levels[] = {
        {2, 2, 12, 50, WF_DOUBLE | WF_SHADOW, 0x1E, "First"},
        {0, 0, 9, 60, WF_CENTER | WF_SINGLE | WF_SHADOW, 0x30, "Second"},
        {0, 60, 6, 19, WF_DOUBLE, 0x4F, ""},                 // on row 0, under the clock
        {10, 5, 5, 30, WF_NOCLEAR | WF_SCROLLUP, 0x70, "T"},
    };
    Window* head = TopWindow();
    std::vector<std::string> before;
    std::vector<Window*> open;
    for (const Level& l : levels) {
        // Entry i is the screen just before window i opens, including everything drawn for the
        // windows below it.
        before.push_back(Cells());
        Window* win = MakeWindow(l.top, l.left, l.height, l.width, l.flags, l.attr, l.title);
        WinOpen(win);
        WinDraw(win);
        WinPutStr(win, "text inside", 1, 1, 0x0F);
        PutStrAt("text elsewhere", 24, 40);  // drawn later outside the window: discarded too
        open.push_back(win);
    }
    // Each window restores the screen it was opened on, so they must be closed in reverse order.
    while (!open.empty()) {
        Close(open.back(), 1);
        open.pop_back();
        // After pop_back the size is the index of the window just closed. Closing the fourth
        // leaves 3, and before[3] is the screen it was opened on.
        EXPECT_EQ(Cells(), before[open.size()]) << "after closing window " << open.size() + 1;
        EXPECT_EQ(TopWindow(), open.empty() ? head : open.back());
    }
}

TEST_F(WindowTest, NoClearDrawsOnlyTheTitle)
{
    ClearScreen(0x5F);
    PutStrAt("kept", 6, 12);
    // WF_NOCLEAR wins over the frame and shadow flags set with it: the inside, the corner and the
    // shadow cells keep what they had.
    Window* win = MakeWindow(5, 10, 4, 20, WF_NOCLEAR | WF_DOUBLE | WF_SHADOW, 0x1E, "T");
    WinOpen(win);
    WinDraw(win);
    EXPECT_EQ(vterm::Text(6, 12, 4), "kept");
    EXPECT_EQ(vterm::Char(5, 10), ' ');
    EXPECT_EQ(vterm::Attr(10, 11), 0x5F);
    EXPECT_EQ(vterm::Text(5, 19, 3), " T ");
    Close(win, 1);
}

TEST_F(WindowTest, WindowRelativeWrites)
{
    ClearScreen(0x07);
    Window* win = MakeWindow(3, 20, 6, 10, WF_SINGLE, 0x1E);
    WinOpen(win);
    WinDraw(win);
    SetAttr(0x07);
    // Positions count from the window's top left corner, so 1, 1 is screen row 4, column 21. The
    // colour applies to this write only and the current attribute stays 0x07.
    WinPutStr(win, "ab", 1, 1, 0x4F);
    EXPECT_EQ(vterm::Text(4, 21, 2), "ab");
    EXPECT_EQ(vterm::Attr(4, 21), 0x4F);
    EXPECT_EQ(GetAttr(), 0x07);
    EXPECT_EQ(WinCursorRow(), 1);
    // The cursor stands behind the text, also counted from the window: column 1 plus two letters.
    EXPECT_EQ(WinCursorCol(), 3);

    WinPutCentered(win, "xyz", 2, 0x1E);  // column 20 + 5 - 1
    EXPECT_EQ(vterm::Text(5, 24, 3), "xyz");

    // Starting at screen column 26, four characters end at 29, just short of the right frame at
    // column 30.
    WinPutField(win, "0123456789", 3, 6, 10, 0x1E);  // n cut to width - col = 4
    EXPECT_EQ(vterm::Text(6, 26, 4), "0123");
    EXPECT_EQ(vterm::Char(6, 30), 0xB3);  // the frame is still there

    // The number is set to the right of its five columns and filled with blanks on the left.
    WinPutNumber(win, 42, 4, 1, 5, 0x1E);
    EXPECT_EQ(vterm::Text(7, 21, 5), "   42");

    // Clears the two cells that held ab and gives them the new colour in place of 0x4F.
    WinClearRect(win, 1, 1, 1, 2, 0x30);
    EXPECT_EQ(vterm::Text(4, 21, 2), "  ");
    EXPECT_EQ(vterm::Attr(4, 22), 0x30);
    Close(win, 1);
}

TEST_F(WindowTest, ScrollUpWindowMovesOnlyItsInterior)
{
    ClearScreen(0x07);
    Window* win = MakeWindow(2, 10, 5, 20, WF_SINGLE | WF_SCROLLUP, 0x1E);
    WinOpen(win);
    WinDraw(win);
    // All three go to the same row, 2 + 4 = 6, the last one inside the frame. Each write first
    // moves the interior up, so the first line travels from row 6 to 5 and then to 4.
    for (const char* line : {"one", "two", "three"}) WinPutStr(win, line, 4, 1, 0x1E);
    EXPECT_EQ(vterm::Text(4, 11, 3), "one");
    EXPECT_EQ(vterm::Text(5, 11, 3), "two");
    EXPECT_EQ(vterm::Text(6, 11, 5), "three");
    EXPECT_EQ(vterm::Char(7, 15), 0xC4);  // bottom frame untouched
    EXPECT_EQ(vterm::Char(6, 10), 0xB3);  // side frames untouched
    EXPECT_EQ(vterm::Char(6, 30), 0xB3);
    EXPECT_EQ(vterm::Attr(3, 11), 0x1E);  // filled with the first interior cell's attribute
    Close(win, 1);
}

TEST_F(WindowTest, ScrollDownWindowWithoutFrame)
{
    ClearScreen(0x07);
    Window* win = MakeWindow(2, 10, 3, 10, WF_SCROLLDOWN, 0x30);
    WinOpen(win);
    WinDraw(win);
    WinPutStr(win, "first", 1, 0, 0x30);
    // Writing to row 1 again pushes the first text from screen row 3 down to row 4. Column 0 is
    // usable because there is no frame.
    WinPutStr(win, "second", 1, 0, 0x30);
    // interior without a frame: rows top+1..bottom, columns left..right
    EXPECT_EQ(vterm::Text(3, 10, 6), "second");
    EXPECT_EQ(vterm::Text(4, 10, 6), "first ");
    EXPECT_EQ(vterm::Text(2, 10, 5), "     ");
    Close(win, 1);
}

TEST_F(WindowTest, ButtonRowOnTheSecondLastRow)
{
    ClearScreen(0x07);
    SetupColors(false);
    Window* win = MakeWindow(0, 0, 9, 60, WF_CENTER | WF_DOUBLE, AttrWindow);
    // The OK and Cancel buttons of a window's row, as the dialogs make them.
    win->buttons = AddButton(nullptr, " ~OK~ ", KEY_ENTER, 0, 0, BF_DEFAULT);
    AddButton(win->buttons, " ~Cancel~ ", KEY_ESC, 0, 0, 0);
    WinOpen(win);
    WinDraw(win);
    const std::string row = vterm::Line(15);  // top 8 + height 9 - 2
    for (Button* b = win->buttons; b; b = b->next) EXPECT_EQ(b->row, 15);
    EXPECT_NE(row.find("OK"), std::string::npos) << row;
    EXPECT_NE(row.find("Cancel"), std::string::npos) << row;
    Button* cancel = win->buttons->next;
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(vterm::Attr(15, cancel->right - 1), AttrButton);  // the last letter, not the hotkey
    // The frame stands on columns 9 and 69, so the button has to fit between 10 and 68.
    EXPECT_GE(cancel->left, 10);
    EXPECT_LE(cancel->right, 68);

    // a click released on Cancel cancels; one elsewhere does not
    InitEventQueues();
    // With both flags at 0 the button counts as already released, so CancelClicked needs no
    // release event. MouseRow and MouseCol then tell where it was let go.
    Button1Down = Button2Down = 0;
    MouseEvent press{};
    press.fs = MOUSE_BN1_DOWN;
    press.row = 15;
    press.col = static_cast<std::uint16_t>(cancel->left + 1);
    MouseRow = press.row;
    MouseCol = press.col;
    PutMouseEvent(press);
    EXPECT_EQ(CancelClicked(win->buttons), 1);
    // Column 2 is left of the window, which begins at column 9.
    press.col = 2;
    MouseCol = 2;
    PutMouseEvent(press);
    EXPECT_EQ(CancelClicked(win->buttons), 0);
    // A click that misses the button is still taken out of the queue.
    EXPECT_EQ(MousePending(), 0);
    EXPECT_EQ(CancelClicked(win->buttons), 0);  // nothing queued

    Close(win, 1);
    FreeButtons(cancel);
}

}  // namespace
