// Forms: focus movement, key handlers, number fields, nesting, clicks on fields and
// check boxes, and the one-field input dialog, on the virtual terminal.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "form_test_support.h"
#include "base/format.h"
#include "ui/box.h"
#include "ui/field.h"
#include "ui/form.h"

using namespace formtest;

namespace {

enum : KeyCode { F2 = 316, F5 = 319, F10 = 324 };

class FormTest : public ScreenTest {};

struct FocusCase {
    int fields;
    int start;
    std::vector<KeyCode> keys;
    std::vector<std::string> expected;
    KeyCode expectedKey;
};

TEST_F(FormTest, FocusMovesAsTheKeysSay)
{
    const FocusCase cases[] = {
        {3, 1, {KEY_UP, 'c', KEY_ENTER}, {"   ", "   ", "c  "}, KEY_ENTER},
        {3, 1, {KEY_SHIFT_TAB, 'c', KEY_ENTER}, {"   ", "   ", "c  "}, KEY_ENTER},
        {3, 1, {KEY_TAB, 'b', KEY_TAB, 'c', KEY_TAB, 'a', KEY_ENTER}, {"a  ", "b  ", "c  "}, KEY_ENTER},
        {3, 1, {KEY_DOWN, KEY_DOWN, KEY_DOWN, 'a', KEY_ESC}, {"a  ", "   ", "   "}, KEY_ESC},
        {3, 2, {KEY_CTRL_END, 'c', KEY_CTRL_HOME, 'a', KEY_ENTER}, {"a  ", "   ", "c  "}, KEY_ENTER},
        {3, 3, {KEY_UP, 'b', KEY_ENTER}, {"   ", "b  ", "   "}, KEY_ENTER},
        {3, 7, {'a', KEY_ENTER}, {"a  ", "   ", "   "}, KEY_ENTER},  // no field 7: the first
        {1, 1, {KEY_UP, KEY_DOWN, KEY_TAB, 'x', KEY_ENTER}, {"x  "}, KEY_ENTER},
    };
    for (const FocusCase& c : cases) {
        std::vector<std::string> texts(static_cast<std::size_t>(c.fields), "   ");
        ASSERT_EQ(BeginForm(0x70, 0x30, nullptr, nullptr), 0);
        for (int i = 0; i < c.fields; ++i) AddField(texts[static_cast<std::size_t>(i)].data(), 3 + 2 * i, 20, "");
        FlushKeys();
        QueueKeys(c.keys);
        QueueKey(KEY_ESC);
        EXPECT_EQ(RunForm(c.start), c.expectedKey) << "case starting " << c.start;
        for (int i = 0; i < c.fields; ++i) EXPECT_EQ(texts[static_cast<std::size_t>(i)], c.expected[static_cast<std::size_t>(i)]);
    }
}

TEST_F(FormTest, KeyHandlerChangesKeysTextAndEndsTheForm)
{
    char first[] = "    ";
    char second[] = "    ";
    std::vector<int> numbers;
    BeginForm(0x70, 0x30, nullptr, [&](KeyCode key, char* text, int number) -> KeyCode {
        numbers.push_back(number);
        if (key == 'u') {  // upper-case the whole text, drop the key
            for (char* p = text; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
            return 0;
        }
        if (key == 'q') return 'z';
        if (key == F10) return -F10;
        return key;
    });
    AddField(first, 4, 20, "");
    AddField(second, 6, 20, "");
    QueueKeys({'a', 'b', 'u', 'q', KEY_TAB, 'c', F10, 'x', KEY_ENTER});
    EXPECT_EQ(RunForm(1), F10);
    EXPECT_STREQ(first, "ABz ");
    EXPECT_STREQ(second, "c   ");
    EXPECT_EQ(vterm::Text(4, 20, 4), "ABz ");
    EXPECT_EQ(numbers, (std::vector<int>{1, 1, 1, 1, 1, 2, 2}));
    FlushKeys();
}

TEST_F(FormTest, NumberFieldsShowAndStoreTheirValues)
{
    std::int32_t count = 12345, delta = -17, big = static_cast<std::int32_t>(4000000000u), wide = 123456;
    std::int32_t untouched = 77;
    BeginForm(0x70, 0x30, nullptr, nullptr);
    AddNumberField(&count, 3, 10, 7);
    AddNumberField(&delta, 4, 10, -6);
    AddNumberField(&big, 5, 10, 10);
    AddNumberField(&wide, 6, 10, 3);
    AddNumberField(&untouched, 7, 10, 4);
    EXPECT_EQ(vterm::Text(3, 10, 7), "  12345");
    EXPECT_EQ(vterm::Text(4, 10, 6), "   -17");
    EXPECT_EQ(vterm::Text(5, 10, 10), "4000000000");
    EXPECT_EQ(vterm::Text(6, 10, 3), "***");  // too wide to show
    EXPECT_EQ(vterm::Text(7, 10, 4), "  77");
    QueueKeys({'4', '2', KEY_TAB, '-', '5', KEY_TAB, KEY_TAB, KEY_TAB, KEY_END, KEY_ENTER});
    EXPECT_EQ(RunForm(1), KEY_ENTER);
    EXPECT_EQ(count, 42);
    EXPECT_EQ(delta, -5);
    EXPECT_EQ(static_cast<std::uint32_t>(big), 4000000000u);  // not edited: exactly as it was
    EXPECT_EQ(wide, 123456);
    EXPECT_EQ(untouched, 77);

    // Esc stores too; numbers beyond 32 bits stop at the limits instead of wrapping.
    std::int32_t u = 1, s = 1, esc = 1;
    BeginForm(0x70, 0x30, nullptr, nullptr);
    AddNumberField(&u, 3, 10, 11);
    AddNumberField(&s, 4, 10, -12);
    AddNumberField(&esc, 5, 10, 3);
    QueueText("99999999999");
    QueueKey(KEY_TAB);
    QueueText("-99999999999");
    QueueKey(KEY_TAB);
    QueueKeys({'9', KEY_ESC});
    EXPECT_EQ(RunForm(1), KEY_ESC);
    EXPECT_EQ(static_cast<std::uint32_t>(u), 4294967295u);
    EXPECT_EQ(s, INT32_MIN);
    EXPECT_EQ(esc, 9);
    EXPECT_EQ(vterm::Text(3, 10, 11), "99999999999");
}

// Each level's handler opens the next level on F2; the innermost one also tries a
// tenth level, which is refused without touching the nine that are open.
TEST_F(FormTest, NineFormsNestAndTheTenthIsRefused)
{
    std::vector<std::string> texts(10, "    ");
    std::vector<KeyCode> results(10, -1);
    int tenthBegin = -1;
    KeyCode tenthRun = -1;
    std::function<void(int)> open = [&](int level) {
        const std::uint8_t normal = static_cast<std::uint8_t>(0x10 * level + 0x07);
        ASSERT_EQ(BeginForm(normal, 0x0F, nullptr, [&, level](KeyCode key, char*, int) -> KeyCode {
                      if (key != F2) return key;
                      if (level < 9) {
                          open(level + 1);
                      } else {
                          tenthBegin = BeginForm(0x70, 0x30, nullptr, nullptr);
                          char scratch[] = "zz";
                          EXPECT_EQ(AddField(scratch, 20, 0, ""), nullptr);
                          tenthRun = RunForm(1);
                      }
                      return 0;
                  }),
                  0);
        AddField(texts[static_cast<std::size_t>(level)].data(), level, 10 + level, "");
        results[static_cast<std::size_t>(level)] = RunForm(1);
    };
    // Nine F2 open levels 2..9 and try the tenth; then each level gets a letter and Enter.
    for (int i = 0; i < 9; ++i) QueueKey(F2);
    for (int level = 9; level >= 1; --level) {
        QueueKey(static_cast<KeyCode>('a' + level - 1));
        QueueKey(KEY_ENTER);
    }
    open(1);
    EXPECT_EQ(tenthBegin, 1);
    EXPECT_EQ(tenthRun, KEY_ESC);
    for (int level = 1; level <= 9; ++level) {
        const std::size_t i = static_cast<std::size_t>(level);
        EXPECT_EQ(results[i], KEY_ENTER) << level;
        EXPECT_EQ(texts[i], std::string(1, static_cast<char>('a' + level - 1)) + "   ") << level;
        // Every level's field is left in its own form's normal attribute.
        EXPECT_EQ(vterm::Attr(level, 10 + level), 0x10 * level + 0x07) << level;
    }
    // All levels are closed again: a new form opens as level 1 and works.
    char again[] = "  ";
    ASSERT_EQ(BeginForm(0x70, 0x30, nullptr, nullptr), 0);
    AddField(again, 20, 0, "");
    QueueKeys({'k', KEY_ENTER});
    EXPECT_EQ(RunForm(1), KEY_ENTER);
    EXPECT_STREQ(again, "k ");
}

TEST_F(FormTest, ClicksMoveTheFocusAndToggleCheckBoxes)
{
    char name[] = "hello     ";
    char place[] = "world     ";
    char box[] = " ";
    KeyCode key = 0;
    {
        Program program([&] {
            BeginForm(0x70, 0x30, nullptr, nullptr);
            AddField(name, 5, 10, "");
            AddField(place, 7, 10, "");
            AddField(box, 9, 11, "@L@!$ X");
            key = RunForm(1);
        });
        ASSERT_TRUE(vterm::WaitForInput());
        EXPECT_EQ(vterm::Attr(5, 10), 0x30);  // field 1 is being edited
        vterm::Click(7, 13);                   // another field: it becomes current
        ASSERT_TRUE(vterm::WaitForInput());
        EXPECT_EQ(vterm::Attr(7, 10), 0x30);
        EXPECT_EQ(vterm::Attr(5, 10), 0x70);
        vterm::TypeBytes("W");
        ASSERT_TRUE(vterm::WaitForInput());
        vterm::Click(5, 12);  // back to field 1 (editing starts at its first cell)
        ASSERT_TRUE(vterm::WaitForInput());
        vterm::Click(5, 12);  // inside the current field: the cursor goes there
        ASSERT_TRUE(vterm::WaitForInput());
        EXPECT_EQ(vterm::Cursor().col, 12);
        vterm::TypeBytes("L");
        ASSERT_TRUE(vterm::WaitForInput());
        vterm::Click(15, 60);  // on no field: nothing happens
        ASSERT_TRUE(vterm::WaitForInput());
        vterm::TypeBytes("l");
        ASSERT_TRUE(vterm::WaitForInput());
        vterm::Click(9, 10);  // the cell left of the check box toggles it and makes it current
        ASSERT_TRUE(vterm::WaitForInput());
        EXPECT_EQ(vterm::Text(9, 11, 1), "X");
        EXPECT_EQ(vterm::Attr(9, 11), 0x30);
        vterm::Click(9, 11);  // on the current box: toggles back
        ASSERT_TRUE(vterm::WaitForInput());
        EXPECT_EQ(vterm::Text(9, 11, 1), " ");
        vterm::Click(9, 12);  // the cell right of it: toggles again
        ASSERT_TRUE(vterm::WaitForInput());
        vterm::TypeBytes("\r");
    }
    EXPECT_EQ(key, KEY_ENTER);
    EXPECT_STREQ(name, "heLlo     ");
    EXPECT_STREQ(place, "World     ");
    EXPECT_STREQ(box, "X");
    EXPECT_EQ(vterm::Text(9, 11, 1), "X");
}

// Where the dialog's box starts: the top-left corner of a double frame (0xC9).
bool FindBoxTop(int& top, int& left)
{
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            if (vterm::Char(r, c) == 0xC9) {
                top = r;
                left = c;
                return true;
            }
    return false;
}

// The first cell of text on the screen, or false. Lines come as UTF-8 (frames are
// several bytes a cell), so the column counts characters, not bytes.
bool FindText(const std::string& text, int& row, int& col)
{
    for (int r = 0; r < 25; ++r) {
        const std::string line = vterm::Text(r, 0, 80);
        const std::size_t at = line.find(text);
        if (at == std::string::npos) continue;
        row = r;
        col = 0;
        for (std::size_t i = 0; i < at; ++i)
            if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++col;
        return true;
    }
    return false;
}

std::string ScreenBelowClock()
{
    std::string s;
    for (int r = 1; r < 25; ++r) s += vterm::Line(r) + "\n";
    return s;
}

TEST_F(FormTest, InputDialogIsDrawnAndAnswered)
{
    const std::string before = ScreenBelowClock();
    char text[] = "          ";
    int result = 99;
    {
        Program program([&] { result = InputDialog(text, 0, "@!", "Name:", "Enter a name"); });
        ASSERT_TRUE(vterm::WaitForInput());
        int top = 0, left = 0, row = 0, col = 0;
        ASSERT_TRUE(FindBoxTop(top, left));
        ASSERT_TRUE(FindText("Enter a name", row, col));
        EXPECT_EQ(row, top + 2);
        // Label on row top + 4, centred with the field: 39 - (5 + 10) / 2 = 32.
        EXPECT_EQ(vterm::Text(top + 4, 32, 5), "Name:");
        EXPECT_EQ(vterm::Attr(top + 4, 32), AttrWindow);
        EXPECT_EQ(vterm::Attr(top + 4, 38), AttrFieldActive);
        EXPECT_EQ(vterm::Attr(top + 4, 47), AttrFieldActive);
        EXPECT_NE(vterm::Attr(top + 4, 48), AttrFieldActive);
        EXPECT_EQ(vterm::Cursor().row, top + 4);
        EXPECT_EQ(vterm::Cursor().col, 38);
        EXPECT_TRUE(FindText("Execute", row, col));
        EXPECT_TRUE(FindText("Cancel", row, col));
        vterm::TypeBytes("abc\r");
    }
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(text, "ABC");  // trailing blanks removed
    EXPECT_EQ(ScreenBelowClock(), before);
}

TEST_F(FormTest, InputDialogAnswers)
{
    struct Answer {
        const char* typed;  // keys typed into the dialog
        bool clickCancel;
        int expected;
        const char* text;
    };
    const Answer answers[] = {
        {"\r", false, -1, ""},        // Enter on a blank text
        {"  \r", false, -1, ""},      // blanks only
        {"xy\x1b", false, 27, "XY"},  // Esc keeps what was typed
        {"q", true, 27, "Q"},         // the Cancel button
    };
    for (const Answer& a : answers) {
        char text[] = "        ";
        int result = 99;
        {
            Program program([&] { result = InputDialog(text, 0, "@!", "Name:", nullptr); });
            ASSERT_TRUE(vterm::WaitForInput());
            int top = 0, left = 0;
            ASSERT_TRUE(FindBoxTop(top, left));
            EXPECT_EQ(vterm::Text(top + 2, 39 - 13 / 2, 5), "Name:");  // no box text: row top + 2
            vterm::TypeBytes(a.typed);
            if (a.clickCancel) {
                int row = 0, col = 0;
                ASSERT_TRUE(vterm::WaitForInput());
                ASSERT_TRUE(FindText("Cancel", row, col));
                vterm::Click(row, col + 2);
            }
        }
        EXPECT_EQ(result, a.expected) << a.typed;
        EXPECT_STREQ(text, a.text) << a.typed;
    }
}

TEST_F(FormTest, InputDialogShowsAWidthAndScrolls)
{
    char path[61];
    std::memset(path, ' ', 60);
    path[60] = '\0';
    std::memcpy(path, "C:\\SOME\\DIR", 11);
    int result = 99;
    {
        Program program([&] { result = InputDialog(path, 20, "@C@!", "Target:", "Copy to"); });
        ASSERT_TRUE(vterm::WaitForInput());
        int top = 0, left = 0;
        ASSERT_TRUE(FindBoxTop(top, left));
        const int col = 39 - (7 + 20) / 2;
        EXPECT_EQ(vterm::Text(top + 4, col, 7), "Target:");
        EXPECT_EQ(vterm::Text(top + 4, col + 8, 11), "C:\\SOME\\DIR");
        EXPECT_EQ(vterm::Attr(top + 4, col + 8 + 19), AttrFieldActive);
        EXPECT_NE(vterm::Attr(top + 4, col + 8 + 20), AttrFieldActive);
        vterm::TypeBytes("\x1b[4~\\x\r");  // End, then type: "@C" keeps the text for End
    }
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(path, "C:\\SOME\\DIR\\X");
}

// A paste goes into the field as typed text, all 200 characters of it; its closing line
// break is dropped and never the Enter that ends the dialog.
TEST_F(FormTest, APasteGoesIntoTheField)
{
    std::vector<char> text = FieldBuffer("", 260);
    std::string pasted;
    for (int i = 0; i < 200; ++i) pasted += static_cast<char>('a' + i % 26);
    int result = 99;
    {
        Program program([&] { result = InputDialog(text.data(), 50, "@C@S50", "File:", "Paste"); });
        ASSERT_TRUE(vterm::WaitForInput());
        vterm::Paste(pasted + "\n");
        ASSERT_TRUE(testsupport::WaitFor([&] { return std::string(text.data()).find(pasted) == 0; })) << text.data();
        vterm::TypeBytes("X\r");
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(TrimRight(text.data()), pasted + "X");
}

TEST_F(FormTest, WinEditFieldIsRelativeToTheWindow)
{
    Window window{};
    window.top = 6;
    window.left = 20;
    char text[] = "abc";
    BeginForm(0x70, 0x30, nullptr, nullptr);
    FormField* field = WinEditField(&window, text, 2, 3, "");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->row, 8);
    EXPECT_EQ(field->col, 23);
    EXPECT_EQ(vterm::Text(8, 23, 3), "abc");
    EndForm();
}

}  // namespace
