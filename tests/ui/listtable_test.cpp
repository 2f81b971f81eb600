// The table list engine and pick lists: cell texts, layout, building limits, the keys
// of bar and scroll mode, Find and Next Find, Print, marks and the mouse, selection
// mode, refilling rounds and the drawing of frame, separators and bars.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <chrono>
#include <deque>
#include <thread>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "os2/dosfile.h"
#include "base/format.h"
#include "ui/box.h"
#include "ui/form_test_support.h"
#include "ui/listtable.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Program;
using testsupport::Trim;
using testsupport::Type;

// Types the key and returns once the program waits for input again, so a test may read the screen
// right after it. A key that ends the list goes through Type and Finish instead, because no
// further wait for input follows it. A failed assert here leaves only Step; the calling test goes
// on.
void Step(KeyCode key)
{
    Type(key);
    ASSERT_TRUE(vterm::WaitForInput()) << "key " << key;
}
// Queues the characters without waiting between them; the Step(KEY_ENTER) that follows does the
// waiting. The cast keeps characters above 127 from turning into negative key codes.
void TypeText(const std::string& text)
{
    for (char c : text) vterm::TypeKey(static_cast<std::uint8_t>(c), 0);
}

// Texts placed at columns of a blank line of length (0: as long as needed).
std::string Placed(const std::vector<std::pair<int, std::string>>& parts, std::size_t length = 0)
{
    // The length is a minimum: a part that reaches past the end widens the line with blanks first,
    // which also keeps replace within its range. {{2, "Name"}, {13, "Size"}} gives two blanks,
    // Name, seven blanks and Size, 17 characters. Where parts overlap, the later one wins.
    std::string line(length, ' ');
    for (const auto& [pos, text] : parts) {
        if (line.size() < pos + text.size()) line.resize(pos + text.size(), ' ');
        line.replace(static_cast<std::size_t>(pos), text.size(), text);
    }
    return line;
}

// Both keys are expected to act like KEY_CTRL_HOME and KEY_CTRL_END: the walk below lands on
// entries 1 and 300 with either pair.
constexpr KeyCode CTRL_PGUP = 256 + 0x84;
constexpr KeyCode CTRL_PGDN = 256 + 0x76;

// Cell values that outlive a list, and rows built from them.
struct Cells {
    // Deques, because emplace_back leaves the elements already stored where they are. The rows
    // hold bare pointers to these values, and a growing vector would move them. The Cells object
    // has to be declared before the list that uses it and live until ListFree.
    std::deque<std::string> texts;
    std::deque<std::int32_t> longs;
    std::deque<std::int16_t> shorts;
    std::deque<char> chars;
    std::deque<std::uint32_t> durations;

    // Returns the characters themselves, while the other methods return the address of a number or
    // char. The column's flags decide how the pointer is read, so the method must fit the column:
    // Long for CF_LONG, CF_DATETIME and CF_DAYS, Short for CF_SHORT, CF_MARK and CF_KEY.
    const void* Text(std::string s) { return texts.emplace_back(std::move(s)).c_str(); }
    const void* Long(std::int32_t v) { return &longs.emplace_back(v); }
    const void* Short(std::int16_t v) { return &shorts.emplace_back(v); }
    const void* Char(char v) { return &chars.emplace_back(v); }
    const void* Duration(std::uint32_t v) { return &durations.emplace_back(v); }
};

// Adds a row in two steps: the list hands out a slot of the needed size in bytes, the cell
// pointers are filled in, and ListAddRow enters it. Returns 1 when no slot is given, otherwise the
// result of ListAddRow. The cells follow the order of the columns, and hidden and key columns need
// one too.
int AddRow(ListTable& l, const std::vector<const void*>& cells)
{
    void* slot = nullptr;
    if (ListRowSlot(l, cells.size() * sizeof(ListCell), slot) != 0) return 1;
    auto* row = static_cast<ListRow>(slot);
    for (std::size_t i = 0; i < cells.size(); ++i) row[i] = cells[i];
    return ListAddRow(l, row);
}

// The column belongs to the list; the returned pointer is only for further settings. The gap
// counts the blanks in front of the column, not behind it. The tests add their columns before
// ListAlloc and their rows after it.
ListColumn* AddColumn(ListTable& l, std::uint16_t flags, int textWidth = 0, int numberWidth = 0, int gap = 0,
                      const std::string& title = "")
{
    ListColumn* c = nullptr;
    ListAddColumn(l, c);
    c->flags = flags;
    c->textWidth = static_cast<std::uint16_t>(textWidth);
    c->numberWidth = static_cast<std::uint16_t>(numberWidth);
    c->gap = static_cast<std::uint16_t>(gap);
    c->title = title;
    return c;
}

// ---- Cell texts -------------------------------------------------------------------

class TimeZone {
public:
    // Sets TZ for the life of the object, so that local time texts do not depend on the machine
    // that runs the test.
    explicit TimeZone(const char* tz)
    {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        // Copied before setenv, which may overwrite or release the storage that getenv pointed to.
        if (had_) old_ = old;
        setenv("TZ", tz, 1);
    }
    // A variable that was not set is removed again rather than set to an empty text, since an
    // empty TZ does not mean the same as none.
    ~TimeZone()
    {
        if (had_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
    }

private:
    bool had_ = false;
    std::string old_;
};

TEST(ListCellText, DateTimeInLocalTime)
{
    struct Case {
        const char* tz;
        std::int32_t t;
        const char* text;
    };
    // The number in a POSIX zone is what must be added to local time to get UTC, so XYZ-2 is ahead
    // of UTC and XYZ+5 behind it. 315532800 is midnight of 1 January 1980 in UTC; five hours less
    // is 19:00 on 31 December 1979.
    const Case cases[] = {
        {"UTC0", 1, " 1.01.80 00:00:00"},          // before 1980 counts as 1 January 1980
        {"UTC0", 315532800, " 1.01.80 00:00:00"},
        {"UTC0", 1709647629, " 5.03.24 14:07:09"},
        {"XYZ-2", 1709647629, " 5.03.24 16:07:09"},  // two hours east of UTC
        {"XYZ+5", 315532800, "31.12.79 19:00:00"},   // the clamp is in UTC, the text local
        {"UTC0", 1767225599, "31.12.25 23:59:59"},
    };
    for (const Case& c : cases) {
        // Made inside the loop, so each case puts back the old zone before the next one sets its
        // own.
        TimeZone zone(c.tz);
        EXPECT_EQ(DateTimeText(c.t), c.text) << c.tz << " " << c.t;
    }
}

TEST(ListCellText, Duration)
{
    struct Case {
        std::uint32_t s;
        const char* text;
    };
    // Seconds are cut off, not rounded, once days are shown: the case with 59 seconds left over
    // still ends in 02.03. Days have two places and turn into ** from 100 on. The largest value is
    // 49710 days, 6 hours, 28 minutes and 15 seconds, hence **D06.28.
    const Case cases[] = {
        {0, " 0.00.00"},
        {3725, " 1.02.05"},           // 1 hour 2 minutes 5 seconds
        {3908, " 1.05.08"},
        {86399, "23.59.59"},
        {86400, "24.00.00"},          // up to 24 hours: hours
        {86401, " 1D00.00"},          // above: days, hours, minutes
        {86400 + 2 * 3600 + 3 * 60 + 59, " 1D02.03"},
        {99u * 86400 + 23 * 3600 + 59 * 60, "99D23.59"},
        {100u * 86400 + 5 * 60, "**D00.05"},
        {4294967295u, "**D06.28"},
    };
    for (const Case& c : cases) EXPECT_EQ(DurationText(c.s), c.text) << c.s;
}

// Every column type laid out on one line, with marks, gaps, titles and the fixed part.
TEST(ListLayoutTest, ColumnTypesWidthsAndHeading)
{
    // The When column prints local time, so the expected texts hold only in a fixed zone.
    TimeZone zone("UTC0");
    ListTable* list = nullptr;
    ListCreate(list);
    ListTable& l = *list;
    // Marks take two columns at the left of each line, which is why the first column starts at 2.
    l.options = LO_MARKS;
    // Shown by the CF_MARK column where its value is not 0. A marked row is flagged in column 0
    // with another character, 0x04, as the end of this test shows.
    l.markChar = '*';
    Cells cells;
    AddColumn(l, CF_CHAR, 0, 0, 0, "C");
    AddColumn(l, CF_TEXT, 4, 0, 1, "Text");                  // cut to 4
    AddColumn(l, CF_LONG, 0, 5, 1, "Long");
    AddColumn(l, CF_LONG | CF_GROUP, 0, 6, 1, "Grouped");    // 6 + 2
    AddColumn(l, CF_SHORT, 0, 3, 1);
    AddColumn(l, CF_MARK, 0, 0, 1);
    AddColumn(l, CF_KEY, 0, 0, 0, "Key");                    // not shown, takes no room
    AddColumn(l, CF_HIDDEN | CF_TEXT, 0, 0, 0, "Hidden");
    AddColumn(l, CF_DATETIME | CF_FIXED, 0, 0, 1, "When");
    AddColumn(l, CF_DURATION, 0, 0, 1);
    AddColumn(l, CF_DAYS, 0, 4, 1, "Days");
    AddColumn(l, CF_FREE | CF_AUTOWIDTH, 0, 0, 1, "Free");
    ListAlloc(l);
    // Key and Hidden get their cells here although the line shows neither of them.
    ASSERT_EQ(AddRow(l, {cells.Char('x'), cells.Text("abcdefg"), cells.Long(-42), cells.Long(123456),
                         cells.Short(7), cells.Short(1), cells.Short('K'), cells.Text("secret"), cells.Long(0),
                         cells.Duration(3725), cells.Long(3 * 86400 + 5), cells.Text("free text")}),
              0);
    ASSERT_EQ(AddRow(l, {cells.Char('y'), cells.Text("ab"), cells.Long(-12345), cells.Long(0), cells.Short(-1),
                         cells.Short(0), cells.Short('L'), cells.Text("s"), cells.Long(1709647629),
                         cells.Duration(59), cells.Long(-86400), cells.Text("longest free text")}),
              0);
    // Called after the rows are in, because the CF_AUTOWIDTH column takes its width from the
    // longest text: 17 for "longest free text", so the line ends at 62 + 17 = 79.
    ListLayout(l);

    // mark 0..1, C 2, Text 4..7, Long 9..13, Grouped 15..22, Short 24..26, Mark 28,
    // (Key, Hidden), When 30..46, Duration 48..55, Days 57..60, Free 62..78
    EXPECT_EQ(l.lineWidth, 79);
    // CF_FIXED on When fixes everything to its left as well. When ends at 46 and 47 is a gap, so
    // the part that scrolls starts at 48.
    EXPECT_EQ(l.fixedWidth, 48);
    EXPECT_EQ(l.columns[11]->textWidth, 17);  // the longest text of the column
    // Trim takes off trailing blanks only, so the two blanks of the mark columns stay in the
    // comparison. Columns without a title leave blanks in the heading.
    EXPECT_EQ(Trim(l.headingLine), Placed({{2, "C"}, {4, "Text"}, {9, "Long"}, {15, "Grouped"}, {30, "When"},
                                           {57, "Days"}, {62, "Free"}}));
    // A time cell of 0 prints as dashes, although DateTimeText itself turns an early time into 1
    // January 1980. Days are whole days: 3 * 86400 + 5 seconds give 3.
    EXPECT_EQ(ListLineText(l, 0), Placed({{2, "x"}, {4, "abcd"}, {9, "  -42"}, {15, " 123,456"}, {24, "  7"},
                                          {28, "*"}, {30, "--.--.-- --:--:--"}, {48, " 1.02.05"},
                                          {57, "   3"}, {62, "free text"}}, 79));
    // -12345 needs six places and the column has five, so it is filled with asterisks instead of
    // showing a shortened number. A CF_MARK value of 0 leaves its column blank.
    EXPECT_EQ(ListLineText(l, 1), Placed({{2, "y"}, {4, "ab"}, {9, "*****"}, {15, "       0"}, {24, " -1"},
                                          {30, " 5.03.24 14:07:09"}, {48, " 0.00.59"}, {57, "  -1"},
                                          {62, "longest free text"}}, 79));
    // Only column 0 changes; column 1 stays blank and the texts do not move.
    l.marks[1] = 1;
    EXPECT_EQ(ListLineText(l, 1).substr(0, 3), "\x04 y");
    ListFree(list);
    EXPECT_EQ(list, nullptr);
}

TEST(ListBuildTest, RowsBeyondMaxRowsAreRefused)
{
    ListTable* list = nullptr;
    ListCreate(list);
    EXPECT_EQ(list->markChar, 0x10);
    EXPECT_EQ(list->boxTop, LIST_DERIVED);
    EXPECT_EQ(list->listRight, LIST_DERIVED);
    list->options = LO_MARKS;
    // Set before ListAlloc, like the columns and options.
    list->maxRows = 3;
    AddColumn(*list, CF_TEXT);
    ListAlloc(*list);
    EXPECT_EQ(list->lineBufferSize, 1024);
    Cells cells;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(AddRow(*list, {cells.Text("row")}), 0);
    // Starts as something other than null, so the check below proves that a refused request sets
    // the slot to null.
    void* slot = reinterpret_cast<void*>(1);
    EXPECT_EQ(ListRowSlot(*list, 8, slot), 1);
    EXPECT_EQ(slot, nullptr);
    // A row that did not come from ListRowSlot: ListAddRow has to check the limit by itself and
    // not rely on the slot having been refused. Neither the count nor the row table may change.
    static ListCell extra[1] = {"extra"};
    EXPECT_EQ(ListAddRow(*list, extra), 1);
    EXPECT_EQ(list->rowCount, 3);
    EXPECT_EQ(list->rows.size(), 3u);

    // The marks are one entry per row, set here directly and through ListSetAllMarks; both ways
    // must show in the counts.
    EXPECT_EQ(ListAnyMarked(*list), 0);
    list->marks[2] = 1;
    EXPECT_EQ(ListAnyMarked(*list), 1);
    EXPECT_EQ(ListCountMarked(*list), 1);
    ListSetAllMarks(*list, 1);
    EXPECT_EQ(ListCountMarked(*list), 3);
    ListSetAllMarks(*list, 0);
    EXPECT_EQ(ListAnyMarked(*list), 0);
    ListFree(list);
}

TEST(PickDescTest, EntriesStopAtTheMaximum)
{
    PickDesc* desc = nullptr;
    PickDescCreate(desc);
    // Fills the description exactly to its limit, so that the next text is the first one refused.
    // The refused text must not be stored either.
    for (int i = 0; i < 225; ++i) EXPECT_EQ(PickDescAddText(*desc, "t"), 0);
    EXPECT_EQ(PickDescAddText(*desc, "one too many"), 1);  // default maximum 225
    EXPECT_EQ(desc->texts.size(), 225u);
    PickDescFree(desc);
    EXPECT_EQ(desc, nullptr);
}

// ---- Screen tests ----------------------------------------------------------------------

class ListScreenTest : public formtest::ClickScreenTest {
protected:
    // A directory of the host made for one test. Drive C of the program is its subdirectory c, so
    // a file printed to C:\ALL.TXT is found at base/c/ALL.TXT.
    fs::path base;

    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the drive and its directory
        // exist only while that fixture does.
        formtest::ClickScreenTest::SetUp();
        base = testsupport::UniqueTempPath("kyplist-");
        fs::create_directories(base / "c");
        testsupport::MapDrives("C=" + (base / "c").string());
    }
    void TearDown() override
    {
        testsupport::RemoveTree(base);
        formtest::ClickScreenTest::TearDown();
    }
    std::string Slurp(const std::string& name) const
    {
        // Binary, so that the CR LF line ends are compared as they were written. A file that is
        // absent reads as an empty text.
        std::ifstream in(base / "c" / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// The pick list of 300 texts: box 10..70 x 3..21, rows 4..19 (16 lines) in columns
// 11..68, the vertical bar in column 69, the horizontal one on row 20, the position
// line on row 21 from column 54.
std::string PickBar()
{
    // Finds the bar by its attribute in the first text column of the 16 rows. An empty result
    // means that no visible row carries the bar.
    for (int row = 4; row <= 19; ++row)
        if (vterm::Attr(row, 11) == AttrPanelBar) return Trim(vterm::Text(row, 11, 58));
    return "";
}
// The top visible row, whether or not the bar is on it; together with PickBar it tells scrolling
// from a mere move of the bar.
std::string PickFirst() { return Trim(vterm::Text(4, 11, 58)); }
// 15 characters suit counts of up to four digits: "Entry:" and then 4 + 1 + 4 places. The list of
// 70000 rows is read from other columns, because its line is wider.
std::string PickPosition() { return vterm::Text(21, 54, 15); }

PickDesc ThreeHundredTexts()
{
    PickDesc d;
    // Raised from the default of 225, which would not hold the 300 texts. The texts are stored
    // directly, so texts[i] shows as entry i + 1, a step to keep in mind where the tests change
    // single texts.
    d.maxEntries = 300;
    d.title = "Choose";
    for (int i = 1; i <= 300; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "Text %03d", i);
        d.texts.push_back(text);
    }
    return d;
}

TEST_F(ListScreenTest, PickListWalkedWithEveryKey)
{
    // -1 is no possible answer: PickList gives 0 for Esc and otherwise the number of the entry,
    // counted from 1. The lambda writes both variables, and the test reads them only after Finish.
    int chosen = -1;
    KeyCode last = 0;
    Program program([&] {
        PickDesc d = ThreeHundredTexts();
        // The line becomes 8 + 80 + 3 = 91 characters wide while 58 are visible. Without it the
        // KEY_RIGHT cases would have nothing to scroll to.
        d.texts[149] += std::string(80, '-') + "END";  // makes the line scroll sideways
        chosen = PickList(d);
        last = d.lastKey;
    });
    ASSERT_TRUE(vterm::WaitForInput());
    // The corners and bars are checked as code page 437 characters: 0xDA and 0xD9 are the upper
    // left and lower right corners of a single-line frame.
    EXPECT_EQ(vterm::Char(3, 10), 0xDA);
    EXPECT_EQ(vterm::Char(21, 70), 0xD9);
    EXPECT_NE(vterm::Line(3).find(" Choose "), std::string::npos);
    const std::string keys = vterm::Line(24);
    for (const char* item : {"ESCancel", "RETURN Select", "Print"}) EXPECT_NE(keys.find(item), std::string::npos) << keys;
    EXPECT_EQ(keys.find("Find"), std::string::npos);
    EXPECT_EQ(PickBar(), "Text 001");
    EXPECT_EQ(PickPosition(), "Entry:   1/ 300");

    struct Case {
        KeyCode key;
        int entry;
        const char* first;
    };
    // Each case starts where the one before it ended, so the order matters and a new case shifts
    // those after it. With 16 rows to a page, the end of the list has entry 300 - 16 + 1 = 285 on
    // top. The sideways keys change the text shown but not the entry.
    const Case cases[] = {
        {KEY_DOWN, 2, "Text 001"},
        {KEY_END, 16, "Text 001"},       // the page's last row
        {KEY_DOWN, 17, "Text 002"},      // scrolls one line
        {KEY_PGDN, 33, "Text 018"},      // top = bottom + 1, current + 16
        {KEY_PGUP, 17, "Text 002"},
        {KEY_PGUP, 1, "Text 001"},       // would pass the start: both to 0
        {KEY_PGUP, 1, "Text 001"},
        {KEY_UP, 1, "Text 001"},         // not below the first row
        {KEY_CTRL_END, 300, "Text 285"},
        {KEY_DOWN, 300, "Text 285"},
        {KEY_PGDN, 300, "Text 285"},     // no rows follow: the last row
        {KEY_HOME, 285, "Text 285"},     // the page's first row
        {KEY_UP, 284, "Text 284"},
        {KEY_CTRL_HOME, 1, "Text 001"},
        {CTRL_PGDN, 300, "Text 285"},
        {CTRL_PGUP, 1, "Text 001"},
        {KEY_RIGHT, 1, "ext 001"},
        {KEY_RIGHT, 1, "xt 001"},
        {KEY_LEFT, 1, "ext 001"},
        {KEY_CTRL_LEFT, 1, "Text 001"},  // the start of the (only) column
        {KEY_LEFT, 1, "Text 001"},       // not below 0
    };
    for (const Case& c : cases) {
        Step(c.key);
        char position[32];
        std::snprintf(position, sizeof position, "Entry:%4d/ 300", c.entry);
        EXPECT_EQ(PickPosition(), position) << "key " << c.key;
        EXPECT_EQ(PickFirst(), c.first) << "key " << c.key;
    }
    // The bars: the vertical thumb on its first track cell, the up arrow unlit.
    EXPECT_EQ(vterm::Char(4, 69), 0x18);
    // An arrow is lit with AttrHighlight while there is more in its direction and has AttrPanel
    // when the end is reached. Here the view is at the top left, so up and left are unlit, down
    // and right lit.
    EXPECT_EQ(vterm::Attr(4, 69), AttrPanel);
    EXPECT_EQ(vterm::Char(19, 69), 0x19);
    EXPECT_EQ(vterm::Attr(19, 69), AttrHighlight);
    // 0xDB is the thumb and 0xB2 the bare track. The track lies between the arrows, rows 5 to 18,
    // so the thumb must be on row 18 after KEY_CTRL_END.
    EXPECT_EQ(vterm::Char(5, 69), 0xDB);
    EXPECT_EQ(vterm::Char(6, 69), 0xB2);
    EXPECT_EQ(vterm::Char(20, 11), 0x1B);
    EXPECT_EQ(vterm::Attr(20, 11), AttrPanel);
    EXPECT_EQ(vterm::Char(20, 68), 0x1A);
    EXPECT_EQ(vterm::Attr(20, 68), AttrHighlight);
    Step(KEY_CTRL_END);
    EXPECT_EQ(vterm::Char(18, 69), 0xDB);
    EXPECT_EQ(vterm::Attr(19, 69), AttrPanel);
    // Two rows up from 300 is 298. That is also the result of PickList, although the text has
    // index 297.
    Step(KEY_UP);
    Step(KEY_UP);
    EXPECT_EQ(PickBar(), "Text 298");
    Type(KEY_ENTER);
    program.Finish();
    EXPECT_EQ(chosen, 298);
    EXPECT_EQ(last, KEY_ENTER);
}

TEST_F(ListScreenTest, PickListEscChoosesNothingAndRestoresTheScreen)
{
    SetAttr(0x07);
    // Placed where the box will cover it: row 10, columns 30 to 42, within rows 3 to 21 and
    // columns 10 to 70. It has to vanish while the list is up and be back afterwards.
    PutStrAt("under the box", 10, 30);
    int chosen = -1;
    Program program([&] {
        PickDesc d = ThreeHundredTexts();
        chosen = PickList(d);
    });
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(vterm::Line(10).find("under the box"), std::string::npos);
    Type(KEY_ESC);
    program.Finish();
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(Trim(vterm::Text(10, 30, 13)), "under the box");
}


// Counts and positions beyond 16 bits: every row is held and reached, and the wider
// position line stays inside the frame.
TEST_F(ListScreenTest, PickListHoldsSeventyThousandRows)
{
    int chosen = -1;
    Program program([&] {
        PickDesc d;
        d.maxEntries = 70000;
        // One text more than maxEntries, stored without PickDescAddText and its limit check. The
        // list must stop at 70000 by itself, so text 70001 is neither counted nor reached.
        for (int i = 1; i <= 70001; ++i) d.texts.push_back("Text " + std::to_string(i));
        chosen = PickList(d);
    });
    ASSERT_TRUE(vterm::WaitForInput());
    // The right end stays at column 68 and the line grows to the left: 16 characters start at 53,
    // the 17 of "Entry:70000/70000" at 52. Column 69 therefore still shows the frame.
    EXPECT_EQ(vterm::Text(21, 53, 16), "Entry:   1/70000");
    Step(KEY_CTRL_END);
    EXPECT_EQ(PickBar(), "Text 70000");
    EXPECT_EQ(vterm::Text(21, 52, 17), "Entry:70000/70000");
    EXPECT_EQ(vterm::Char(21, 69), 0xC4);
    EXPECT_EQ(vterm::Char(21, 70), 0xD9);
    // A page is 16 rows, and 70000 - 16 = 69984 is still above 65535, the largest 16-bit value.
    Step(KEY_PGUP);
    EXPECT_EQ(PickBar(), "Text 69984");
    Type(KEY_ENTER);
    program.Finish();
    EXPECT_EQ(chosen, 69984);
}
TEST_F(ListScreenTest, FindAndNextFindDoNotWrap)
{
    Program program([&] {
        PickDesc d = ThreeHundredTexts();
        // Adds Find and Next Find to the key line; the walk above runs without it and expects no
        // Find there.
        d.pickOptions = PO_FIND;
        // Lower case here and upper case in entry 200: both must match the upper-cased search
        // text. Entry 5 holds only "alp" and comes first, so a search that settled for part of the
        // text would stop there.
        d.texts[9] = "Text 010 alpha";
        d.texts[199] = "Text 200 ALPHA beta";
        d.texts[4] = "Text 005 alp";
        PickList(d);
    });
    ASSERT_TRUE(vterm::WaitForInput());
    const std::string keys = vterm::Line(24);
    EXPECT_NE(keys.find("Find"), std::string::npos) << keys;
    EXPECT_NE(keys.find("Next Find"), std::string::npos) << keys;

    Step('f');
    EXPECT_NE(vterm::Screen().find("Find String Match"), std::string::npos);
    EXPECT_NE(vterm::Screen().find("String:"), std::string::npos);
    TypeText("alpha");  // upper-cased by the field
    Step(KEY_ENTER);
    EXPECT_EQ(PickPosition(), "Entry:  10/ 300");
    EXPECT_EQ(PickFirst(), "Text 001");  // on the page: only the bar moves
    // The search goes on below the current row, so entry 10 is not found again.
    Step('n');
    EXPECT_EQ(PickPosition(), "Entry: 200/ 300");
    EXPECT_EQ(PickFirst(), "Text 200 ALPHA beta");  // off the page: it becomes the top row
    Step('n');
    const std::string box = vterm::Screen();
    EXPECT_NE(box.find("ALPHA"), std::string::npos);
    EXPECT_NE(box.find("Not found"), std::string::npos);
    Step(KEY_ENTER);
    EXPECT_EQ(vterm::Screen().find("Not found"), std::string::npos);
    EXPECT_EQ(PickPosition(), "Entry: 200/ 300");  // unchanged, and no wrap to row 10
    // Back on entry 1, Next Find reaches entry 10 with the text kept from before, which also shows
    // that the failed search did not lose it.
    Step(KEY_CTRL_HOME);
    Step('n');
    EXPECT_EQ(PickPosition(), "Entry:  10/ 300");
    Type(KEY_ESC);
    program.Finish();

    // The text stays for the next list.
    ListTable* next = nullptr;
    ListCreate(next);
    // The field is filled up with blanks to 40 characters, hence the Trim here and the separate
    // check of its size.
    EXPECT_EQ(Trim(next->searchText), "ALPHA");
    EXPECT_EQ(next->searchText.size(), 40u);
    ListFree(next);
}

// A framed list with marks: Name (10) and Size (6, grouped) under a heading row.
struct PrintList {
    Cells cells;
    void Fill(ListTable& l)
    {
        l.options = LO_FRAME | LO_MARKS;
        // The frame leaves columns 6 to 59, 54 characters, which is the width the test reads. With
        // the heading on row 3 and the separator on row 4, the rows start at 5.
        l.boxTop = 2, l.boxLeft = 5, l.boxBottom = 12, l.boxRight = 60;
        l.headingRow = 3;
        l.separatorRows[0] = 4;
        l.attrNormal = l.attrRow = 0x1E;
        l.attrBar = 0x70;
        l.attrMarked = 0x1F;
        AddColumn(l, CF_TEXT, 10, 0, 0, "Name");
        // Six digits and the room for grouping make the column 8 wide, from 13 to 20 of the line.
        // Numbers end at 20, so "1,234" starts at 16, "123,456" at 14 and "-5" at 19.
        AddColumn(l, CF_LONG | CF_GROUP, 0, 6, 1, "Size");
        ListAlloc(l);
        AddRow(l, {cells.Text("alpha"), cells.Long(1234)});
        AddRow(l, {cells.Text("beta"), cells.Long(-5)});
        AddRow(l, {cells.Text("gamma"), cells.Long(123456)});
    }
};

TEST_F(ListScreenTest, PrintAllAndMarkedRows)
{
    Program program([&] {
        PrintList data;
        ListTable* list = nullptr;
        ListCreate(list);
        data.Fill(*list);
        // Keys reach the hook in upper case: the test types o and the hook compares with 'O'.
        // Setting the key to 0 marks it as dealt with; the rest, p and Esc among them, goes on to
        // ListStdKeys.
        list->keyHook = [](ListTable& l, KeyCode& key, MouseEvent& event) {
            if (key == 'O') {
                // 1 prints the marked rows only, 0 all rows.
                ListPrint(l, 1);
                key = 0;
            } else if (key == 'U') {
                ListSetAllMarks(l, 0);
                key = 0;
            } else {
                ListStdKeys(l, key, event);
            }
        };
        KeyCode key = 0;
        ListRun(*list, key);
        ListFree(list);
    });
    ASSERT_TRUE(vterm::WaitForInput());
    const std::string heading = Placed({{2, "Name"}, {13, "Size"}});
    const std::string alpha = Placed({{2, "alpha"}, {16, "1,234"}});
    EXPECT_EQ(Trim(vterm::Text(3, 6, 54)), heading);
    EXPECT_EQ(vterm::Char(4, 5), 0xC3);
    EXPECT_EQ(vterm::Char(4, 60), 0xB4);
    EXPECT_EQ(Trim(vterm::Text(5, 6, 54)), alpha);

    Step(' ');  // marks alpha, moves to beta
    Step(KEY_DOWN);
    Step(' ');  // marks gamma
    // The mark stands in the first column inside the frame. The bar has moved on from alpha by
    // now, so the row shows attrMarked and not the colour of the bar.
    EXPECT_EQ(vterm::Char(5, 6), 0x04);
    EXPECT_EQ(vterm::Attr(5, 6), 0x1F);
    EXPECT_EQ(vterm::Char(6, 6), ' ');
    EXPECT_EQ(vterm::Char(7, 6), 0x04);

    Step('p');
    EXPECT_NE(vterm::Screen().find("Print file:"), std::string::npos);
    TypeText("C:\\ALL.TXT");
    Step(KEY_ENTER);
    Step('o');
    TypeText("C:\\MARKED.TXT");
    Step(KEY_ENTER);
    Step('u');
    Step('o');
    TypeText("C:\\NONE.TXT");
    Step(KEY_ENTER);
    EXPECT_EQ(Trim(vterm::Text(5, 6, 54)), alpha);  // the screen is back
    Type(KEY_ESC);
    program.Finish();

    const std::string beta = Placed({{2, "beta"}, {19, "-5"}});
    const std::string gamma = Placed({{2, "gamma"}, {14, "123,456"}});
    const std::string mark = "\x04";
    // The mark takes the place of the first blank, which substr(1) drops, so the columns stay in
    // line.
    EXPECT_EQ(Slurp("ALL.TXT"), heading + "\r\n\r\n" + mark + alpha.substr(1) + "\r\n" + beta + "\r\n" + mark +
                                    gamma.substr(1) + "\r\n");
    // With only marked rows printed, the mark column stays blank, since it would be the same in
    // each line.
    EXPECT_EQ(Slurp("MARKED.TXT"), heading + "\r\n\r\n" + alpha + "\r\n" + gamma + "\r\n");
    // Without any marked row the file is still written, with the heading and the blank line under
    // it.
    EXPECT_EQ(Slurp("NONE.TXT"), heading + "\r\n\r\n");
}

TEST_F(ListScreenTest, PrintFileThatCannotBeOpenedShowsTheError)
{
    int rc = -1;
    Program program([&] {
        PrintList data;
        ListTable* list = nullptr;
        ListCreate(list);
        data.Fill(*list);
        // There is no ListRun here, so the layout must be made by hand before the rows can be
        // printed.
        ListLayout(*list);
        rc = ListPrint(*list, 0);
        ListFree(list);
    });
    ASSERT_TRUE(vterm::WaitForInput());
    TypeText("C:\\NO\\SUCH\\DIR\\X.TXT");
    Step(KEY_ENTER);
    EXPECT_NE(vterm::Screen().find("X.TXT"), std::string::npos);  // the error box names the file
    Type(KEY_ENTER);
    program.Finish();
    // The error of the open reaches the caller once the box has been answered. The missing
    // directories must not be created on the way.
    EXPECT_EQ(rc, 3);
    EXPECT_FALSE(fs::exists(base / "c" / "NO"));
}

// A selection list: key values A to F, three visible rows.
struct SelectList {
    Cells cells;
    void Fill(ListTable& l)
    {
        l.options = LO_FRAME | LO_SELECT;
        // The frame takes rows 5 and 9, which leaves 6 to 8 for Apple, Banana and Cherry. Elder,
        // Fig and Date start off the page.
        l.boxTop = 5, l.boxLeft = 20, l.boxBottom = 9, l.boxRight = 40;
        l.attrNormal = l.attrRow = 0x1E;
        l.attrBar = 0x70;
        AddColumn(l, CF_KEY);
        AddColumn(l, CF_TEXT);
        ListAlloc(l);
        const char* names[] = {"Apple", "Banana", "Cherry", "Date", "Elder", "Fig"};
        // The key column is not shown, so the names start right at the frame. Its value is what
        // the list returns for the row chosen.
        for (int i = 0; i < 6; ++i) AddRow(l, {cells.Short(static_cast<std::int16_t>('A' + i)), cells.Text(names[i])});
    }
};

TEST_F(ListScreenTest, SelectModeLeavesByKeyEnterOrClick)
{
    struct Case {
        const char* name;
        std::function<void()> act;
        KeyCode key;
        int current;
    };
    // Enter and a click return the key value of the row, 'B' for Banana, and not the key that was
    // pressed. Screen row 7 is the second visible row, index 1. A letter whose row is off the page
    // does nothing: after e the list waits again, so Step is right there, while the last action
    // ends the list.
    const Case cases[] = {
        {"key of a visible row", [] { Step('e'); Type('c'); }, 'C', 2},  // Elder is not on the page
        {"Enter", [] { Step(KEY_DOWN); Type(KEY_ENTER); }, 'B', 1},
        {"click on a row", [] { vterm::Click(7, 25); }, 'B', 1},
        {"Esc", [] { Type(KEY_ESC); }, KEY_ESC, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Painted anew for each case, because selection mode wipes the top line before its first
        // wait.
        SetAttr(AttrMenuBar);
        PutStrAt("menu bar", 0, 0);
        KeyCode key = 0;
        int current = -1;
        Program program([&] {
            SelectList data;
            ListTable* list = nullptr;
            ListCreate(list);
            data.Fill(*list);
            ListRun(*list, key);
            current = list->current;
            ListFree(list);
        });
        ASSERT_TRUE(vterm::WaitForInput());
        EXPECT_EQ(vterm::Line(0).find("menu bar"), std::string::npos);  // cleared first
        EXPECT_EQ(Trim(vterm::Text(6, 21, 19)), "Apple");
        c.act();
        program.Finish();
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(current, c.current);
    }
}

// Rows 0..19 ("Row 01".."Row 20") in a double-framed box with marks; rows 3..12 visible.
struct MarkList {
    Cells cells;
    void Fill(ListTable& l, std::uint16_t options)
    {
        // The cast is needed because the or of 16-bit values is an int.
        l.options = static_cast<std::uint16_t>(LO_DFRAME | LO_MARKS | LO_VBAR | options);
        l.boxTop = 2, l.boxLeft = 10, l.boxBottom = 13, l.boxRight = 40;
        l.attrNormal = l.attrRow = 0x1E;
        l.attrBar = 0x70;
        l.attrMarked = 0x1F;
        l.title = "Marks";
        AddColumn(l, CF_TEXT);
        ListAlloc(l);
        for (int i = 1; i <= 20; ++i) {
            char text[16];
            std::snprintf(text, sizeof text, "Row %02d", i);
            // The text is copied into the cells, so the buffer can be used again for the next row.
            AddRow(l, {cells.Text(text)});
        }
    }
};

// One character per row, M for marked, so a failed comparison shows at once which rows differ.
std::string MarkedRows(const ListTable& l)
{
    std::string out;
    for (int i = 0; i < l.rowCount; ++i) out += l.marks[i] ? 'M' : '.';
    return out;
}

TEST_F(ListScreenTest, MouseMarksBarsAndPressOutside)
{
    struct Case {
        const char* name;
        std::uint16_t options;
        std::function<void()> act;
        const char* marks;
        int current;
    };
    // Before each action rows 0 and 1 are marked and the bar is on row 2; screen row r shows list
    // row r - 3. The click on row 6 hits list row 3. The drag from 4 to 7 passes rows 1 to 4: row
    // 1 loses its mark, 2 to 4 gain one, which gives M.MMM.
    const Case cases[] = {
        {"a click clears the marks", 0, [] { vterm::Click(6, 15); }, "....................", 3},
        {"no click mark", LO_NOCLICKMARK, [] { vterm::Click(6, 15); }, "MM..................", 3},
        {"drag toggles the rows passed", LO_DRAGMARK, [] { vterm::Drag(4, 15, 7, 15); },
         "M.MMM...............", 4},
        {"held down arrow: to the last row", 0,
         [] {
             vterm::Press(12, 39);
             // Keeps the button down long enough for the arrow to repeat up to the last row; a
             // single press would move only a step.
             std::this_thread::sleep_for(std::chrono::milliseconds(100));
             vterm::Release(12, 39);
         },
         "MM..................", 19},
        {"held on the track: pages until the thumb", 0,
         [] {
             vterm::Press(10, 39);
             // Returns when the list asks for input again with the button still down, so no fixed
             // time is needed.
             ASSERT_TRUE(vterm::WaitForInput());
             vterm::Release(10, 39);
         },
         "MM..................", 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string marks;
        int current = -1;
        KeyCode key = 0;
        Program program([&] {
            MarkList data;
            ListTable* list = nullptr;
            ListCreate(list);
            data.Fill(*list, c.options);
            list->keyHook = ListStdKeys;
            ListRun(*list, key);
            marks = MarkedRows(*list);
            current = list->current;
            ListFree(list);
        });
        ASSERT_TRUE(vterm::WaitForInput());
        EXPECT_EQ(vterm::Char(2, 10), 0xC9);
        EXPECT_NE(vterm::Line(2).find("Marks"), std::string::npos);
        Step(' ');
        Step(' ');  // rows 0 and 1 marked, the bar on row 2
        c.act();
        // The click or release must be worked off before the next click, or the two could not be
        // told apart in the result.
        ASSERT_TRUE(vterm::WaitForInput());
        vterm::Click(20, 70);  // outside the box: Esc
        program.Finish();
        EXPECT_EQ(key, KEY_ESC);
        EXPECT_EQ(marks, c.marks);
        EXPECT_EQ(current, c.current);
    }
}

TEST_F(ListScreenTest, ScrollModeMovesTheView)
{
    Program program([&] {
        MarkList data;
        ListTable* list = nullptr;
        ListCreate(list);
        data.Fill(*list, LO_SCROLL);
        // Fill sets LO_MARKS for the other tests. Without it the mark columns go and the texts
        // start at column 11, where they are read.
        list->options &= static_cast<std::uint16_t>(~LO_MARKS);
        // The list does not draw the position line by itself here; the hook does so in each round,
        // so the line follows each key.
        list->roundHook = [](ListTable& l, KeyCode&, MouseEvent&) { ListPositionLine(l); };
        list->keyHook = ListStdKeys;
        KeyCode key = 0;
        ListRun(*list, key);
        ListFree(list);
    });
    ASSERT_TRUE(vterm::WaitForInput());
    // Rows 3..12 show ten rows; the position line is on row 14 - 1 = the box's bottom.
    const auto first = [] { return Trim(vterm::Text(3, 11, 28)); };
    const auto position = [] { return vterm::Text(13, 24, 15); };
    EXPECT_EQ(position(), "Line :   1/  20");
    for (int row = 3; row <= 12; ++row) EXPECT_NE(vterm::Attr(row, 11), 0x70) << row;  // no bar
    struct Case {
        KeyCode key;
        const char* first;
        int line;
    };
    // With 20 rows and ten visible, Row 11 is the last possible top row, so a page down from Row
    // 02 stops there. The line number is that of the top row except after KEY_END, which gives 20
    // for the same view.
    const Case cases[] = {
        {KEY_DOWN, "Row 02", 2}, {KEY_PGDN, "Row 11", 11}, {KEY_PGDN, "Row 11", 11},
        {KEY_UP, "Row 10", 10},  {KEY_HOME, "Row 01", 1},  {KEY_END, "Row 11", 20},
        {KEY_PGUP, "Row 01", 1}, {KEY_ENTER, "Row 01", 1},  // Enter does not leave
    };
    for (const Case& c : cases) {
        Step(c.key);
        EXPECT_EQ(first(), c.first) << "key " << c.key;
        char text[32];
        std::snprintf(text, sizeof text, "Line :%4d/  20", c.line);
        EXPECT_EQ(position(), text) << "key " << c.key;
    }
    Type(KEY_ESC);
}

TEST_F(ListScreenTest, RefillRoundAndEmptyList)
{
    int rounds = 0;
    KeyCode key = 0;
    Program program([&] {
        Cells cells;
        ListTable* list = nullptr;
        ListCreate(list);
        ListTable& l = *list;
        l.options = LO_FRAME;
        l.boxTop = 5, l.boxLeft = 20, l.boxBottom = 12, l.boxRight = 50;
        l.attrNormal = l.attrRow = 0x1E;
        l.attrBar = 0x70;
        AddColumn(l, CF_TEXT);
        ListAlloc(l);
        // Empty at first; R refills with the round number.
        l.roundHook = [&](ListTable& t, KeyCode&, MouseEvent&) {
            // A refill empties the list before this hook runs, so a count of 0 tells that new rows
            // are wanted. While rounds is 0 nothing has been asked for, and the list stays empty.
            if (t.rowCount == 0 && rounds > 0)
                for (int i = 0; i < 3; ++i) AddRow(t, {cells.Text("Fill " + std::to_string(rounds) + "." + std::to_string(i))});
            ListPositionLine(t);
        };
        l.keyHook = [&](ListTable& t, KeyCode& k, MouseEvent& e) {
            if (k == 'R') {
                // Counted before the refill starts, because the hook above puts the number into
                // the new texts.
                ++rounds;
                t.state = LS_REFILL;
            } else {
                ListStdKeys(t, k, e);
            }
        };
        ListRun(l, key);
        ListFree(list);
    });
    ASSERT_TRUE(vterm::WaitForInput());
    EXPECT_EQ(vterm::Text(12, 35, 15), "Entry:   0/   0");
    // Step expects the list to wait again, so this also proves that Enter does not leave an empty
    // list. At the end, with rows present, the same key does.
    Step(KEY_ENTER);  // nothing on an empty list
    Step(KEY_DOWN);
    for (int row = 6; row <= 11; ++row) EXPECT_EQ(vterm::Attr(row, 21), 0x1E) << row;  // no bar
    Step('r');
    EXPECT_EQ(Trim(vterm::Text(6, 21, 29)), "Fill 1.0");
    Step(KEY_DOWN);
    EXPECT_EQ(vterm::Text(12, 35, 15), "Entry:   2/   3");
    Step('r');
    EXPECT_EQ(Trim(vterm::Text(6, 21, 29)), "Fill 2.0");
    EXPECT_EQ(vterm::Text(12, 35, 15), "Entry:   1/   3");  // a new round starts on row 1
    EXPECT_EQ(vterm::Attr(6, 21), 0x70);
    Type(KEY_ENTER);
    program.Finish();
    EXPECT_EQ(key, KEY_ENTER);
    EXPECT_EQ(rounds, 2);
}

TEST_F(ListScreenTest, SeparatorsHeadingFooterAndFixedColumns)
{
    Program program([&] {
        Cells cells;
        ListTable* list = nullptr;
        ListCreate(list);
        ListTable& l = *list;
        l.options = LO_DFRAME | LO_HBAR | LO_SHADOW;
        l.boxTop = 4, l.boxLeft = 10, l.boxBottom = 14, l.boxRight = 40;
        l.headingRow = 5;
        // Row 5 is the heading, 7 to 10 are left for rows, 11 goes to the horizontal bar and 13,
        // below the second separator, to the footer.
        l.separatorRows = {6, 12};
        l.footer = "Footer line";
        l.attrNormal = l.attrRow = 0x1E;
        l.attrHeading = 0x1F;
        l.attrBar = 0x70;
        // In the line, Key takes 0 to 3, First 5 to 24 and Second 26 to 55. The frame shows 29
        // columns, 0 to 28, so just three letters of Second are visible at first.
        AddColumn(l, CF_TEXT | CF_FIXED, 4, 0, 0, "Key");
        AddColumn(l, CF_TEXT, 20, 0, 1, "First");
        AddColumn(l, CF_TEXT, 30, 0, 1, "Second");
        ListAlloc(l);
        AddRow(l, {cells.Text("k1"), cells.Text("first column"), cells.Text("second column")});
        l.keyHook = ListStdKeys;
        KeyCode key = 0;
        ListRun(l, key);
        ListFree(list);
    });
    ASSERT_TRUE(vterm::WaitForInput());
    // 0xC7 and 0xB6 join a single horizontal line to the double frame at its left and right side.
    EXPECT_EQ(vterm::Char(6, 10), 0xC7);
    EXPECT_EQ(vterm::Char(6, 40), 0xB6);
    EXPECT_EQ(vterm::Char(12, 10), 0xC7);
    EXPECT_EQ(vterm::Char(12, 25), 0xC4);
    EXPECT_EQ(Trim(vterm::Text(13, 11, 29)), "Footer line");
    EXPECT_EQ(Trim(vterm::Text(5, 11, 29)), "Key  First" + std::string(16, ' ') + "Sec");
    EXPECT_EQ(vterm::Attr(5, 11), 0x1F);
    EXPECT_EQ(vterm::Char(11, 11), 0x1B);  // the horizontal bar on the last row above the separator
    EXPECT_EQ(vterm::Char(11, 39), 0x1A);
    const std::string first = "k1   first column" + std::string(9, ' ') + "sec";
    EXPECT_EQ(Trim(vterm::Text(7, 11, 29)), first);
    // The view moves by 21, the width of First and its gap, so Second goes from 26 to 5, right
    // behind the fixed part. Heading and rows must move together.
    Step(KEY_CTRL_RIGHT);  // to the next column: the fixed part stays
    EXPECT_EQ(Trim(vterm::Text(5, 11, 29)), "Key  Second");
    EXPECT_EQ(Trim(vterm::Text(7, 11, 29)), "k1   second column");
    Step(KEY_CTRL_LEFT);
    EXPECT_EQ(Trim(vterm::Text(7, 11, 29)), first);
    Type(KEY_ESC);
}

}  // namespace
