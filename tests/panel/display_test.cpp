// The file list on the virtual terminal: a fixture directory read from drive X: and
// drawn in every column view, the status panel's figures, the colours of both schemes,
// the cursor moving down at the bottom of a page.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "panel_screen.h"
#include "ui/listbox.h"

namespace {

using namespace paneltest;

const std::string LongName = [] {
    std::string name = "LONG_";
    for (int i = 0; i < 125; ++i) name += static_cast<char>('A' + i % 26);
    return name;  // 130 characters
}();

class DisplayTest : public PanelScreenTest {
protected:
    void SetUp() override
    {
        PanelScreenTest::SetUp();
        if (HasFatalFailure()) return;
        MakeDir("LIST/SUB");
        MakeFile("LIST/A.TXT", 5);
        MakeFile("LIST/B.TXT", 1234567);
        MakeFile("LIST/BIG.DAT", 5ull << 30);  // sparse
        MakeFile("LIST/" + LongName, 0);
        MakeFile("LIST/README", 0);
        fs::permissions(root_ / "LIST/README", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        // 15 June 2001, noon UTC: the 15th in every time zone from -11 to +11 hours.
        const std::chrono::sys_seconds old =
            std::chrono::sys_days{std::chrono::year{2001} / 6 / 15} + std::chrono::hours{12};
        fs::last_write_time(root_ / "LIST/A.TXT",
                            std::chrono::time_point_cast<fs::file_time_type::duration>(
                                fs::file_time_type::clock::from_sys(old)));
        ASSERT_EQ(DosChDir("X:\\LIST"), NO_ERROR);
        count_ = ReadDirectory(*entries_, "*", "*");
    }

    int count_ = 0;
};

// What the fixture lists, in name order.
struct Expected {
    const char* name;
    const char* date;  // " Today  " for the entries made by the test
    const char* size;  // the 13-column size field (views 2 and 3)
    const char* attrs;
    const char* lead;
    // The size where a spare blank follows the field (views 0 and 1): a size that fills
    // the 13 columns moves one right and shows whole; null: size and a blank.
    const char* wide = nullptr;
};
const Expected Listing[] = {
    {"..", " Today  ", "             ", "d.....", " \\"},
    {"SUB", " Today  ", "             ", "d.....", " \\"},
    {"A.TXT", "15.06.01", "            5", "......", "  "},
    {"B.TXT", " Today  ", "    1,234,567", "......", "  "},
    // 5 GiB: whole where the layout has room, else in K with its letter
    {"BIG.DAT", " Today  ", "   5,242,880K", "......", "  ", " 5,368,709,120"},
    {nullptr, " Today  ", "            0", "......", "  "},  // LongName
    {"README", " Today  ", "            0", "...r.x", "  "},  // EAs set by the tests
};

std::string NameOf(const Expected& e) { return e.name ? e.name : LongName; }
std::string Wide(const Expected& e) { return e.wide ? e.wide : std::string(e.size) + " "; }

std::string From(const std::string& name, std::size_t skip) { return skip < name.size() ? name.substr(skip) : ""; }

// A line as the screen shows it: cut at 54 with " ..." beyond 58, trailing blanks gone.
std::string Shown(std::string line)
{
    if (line.size() > 58) line = line.substr(0, 54) + " ...";
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

TEST_F(DisplayTest, TheFixtureIsReadSortedByName)
{
    ASSERT_EQ(count_, 7);
    for (int i = 0; i < count_; ++i) {
        EXPECT_EQ(EntryName((*entries_)[i + 1]), NameOf(Listing[i])) << i;
    }
    EXPECT_EQ(SortMode, SortByName);
    // The change to the root and back leaves the current directory as it was.
    std::string dir;
    ASSERT_EQ(DosQCurDir(0, dir), NO_ERROR);
    EXPECT_EQ(dir, "LIST");
}

TEST_F(DisplayTest, EveryViewDrawsItsColumns)
{
    ASSERT_EQ(count_, 7);
    (*entries_)[7].eaSize = 1500;  // README has extended attributes
    struct View {
        int view;
        bool eaSizes;
        const char* header;
        std::function<std::string(const Expected&, const std::string& time, const std::string& name)> line;
    };
    const View views[] = {
        {0, false, "      Last Write       Size       Attr.  Filename",
         [](const Expected& e, const std::string& t, const std::string& n) {
             return std::string(" ") + e.date + " " + t + Wide(e) + " " + e.attrs + e.lead + n;
         }},
        {0, true, "Last Write  EA-Size    Size       Attr.  Filename",
         [](const Expected& e, const std::string&, const std::string& n) {
             const std::string ea = NameOf(e) == "README" ? " 1,500" : "     0";
             return std::string(" ") + e.date + " " + ea + "  " + Wide(e) + " " + e.attrs + e.lead + n;
         }},
        {1, false, "Last Write    Size       Attr.  Filename",
         [](const Expected& e, const std::string&, const std::string& n) {
             return std::string(" ") + e.date + Wide(e) + " " + e.attrs + e.lead + n;
         }},
        {2, false, "Last Write    Size      Filename",
         [](const Expected& e, const std::string&, const std::string& n) {
             return std::string(" ") + e.date + e.size + e.lead + n;
         }},
        {3, false, "    Size        Filename",
         [](const Expected& e, const std::string&, const std::string& n) { return std::string(" ") + e.size + e.lead + n; }},
        {4, false, "   Filename",
         [](const Expected& e, const std::string&, const std::string& n) { return std::string(" ") + e.lead + n; }},
        {5, false, "   Filename (continued)",
         [](const Expected& e, const std::string&, const std::string& n) { return std::string(" ") + e.lead + From(n, 51); }},
        {6, false, "   Filename (continued)",
         [](const Expected& e, const std::string&, const std::string& n) { return std::string(" ") + e.lead + From(n, 102); }},
        {7, false, "   Filename (continued)",
         [](const Expected& e, const std::string&, const std::string& n) { return std::string(" ") + e.lead + From(n, 153); }},
        {8, false, "   Filename (continued)",
         [](const Expected& e, const std::string&, const std::string& n) { return std::string(" ") + e.lead + From(n, 204); }},
    };
    for (const View& v : views) {
        SCOPED_TRACE("view " + std::to_string(v.view) + (v.eaSizes ? " with EA sizes" : ""));
        ColumnView = v.view;
        ShowEaSizes = v.eaSizes;
        ClearRect(2, 0, 22, 58, 0x07);
        DrawColumnHeaders(v.view);
        EXPECT_EQ(DrawPage(*entries_, 0, 3, 20, 18, count_), count_);
        EXPECT_EQ(vterm::Line(2), v.header);
        for (int i = 0; i < count_; ++i) {
            const std::string time = FormatTime((*entries_)[i + 1].written.time);
            EXPECT_EQ(vterm::Line(3 + i), Shown(v.line(Listing[i], time, NameOf(Listing[i])))) << NameOf(Listing[i]);
        }
        for (int row = 3 + count_; row <= 20; ++row) {
            EXPECT_EQ(vterm::Line(row), "") << row;
            EXPECT_EQ(vterm::Attr(row, 0), AttrPanel) << row;
            EXPECT_EQ(vterm::Attr(row, 57), AttrPanel) << row;
        }
        // The horizontal scroll bar on row 21 follows the view.
        EXPECT_EQ(vterm::Char(21, 0), 0x1B);
        EXPECT_EQ(vterm::Char(21, 58), 0x1A);
        EXPECT_EQ(vterm::Char(21, ScrollThumb(0, 58, v.view, 0, ColumnViewCount)), 0xDB);
    }
}

TEST_F(DisplayTest, DatesFollowTheDateKindAndTheHeader)
{
    ASSERT_EQ(count_, 7);
    const char* headers[] = {"", "      Last Write", "      Last Access", "       Creation"};
    for (int kind = 1; kind <= 3; ++kind) {
        DateKind = kind;
        DrawColumnHeaders(0);
        DrawPage(*entries_, 0, 3, 20, 18, count_);
        EXPECT_EQ(vterm::Line(2).substr(0, std::string(headers[kind]).size()), headers[kind]);
        const FileEntry& a = (*entries_)[3];
        const FileDateTime& stamp = kind == 1 ? a.written : kind == 2 ? a.accessed : a.created;
        EXPECT_EQ(vterm::Text(5, 1, 17), FormatDate(stamp.date, 1) + " " + FormatTime(stamp.time)) << kind;
    }
}

TEST_F(DisplayTest, APageShorterThanTheRowsAndAStartBeyondTheTop)
{
    ASSERT_EQ(count_, 7);
    ColumnView = 4;
    // From entry 5 on, at most 3 rows into rows 10 to 15: three drawn, the rest cleared.
    ClearRect(3, 0, 20, 57, 0x1E);
    EXPECT_EQ(DrawPage(*entries_, 4, 10, 15, 3, count_), 3);
    EXPECT_EQ(vterm::Line(10), "   BIG.DAT");
    EXPECT_EQ(vterm::Line(12), "   README");
    // Exactly rows lines drawn: nothing after them is cleared.
    EXPECT_EQ(vterm::Attr(13, 0), 0x1E);
    EXPECT_EQ(DrawPage(*entries_, 5, 10, 15, 4, count_), 2);
    EXPECT_EQ(vterm::Line(11), "   README");
    for (int row = 12; row <= 15; ++row) EXPECT_EQ(vterm::Attr(row, 30), AttrPanel) << row;
    EXPECT_EQ(vterm::Attr(16, 0), 0x1E);
}

TEST_F(DisplayTest, StatusPanelFigures)
{
    ASSERT_EQ(count_, 7);
    (*entries_)[7].eaSize = 1500;
    Drives[DriveX].volumeLabel = "FIXTURE";
    PanelTotals t;
    t.driveLetter = 'X';
    t.mask = "*";
    APIRET rc = 0;
    t.diskSizeKB = DiskSizeKB(0, rc);
    ASSERT_EQ(rc, NO_ERROR);
    t.diskFreeKB = DiskFreeKB(0, rc);
    ASSERT_EQ(rc, NO_ERROR);
    SetMark(*entries_, 4, count_, 1);  // B.TXT
    CountListTotals(*entries_, count_, t);
    EXPECT_EQ(t.listedBytes, 5u + 1234567u + (5ull << 30));
    EXPECT_EQ(t.markedBytes, 1234567u);
    EXPECT_EQ(t.eaBytes, 1500u);
    EXPECT_EQ(t.markedCount, 1);
    EXPECT_EQ(t.realCount, 6);

    DrawStatusPanel(t);
    const struct {
        int row;
        const char* text;  // columns 60 to 79
    } rows[] = {
        {2, "File: *             "},
        {3, "Disk: X:FIXTURE     "},
        {5, "Bytes               "},
        // 5 GiB and more do not fit 9 digits: the same field in KB with its unit letter.
        {6, " Match.:  5,244,085K"},
        {7, " Marked:   1,234,567"},
        {8, " in EAs:       1,500"},
        {10, "Files               "},
        {11, " Matching:    6     "},
        {12, " Marked:      1     "},
        {14, "Disk                "},
        {18, "List #1 Confirm: ON "},
        {20, "    KYP/2  4.0      "},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(vterm::Text(r.row, 60, 20), r.text) << "row " << r.row;
    }
    EXPECT_EQ(vterm::Text(15, 60, 20), " Size: " + FormatKB(t.diskSizeKB, 7, NumGrouped) + " ");
    EXPECT_EQ(vterm::Text(16, 60, 20), " Free: " + FormatKB(t.diskFreeKB, 7, NumGrouped) + " ");
    // Frame: the line on column 59 with its junctions, the separators.
    EXPECT_EQ(vterm::Char(1, 59), 0xC2);
    EXPECT_EQ(vterm::Char(23, 59), 0xC1);
    for (int row : {4, 9, 13, 17}) {
        EXPECT_EQ(vterm::Char(row, 59), 0xC3) << row;
        EXPECT_EQ(vterm::Char(row, 60), 0xC4) << row;
        EXPECT_EQ(vterm::Char(row, 79), 0xC4) << row;
    }
    for (int row : {2, 10, 22}) EXPECT_EQ(vterm::Char(row, 59), 0xB3) << row;

    // Later calls draw the values only: a label written over stays, the values change.
    PutStrAt("#####", 2, 60);
    t.confirm = false;
    ActivePanel = 2;
    t.mask = "*.TXT";
    t.markedCount = 0;
    DrawStatusPanel(t);
    EXPECT_EQ(vterm::Text(2, 60, 20), "##### *.TXT         ");
    EXPECT_EQ(vterm::Text(18, 60, 20), "List #2 Confirm: OFF");
    EXPECT_EQ(vterm::Text(12, 71, 4), "   0");
    ForgetStatusPanel();
    DrawStatusPanel(t);
    EXPECT_EQ(vterm::Text(2, 60, 5), "File:");

    // Five-digit counts end where four-digit ones do.
    t.realCount = 32000;
    t.markedCount = 12345;
    DrawStatusPanel(t);
    EXPECT_EQ(vterm::Text(11, 61, 14), "Matching:32000");
    EXPECT_EQ(vterm::Text(12, 61, 14), "Marked:  12345");
    t.realCount = 7;
    DrawStatusPanel(t);
    EXPECT_EQ(vterm::Text(11, 61, 14), "Matching:    7");
}

// The attributes of every element, in the colour and the monochrome scheme.
class SchemeTest : public DisplayTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        color_ = GetParam();
        DisplayTest::SetUp();
    }
};

TEST_P(SchemeTest, AttributesOfEveryElement)
{
    ASSERT_EQ(count_, 7);
    ASSERT_EQ(ColorMode, GetParam() ? 1 : 0);
    const std::uint8_t panel = GetParam() ? 0x71 : 0x70;
    const std::uint8_t bar = GetParam() ? 0x4E : 0x07;
    const std::uint8_t off = GetParam() ? 0x7C : 0x78;

    SetMark(*entries_, 3, count_, 1);  // A.TXT
    DrawColumnHeaders(0);
    DrawPage(*entries_, 0, 3, 20, 18, count_);
    DrawEntryLine(*entries_, 4, 6, 1);  // B.TXT under the bar
    PanelTotals t;
    t.driveLetter = 'X';
    t.mask = "*";
    DrawStatusPanel(t);
    t.confirm = false;
    ActivePanel = 2;
    DrawStatusPanel(t);  // values again, "OFF"

    const struct {
        const char* what;
        int row, col;
        std::uint8_t attr;
    } cells[] = {
        {"header row", 2, 0, panel},
        {"header row end", 2, 57, panel},
        {"list line", 3, 0, 0x70},
        {"list line end", 3, 57, 0x70},
        {"marked line", 5, 0, 0x7F},
        {"marked line end", 5, 57, 0x7F},
        {"cursor bar", 6, 0, bar},
        {"cursor bar end", 6, 57, bar},
        {"cleared row", 15, 20, panel},
        {"status label", 2, 60, panel},
        {"status frame", 10, 59, panel},
        {"status separator", 4, 70, panel},
        {"mask", 2, 66, 0x70},
        {"drive", 3, 66, 0x70},
        {"label field", 3, 70, 0x70},
        {"byte figure", 6, 75, 0x70},
        {"count figure", 11, 74, 0x70},
        {"disk figure", 15, 70, 0x70},
        {"list number", 18, 66, 0x7F},
        {"OFF", 18, 77, off},
        {"title", 20, 64, 0x7F},
        {"title box", 21, 79, 0x7F},
    };
    for (const auto& c : cells) {
        EXPECT_EQ(vterm::Attr(c.row, c.col), c.attr) << c.what;
    }
    EXPECT_EQ(vterm::Char(5, 0), 0x10);  // the mark
    t.confirm = true;
    DrawStatusPanel(t);
    EXPECT_EQ(vterm::Attr(18, 77), 0x7F) << "ON";
}

INSTANTIATE_TEST_SUITE_P(ColourAndMonochrome, SchemeTest, ::testing::Bool());

TEST_F(DisplayTest, CursorDownMovesAndScrollsAtTheBottomOfThePage)
{
    ASSERT_EQ(count_, 7);
    ColumnView = 4;
    PageRows = 3, FirstListRow = 3, LastListRow = 5;
    PanelState panel;
    panel.entries = entries_.get();
    panel.count = static_cast<std::int16_t>(count_);
    panel.top = 0;
    panel.cursorRow = 2;
    DrawPage(*entries_, 0, 3, 5, 3, count_);
    const std::uint8_t bar = CursorBarAttr();

    // Within the page: the next row, drawn as the bar.
    EXPECT_EQ(CursorDown(panel), 0);
    EXPECT_EQ(panel.cursorRow, 3);
    EXPECT_EQ(panel.cursorIndex, 3);
    EXPECT_EQ(vterm::Line(5), "   A.TXT");
    EXPECT_EQ(vterm::Attr(5, 10), bar);

    // At the bottom: the list scrolls by one line, the left entry loses the bar.
    EXPECT_EQ(CursorDown(panel), 1);
    EXPECT_EQ(panel.top, 1);
    EXPECT_EQ(panel.cursorIndex, 4);
    EXPECT_EQ(vterm::Line(3), "  \\SUB");
    EXPECT_EQ(vterm::Line(4), "   A.TXT");
    EXPECT_EQ(vterm::Attr(4, 10), 0x70);
    EXPECT_EQ(vterm::Line(5), "   B.TXT");
    EXPECT_EQ(vterm::Attr(5, 10), bar);
    EXPECT_EQ(vterm::Attr(6, 0), 0x07) << "below the list nothing is touched";

    // On the last entry nothing moves and nothing is drawn.
    panel.top = 4;
    panel.cursorRow = 3;
    EXPECT_EQ(CursorDown(panel), 0);
    EXPECT_EQ(panel.top, 4);
    EXPECT_EQ(vterm::Line(5), "   B.TXT");
    PageRows = 18, FirstListRow = 3, LastListRow = 20;
}

TEST_F(DisplayTest, RereadKeepsTheMarksOfTheNamesThatSurvive)
{
    ASSERT_EQ(count_, 7);
    SetMark(*entries_, IndexOf(count_, "A.TXT"), count_, 1);
    SetMark(*entries_, IndexOf(count_, "B.TXT"), count_, 1);
    fs::remove(root_ / "LIST/B.TXT");
    MakeFile("LIST/NEW.TXT", 1);
    PutStrAt("screen before", 10, 0);
    EntryArray* array = entries_.release();
    const EntryArray* before = array;
    const int count = RereadKeepMarks(array, count_, "*", "*");
    entries_.reset(array);
    EXPECT_NE(array, before) << "a new array replaces the old one";
    ASSERT_EQ(count, 7);
    count_ = count;
    for (int i = 1; i <= count; ++i) {
        EXPECT_EQ((*entries_)[i].marked, EntryName((*entries_)[i]) == "A.TXT" ? 1 : 0) << EntryName((*entries_)[i]);
    }
    EXPECT_EQ(IndexOf(count, "B.TXT"), 0);
    EXPECT_EQ(vterm::Line(10), "screen before") << "the reading box is gone again";
}

TEST_F(DisplayTest, ASlotWithoutEntryDrawsNothing)
{
    PutStrAt("untouched", 10, 0);
    DrawEntryLine(*entries_, count_ + 1, 10, 1);
    EXPECT_EQ(vterm::Line(10), "untouched");
}

}  // namespace
