// Screen calls and the renderer: what the program writes into the cell buffer, and
// what a terminal shows after interpreting the bytes the renderer sent.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "os2/codepage.h"
#include "os2/term.h"
#include "os2/vio.h"
#include "os2/vterm.h"

namespace {

// Gives each test a blank terminal of 25 rows by 80 columns. The Vio calls change the cell buffer,
// and VioFlush sends the terminal what differs. Line, Text, Char and Attr read the buffer, while
// TermLine, TermAttr and Modes read what the terminal made of the bytes, so a check of the
// renderer needs a flush first. Tests that need another size or other options call vterm::Install
// again.
class VioTest : public ::testing::Test {
protected:
    void SetUp() override { vterm::Install(); }
    void TearDown() override { vterm::Uninstall(); }

    static void Put(int row, int col, const char* text, std::uint8_t attr)
    {
        ASSERT_EQ(VioWrtCharStrAtt(text, static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(col), attr), NO_ERROR);
    }

    // A busy screen: every attribute, blanks runs, glyphs of the whole code page.
    static void DrawBusyScreen()
    {
        // The character codes run through 0 to 255 repeatedly over the 2000 cells. The attribute
        // changes every five columns, which cuts each row into 16 runs, and rises from 0 at the
        // top left to 24 * 7 + 79 / 5 = 183 at the bottom right.
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) {
                const std::uint8_t cell[2] = {static_cast<std::uint8_t>((r * 80 + c) % 256),
                                              static_cast<std::uint8_t>((r * 7 + c / 5) & 0xFF)};
                VioWrtNCell(cell, 1, static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(c));
            }
        }
        const std::uint8_t blank[2] = {' ', 0x1F};
        VioWrtNCell(blank, 60, 3, 10);   // a long blank run: erased, not printed
        VioWrtNCell(blank, 30, 24, 50);  // blanks to the end of the last row
        Put(12, 0, "plain text in the middle", 0x4E);
    }

    // Every row and cell of the terminal's picture against the cell buffer.
    static void ExpectTerminalShowsBuffer(bool monochrome = false)
    {
        for (int r = 0; r < 25; ++r) {
            EXPECT_EQ(vterm::TermLine(r), vterm::Line(r)) << "row " << r;
            for (int c = 0; c < 80; ++c) {
                std::uint8_t want = vterm::Attr(r, c);
                // Without colour, any background or blink bit turns the cell to reverse, 0x70, and
                // none gives 0x07; the intensity bit 0x08 is kept. So 0x1E is expected as 0x78 and
                // 0x02 as 0x07.
                if (monochrome)
                    want = static_cast<std::uint8_t>((want & 0xF0 ? 0x70 : 0x07) | (want & 0x08));
                if (vterm::TermAttr(r, c) != want) {
                    ADD_FAILURE() << "attribute at " << r << "," << c << ": " << int(vterm::TermAttr(r, c))
                                  << " want " << int(want);
                    return;
                }
            }
        }
    }
};

TEST_F(VioTest, RendererPicturesMatchTheBufferOnEveryKindOfTerminal)
{
    // Going by the rows, the option flags are colour, truecolor and back colour erase. Without the
    // last, erased cells do not take the current background, so coloured blanks must reach the
    // terminal some other way.
    const struct {
        const char* what;
        vterm::Options options;
        bool monochrome;
    } terminals[] = {
        {"16 colours", {true, false, true}, false},
        {"truecolor", {true, true, true}, false},
        {"no back colour erase", {true, false, false}, false},
        {"monochrome", {false, false, true}, true},
    };
    for (const auto& t : terminals) {
        SCOPED_TRACE(t.what);
        vterm::Install(25, 80, t.options);
        DrawBusyScreen();
        VioFlush();
        ExpectTerminalShowsBuffer(t.monochrome);
        // Changes on top of the first frame.
        Put(0, 70, "0123456789", 0x70);
        // The 200 equal cells from row 5, column 5 wrap over two row ends and stop at row 7,
        // column 44. The scroll moves rows 10 to 15 up by two and blanks rows 14 and 15.
        const std::uint8_t cell[2] = {0xDB, 0x02};
        VioWrtNCell(cell, 200, 5, 5);
        VioWrtNAttr(0x9C, 40, 20, 20);
        const std::uint8_t blank[2] = {' ', 0x07};
        VioScrollUp(8, 0, 15, 79, 2, blank);
        VioFlush();
        ExpectTerminalShowsBuffer(t.monochrome);
    }
}

// The attribute's colour numbers are the PC's (blue 1, cyan 3, red 4, brown 6); SGR
// numbers blue 4, cyan 6, red 1, yellow 3. The renderer sends the SGR colour that looks
// like the PC one.
TEST_F(VioTest, SixteenColoursSendTheSgrColourOfEachPcColour)
{
    vterm::Install(25, 80, {true, false, true});
    // The two numberings swap the red and blue bits. In 0x1E the foreground 14 is bright 6, which
    // becomes 3, so 90 + 3 = 93; the background 1 becomes 4, so 44. A string starting with a
    // bracket also demands that the colour is the only parameter sent.
    const struct {
        std::uint8_t attr;
        const char* sgr;
    } cases[] = {
        {0x1E, "93;44m"},  // yellow on blue (the window colour)
        {0x71, "34;47m"},  // blue on light grey (the panel)
        {0x30, "30;46m"},  // black on cyan (the menu bar)
        {0x4F, "97;41m"},  // white on red
        {0x06, "[33m"},    // brown (the background stays black: not sent again)
        {0x0C, "[91m"},    // light red
        {0x0B, "[96m"},    // light cyan
    };
    for (const auto& c : cases) {
        vterm::ClearOutput();
        Put(0, 0, "x", c.attr);
        VioFlush();
        EXPECT_NE(vterm::Output().find(c.sgr), std::string::npos)
            << int(c.attr) << " sent " << vterm::Output();
        EXPECT_EQ(vterm::TermAttr(0, 0), c.attr);
        // Puts light grey on black back, so that each case starts from the same attribute. After
        // 0x4F, for one, brown would otherwise need a new background too and "[33m" would not be
        // found.
        Put(0, 0, "x", 0x07);
        VioFlush();
    }
}

TEST_F(VioTest, TruecolorSendsTheVgaPalette)
{
    vterm::Install(25, 80, {true, true, true});
    Put(0, 0, "x", 0x1E);  // yellow on blue
    VioFlush();
    const std::string out = vterm::Output();
    EXPECT_NE(out.find("38;2;255;255;85"), std::string::npos);
    EXPECT_NE(out.find("48;2;0;0;170"), std::string::npos);
}

TEST_F(VioTest, GlyphsOfTheCodePageReachTheTerminal)
{
    const struct {
        std::uint8_t byte;
        const char* utf8;
    } glyphs[] = {
        {0x00, " "}, {0x01, "\u263A"}, {0x03, "\u2665"}, {0x10, "\u25BA"}, {0x1F, "\u25BC"},
        {0x7F, "\u2302"}, {0x84, "\u00E4"}, {0xB3, "\u2502"}, {0xC4, "\u2500"}, {0xDA, "\u250C"},
        {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xFE, "\u25A0"}, {'A', "A"},
    };
    for (const auto& g : glyphs) {
        const std::uint8_t cell[2] = {g.byte, 0x07};
        VioWrtNCell(cell, 1, 2, 1);
        VioFlush();
        EXPECT_EQ(vterm::Text(2, 1, 1), g.utf8) << int(g.byte);
        // TermLine leaves out trailing blanks, so the blank shown for byte 0 gives an empty row;
        // the other glyphs follow one blank for column 0.
        const std::string shown = g.byte == 0 ? "" : std::string(" ") + g.utf8;
        EXPECT_EQ(vterm::TermLine(2), shown) << int(g.byte);
    }
}

TEST_F(VioTest, OnlyChangedCellsAreSent)
{
    Put(10, 10, "stays", 0x07);
    VioFlush();
    vterm::ClearOutput();
    VioFlush();
    EXPECT_EQ(vterm::Output(), "");  // nothing changed: nothing sent
    // Column 12 holds the "a" of "stays", which starts at column 10, so the row becomes "stXys".
    // The limit of 30 bytes leaves room for a cursor move and a character, not for a repaint.
    Put(10, 12, "X", 0x07);
    VioFlush();
    const std::string out = vterm::Output();
    EXPECT_NE(out.find('X'), std::string::npos);
    EXPECT_EQ(out.find("stays"), std::string::npos);
    EXPECT_LT(out.size(), 30u) << out;
    EXPECT_EQ(vterm::TermLine(10), "          stXys");
}

TEST_F(VioTest, RestoringTheCellsUnderABoxSendsOnlyThoseCells)
{
    DrawBusyScreen();
    // The attribute 0xFFFF hides the cursor. A visible one would have to be put back at its own
    // place outside the box, and that move would fail the check below.
    VioCursorInfo hidden{6, 7, 1, 0xFFFF};
    ASSERT_EQ(VioSetCurType(hidden), NO_ERROR);
    VioFlush();
    // A box of rows 9..18, columns 18..61 over the busy screen, then the saved cells back.
    std::vector<std::vector<std::uint8_t>> saved;
    for (std::uint16_t r = 9; r <= 18; ++r) {
        std::vector<std::uint8_t> cells(44 * 2);
        // The length goes in and comes back as the bytes really read, so it needs a variable. One
        // row of the box is 44 cells of two bytes, 88 in all.
        std::uint16_t bytes = static_cast<std::uint16_t>(cells.size());
        ASSERT_EQ(VioReadCellStr(cells.data(), bytes, r, 18), NO_ERROR);
        saved.push_back(cells);
        const std::uint8_t blank[2] = {' ', 0x70};
        VioWrtNCell(blank, 44, r, 18);
    }
    // The box has to reach the terminal before the restore; otherwise the buffer would equal the
    // last frame again and nothing would need sending.
    VioFlush();
    vterm::ClearOutput();
    for (std::uint16_t r = 9; r <= 18; ++r)
        VioWrtCellStr(saved[r - 9].data(), static_cast<std::uint16_t>(saved[r - 9].size()), r, 18);
    VioFlush();
    const std::string out = vterm::Output();
    ExpectTerminalShowsBuffer();
    // Every cursor move lands inside the box, and no erase reaches past it.
    std::smatch m;
    // Terminal rows and columns count from 1 and a missing column means 1, so ESC [10;19H is row
    // 9, column 18, the box's top left corner.
    for (std::string rest = out; std::regex_search(rest, m, std::regex("\x1b\\[(\\d+)(?:;(\\d+))?H")); rest = m.suffix()) {
        const int row = std::stoi(m[1]) - 1, col = m[2].matched ? std::stoi(m[2]) - 1 : 0;
        EXPECT_TRUE(row >= 9 && row <= 18 && col >= 18 && col <= 61) << row << "," << col;
    }
    EXPECT_EQ(out.find("\x1b[K"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
    EXPECT_LT(out.size(), 440u * 4) << "about 440 cells restored";
}

TEST_F(VioTest, CursorPositionShapeAndVisibilityReachTheTerminal)
{
    ASSERT_EQ(VioSetCurPos(7, 33), NO_ERROR);
    VioFlush();
    vterm::TermModes m = vterm::Modes();
    EXPECT_EQ(m.cursorRow, 7);
    EXPECT_EQ(m.cursorCol, 33);
    EXPECT_TRUE(m.cursorVisible);

    // The shapes are DECSCUSR numbers. The first two values of each cursor are its first and last
    // scan lines: 0 to 7 fills the cell, 6 to 7 is two lines, 3 to 7 is five.
    const struct {
        VioCursorInfo info;
        int shape;
    } shapes[] = {
        {{0, 7, 1, 0}, 1},  // full cell: block
        {{6, 7, 1, 0}, 3},  // low and thin: underline
        {{3, 7, 1, 0}, 5},  // in between: bar
    };
    for (const auto& s : shapes) {
        ASSERT_EQ(VioSetCurType(s.info), NO_ERROR);
        VioFlush();
        EXPECT_EQ(vterm::Modes().cursorShape, s.shape) << s.info.yStart;
        EXPECT_TRUE(vterm::Modes().cursorVisible);
    }
    VioCursorInfo hidden{6, 7, 1, 0xFFFF};
    ASSERT_EQ(VioSetCurType(hidden), NO_ERROR);
    VioFlush();
    EXPECT_FALSE(vterm::Modes().cursorVisible);
    EXPECT_FALSE(vterm::Cursor().visible);
}

TEST_F(VioTest, ALargerTerminalShowsTheScreenTopLeftAndAResizeRepaints)
{
    vterm::Install(40, 120);
    DrawBusyScreen();
    VioFlush();
    ExpectTerminalShowsBuffer();
    for (int r = 25; r < 40; ++r)
        EXPECT_EQ(vterm::TermLine(r), "") << r;

    vterm::ClearOutput();
    // No VioFlush follows, because the resize repaints by itself. The output was emptied just
    // before, so the full clear found below comes from the resize.
    vterm::Resize(30, 100);
    const std::string out = vterm::Output();
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);  // everything again
    ExpectTerminalShowsBuffer();
}

TEST_F(VioTest, ASmallerTerminalShowsWhatFitsAndGrowingShowsEverything)
{
    vterm::Install(20, 60);
    DrawBusyScreen();
    ASSERT_EQ(VioSetCurPos(22, 70), NO_ERROR);  // outside what the terminal shows
    VioFlush();
    auto shownPart = [](int r, int cols) {
        std::string s = vterm::Text(r, 0, cols);
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    };
    for (int r = 0; r < 20; ++r) {
        EXPECT_EQ(vterm::TermLine(r), shownPart(r, 60)) << "row " << r;
        for (int c = 0; c < 60; ++c)
            ASSERT_EQ(vterm::TermAttr(r, c), vterm::Attr(r, c)) << r << "," << c;
    }
    EXPECT_FALSE(vterm::Modes().cursorVisible);

    // Changes keep to the cells that fit: nothing is written past the terminal's edge.
    vterm::ClearOutput();
    // The ten digits fill columns 50 to 59 and the letters fall beyond the edge; row 21 lies below
    // the 20 rows shown. The buffer keeps both for the larger sizes that follow.
    Put(5, 50, "0123456789ABCDEFGHIJ", 0x1E);
    Put(21, 0, "row twenty-one", 0x1E);
    VioFlush();
    EXPECT_EQ(vterm::TermLine(5), shownPart(5, 60));
    EXPECT_EQ(vterm::Output().find("ABCDEFGHIJ"), std::string::npos);
    EXPECT_EQ(vterm::Output().find("twenty"), std::string::npos);

    vterm::Resize(24, 70);  // still smaller, now in the other shape
    for (int r = 0; r < 24; ++r)
        EXPECT_EQ(vterm::TermLine(r), shownPart(r, 70)) << "row " << r;

    // The terminal of 24 by 70 had the cursor's row 22 but ended at column 69. At full size the
    // cursor must come back without another VioSetCurPos.
    vterm::Resize(25, 80);
    ExpectTerminalShowsBuffer();
    const vterm::TermModes m = vterm::Modes();
    EXPECT_TRUE(m.cursorVisible);
    EXPECT_EQ(m.cursorRow, 22);
    EXPECT_EQ(m.cursorCol, 70);
}

TEST_F(VioTest, ProgramAndUserScreens)
{
    vterm::TermModes m = vterm::Modes();
    EXPECT_TRUE(m.alternateScreen);
    EXPECT_TRUE(m.raw);
    EXPECT_EQ(m.kittyFlagsPushed, 1);
    EXPECT_EQ(m.modifyOtherKeys, 2);

    Put(1, 0, "program screen", 0x1F);
    VioFlush();
    VioShowUserScreen();
    EXPECT_FALSE(vterm::Modes().alternateScreen);
    // Nothing is drawn or flushed after this call, so it has to bring back the text and the
    // colours by itself.
    VioEnterProgramScreen();
    EXPECT_TRUE(vterm::Modes().alternateScreen);
    EXPECT_EQ(vterm::TermLine(1), "program screen");
    EXPECT_EQ(vterm::TermAttr(1, 0), 0x1F);

    // Stopping gives the terminal back as it was.
    TermStop();
    // Each mode found on at the start must be off again, and the kitty flags popped as often as
    // they were pushed, or the user's shell would inherit them.
    m = vterm::Modes();
    EXPECT_FALSE(m.alternateScreen);
    EXPECT_FALSE(m.raw);
    EXPECT_EQ(m.kittyFlagsPushed, 0);
    EXPECT_EQ(m.modifyOtherKeys, 0);
    EXPECT_FALSE(m.mouseButtons);
    EXPECT_TRUE(m.cursorVisible);
    EXPECT_EQ(m.cursorShape, 0);
    EXPECT_EQ(vterm::TermLine(1), "");  // the user's screen, untouched
    TermStop();                         // a second stop changes nothing
    EXPECT_FALSE(vterm::Modes().alternateScreen);
}

TEST_F(VioTest, WritesAndReadsOfCells)
{
    ASSERT_EQ(VioWrtCharStrAtt("ABCDE", 0, 78, 0x1E), NO_ERROR);  // runs on into row 1
    EXPECT_EQ(vterm::Text(0, 78, 2), "AB");
    EXPECT_EQ(vterm::Text(1, 0, 3), "CDE");
    EXPECT_EQ(vterm::Attr(1, 2), 0x1E);
    ASSERT_EQ(VioWrtCharStrAtt("tail", 24, 78, 0x07), NO_ERROR);  // stops at the screen's end
    EXPECT_EQ(vterm::Text(24, 78, 2), "ta");

    ASSERT_EQ(VioWrtCharStr("xy", 0, 79), NO_ERROR);  // keeps the attributes there
    EXPECT_EQ(vterm::Char(0, 79), 'x');
    EXPECT_EQ(vterm::Attr(0, 79), 0x1E);
    EXPECT_EQ(vterm::Attr(1, 0), 0x1E);

    // The character write covers columns 5 to 7 and keeps attributes; the attribute write covers
    // columns 6 and 7 and keeps characters. Four cells read from column 4 therefore give a blank,
    // a star in the old colour and two stars in 0x4F.
    ASSERT_EQ(VioWrtNChar('*', 3, 5, 5), NO_ERROR);
    ASSERT_EQ(VioWrtNAttr(0x4F, 2, 5, 6), NO_ERROR);
    std::uint8_t cells[8];
    std::uint16_t bytes = sizeof cells;
    ASSERT_EQ(VioReadCellStr(cells, bytes, 5, 4), NO_ERROR);
    EXPECT_EQ(bytes, 8);
    const std::uint8_t want[8] = {' ', 0x07, '*', 0x07, '*', 0x4F, '*', 0x4F};
    EXPECT_EQ(std::memcmp(cells, want, 8), 0);

    const std::uint8_t pairs[6] = {'p', 0x21, 'q', 0x32, 'r', 0x43};
    ASSERT_EQ(VioWrtCellStr(pairs, 6, 6, 0), NO_ERROR);
    char text[4] = {};
    std::uint16_t len = 3;
    ASSERT_EQ(VioReadCharStr(text, len, 6, 0), NO_ERROR);
    EXPECT_STREQ(text, "pqr");
    EXPECT_EQ(vterm::Attr(6, 2), 0x43);

    len = 3;  // a read past the end is cut there
    ASSERT_EQ(VioReadCharStr(text, len, 24, 79), NO_ERROR);
    EXPECT_EQ(len, 1);
}

TEST_F(VioTest, BadArgumentsGiveOs2Codes)
{
    const std::uint8_t cell[2] = {'x', 0x07};
    // The calls run while the table is built, before anything is compared. Rows and columns count
    // from 0, so 25 and 80 are the first values out of range.
    const struct {
        const char* what;
        APIRET got;
        APIRET want;
    } cases[] = {
        {"row 25", VioWrtCharStrAtt("x", 25, 0, 7), ERROR_VIO_ROW},
        {"column 80", VioWrtNCell(cell, 1, 0, 80), ERROR_VIO_COL},
        {"handle 1", VioSetCurPos(0, 0, 1), ERROR_VIO_INVALID_HANDLE},
        {"cursor row", VioSetCurPos(25, 0), ERROR_VIO_ROW},
        {"cursor scan lines", VioSetCurType(VioCursorInfo{0, 40, 1, 0}), ERROR_VIO_INVALID_PARMS},
        {"scroll without a fill cell", VioScrollUp(0, 0, 24, 79, 1, nullptr), ERROR_VIO_INVALID_PARMS},
        {"scroll top below bottom", VioScrollUp(10, 0, 5, 79, 1, cell), ERROR_VIO_INVALID_PARMS},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

TEST_F(VioTest, ScrollsInAllFourDirections)
{
    // A 3 x 3 block "abc/def/ghi" at rows 2..4, columns 2..4.
    const char* rows[] = {"abc", "def", "ghi"};
    const std::uint8_t fill[2] = {'.', 0x07};
    // A function pointer carries no default arguments, so the call below has to pass the handle 0
    // itself.
    const struct {
        const char* what;
        APIRET (*scroll)(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t,
                         const std::uint8_t*, HVIO);
        std::uint16_t n;
        const char* want[3];
    } cases[] = {
        {"up 1", VioScrollUp, 1, {"def", "ghi", "..."}},
        {"down 1", VioScrollDn, 1, {"...", "abc", "def"}},
        {"left 1", VioScrollLf, 1, {"bc.", "ef.", "hi."}},
        {"right 2", VioScrollRt, 2, {"..a", "..d", "..g"}},
        {"up 0xFFFF clears", VioScrollUp, 0xFFFF, {"...", "...", "..."}},
        {"down 0 changes nothing", VioScrollDn, 0, {"abc", "def", "ghi"}},
    };
    for (const auto& c : cases) {
        // The block is drawn anew because the scroll before may have moved or cleared it. The
        // rectangle 2,2 to 4,4 is exactly the block, so "abc" moved right by 2 leaves "..a" and
        // loses "bc".
        for (int i = 0; i < 3; ++i)
            Put(2 + i, 2, rows[i], 0x07);
        ASSERT_EQ(c.scroll(2, 2, 4, 4, c.n, fill, 0), NO_ERROR) << c.what;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(vterm::Text(2 + i, 2, 3), c.want[i]) << c.what << " row " << i;
        EXPECT_EQ(vterm::Text(2, 1, 1), " ") << c.what;  // outside the rectangle: untouched
        EXPECT_EQ(vterm::Text(2, 5, 1), " ") << c.what;
    }
}

TEST_F(VioTest, ModeAndCodePage)
{
    VioModeInfo mode;
    ASSERT_EQ(VioGetMode(mode), NO_ERROR);
    EXPECT_EQ(mode.col, 80);
    EXPECT_EQ(mode.row, 25);
    EXPECT_EQ(mode.color, 4);
    // With the first flag off, as for the monochrome terminal above, color must fall from 4 to 0
    // and the lowest bit of fbType must be clear.
    vterm::Install(25, 80, {false, false, true});
    ASSERT_EQ(VioGetMode(mode), NO_ERROR);
    EXPECT_EQ(mode.color, 0);
    EXPECT_EQ(mode.fbType & 1, 0);
    std::uint16_t cp = 0;
    ASSERT_EQ(VioGetCp(0, cp), NO_ERROR);
    EXPECT_EQ(cp, ActiveCodePage());
}

TEST_F(VioTest, InstallStartsBlankAndUninstallResets)
{
    Put(3, 3, "old", 0x4F);
    VioSetCurPos(9, 9);
    vterm::Uninstall();
    EXPECT_FALSE(vterm::Installed());
    vterm::Install();
    EXPECT_TRUE(vterm::Installed());
    EXPECT_EQ(vterm::Line(3), "");
    EXPECT_EQ(vterm::Attr(3, 3), 0x07);
    EXPECT_EQ(vterm::Cursor().row, 0);
    EXPECT_EQ(vterm::Cursor().col, 0);
    EXPECT_TRUE(vterm::Cursor().visible);
    // Blank rows add only their newline, so an empty screen is 25 newlines.
    EXPECT_EQ(vterm::Screen(), std::string(25, '\n'));
}

}  // namespace
