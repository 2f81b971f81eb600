/*
 * Builds the text and colour run of one list line, and the header row, from a table of column
 * layouts. LayoutOf picks a table row by view and EA switch; FormatEntryLine walks that row's
 * fields, pads to each start column and appends what FieldText returns. FormatColumnHeaders takes
 * its header columns from the same row, so fields and headers have to be edited together. The
 * switch globals reach the helpers as a snapshot from CurrentDisplaySwitches.
 */
#include "panel/views.h"

#include <cstddef>

#include "panel/entries.h"
#include "base/format.h"

int ColumnView = 0;
int DateKind = 1;
bool ShowEaSizes = false;
bool HidePaths = false;

DisplaySwitches CurrentDisplaySwitches()
{
    // The values are matched to the members by position, so this order must follow the declaration
    // of DisplaySwitches; two swapped ints would still compile.
    return DisplaySwitches{ColumnView, DateKind, ShowEaSizes, HidePaths};
}

namespace {

using K = ColumnKind;

constexpr ColumnField Mark{K::Mark, 0, 1};
constexpr ColumnField Lead(std::uint8_t column) { return {K::NameLead, column, 2}; }
constexpr ColumnField Name(std::uint8_t column) { return {K::Name, column, 0}; }

// Shared by both forms of view 0 and by view 1, where size, attributes and name all sit 9 columns
// further left, as does the header (14 instead of 23).
constexpr const char* SizeAttrHeader = "Size       Attr.  Filename";

}  // namespace

// The fields follow each other with the stated blanks between them: view 0 is
// mark, date, blank, time, size, two blanks, attributes, name lead, name.
const std::array<ViewLayout, ColumnViewCount + 1> ViewLayouts = {{
    {0, false, 0, 7,
     {{Mark, {K::Date, 1, 8}, {K::Time, 10, 8}, {K::Size, 18, 14}, {K::Attributes, 33, 6},
       Lead(39), Name(41)}},
     6, -1, SizeAttrHeader, 23},
    {1, false, 0, 6,
     {{Mark, {K::Date, 1, 8}, {K::Size, 9, 14}, {K::Attributes, 24, 6}, Lead(30), Name(32)}},
     0, -1, SizeAttrHeader, 14},
    {2, false, 0, 5, {{Mark, {K::Date, 1, 8}, {K::Size, 9, 13}, Lead(22), Name(24)}},
     0, -1, "Size      Filename", 14},
    {3, false, 0, 4, {{Mark, {K::Size, 1, 13}, Lead(14), Name(16)}},
     -1, -1, "Size        Filename", 4},
    {4, false, 0, 3, {{Mark, Lead(1), Name(3)}}, -1, -1, "Filename", 3},
    {5, false, 51, 3, {{Mark, Lead(1), Name(3)}}, -1, -1, "Filename (continued)", 3},
    {6, false, 102, 3, {{Mark, Lead(1), Name(3)}}, -1, -1, "Filename (continued)", 3},
    {7, false, 153, 3, {{Mark, Lead(1), Name(3)}}, -1, -1, "Filename (continued)", 3},
    {8, false, 204, 3, {{Mark, Lead(1), Name(3)}}, -1, -1, "Filename (continued)", 3},
    {0, true, 0, 7,
     {{Mark, {K::Date, 1, 8}, {K::EaSize, 10, 6}, {K::Size, 18, 14}, {K::Attributes, 33, 6},
       Lead(39), Name(41)}},
     0, 12, SizeAttrHeader, 23},
}};

// Accepts any view number: zero or less gives view 0, in its EA form (the table's last row) if
// asked, and anything above 8 gives view 8. The EA switch has no effect on views 1 to 8.
const ViewLayout& LayoutOf(int view, bool showEaSizes)
{
    if (view <= 0) {
        return ViewLayouts[showEaSizes ? ColumnViewCount : 0];
    }
    return ViewLayouts[static_cast<std::size_t>(view < ColumnViewCount ? view : ColumnViewCount - 1)];
}

namespace {

// Any kind other than 2 or 3 falls back to the last write. The reference points into the entry and
// is valid only as long as the entry is.
const FileDateTime& ChosenStamp(const FileEntry& e, int dateKind)
{
    switch (dateKind) {
    case 2: return e.accessed;
    case 3: return e.created;
    default: return e.written;
    }
}

// A size that fills its 13 columns would run into the date or time in front of it
// ("9.05.085,368,709,120"). Where the layout leaves a spare blank behind the field
// (width 14: two blanks before the attributes) such a size moves one column right and
// is shown whole; elsewhere it is shown one digit narrower, which scales it to a unit
// letter. Either way a blank comes first.
std::string SizeField(std::uint64_t value, int digits, int width)
{
    std::string text = FormatNumber(value, digits, NumGrouped);
    if (!text.empty() && text.front() != ' ') {
        // With 5,368,709,120 the text is 13 characters and starts with a digit. Width 14 returns
        // it whole behind one blank; width 13 formats it again with 9 digits and pads on the left
        // to 13, so the right edge stays aligned.
        if (width > static_cast<int>(text.size()))
            return " " + text;
        const std::size_t full = text.size();
        text = FormatNumber(value, digits - 1, NumGrouped);
        text.insert(0, full - text.size(), ' ');
    }
    return text;
}

std::string SizeText(const FileEntry& e, int width)
{
    if (e.attr & FILE_DIRECTORY) {
        if (e.size == 0) {
            return std::string(13, ' ');
        }
        // A blank before the figure, as SizeField keeps one for file sizes.
        std::string text = FormatKB(e.size, 8, NumGrouped);
        // Formatting with one digit less makes room for the blank put in front.
        if (text.front() != ' ') text = " " + FormatKB(e.size, 7, NumGrouped);
        return text;
    }
    return SizeField(e.size, 10, width);
}

std::string AttributeText(const FileEntry& e)
{
    // Each letter has a fixed position, so the text is always the six columns the layouts reserve
    // before the name lead.
    std::string out = "......";
    if (e.attr & FILE_DIRECTORY) out[0] = 'd';
    if (e.attr & FILE_SYSTEM) out[1] = 's';
    if (e.attr & FILE_HIDDEN) out[2] = 'h';
    if (e.attr & FILE_READONLY) out[3] = 'r';
    if (e.attr & FILE_ARCHIVED) out[4] = 'a';
    if (e.eaSize != 0) out[5] = 'x';
    return out;
}

std::string NameText(const FileEntry& e, const DisplaySwitches& sw, std::size_t skip)
{
    std::string_view name = EntryName(e);
    if (sw.hidePaths) {
        const std::size_t slash = name.rfind('\\');
        if (slash != std::string_view::npos) {
            name.remove_prefix(slash + 1);
        }
    }
    // The skip counts from what is left after the path was removed. It is capped at the length
    // because remove_prefix beyond the end is undefined; a name shorter than the skip shows as
    // empty.
    name.remove_prefix(skip < name.size() ? skip : name.size());
    return std::string(name);
}

std::string FieldText(const ColumnField& field, const ViewLayout& layout, const FileEntry& e,
                      const DisplaySwitches& sw, FDATE today)
{
    switch (field.kind) {
    case K::Mark: return std::string(1, e.marked ? MarkChar : ' ');
    case K::Date: return FormatDate(ChosenStamp(e, sw.dateKind).date, 1, today);
    case K::Time: return FormatTime(ChosenStamp(e, sw.dateKind).time);
    case K::EaSize: return FormatNumber(e.eaSize, 5, NumGrouped);
    case K::Size: return SizeText(e, field.width);
    case K::Attributes: return AttributeText(e);
    case K::NameLead: return (e.attr & FILE_DIRECTORY) ? " \\" : "  ";
    case K::Name: return NameText(e, sw, layout.nameSkip);
    }
    return {};
}

}  // namespace

EntryLine FormatEntryLine(const FileEntry& entry, bool bar, const DisplaySwitches& switches,
                          FDATE today)
{
    EntryLine line;
    if (!entry.name) {
        return line;
    }
    const ViewLayout& layout = LayoutOf(switches.columnView, switches.showEaSizes);
    std::string& text = line.text;
    for (std::size_t i = 0; i < layout.fieldCount; ++i) {
        const ColumnField& field = layout.fields[i];
        // Pads up to the field's start, or cuts an earlier field that ran past it, so one long
        // value cannot shift the columns after it. In view 0 an 8-character date ends at column 8,
        // and this adds the blank before the time at 10.
        text.resize(field.column, ' ');
        text += FieldText(field, layout, entry, switches, today);
    }
    // The cut keeps 54 characters plus the 4 of the ellipsis. In view 4 the name starts at column
    // 3, so 51 of its characters show; view 5 skips exactly 51, and views 6 to 8 add 51 each.
    // Changing the width, the ellipsis or that column means changing those skips.
    if (text.size() > static_cast<std::size_t>(EntryLineWidth)) {
        text.resize(EntryLineWidth - 4);
        text += " ...";
    }
    text.resize(EntryLineWidth, ' ');
    // The cursor bar wins over the marked colour; a marked entry under the bar is still
    // recognisable by the mark character in column 0.
    const LineAttr attr = bar ? LineAttr::CursorBar : entry.marked ? LineAttr::Marked : LineAttr::List;
    line.runs.push_back(AttrRun{0, static_cast<std::uint8_t>(EntryLineWidth), attr});
    return line;
}

EntryLine FormatEntryLine(const EntryArray& entries, int index, bool bar)
{
    return FormatEntryLine(entries[index], bar, CurrentDisplaySwitches(), TodayDate());
}

std::string FormatColumnHeaders(const DisplaySwitches& switches)
{
    static constexpr const char* DateHeaders[] = {"Last Write", "Last Access", " Creation"};
    const ViewLayout& layout = LayoutOf(switches.columnView, switches.showEaSizes);
    std::string row(EntryLineWidth, ' ');
    auto put = [&row](std::string_view text, int column) {
        row.replace(static_cast<std::size_t>(column), text.size(), text);
    };
    if (layout.dateHeaderColumn >= 0) {
        // Limits the index to the three headers; other kinds get the last-write header, matching
        // the fallback in ChosenStamp.
        const int kind = switches.dateKind >= 1 && switches.dateKind <= 3 ? switches.dateKind : 1;
        put(DateHeaders[kind - 1], layout.dateHeaderColumn);
    }
    if (layout.eaHeaderColumn >= 0) {
        put("EA-Size", layout.eaHeaderColumn);
    }
    put(layout.nameHeader, layout.nameHeaderColumn);
    // Replacing text near the end can lengthen the row, so it is brought back to the fixed width.
    row.resize(EntryLineWidth);
    return row;
}

// Repeats the initial values of the definitions above; a changed default has to be changed in both
// places.
void ResetViews()
{
    ColumnView = 0;
    DateKind = 1;
    ShowEaSizes = false;
    HidePaths = false;
}
