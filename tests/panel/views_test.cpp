#include <gtest/gtest.h>

#include <string>

#include "base/format.h"
#include "panel/entries.h"
#include "panel/views.h"

namespace {

const FDATE Today = PackDate(14, 3, 2025);

FileEntry Sample()
{
    FileEntry e;
    e.name = "REPORT.TXT";
    e.written = {PackDate(5, 7, 1995), PackTime(9, 5, 8)};
    e.accessed = {PackDate(6, 8, 1996), PackTime(10, 11, 12)};
    e.created = {PackDate(7, 9, 1997), PackTime(1, 2, 4)};
    e.size = 1234567;
    e.attr = FILE_ARCHIVED | FILE_READONLY;
    return e;
}

DisplaySwitches View(int view, bool eaSizes = false, int dateKind = 1, bool hidePaths = false)
{
    return DisplaySwitches{view, dateKind, eaSizes, hidePaths};
}

std::string Line(const FileEntry& e, const DisplaySwitches& sw, bool bar = false)
{
    return FormatEntryLine(e, bar, sw, Today).text;
}

std::string Padded(std::string text)
{
    text.resize(EntryLineWidth, ' ');
    return text;
}

TEST(EntryLine, EachViewsLayout)
{
    const FileEntry e = Sample();
    struct Case {
        DisplaySwitches sw;
        std::string line;
    } cases[] = {
        {View(0), "  5.07.95  9.05.08    1,234,567  ...ra.  REPORT.TXT"},
        {View(0, true), "  5.07.95      0      1,234,567  ...ra.  REPORT.TXT"},
        {View(1), "  5.07.95    1,234,567  ...ra.  REPORT.TXT"},
        {View(2), "  5.07.95    1,234,567  REPORT.TXT"},
        {View(3), "     1,234,567  REPORT.TXT"},
        {View(4), "   REPORT.TXT"},
        {View(5), "   "},
        {View(0, false, 2), "  6.08.96 10.11.12    1,234,567  ...ra.  REPORT.TXT"},
        {View(1, false, 3), "  7.09.97    1,234,567  ...ra.  REPORT.TXT"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Line(e, c.sw), Padded(c.line)) << "view " << c.sw.columnView;
    }
}

// The table's columns are where the texts land.
TEST(EntryLine, FieldsStartAtTheTablesColumns)
{
    FileEntry e = Sample();
    e.eaSize = 1500;
    for (int view = 0; view < ColumnViewCount; ++view) {
        for (bool eaSizes : {false, true}) {
            const ViewLayout& layout = LayoutOf(view, eaSizes);
            EXPECT_EQ(layout.view, view);
            const std::string line = Line(e, View(view, eaSizes));
            ASSERT_EQ(line.size(), static_cast<std::size_t>(EntryLineWidth));
            for (std::size_t i = 0; i < layout.fieldCount; ++i) {
                const ColumnField& f = layout.fields[i];
                const std::string at = line.substr(f.column);
                switch (f.kind) {
                case ColumnKind::Date: EXPECT_EQ(at.substr(0, f.width), " 5.07.95"); break;
                case ColumnKind::Time: EXPECT_EQ(at.substr(0, f.width), " 9.05.08"); break;
                case ColumnKind::EaSize: EXPECT_EQ(at.substr(0, f.width), " 1,500"); break;
                case ColumnKind::Size: EXPECT_EQ(at.substr(0, 13), "    1,234,567"); break;
                case ColumnKind::Attributes: EXPECT_EQ(at.substr(0, f.width), "...rax"); break;
                case ColumnKind::NameLead: EXPECT_EQ(at.substr(0, f.width), "  "); break;
                case ColumnKind::Name:
                    if (view < 5) {
                        EXPECT_EQ(at.substr(0, 10), "REPORT.TXT");
                    }
                    break;
                case ColumnKind::Mark: EXPECT_EQ(at[0], ' '); break;
                }
            }
        }
    }
}

TEST(EntryLine, EdgeCases)
{
    FileEntry e = Sample();

    // A name of 60 characters in view 0: its first 13 characters and " ...".
    e.name = std::string(60, 'N');
    std::string line = Line(e, View(0));
    EXPECT_EQ(line.substr(41), std::string(13, 'N') + " ...");

    // View 5: a 40-character name shows nothing after the lead; 80 characters show 52 to 80.
    std::string name80;
    for (int i = 1; i <= 80; ++i) name80 += static_cast<char>('0' + i % 10);
    e.name = name80.substr(0, 40);
    EXPECT_EQ(Line(e, View(5)), Padded("   "));
    e.name = name80;
    EXPECT_EQ(Line(e, View(5)), Padded("   " + name80.substr(51)));
    EXPECT_EQ(Line(e, View(6)), Padded("   "));

    // A directory read from disk: 13 blanks for its size, " \" before its name, "d".
    FileEntry dir;
    dir.name = "SUB";
    dir.attr = FILE_DIRECTORY;
    dir.written = e.written;
    EXPECT_EQ(Line(dir, View(0)), Padded("  5.07.95  9.05.08               d..... \\SUB"));
    // A directory with a size (the tree's figures) shows it in KB.
    dir.size = 2048;
    EXPECT_EQ(Line(dir, View(3)), Padded("      2,048 KB \\SUB"));

    // A file of 5 bytes: twelve blanks and "5".
    e.name = "F";
    e.size = 5;
    EXPECT_EQ(Line(e, View(3)), Padded(std::string(13, ' ') + "5  F"));
    // Sizes keep the field's 13 columns and a blank in front: 999,999,999 bytes is the
    // largest in full; from 10 digits on the size is shown in K (or M, G, T).
    const struct {
        std::uint64_t size;
        const char* field;
    } sizes[] = {
        {999999999ull, "  999,999,999"},
        {1000000000ull, "     976,562K"},
        {5ull << 30, "   5,242,880K"},
        {50ull << 30, "  52,428,800K"},
        {1ull << 50, "   1,048,576G"},
    };
    for (const auto& s : sizes) {
        e.size = s.size;
        EXPECT_EQ(Line(e, View(3)), Padded(std::string(" ") + s.field + "  F")) << s.size;
    }
    // Where a spare blank follows the field (views 0 and 1) ten digits show whole, one
    // column to the right, still with a blank in front; eleven digits are scaled there too.
    const struct {
        std::uint64_t size;
        const char* field;  // columns 18 to 31 of view 0
    } wide[] = {
        {999999999ull, "  999,999,999 "},
        {1000000000ull, " 1,000,000,000"},
        {9999999999ull, " 9,999,999,999"},
        {10000000000ull, "   9,765,625K "},
    };
    for (const auto& s : wide) {
        e.size = s.size;
        EXPECT_EQ(Line(e, View(0)).substr(18, 15), std::string(s.field) + " ") << s.size;
        EXPECT_EQ(Line(e, View(1)).substr(9, 15), std::string(s.field) + " ") << s.size;
        EXPECT_EQ(Line(e, View(0, true)).substr(18, 14), s.field) << s.size;
    }
    // A directory's KB figure the same way in its 10 columns before " KB".
    dir.size = 12345678;
    EXPECT_EQ(Line(dir, View(3)), Padded("     12,056 MB \\SUB"));

    // Today's date in views 0 to 2.
    e.size = 5;
    e.written.date = Today;
    EXPECT_EQ(Line(e, View(0)).substr(1, 8), " Today  ");
    EXPECT_EQ(Line(e, View(2)).substr(1, 8), " Today  ");

    // EA sizes replace the time; the following fields keep their columns.
    e.eaSize = 1500;
    line = Line(e, View(0, true));
    EXPECT_EQ(line.substr(9, 9), "  1,500  ");
    EXPECT_EQ(line.substr(18, 13), std::string(12, ' ') + "5");
    EXPECT_EQ(line.substr(33, 6), "...rax");

    // Marked: the mark character and the marked attribute; the bar wins over the mark.
    e.marked = 1;
    EntryLine marked = FormatEntryLine(e, false, View(4), Today);
    EXPECT_EQ(marked.text[0], MarkChar);
    ASSERT_EQ(marked.runs.size(), 1u);
    EXPECT_EQ(marked.runs[0].attr, LineAttr::Marked);
    EXPECT_EQ(marked.runs[0].column, 0);
    EXPECT_EQ(marked.runs[0].length, EntryLineWidth);
    EXPECT_EQ(FormatEntryLine(e, true, View(4), Today).runs[0].attr, LineAttr::CursorBar);
    e.marked = 0;
    EXPECT_EQ(FormatEntryLine(e, false, View(4), Today).runs[0].attr, LineAttr::List);

    // A slot without entry gives nothing to draw.
    FileEntry none;
    EntryLine empty = FormatEntryLine(none, true, View(0), Today);
    EXPECT_TRUE(empty.text.empty());
    EXPECT_TRUE(empty.runs.empty());
}

TEST(EntryLine, HiddenPathsShowTheNameOnly)
{
    FileEntry e = Sample();
    e.name = "C:\\DATA\\2024\\REPORT.TXT";
    EXPECT_EQ(Line(e, View(4)), Padded("   C:\\DATA\\2024\\REPORT.TXT"));
    EXPECT_EQ(Line(e, View(4, false, 1, true)), Padded("   REPORT.TXT"));
}

TEST(ColumnHeaders, EachView)
{
    struct Case {
        DisplaySwitches sw;
        std::string row;
    } cases[] = {
        {View(0), "      Last Write       Size       Attr.  Filename"},
        {View(0, false, 2), "      Last Access      Size       Attr.  Filename"},
        {View(0, false, 3), "       Creation        Size       Attr.  Filename"},
        {View(0, true), "Last Write  EA-Size    Size       Attr.  Filename"},
        {View(1), "Last Write    Size       Attr.  Filename"},
        {View(2), "Last Write    Size      Filename"},
        {View(3), "    Size        Filename"},
        {View(4), "   Filename"},
        {View(8), "   Filename (continued)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatColumnHeaders(c.sw), Padded(c.row)) << "view " << c.sw.columnView;
    }
}

}  // namespace
