// Screen primitives, colour schemes, frames, shadows and the clock on the virtual terminal.
#include <string>

#include "console/input_internal.h"
#include "console_fixture.h"
#include "base/config.h"

namespace {

using ScreenTest = ConsoleScreenTest;

// Expected values of one colour role under both schemes. The role is held by address, so a check
// reads what the latest SetupColors call left there.
struct RoleCase {
    const char* name;
    const std::uint8_t* role;
    std::uint8_t color;
    std::uint8_t mono;
};

const RoleCase kRoles[] = {
    {"AttrWindow", &AttrWindow, 0x1E, 0x07},          {"AttrPanel", &AttrPanel, 0x71, 0x70},
    {"AttrPanelBar", &AttrPanelBar, 0x70, 0x70},      {"AttrPanelFrame", &AttrPanelFrame, 0x70, 0x70},
    {"AttrError", &AttrError, 0x4F, 0x70},            {"AttrMenuBar", &AttrMenuBar, 0x30, 0x70},
    {"AttrMenuHot", &AttrMenuHot, 0x3F, 0x7F},        {"AttrMenuSel", &AttrMenuSel, 0x1F, 0x07},
    {"AttrSubMenu", &AttrSubMenu, 0x20, 0x70},        {"AttrSubMenuHot", &AttrSubMenuHot, 0x2F, 0x7F},
    {"AttrKeyHot", &AttrKeyHot, 0x1B, 0x0F},          {"AttrButton", &AttrButton, 0x30, 0x70},
    {"AttrButtonHot", &AttrButtonHot, 0x3F, 0x7F},    {"AttrField", &AttrField, 0x70, 0x70},
    {"AttrFieldActive", &AttrFieldActive, 0x30, 0x70}, {"AttrPointer", &AttrPointer, 0x0E, 0x0F},
    {"AttrListBar", &AttrListBar, 0x0A, 0x0F},        {"AttrHighlight", &AttrHighlight, 0x7E, 0x7F},
    {"AttrPanelAccent", &AttrPanelAccent, 0x74, 0x70}, {"AttrNotice", &AttrNotice, 0x4E, 0x07},
    {"AttrEaText", &AttrEaText, 0x17, 0x70},          {"AttrEaBar", &AttrEaBar, 0x30, 0x07},
};

// Call it after SetupColors. The casts to int make a failure print numbers, since gtest would
// otherwise show the bytes as characters.
void ExpectRoles(bool mono)
{
    for (const RoleCase& r : kRoles)
        EXPECT_EQ(int(*r.role), int(mono ? r.mono : r.color)) << r.name << (mono ? " mono" : " colour");
}

TEST_F(ScreenTest, ColourSchemeOnAColourDisplay)
{
    EXPECT_EQ(IsColorDisplay(), 1);
    SetupColors(false);
    EXPECT_EQ(ColorMode, 1);
    ExpectRoles(false);
    EXPECT_EQ(ColorTable.yellow, 0x0E);
    EXPECT_EQ(ColorTable.redBg, 0x40);
    EXPECT_EQ(ColorTable.blink, 0x80);
}

// Switching back at the end shows that a second call rewrites each listed role and leaves no
// monochrome value behind.
TEST_F(ScreenTest, MonochromeWhenAskedFor)
{
    SetupColors(true);
    EXPECT_EQ(ColorMode, 0);
    ExpectRoles(true);
    EXPECT_EQ(ColorTable.black, 0x00);
    EXPECT_EQ(ColorTable.blue, 0x07);
    EXPECT_EQ(ColorTable.yellow, 0x0F);
    EXPECT_EQ(ColorTable.greenBg, 0x70);
    EXPECT_EQ(ColorTable.blink, 0x70);
    SetupColors(false);
    ExpectRoles(false);
}

TEST_F(ScreenTest, MonochromeOnADisplayWithoutColours)
{
    vterm::Options options;
    options.color = false;
    Start(options);
    EXPECT_EQ(IsColorDisplay(), 0);
    SetupColors(false);
    EXPECT_EQ(ColorMode, 0);
    ExpectRoles(true);
}

TEST_F(ScreenTest, MonoKeyOfTheConfigurationChoosesTheScheme)
{
    // Section and key match in either case and blanks around "=" are ignored. ON and yes select
    // monochrome, while "1" does not, nor does the key in another section.
    struct Case {
        const char* file;  // null: no KYP.INI
        bool colourDisplay;
        bool mono;
    } cases[] = {
        {"[Misc]\r\nmono=ON\r\n", true, true},
        {"[misc]\r\nMono = yes\r\n", true, true},
        {"[Misc]\r\nmono=OFF\r\n", true, false},
        {"[Misc]\r\nmono=1\r\n", true, false},
        {"[Other]\r\nmono=ON\r\n", true, false},
        {nullptr, true, false},
        {"[Misc]\r\nmono=OFF\r\n", false, true},  // the display decides first
    };
    // ConfigText is global, so it is put back after the loop. The loop uses only EXPECT checks,
    // which do not leave the function, so a failed case still gets there.
    const char* saved = ConfigText;
    for (const Case& c : cases) {
        vterm::Options options;
        options.color = c.colourDisplay;
        Start(options);
        ConfigText = c.file;
        // ConfigMono has to be asked after ConfigText is set, and SetupColors after Start, because
        // the display's own lack of colour overrides the key.
        SetupColors(ConfigMono() != 0);
        EXPECT_EQ(ColorMode, c.mono ? 0 : 1) << (c.file ? c.file : "no file");
        EXPECT_EQ(AttrWindow, c.mono ? 0x07 : 0x1E) << (c.file ? c.file : "no file");
    }
    ConfigText = saved;
}

TEST_F(ScreenTest, AttributeHelpers)
{
    // SetAttr returns the attribute it replaces, which lets a caller restore it later.
    EXPECT_EQ(SetAttr(0x1E), 0x07);
    EXPECT_EQ(GetAttr(), 0x1E);
    EXPECT_EQ(SetAttr(0x07), 0x1E);
    // The background stays and its colour, with the intensity bit 8 added, becomes the foreground:
    // 0x1E has background 1, so the result is 0x10 + 8 + 1 = 0x19.
    EXPECT_EQ(BrightOfBackground(0x1E), 0x19);
    EXPECT_EQ(BrightOfBackground(0x70), 0x7F);
    EXPECT_EQ(BrightOfBackground(0x4F), 0x4C);
}

TEST_F(ScreenTest, TextOutputAndTheCursor)
{
    SetAttr(0x1E);
    // PutStr leaves the cursor behind the last character, 10 + 5 = 15, whereas PutStrAt below does
    // not move it.
    PutStr("Hello", 3, 10);
    EXPECT_EQ(vterm::Text(3, 10, 5), "Hello");
    EXPECT_EQ(vterm::Attr(3, 12), 0x1E);
    EXPECT_EQ(GetCursorRow(), 3);
    EXPECT_EQ(GetCursorCol(), 15);

    PutStrAt("Stay", 4, 0);
    EXPECT_EQ(GetCursorCol(), 15);
    EXPECT_EQ(ReadChar(4, 0), 'S');
    EXPECT_EQ(ReadAttr(4, 0), 0x1E);

    // A field fills exactly its width: longer text is cut, shorter text is padded with blanks that
    // take the current attribute too. The cursor ends behind the field, at 2 + 5 = 7 for the
    // second one.
    PutField("abcdefgh", 5, 2, 4);
    EXPECT_EQ(vterm::Text(5, 2, 5), "abcd ");
    PutField("ab", 6, 2, 5);
    EXPECT_EQ(vterm::Text(6, 0, 8), "  ab    ");
    EXPECT_EQ(vterm::Attr(6, 6), 0x1E);
    EXPECT_EQ(GetCursorCol(), 7);

    // The result is the starting column, with a half rounded up: five characters leave 75 columns,
    // so 37.5 becomes 38, and four leave 76, which gives 38 exactly.
    EXPECT_EQ(PutCentered("12345", 7), 38);
    EXPECT_EQ(vterm::Text(7, 38, 5), "12345");
    EXPECT_EQ(PutCentered("1234", 8), 38);

    PutChar('x', 9, 79);
    EXPECT_EQ(ReadChar(9, 79), 'x');
}

// The width counts the digits and the sign but not the grouping commas: 1234567 in width 9 has two
// blanks of padding, and its two commas stretch the output to 11 cells.
TEST_F(ScreenTest, PutNumberStyles)
{
    struct Case {
        std::int32_t value;
        int width;
        unsigned style;
        const char* text;
    } cases[] = {
        {1234567, 9, NumPlain, "  1234567"},
        {1234567, 9, NumZeroPad, "001234567"},
        {1234567, 9, NumGrouped, "  1,234,567"},
        {1234567, 9, NumLeft, "1234567  "},
        {1234567, 9, NumLeft | NumGrouped, "1,234,567  "},
        {5, 4, NumLeft, "5   "},
        {7, 2, NumZeroPad, "07"},
        {-42, 5, NumPlain, "  -42"},
        {-42, 5, NumLeft, "-42  "},
    };
    int row = 1;
    for (const Case& c : cases) {
        // With the row cleared first, the extra cell compared behind the text is blank unless
        // PutNumber wrote a character too many.
        ClearRect(row, 0, row, 79, 0x07);
        PutNumber(c.value, row, 10, c.width, c.style);
        const std::string text = c.text;
        EXPECT_EQ(vterm::Text(row, 10, static_cast<int>(text.size()) + 1), text + " ")
            << c.value << " width " << c.width << " style " << c.style;
        ++row;
    }
}

TEST_F(ScreenTest, LinesAndWhereTheyLeaveTheCursor)
{
    // After a full line on the last row the cursor is at (0, 0); after one on row 5 it is at the
    // start of that same row.
    HLineFull(24);
    EXPECT_EQ(vterm::Char(24, 0), 0xC4);
    EXPECT_EQ(vterm::Char(24, 79), 0xC4);
    EXPECT_EQ(GetCursorRow(), 0);
    EXPECT_EQ(GetCursorCol(), 0);
    HLineFull(5);
    EXPECT_EQ(GetCursorRow(), 5);
    EXPECT_EQ(GetCursorCol(), 0);

    // Both end columns belong to the line. The cursor goes one column past the right end, but
    // stops at column 79 when the line reaches the edge.
    HLine(7, 10, 20);
    EXPECT_EQ(vterm::Char(7, 9), ' ');
    EXPECT_EQ(vterm::Char(7, 10), 0xC4);
    EXPECT_EQ(vterm::Char(7, 20), 0xC4);
    EXPECT_EQ(vterm::Char(7, 21), ' ');
    EXPECT_EQ(GetCursorCol(), 21);
    HLine(8, 70, 79);
    EXPECT_EQ(GetCursorRow(), 8);
    EXPECT_EQ(GetCursorCol(), 79);

    // A vertical line leaves the cursor on its last row, one column to the right, again held at
    // 79. The double lines further down do not move it at all.
    VLine(30, 2, 6);
    EXPECT_EQ(vterm::Char(2, 30), 0xB3);
    EXPECT_EQ(vterm::Char(6, 30), 0xB3);
    EXPECT_EQ(GetCursorRow(), 6);
    EXPECT_EQ(GetCursorCol(), 31);
    VLine(79, 2, 3);
    EXPECT_EQ(GetCursorCol(), 79);

    SetCursor(12, 12);
    HLineDouble(10, 0, 3);
    VLineDouble(40, 10, 12);
    EXPECT_EQ(vterm::Char(10, 3), 0xCD);
    EXPECT_EQ(vterm::Char(12, 40), 0xBA);
    EXPECT_EQ(GetCursorRow(), 12);
    EXPECT_EQ(GetCursorCol(), 12);
}

TEST_F(ScreenTest, ShowCursorReportsThePreviousState)
{
    EXPECT_EQ(ShowCursor(false), 1);
    EXPECT_EQ(ShowCursor(false), 0);
    EXPECT_FALSE(vterm::Cursor().visible);
    EXPECT_EQ(ShowCursor(true), 0);
    EXPECT_EQ(ShowCursor(true), 1);
    EXPECT_TRUE(vterm::Cursor().visible);
}

TEST_F(ScreenTest, ClearScrollAndRecolour)
{
    ClearScreen(0x1E);
    EXPECT_EQ(vterm::Attr(0, 0), 0x1E);
    EXPECT_EQ(vterm::Attr(24, 79), 0x1E);
    for (int r = 2; r <= 5; ++r) PutStrAt(std::string(1, static_cast<char>('A' + r - 2)), r, 10);
    // Rows and columns freed by scrolling are blanked, and the rows take this current attribute. A
    // negative count moves the content up or left, a positive one down or right.
    SetAttr(0x30);
    ScrollVert(2, 10, 5, 10, -1);  // up: B C D, new blank last
    EXPECT_EQ(vterm::Char(2, 10), 'B');
    EXPECT_EQ(vterm::Char(4, 10), 'D');
    EXPECT_EQ(vterm::Char(5, 10), ' ');
    EXPECT_EQ(vterm::Attr(5, 10), 0x30);
    ScrollVert(2, 10, 5, 10, 2);  // down by 2
    EXPECT_EQ(vterm::Char(2, 10), ' ');
    EXPECT_EQ(vterm::Char(4, 10), 'B');

    PutStrAt("xyz", 10, 0);
    ScrollHorz(10, 0, 10, 5, 2);
    EXPECT_EQ(vterm::Text(10, 0, 5), "  xyz");
    // The six cells hold two blanks, "xyz" and a blank; moving them left by 3 pushes out the
    // blanks and the "x".
    ScrollHorz(10, 0, 10, 5, -3);
    EXPECT_EQ(vterm::Text(10, 0, 6), "yz    ");

    ClearRect(12, 5, 13, 6, 0x40);
    EXPECT_EQ(Attrs(12, 4, 4), std::string("\x1E\x40\x40\x1E"));
    PutStrAt("keep", 14, 0);
    SetAttrRect(14, 0, 14, 1, 0x4F);
    EXPECT_EQ(vterm::Text(14, 0, 4), "keep");
    EXPECT_EQ(Attrs(14, 0, 3), std::string("\x4F\x4F\x30"));
}

TEST_F(ScreenTest, SaveAndRestoreRectUseAbsoluteRows)
{
    ClearScreen(0x07);
    PutStrAt("abc", 4, 10);
    PutStrAt("def", 5, 10);
    ScreenBuffer buffer;
    // Because rows are absolute, the buffer must reach to the end of row 5, 6 * 6 = 36 bytes,
    // although only 12 are saved. Each cell is a character byte followed by its attribute, so "f",
    // the third cell, is at offset 5 * 6 + 4.
    SaveRect(buffer.get(), 4, 10, 5, 12);
    // row r lives at r * (width * 2)
    EXPECT_EQ(buffer.get()[4 * 6], 'a');
    EXPECT_EQ(buffer.get()[5 * 6 + 4], 'f');
    ClearScreen(0x07);
    RestoreRect(buffer.get(), 4, 10, 5, 12);
    EXPECT_EQ(vterm::Text(4, 10, 3), "abc");
    EXPECT_EQ(vterm::Text(5, 10, 3), "def");
    EXPECT_EQ(vterm::Text(0, 63, 17), "                 ");  // top is not 0: no clock

    // a rectangle on row 0 brings the clock back with it
    PutStrAt("menu", 0, 60);
    SaveRect(buffer.get(), 0, 60, 1, 79);
    ClearScreen(0x07);
    RestoreRect(buffer.get(), 0, 60, 1, 79);
    // The clock is 17 characters wide and starts at column 63, so it covers the "u" of the
    // restored "menu".
    EXPECT_EQ(vterm::Text(0, 60, 20), "men" + std::string(kClock));
    EXPECT_EQ(vterm::Text(4, 10, 3), "   ");  // nothing outside the rectangle
}

TEST_F(ScreenTest, WholeScreenCopiesAndTheClock)
{
    ClearScreen(0x07);
    SetAttrRect(0, 60, 0, 79, 0x30);
    PutStrAt("before", 10, 0);
    // The copy takes the screen when it is constructed, so this must stand before the ClearScreen
    // that follows.
    ScreenCopy copy;
    ClearScreen(0x40);
    RestoreScreenNoClock(copy.get());
    EXPECT_EQ(vterm::Text(10, 0, 6), "before");
    EXPECT_EQ(vterm::Text(0, 63, 17), "                 ");
    ClearScreen(0x40);
    RestoreScreen(copy.get());
    EXPECT_EQ(vterm::Text(0, 63, 17), kClock);
    // The clock is drawn after the cells are restored and takes their saved 0x30, not the 0x40 of
    // the cleared screen.
    EXPECT_EQ(vterm::Attr(0, 63), 0x30);
    EXPECT_EQ(vterm::Attr(0, 79), 0x30);

    ScreenBuffer saved;
    SaveScreen(saved.get());
    EXPECT_EQ(saved.get()[(10 * 80 + 1) * 2], 'e');
}

TEST_F(ScreenTest, ClockTakesTheAttributeOfItsCells)
{
    ClearScreen(0x07);
    SetAttrRect(0, 63, 0, 79, 0x30);
    ClockTick();
    EXPECT_EQ(vterm::Text(0, 63, 17), kClock);
    EXPECT_EQ(Attrs(0, 63, 17), std::string(17, '\x30'));

    // a foreign cell at (0, 63): (0, 64) differs, so (0, 65) gives the colour
    SetAttrRect(0, 63, 0, 63, 0x0E);
    ClockTick();
    EXPECT_EQ(Attrs(0, 63, 17), std::string(17, '\x30'));

    // DrawClock simply takes (0, 63)
    SetAttrRect(0, 63, 0, 63, 0x1E);
    // The tick above left all 17 cells at 0x30, so a clock in 0x1E can only have taken its colour
    // from column 63.
    DrawClock();
    EXPECT_EQ(Attrs(0, 63, 17), std::string(17, '\x1E'));
}

TEST_F(ScreenTest, FramesInTheirCharactersAndAttribute)
{
    ClearScreen(0x07);
    DrawFrame(2, 5, 6, 15, 0x1E);
    // The attribute passed to DrawFrame is used for the frame alone; the current one is the same
    // afterwards.
    EXPECT_EQ(GetAttr(), 0x07);
    EXPECT_EQ(vterm::Char(2, 5), 0xDA);
    EXPECT_EQ(vterm::Char(2, 15), 0xBF);
    EXPECT_EQ(vterm::Char(6, 5), 0xC0);
    EXPECT_EQ(vterm::Char(6, 15), 0xD9);
    EXPECT_EQ(vterm::Char(2, 10), 0xC4);
    EXPECT_EQ(vterm::Char(4, 5), 0xB3);
    EXPECT_EQ(vterm::Char(4, 15), 0xB3);
    EXPECT_EQ(vterm::Char(4, 10), ' ');
    EXPECT_EQ(vterm::Attr(4, 15), 0x1E);

    DrawDoubleFrame(10, 20, 14, 40, 0x4F);
    EXPECT_EQ(vterm::Char(10, 20), 0xC9);
    EXPECT_EQ(vterm::Char(10, 40), 0xBB);
    EXPECT_EQ(vterm::Char(14, 20), 0xC8);
    EXPECT_EQ(vterm::Char(14, 40), 0xBC);
    EXPECT_EQ(vterm::Char(10, 30), 0xCD);
    EXPECT_EQ(vterm::Char(12, 40), 0xBA);
    EXPECT_EQ(vterm::Attr(12, 20), 0x4F);
    // Only the border is drawn: the cell just inside it keeps its old attribute.
    EXPECT_EQ(vterm::Attr(12, 21), 0x07);
    // a frame with a corner off the screen draws what is on it and nothing else
    DrawDoubleFrame(20, 70, 26, 85, 0x1E);
    EXPECT_EQ(vterm::Char(20, 70), 0xC9);
    // The bottom edge would be on row 26, so the last visible row shows the side line and no
    // corner.
    EXPECT_EQ(vterm::Char(24, 70), 0xBA);
}

TEST_F(ScreenTest, ShadowDarkensOneRowBelowAndOneColumnRight)
{
    ClearScreen(0x5F);
    SetAttr(0x5F);
    PutStrAt(std::string(80, 'x'), 8, 0);
    DrawShadow(3, 10, 7, 20);
    // row below: columns left+1 .. right+1
    EXPECT_EQ(Attrs(8, 10, 13), std::string("\x5F") + std::string(11, '\x07') + "\x5F");
    EXPECT_EQ(vterm::Char(8, 15), 'x');
    // column right: rows top+1 .. bottom
    EXPECT_EQ(vterm::Attr(3, 21), 0x5F);
    EXPECT_EQ(vterm::Attr(4, 21), 0x07);
    EXPECT_EQ(vterm::Attr(7, 21), 0x07);
    EXPECT_EQ(vterm::Attr(5, 20), 0x5F);
}

TEST_F(ScreenTest, NoShadowAtTheLastRowOrColumn)
{
    ClearScreen(0x5F);
    // Attrs runs on across row ends, so this one call records all 2000 cells, and a change
    // anywhere on the screen would show.
    const std::string before = Attrs(0, 0, 80 * 25);
    DrawShadow(20, 10, 24, 20);  // bottom on the last row: not even the column part
    DrawShadow(3, 60, 7, 79);    // right on the last column: not even the row part
    EXPECT_EQ(Attrs(0, 0, 80 * 25), before);
}

}  // namespace
