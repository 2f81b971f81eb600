// Status boxes and progress windows: geometry, frames and flags of every kind, the
// shared Cancel button, nesting, closing without restoring, and the cancel protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <functional>
#include <string>

#include "ui/box.h"
#include "ui/form_test_support.h"
#include "ui/progress.h"

namespace {

// Drives the status boxes and progress windows and reads the results back from the emulated text
// screen through vterm, as characters, attributes and whole lines. A progress box function takes 1
// to open and 0 to close, and publishes its window in a global of its own kind. ProgressButtons is
// shared between kinds, so a window left open would show up in later checks of that pointer. The
// closing tests feed in keys and mouse clicks, and the last one runs an operation alongside the
// test, with atomics carrying the button position and the result between them.
class ProgressTest : public formtest::ClickScreenTest {};
using testsupport::Trim;

TEST_F(ProgressTest, PleaseWaitWithoutTextIsNineteenByFour)
{
    ShowPleaseWait("", AttrWindow);
    // Centred on row 13 and column 39: rows 11..15, columns 30..49.
    EXPECT_TRUE(vterm::Char(11, 30) == 0xDA || vterm::Char(11, 30) == 0xC9);
    EXPECT_TRUE(vterm::Char(15, 49) == 0xD9 || vterm::Char(15, 49) == 0xBC);
    // The cells just past the right and bottom edges must be blank, which fixes the size: 49 - 30
    // = 19 and 15 - 11 = 4, measured from corner to corner.
    EXPECT_EQ(vterm::Char(11, 50), ' ');
    EXPECT_EQ(vterm::Char(16, 30), ' ');
    EXPECT_NE(vterm::Line(13).find("Please Wait..."), std::string::npos);
    EXPECT_EQ(vterm::Attr(13, 31), AttrWindow);
}

TEST_F(ProgressTest, PleaseWaitWithTextClearsTheKeyBar)
{
    // Row 24 and the menu title get colours and text that differ from the expected ones, so the
    // checks at the end pass only if the call repaints both.
    SetAttr(0x4F);
    PutStrAt("stale key bar", 24, 0);
    SetAttr(AttrMenuSel);
    PutStrAt(" File ", 0, 1);
    ShowPleaseWait("Reading Data...", AttrError);
    const std::string screen = vterm::Screen();
    const std::size_t text = screen.find("Reading Data...");
    const std::size_t wait = screen.find("Please Wait...");
    ASSERT_NE(text, std::string::npos);
    ASSERT_NE(wait, std::string::npos);
    // One empty line between the two.
    EXPECT_EQ(std::count(screen.begin() + static_cast<std::ptrdiff_t>(text),
                         screen.begin() + static_cast<std::ptrdiff_t>(wait), '\n'),
              2);
    EXPECT_EQ(Trim(vterm::Line(24)), "");
    EXPECT_EQ(vterm::Attr(24, 0), AttrPanel);
    EXPECT_EQ(vterm::Attr(0, 2), AttrMenuBar);
}

TEST_F(ProgressTest, SortingDataOnCyan)
{
    ShowSortingData();
    const std::string screen = vterm::Screen();
    const std::size_t at = screen.find("Sorting Data...");
    ASSERT_NE(at, std::string::npos);
    // The newlines before the match give its zero-based row; the column then comes from searching
    // that row alone.
    const int row = static_cast<int>(std::count(screen.begin(), screen.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    const int col = static_cast<int>(vterm::Line(row).find("Sorting"));
    EXPECT_EQ(vterm::Attr(row, col), 0x30);
}

TEST_F(ProgressTest, EveryKindWithItsGeometryAndFlags)
{
    struct Case {
        const char* title;
        std::function<Window*(int)> box;
        Window** global;
        // Width and height are distances between corners, not cell counts: Deleting starts at 8, 9
        // and has its bottom right corner at 8 + 9 = 17, 9 + 60 = 69.
        int top, left, width, height;
        std::uint16_t flags;
        bool cancel;
    };
    const std::uint16_t boxed = WF_SHADOW | WF_DOUBLE | WF_CENTER;
    const Case cases[] = {
        {"Deleting", DeletingBox, &DeletingWindow, 8, 9, 60, 9, boxed, true},
        {"Last Match", LastMatchBox, &LastMatchWindow, 9, 5, 68, 9, WF_SINGLE | WF_SCROLLUP, false},
        {"File Find", FileFindBox, &FileFindWindow, 3, 2, 74, 19, WF_SHADOW | WF_DOUBLE, true},
        {"Text Search", TextSearchBox, &TextSearchWindow, 8, 2, 74, 8, boxed, true},
        {"Copying File(s)", CopyingBox, &CopyingWindow, 7, 2, 74, 11, boxed, true},
        {"Comparing Files", ComparingBox, &ComparingWindow, 7, 4, 70, 11, boxed, true},
        {"Scanning", [](int open) { return ProgressBox(open, "Scanning"); }, &ProgressWindow, 8, 7, 64, 8, boxed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A closed box stays on the screen, so without this the frame and title checks could match
        // what the previous case left behind.
        ClearScreen(0x07);
        Window* win = c.box(1);
        ASSERT_NE(win, nullptr);
        EXPECT_EQ(*c.global, win);
        EXPECT_EQ(win->top, c.top);
        EXPECT_EQ(win->left, c.left);
        EXPECT_EQ(win->width, c.width);
        EXPECT_EQ(win->height, c.height);
        EXPECT_EQ(win->flags, c.flags);
        EXPECT_EQ(win->buttonStyle, 4);
        EXPECT_TRUE(win->areaSaved);
        EXPECT_EQ(std::string(win->title), c.title);
        EXPECT_NE(vterm::Line(c.top).find(c.title), std::string::npos);
        const bool dbl = (c.flags & WF_DOUBLE) != 0;
        // 0xC9 and 0xBC are the double-line corners, 0xDA and 0xD9 the single-line ones.
        EXPECT_EQ(vterm::Char(c.top, c.left), dbl ? 0xC9 : 0xDA);
        EXPECT_EQ(vterm::Char(c.top + c.height, c.left + c.width), dbl ? 0xBC : 0xD9);
        if (c.cancel) {
            ASSERT_NE(ProgressButtons, nullptr);
            EXPECT_EQ(win->buttons, ProgressButtons);
            EXPECT_EQ(ProgressButtons->key, KEY_ESC);
            EXPECT_EQ(ProgressButtons->next, nullptr);
            EXPECT_NE(vterm::Line(ProgressButtons->row).find("Cancel"), std::string::npos);
            EXPECT_EQ(win->attr, AttrWindow);
        } else {
            // This also relies on the previous case having cleared the shared pointer when it
            // closed.
            EXPECT_EQ(ProgressButtons, nullptr);
            EXPECT_EQ(win->buttons, nullptr);
            EXPECT_EQ(win->attr, 0x1F);  // bright white on blue
        }
        // The close call returns null as well as clearing the global; win is not used after this
        // point.
        EXPECT_EQ(c.box(0), nullptr);
        EXPECT_EQ(*c.global, nullptr);
        EXPECT_EQ(ProgressButtons, nullptr);
        // Closing leaves the covered area as it is until the caller redraws.
        EXPECT_NE(vterm::Line(c.top).find(c.title), std::string::npos);
    }
}

TEST_F(ProgressTest, LastMatchScrollsEachWriteUp)
{
    Window* win = LastMatchBox(1);
    // Both writes go to the same window position, screen row 9 + 8 = 17 and column 5 + 1 = 6, so
    // the first text can only be on row 16 if the second write scrolled it up.
    WinPutStr(win, "first match", 8, 1, win->attr);
    WinPutStr(win, "second match", 8, 1, win->attr);
    EXPECT_EQ(Trim(vterm::Text(16, 6, 20)), "first match");
    EXPECT_EQ(Trim(vterm::Text(17, 6, 20)), "second match");
    EXPECT_EQ(vterm::Char(18, 73), 0xD9);  // always rows 9..18, columns 5..73
    LastMatchBox(0);
}

TEST_F(ProgressTest, NestedKindsKeepTheLiveCancelButton)
{
    Window* find = FileFindBox(1);
    Button* cancel = ProgressButtons;
    ASSERT_NE(cancel, nullptr);
    // Last Match has no Cancel button of its own, so neither opening nor closing it may disturb
    // the one File Find owns.
    LastMatchBox(1);
    EXPECT_EQ(ProgressButtons, cancel);
    LastMatchBox(0);
    EXPECT_EQ(ProgressButtons, cancel);
    EXPECT_EQ(FileFindWindow, find);

    Window* del = DeletingBox(1);
    EXPECT_NE(ProgressButtons, cancel);  // the most recent Cancel window's
    EXPECT_EQ(ProgressButtons, del->buttons);
    DeletingBox(0);
    EXPECT_EQ(ProgressButtons, cancel);  // back to the one still open
    FileFindBox(0);
    EXPECT_EQ(ProgressButtons, nullptr);
    EXPECT_EQ(FileFindBox(0), nullptr);  // closing again does nothing
}

TEST_F(ProgressTest, CancelByEscOrButton)
{
    Window* win = CopyingBox(1);
    ASSERT_NE(win, nullptr);
    // Esc typed several times: one stop, no Esc left behind.
    formtest::QueueKeys({'a', KEY_ESC, 'b', KEY_ESC, KEY_ESC});
    EXPECT_EQ(EscPending(), 1);
    // The letters queued around the Esc keys are gone too; a poll that finds no Esc leaves the
    // queue alone, as the next step shows.
    EXPECT_EQ(KeyPending(), 0);
    EXPECT_EQ(EscPending(), 0);
    formtest::QueueKeys({'a'});
    EXPECT_EQ(EscPending(), 0);
    EXPECT_EQ(KeyPending(), 1);  // other keys stay
    FlushKeys();

    CopyingBox(0);
}

// An operation polls between its steps; a click on Cancel stops it at the next poll.
TEST_F(ProgressTest, ClickOnCancelStopsThePollingOperation)
{
    std::atomic<bool> open{false};
    std::atomic<int> result{-1};
    std::atomic<int> buttonRow{0}, buttonCol{0};
    formtest::Program program([&] {
        CopyingBox(1);
        // The position is stored before open is set, so once the test sees open it reads the real
        // coordinates and not the initial zeros.
        buttonRow = ProgressButtons->row;
        buttonCol = ProgressButtons->left + 2;
        open = true;
        // The time limit ends the loop even if no click arrives; rc then stays 0 and the final
        // check fails instead of hanging.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int rc = 0;
        while (rc == 0 && std::chrono::steady_clock::now() < end) {
            DosSleep(1);  // one step of the work
            if (EscPending() || CancelClicked(ProgressButtons)) rc = -27;
        }
        CopyingBox(0);
        result = rc;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!open && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(open);
    vterm::Click(buttonRow + 2, buttonCol);  // below the button: no cancel
    vterm::Click(buttonRow, buttonCol);
    // The result is read only after Finish; its initial -1 differs from both 0, a timeout, and
    // -27, a cancel.
    program.Finish();
    EXPECT_EQ(result, -27);
}

}  // namespace
