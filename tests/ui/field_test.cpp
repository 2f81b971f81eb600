// The field editor: masks, editing keys, date and time rules, insert mode, scrolling
// and what a field shows, on the virtual terminal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "form_test_support.h"
#include "ui/field.h"
#include "ui/form.h"

using namespace formtest;

namespace {

constexpr int kRow = 5;
constexpr int kCol = 10;

enum : KeyCode { CTRL_T = 20, CTRL_Y = 25, F1 = 315, F5 = 319 };

struct FieldCase {
    const char* mask;
    const char* start;
    std::vector<KeyCode> keys;
    const char* expected;
    KeyCode expectedKey;
};

// One row per behaviour: the text the buffer holds and the key EditField returns.
const FieldCase kCases[] = {
    // "@C": a first typed key blanks the field, a first navigation key keeps it.
    {"@C", "OLD NAME", {'x', KEY_ENTER}, "x       ", KEY_ENTER},
    {"@C", "OLD NAME", {KEY_RIGHT, 'x', KEY_ENTER}, "OxD NAME", KEY_ENTER},
    {"@C", "OLD NAME", {KEY_END, KEY_HOME, 'x', KEY_ENTER}, "xLD NAME", KEY_ENTER},
    {"@C", "OLD NAME", {KEY_LEFT, 'x', KEY_ENTER}, "x       ", KEY_ENTER},
    // "@N": a first digit blanks, Enter right-aligns, a blank field ends as "0".
    {"@N", "   12", {'3', KEY_ENTER}, "    3", KEY_ENTER},
    {"@N", "   12", {KEY_ENTER}, "   12", KEY_ENTER},
    {"@N", "     ", {KEY_ENTER}, "    0", KEY_ENTER},
    {"@N", "   12", {CTRL_Y, KEY_ENTER}, "    0", KEY_ENTER},
    {"@N", "   12", {'-', KEY_ENTER}, "    0", KEY_ENTER},  // blanks, but "-" is no digit
    {"@N", "12 34", {KEY_ESC}, "   12", KEY_ESC},         // only the first run stays
    {"@N", "     ", {'1', 'a', '2', KEY_ENTER}, "   12", KEY_ENTER},
    {"@U", "    5", {'7', KEY_TAB}, "    7", KEY_TAB},
    // "@I": "-" only where everything to its left is blank.
    {"@I", "     ", {'-', '5', KEY_ENTER}, "   -5", KEY_ENTER},
    {"@I", "     ", {'5', '-', KEY_ENTER}, "    5", KEY_ENTER},
    {"@I", "  12", {KEY_RIGHT, '-', KEY_ENTER}, " -12", KEY_ENTER},
    {"@I", " 1 23", {KEY_RIGHT, '-', KEY_ENTER}, "    -", KEY_ENTER},  // no digit right of it
    // Upper-casing, digits, letters, the accepted set, unknown codes.
    {"@!", "abc ", {'a', 0x84, 'x', KEY_ENTER}, "A\x8EX ", KEY_ENTER},
    {"@9", "    ", {'1', 'a', '2', KEY_ENTER}, "12  ", KEY_ENTER},
    {"@X", "    ", {'a', '1', 0xE1, 0x94, KEY_ENTER}, "a\xE1\x94 ", KEY_ENTER},
    {"@!$HRSA ", "    ", {'h', 'x', 'r', ' ', 's', KEY_ENTER}, "HR S", KEY_ENTER},
    {"@!@9@C@X$ *?", "OLD", {'a', '*', '1', KEY_ENTER}, "A*1", KEY_ENTER},
    {"@9@X$ (){}-_!@$&'#%~.:\\", "     ", {'@', '$', '/', ':', '\\', 'Z', KEY_ENTER}, "@$:\\Z", KEY_ENTER},
    {"@!@S40$ 0123456789ABCDEF", "    ", {'f', 'g', '0', KEY_ENTER}, "F0  ", KEY_ENTER},
    {"@Q@!", "ab", {'z', KEY_ENTER}, "Zb", KEY_ENTER},
    {"", "ab", {0x1F, 0x7F, KEY_ENTER}, "\x7F" "b", KEY_ENTER},  // controls are no characters
    // "@B": no blanks typed, Right and Ctrl+Right stop before a blank remainder.
    {"@B", "ab  ", {' ', 'x', KEY_ENTER}, "xb  ", KEY_ENTER},
    {"@B", "ab  ", {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, 'z', KEY_ENTER}, "abz ", KEY_ENTER},
    {"", "ab  ", {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, 'z', KEY_ENTER}, "ab z", KEY_ENTER},
    {"@B", "ab  cd", {KEY_CTRL_RIGHT, 'z', KEY_ENTER}, "abz cd", KEY_ENTER},
    {"", "ab  cd", {KEY_CTRL_RIGHT, 'z', KEY_ENTER}, "ab  zd", KEY_ENTER},
    // "@L": Y/X set, N clears, Blank toggles, Del does nothing, other letters are ignored.
    {"@L@!$ X", " ", {'y', KEY_ENTER}, "X", KEY_ENTER},
    {"@L@!$ X", "X", {'n', KEY_ENTER}, " ", KEY_ENTER},
    {"@L@!$ X", " ", {' ', KEY_ENTER}, "X", KEY_ENTER},
    {"@L@!$ X", "X", {' ', KEY_ENTER}, " ", KEY_ENTER},
    {"@L@!$ X", "X", {KEY_DEL, KEY_ENTER}, "X", KEY_ENTER},
    {"@L@!$ X", " ", {'x', KEY_ENTER}, "X", KEY_ENTER},
    {"@L@!$ X", " ", {'q', KEY_ENTER}, " ", KEY_ENTER},
    // "@H": the text is edited as any other.
    {"@H", "    ", {'s', 'e', 'c', KEY_ENTER}, "sec ", KEY_ENTER},
    // Editing keys.
    {"", "abc", {KEY_LEFT, 'z', KEY_ENTER}, "zbc", KEY_ENTER},
    {"", "ab", {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, 'z', KEY_ENTER}, "az", KEY_ENTER},
    {"", "ab", {'x', 'y', 'z', KEY_ENTER}, "xz", KEY_ENTER},
    {"", "abc", {KEY_END, KEY_HOME, 'z', KEY_ENTER}, "zbc", KEY_ENTER},
    {"", "ab   ", {KEY_END, 'z', KEY_ENTER}, "abz  ", KEY_ENTER},
    {"", "ab cd", {KEY_END, KEY_CTRL_LEFT, 'z', KEY_ENTER}, "az cd", KEY_ENTER},
    {"", "ab cd", {KEY_CTRL_RIGHT, KEY_CTRL_RIGHT, KEY_CTRL_LEFT, 'z', KEY_ENTER}, "az cd", KEY_ENTER},
    {"", "abcd", {KEY_END, KEY_BACKSPACE, KEY_ENTER}, "abd ", KEY_ENTER},
    {"", "abcd", {KEY_BACKSPACE, KEY_ENTER}, "abcd", KEY_ENTER},
    {"", "abcd", {KEY_RIGHT, KEY_DEL, KEY_ENTER}, "acd ", KEY_ENTER},
    {"$ab", "a", {KEY_DEL, KEY_ENTER}, "a", KEY_ENTER},
    {"", "a", {KEY_DEL, KEY_ENTER}, " ", KEY_ENTER},
    {"", "ab cd ef", {CTRL_T, KEY_ENTER}, "cd ef   ", KEY_ENTER},
    {"", "ab   cd", {KEY_RIGHT, KEY_RIGHT, CTRL_T, KEY_ENTER}, "abcd   ", KEY_ENTER},
    {"", "abcdef", {KEY_RIGHT, KEY_RIGHT, CTRL_Y, KEY_ENTER}, "ab    ", KEY_ENTER},
    {"", "ab", {F1, KEY_CTRL_M, 'z', KEY_ENTER}, "zb", KEY_ENTER},
    // Insert mode pushes the last character out; Ins toggles it.
    {"", "ABCDE", {KEY_INS, 'x', KEY_INS, 'y', KEY_ENTER}, "xyBCD", KEY_ENTER},
    {"", "ABCDE", {KEY_END, KEY_INS, 'x', 'y', KEY_INS, KEY_ENTER}, "ABCDy", KEY_ENTER},
    // Keys that end editing; Up and Down do not outside a form of several fields.
    {"", "abc", {'z', KEY_ESC}, "zbc", KEY_ESC},
    {"", "abc", {KEY_TAB}, "abc", KEY_TAB},
    {"", "abc", {KEY_SHIFT_TAB, KEY_DOWN, KEY_UP, 'z', KEY_CTRL_END}, "zbc", KEY_CTRL_END},
    {"", "abc", {KEY_CTRL_HOME}, "abc", KEY_CTRL_HOME},
    // "@D": digits checked per position, "." skipped, Blank/Del/Ctrl+Y/Ctrl+T clear.
    {"@D", "  .  .  ", {'3', '5', KEY_ENTER}, "3 .  .  ", KEY_ENTER},
    {"@D", "  .  .  ", {'4', '1', KEY_ENTER}, "1 .  .  ", KEY_ENTER},
    {"@D", "15.01.95", {'3', KEY_ENTER}, "3 .01.95", KEY_ENTER},
    {"@D", "21.01.95", {'3', KEY_ENTER}, "31.01.95", KEY_ENTER},
    {"@D", "01.01.95", {KEY_RIGHT, KEY_RIGHT, '1', '3', KEY_ENTER}, "01.11.95", KEY_ENTER},
    {"@D", "01.05.95", {KEY_RIGHT, KEY_RIGHT, '1', KEY_ENTER}, "01.1 .95", KEY_ENTER},
    {"@D", "01.05.95", {KEY_RIGHT, KEY_RIGHT, '2', '0', '1', KEY_ENTER}, "01.01.95", KEY_ENTER},
    {"@D", "0 .01.95", {KEY_RIGHT, '0', '5', KEY_ENTER}, "05.01.95", KEY_ENTER},
    {"@D", "3 .01.95", {KEY_RIGHT, '2', '1', KEY_ENTER}, "31.01.95", KEY_ENTER},
    {"@D", "01.01.95", {'2', '4', '1', '2', '9', '9', KEY_ENTER}, "24.12.99", KEY_ENTER},
    {"@D", "01.01.95", {KEY_END, KEY_BACKSPACE, '0', KEY_ENTER}, "01.01.05", KEY_ENTER},
    {"@D", "01.01.95", {KEY_RIGHT, KEY_RIGHT, KEY_BACKSPACE, '2', KEY_ENTER}, "02.01.95", KEY_ENTER},
    {"@D", "01.01.95", {KEY_RIGHT, KEY_RIGHT, KEY_LEFT, '3', KEY_ENTER}, "03.01.95", KEY_ENTER},
    {"@D", "01.01.95", {KEY_RIGHT, ' ', '1', KEY_ENTER}, "1 .  .  ", KEY_ENTER},
    {"@D", "01.01.95", {KEY_DEL, KEY_ENTER}, "  .  .  ", KEY_ENTER},
    {"@D", "01.01.95", {CTRL_Y, KEY_ENTER}, "  .  .  ", KEY_ENTER},
    {"@D", "01.01.95", {CTRL_T, KEY_ENTER}, "  .  .  ", KEY_ENTER},
    {"@D", "01.01.95", {'a', '.', KEY_INS, '1', KEY_ENTER}, "11.01.95", KEY_ENTER},
    // "@T": hours 0..2x, minutes 0..5x.
    {"@T", " 9.05.08", {'3', '2', '7', '6', '4', KEY_ENTER}, "27.45.08", KEY_ENTER},
    {"@T", "12.00.00", {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, '9', '9', KEY_ENTER}, "12.00.99", KEY_ENTER},
    {"@T", "12.00.00", {' ', KEY_ENTER}, "  .  .  ", KEY_ENTER},
};

std::string Printable(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
        else out += "\\x" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
    }
    return out;
}

class FieldTest : public ScreenTest {};

TEST_F(FieldTest, EveryMaskAndKey)
{
    for (const FieldCase& c : kCases) {
        const std::string where = std::string("mask \"") + c.mask + "\" start \"" + c.start + "\"";
        FlushKeys();
        InsertMode = 0;
        QueueKeys(c.keys);
        QueueKey(KEY_ESC);  // a row whose editor misses its end key fails instead of hanging
        // The buffer sits between guards that must survive every edit.
        std::string buffer = std::string("\x01\x02") + c.start;
        buffer.push_back('\0');
        buffer += "\x03\x04";
        char* text = buffer.data() + 2;
        const KeyCode key = EditField(text, kRow, kCol, c.mask, 1);
        EXPECT_EQ(Printable(text), Printable(c.expected)) << where;
        EXPECT_EQ(key, c.expectedKey) << where;
        EXPECT_EQ(buffer.substr(0, 2), "\x01\x02") << where;
        EXPECT_EQ(buffer.substr(buffer.size() - 3), std::string("\0\x03\x04", 3)) << where;
        EXPECT_EQ(InsertMode, 0) << where;
    }
}

TEST_F(FieldTest, FieldIsDrawnAndLeftInTheNormalAttribute)
{
    BeginForm(0x70, 0x30, nullptr, nullptr);
    char name[] = "HELLO   ";
    AddField(name, kRow, kCol, "@!");
    EXPECT_EQ(vterm::Text(kRow, kCol, 8), "HELLO   ");
    EXPECT_EQ(vterm::Attr(kRow, kCol), 0x70);
    QueueKeys({'j', KEY_ENTER});
    EXPECT_EQ(RunForm(1), KEY_ENTER);
    EXPECT_EQ(vterm::Text(kRow, kCol, 8), "JELLO   ");
    EXPECT_EQ(vterm::Attr(kRow, kCol + 7), 0x70);
    EXPECT_EQ(GetAttr(), 0x07);  // the attribute of the caller is back
}

// The form's key handler sees every key before the editor acts on it, so a dummy key
// (F5) takes a snapshot of the field as the keys before it left it.
TEST_F(FieldTest, HiddenFieldShowsOnlyBlanks)
{
    std::string seen;
    BeginForm(0x70, 0x30, nullptr, [&](KeyCode key, char*, int) {
        if (key == F5) seen = vterm::Text(kRow, kCol, 4);
        return key;
    });
    char secret[] = "old ";
    AddField(secret, kRow, kCol, "@H");
    EXPECT_EQ(vterm::Text(kRow, kCol, 4), "    ");
    QueueKeys({'p', 'w', 'd', F5, KEY_ENTER});
    RunForm(1);
    EXPECT_EQ(seen, "    ");
    EXPECT_STREQ(secret, "pwd ");
    EXPECT_EQ(vterm::Text(kRow, kCol, 4), "    ");
}

TEST_F(FieldTest, DisplayWidthScrollsOverALongerText)
{
    std::string buffer;
    for (int i = 0; i < 60; ++i) buffer += static_cast<char>('A' + i % 26);
    const std::string original = buffer;
    struct Snapshot {
        std::string visible;
        int cursorCol;
    };
    std::vector<Snapshot> seen;
    // The key queue holds 30 keys: the second half is queued once the first is read.
    std::vector<KeyCode> first(19, KEY_RIGHT), second(20, KEY_LEFT);
    first.insert(first.end(), {F5, KEY_RIGHT, F5, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, F5});
    second.insert(second.end(), {F5, KEY_END, F5, KEY_HOME, F5, KEY_ENTER});
    BeginForm(0x70, 0x30, nullptr, [&](KeyCode key, char*, int) {
        if (key == F5) {
            seen.push_back({vterm::Text(kRow, kCol, 21), vterm::Cursor().col});
            if (seen.size() == 3) QueueKeys(second);
        }
        return key;
    });
    AddField(buffer.data(), kRow, kCol, "@S20");
    EXPECT_EQ(vterm::Text(kRow, kCol, 21), original.substr(0, 20) + " ");  // 20 cells only
    QueueKeys(first);
    EXPECT_EQ(RunForm(1), KEY_ENTER);
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].visible, original.substr(0, 20) + " ");  // on the last visible cell
    EXPECT_EQ(seen[0].cursorCol, kCol + 19);
    EXPECT_EQ(seen[1].visible, original.substr(1, 20) + " ");  // one past it
    EXPECT_EQ(seen[1].cursorCol, kCol + 19);
    EXPECT_EQ(seen[2].visible, original.substr(6, 20) + " ");  // position 25
    EXPECT_EQ(seen[3].visible, original.substr(5, 20) + " ");  // Left before the first visible one
    EXPECT_EQ(seen[3].cursorCol, kCol);
    EXPECT_EQ(seen[4].visible, original.substr(40, 20) + " ");  // End
    EXPECT_EQ(seen[4].cursorCol, kCol + 19);
    EXPECT_EQ(seen[5].visible, original.substr(0, 20) + " ");  // Home
    EXPECT_EQ(seen[5].cursorCol, kCol);
    EXPECT_EQ(buffer, original);
}

TEST_F(FieldTest, DateFieldsTypeOverEvenInInsertMode)
{
    InsertMode = ToggleInsert(0);
    char date[] = "01.01.95";
    QueueKeys({'2', '4', KEY_ENTER});
    EditField(date, kRow, kCol, "@D", 1);
    EXPECT_STREQ(date, "24.01.95");
    EXPECT_EQ(InsertMode, 1);  // switched back on when the field ended
    EXPECT_EQ(vterm::Cursor().yStart, 6);
    InsertMode = ToggleInsert(InsertMode);
}

TEST_F(FieldTest, ToggleInsertSetsTheCursorShape)
{
    EXPECT_EQ(ToggleInsert(0), 1);
    EXPECT_EQ(vterm::Cursor().yStart, 6);
    EXPECT_EQ(vterm::Cursor().cEnd, 14);
    EXPECT_EQ(ToggleInsert(1), 0);
    EXPECT_EQ(vterm::Cursor().yStart, 11);
    EXPECT_EQ(vterm::Cursor().cEnd, 14);
    SetupColors(true);  // monochrome
    EXPECT_EQ(ToggleInsert(0), 1);
    EXPECT_EQ(vterm::Cursor().yStart, 3);
    EXPECT_EQ(ToggleInsert(1), 0);
    EXPECT_EQ(vterm::Cursor().yStart, 9);
    SetupColors(false);
}

// What the terminal shows: a bar cursor while inserting, an underline while typing over
// (DECSCUSR 5 and 3).
TEST_F(FieldTest, InsKeyGivesTheTerminalABarOrAnUnderlineCursor)
{
    const auto colorMode = ColorMode;
    for (int color : {1, 0}) {  // the colour and the monochrome cursor lines
        ColorMode = color;
        char text[] = "abcd";
        KeyCode key = 0;
        {
            Program program([&] { key = EditField(text, kRow, kCol, "", 1); });
            ASSERT_TRUE(vterm::WaitForInput());
            vterm::TypeKey(0, 0x52);  // Ins
            ASSERT_TRUE(vterm::WaitForInput());
            EXPECT_EQ(vterm::Modes().cursorShape, 5) << color;
            EXPECT_TRUE(vterm::Modes().cursorVisible);
            vterm::TypeKey(0, 0x52);
            ASSERT_TRUE(vterm::WaitForInput());
            EXPECT_EQ(vterm::Modes().cursorShape, 3) << color;
            vterm::TypeBytes("\r");
        }
        EXPECT_EQ(key, KEY_ENTER);
        EXPECT_EQ(InsertMode, 0);
    }
    ColorMode = colorMode;
}

TEST_F(FieldTest, ClearDateFieldKeepsTheDots)
{
    char date[] = "24.12.99";
    SetAttr(0x1E);
    ClearDateField(date, kRow, kCol);
    EXPECT_STREQ(date, "  .  .  ");
    EXPECT_EQ(vterm::Text(kRow, kCol, 8), "  .  .  ");
    EXPECT_EQ(vterm::Attr(kRow, kCol + 2), 0x1E);
    SetAttr(0x07);
}

TEST_F(FieldTest, TenThousandCharactersNeverPassTheBuffer)
{
    for (int insert = 0; insert < 2; ++insert) {
        std::string buffer = "<<<" + std::string(12, ' ') + std::string(1, '\0') + ">>>";
        char* text = buffer.data() + 3;
        KeyCode key = 0;
        InsertMode = insert;
        {
            Program program([&] { key = EditField(text, kRow, kCol, "", 1); });
            std::string burst;
            for (int i = 0; i < 10000; ++i) burst += static_cast<char>('a' + i % 26);
            vterm::TypeBytes(burst);
            ASSERT_TRUE(vterm::WaitForInput(60000));
            vterm::TypeBytes("\r");
        }
        EXPECT_EQ(key, KEY_ENTER);
        EXPECT_EQ(buffer.substr(0, 3), "<<<");
        EXPECT_EQ(std::strlen(text), 12u);
        EXPECT_EQ(buffer.substr(15), std::string("\0>>>", 4));
        EXPECT_EQ(std::string(text).find(' '), std::string::npos) << text;
        EXPECT_EQ(vterm::Text(kRow, kCol, 13), std::string(text) + " ");
    }
    InsertMode = 0;
}

}  // namespace
