// The table list engine: columns, rows, layout, drawing, keys and mouse, Find, Print.
//
// One round of ListRun:
//   [box, frame, title, separators, footer, key bar when everything is redrawn]
//   -> roundHook -> [layout] -> draw what redraw asks for -> read one event
//   -> the engine's mouse handling -> keyHook -> the engine acts on the key
// A hook that sets state LS_REFILL gets the rows discarded; the next round's roundHook
// fills them anew.
#include "ui/listtable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "console/console.h"
#include "base/shared.h"
#include "os2/dosfile.h"
#include "base/format.h"
#include "ui/box.h"
#include "ui/form.h"
#include "ui/hostpath.h"
#include "ui/listbox.h"
#include "ui/menu.h"

namespace {

// Lays out, draws and runs a table whose cells are pointers into the caller's data, and builds
// pick lists on top of it. The ListTable record is the shared state: callers and hooks change its
// rows, options, redraw bits and state, and Runner compares it with what it last drew to repaint
// as little as it can. Column positions depend on the rows, so the rows have to be there before
// the columns are laid out, and BuildLine relies on those positions. Screen drawing, printing and
// ListLineText share BuildLine, while Find reads the cells directly. Rows count from 0 here;
// PickList converts to and from the entry numbers from 1 that its callers use.
constexpr std::int32_t DEFAULT_MAX_ROWS = 16000;
constexpr std::uint16_t DEFAULT_LINE_BUFFER = 1024;
// Size of both the input field and the blank-padded text kept in the table; searches work on the
// text with its trailing blanks removed.
constexpr std::size_t SEARCH_TEXT_LENGTH = 40;
constexpr std::size_t PRINT_NAME_LENGTH = 260;
constexpr std::int32_t FIRST_DATE = 315532800;  // 1980-01-01 00:00 UTC
constexpr char ROW_MARK = 0x04;                 // first column of a marked row
constexpr int PICK_DEFAULT_ENTRIES = 225;
constexpr std::uint16_t PICK_DEFAULT_OPTIONS = LO_FRAME | LO_SHADOW | LO_HBAR | LO_VBAR;
constexpr KeyCode KEY_CTRL_PGUP = 256 + 0x84;
constexpr KeyCode KEY_CTRL_PGDN = 256 + 0x76;


// ---- Cells ---------------------------------------------------------------------------

enum class CellType { Char, Text, Long, Short, Mark, Free, Key, Hidden, DateTime, Duration, Days };

// The tests run in order and the first match wins, so CF_HIDDEN hides a column whatever type flag
// it also carries. A column with no type flag counts as hidden too.
CellType TypeOf(std::uint16_t flags)
{
    if (flags & CF_HIDDEN) return CellType::Hidden;
    if (flags & CF_CHAR) return CellType::Char;
    if (flags & CF_TEXT) return CellType::Text;
    if (flags & CF_LONG) return CellType::Long;
    if (flags & CF_SHORT) return CellType::Short;
    if (flags & CF_MARK) return CellType::Mark;
    if (flags & CF_FREE) return CellType::Free;
    if (flags & CF_KEY) return CellType::Key;
    if (flags & CF_DATETIME) return CellType::DateTime;
    if (flags & CF_DURATION) return CellType::Duration;
    if (flags & CF_DAYS) return CellType::Days;
    return CellType::Hidden;
}

bool IsTextType(CellType type) { return type == CellType::Text || type == CellType::Free; }

// The one place that checks cell access: a row out of range, a column past the end, an empty row
// pointer and an empty cell all come back as null, which the callers treat as a blank. A negative
// column is not checked; the callers count up from 0.
ListCell CellOf(const ListTable& l, int row, int column)
{
    if (row < 0 || row >= l.rowCount || column >= l.columnCount) return nullptr;
    const ListRow r = l.rows[row];
    return r ? r[column] : nullptr;
}

std::size_t TextLength(ListCell cell)
{
    return cell ? std::strlen(static_cast<const char*>(cell)) : 0;
}

// Longest text of a column over all rows.
std::size_t LongestText(const ListTable& l, int column)
{
    std::size_t longest = 0;
    for (int row = 0; row < l.rowCount; ++row) longest = std::max(longest, TextLength(CellOf(l, row, column)));
    return longest;
}

// Grouping adds room for one separator per three digits: a numberWidth of 7 gives 7 + 7 / 3 = 9
// cells.
int NumberFieldWidth(const ListColumn& c)
{
    return c.numberWidth + ((c.flags & CF_GROUP) ? c.numberWidth / 3 : 0);
}

// Width of a column on the line; text columns of width 0 take their longest text.
int ColumnWidth(const ListTable& l, int column)
{
    const ListColumn& c = *l.columns[column];
    switch (TypeOf(c.flags)) {
    case CellType::Char:
    case CellType::Mark: return 1;
    case CellType::Text:
    case CellType::Free: return c.textWidth ? c.textWidth : static_cast<int>(LongestText(l, column));
    case CellType::Long:
    case CellType::Short:
    case CellType::Days: return NumberFieldWidth(c);
    case CellType::DateTime: return 17;
    case CellType::Duration: return 8;
    case CellType::Key:
    case CellType::Hidden: return 0;
    }
    return 0;
}

// A signed number right-aligned in a field of digits (grouped: the formatter's grouped
// width); "-" goes right before the first digit; a number that does not fit shows "*".
std::string NumberText(std::int64_t value, int digits, bool grouped)
{
    const unsigned style = grouped ? NumGrouped : NumPlain;
    const std::uint64_t magnitude = value < 0 ? static_cast<std::uint64_t>(-value) : static_cast<std::uint64_t>(value);
    std::string text = FormatNumber(magnitude, digits, style);
    if (value < 0) {
        const std::size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos || first == 0) text.assign(text.size(), '*');
        else text[first - 1] = '-';
    }
    if (text.empty()) text.assign(std::max(0, digits), '*');
    return text;
}

// Copies text into the line at pos, at most width characters (width < 0: all), never
// past the line's end.
void Place(std::vector<char>& line, std::size_t lineLength, int pos, std::string_view text, int width)
{
    if (pos < 0 || static_cast<std::size_t>(pos) >= lineLength) return;
    std::size_t n = text.size();
    if (width >= 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(width));
    n = std::min(n, lineLength - static_cast<std::size_t>(pos));
    std::memcpy(line.data() + pos, text.data(), n);
}

// Can be called again at any time: a maxRows or lineBufferSize of 0 is replaced by its default,
// and the vectors grow but do not shrink. A negative maxRows becomes 0, which makes ListRowSlot
// and ListAddRow refuse every row. The marks get their space only with LO_MARKS, so other code has
// to expect an empty vector.
void EnsureBuffers(ListTable& l)
{
    if (l.maxRows == 0) l.maxRows = DEFAULT_MAX_ROWS;
    if (l.lineBufferSize == 0) l.lineBufferSize = DEFAULT_LINE_BUFFER;
    if (l.maxRows < 0) l.maxRows = 0;
    const auto capacity = static_cast<std::size_t>(l.maxRows);
    if (l.rows.size() < capacity) l.rows.resize(capacity, nullptr);
    if ((l.options & LO_MARKS) && l.marks.size() < capacity) l.marks.resize(capacity, 0);
    if (l.lineBuffer.size() < l.lineBufferSize) l.lineBuffer.assign(l.lineBufferSize, ' ');
}

// Builds row's whole line in the line buffer; returns its length.
std::size_t BuildLine(ListTable& l, int row)
{
    EnsureBuffers(l);
    const std::size_t length = std::min<std::size_t>(l.lineWidth, l.lineBuffer.size());
    std::fill_n(l.lineBuffer.begin(), length, ' ');
    if (row < 0 || row >= l.rowCount) return length;
    // Cell 0 is free for the mark because LayoutColumns starts the first column at 2 when LO_MARKS
    // is set.
    if ((l.options & LO_MARKS) && l.marks[row] && length > 0) l.lineBuffer[0] = ROW_MARK;
    for (int column = 0; column < l.columnCount; ++column) {
        const ListColumn& c = *l.columns[column];
        const CellType type = TypeOf(c.flags);
        const ListCell cell = CellOf(l, row, column);
        const int pos = c.start;
        // A null cell leaves the blanks from the fill above, so one row can omit a value without
        // disturbing its neighbours.
        if (!cell || type == CellType::Hidden || type == CellType::Key) continue;
        switch (type) {
        case CellType::Char: Place(l.lineBuffer, length, pos, std::string_view(static_cast<const char*>(cell), 1), 1); break;
        case CellType::Mark:
            if (*static_cast<const std::int16_t*>(cell)) Place(l.lineBuffer, length, pos, std::string_view(reinterpret_cast<const char*>(&l.markChar), 1), 1);
            break;
        // The cell must point to a text ended by a zero byte. Width 0 means no limit of its own,
        // passed to Place as -1; the end of the line still cuts it.
        case CellType::Text: Place(l.lineBuffer, length, pos, static_cast<const char*>(cell), c.textWidth ? c.textWidth : -1); break;
        case CellType::Free: Place(l.lineBuffer, length, pos, static_cast<const char*>(cell), -1); break;
        case CellType::Long:
        case CellType::Short:
        // Days columns hold seconds and show whole days: 200000 / 86400 gives 2.
        case CellType::Days: {
            std::int64_t value = 0;
            if (type == CellType::Long) value = *static_cast<const std::int32_t*>(cell);
            else if (type == CellType::Short) value = *static_cast<const std::int16_t*>(cell);
            else value = *static_cast<const std::int32_t*>(cell) / 86400;
            std::string text = NumberText(value, c.numberWidth, (c.flags & CF_GROUP) != 0);
            const int field = NumberFieldWidth(c);
            // A text shorter than the field is pushed right by the difference, so numbers line up
            // at the field's right edge; a longer one starts at pos and is cut to the field.
            const int lead = std::max(0, field - static_cast<int>(text.size()));
            Place(l.lineBuffer, length, pos + lead, text, field - lead);
            break;
        }
        case CellType::DateTime: {
            const std::int32_t t = *static_cast<const std::int32_t*>(cell);
            // A time of 0 or below means no date and shows dashes of the same 17-cell length.
            Place(l.lineBuffer, length, pos, t <= 0 ? std::string("--.--.-- --:--:--") : DateTimeText(t), 17);
            break;
        }
        case CellType::Duration: Place(l.lineBuffer, length, pos, DurationText(*static_cast<const std::uint32_t*>(cell)), 8); break;
        default: break;
        }
    }
    return length;
}

// ---- Geometry -------------------------------------------------------------------------

int VisibleRows(const ListTable& l) { return std::max(0, l.listBottom - l.listTop + 1); }
int ListWidth(const ListTable& l) { return std::max(0, l.listRight - l.listLeft + 1); }
bool Framed(const ListTable& l) { return (l.options & (LO_FRAME | LO_DFRAME)) != 0; }
bool ScrollMode(const ListTable& l) { return (l.options & LO_SCROLL) != 0; }

// Largest horizontal offset that still shows something new.
int MaxOffset(const ListTable& l)
{
    return std::max(0, static_cast<int>(l.lineWidth) - ListWidth(l));
}

// Brings current into the list first and then moves top just far enough to show it: with 10
// visible rows, top 0 and current 15, top becomes 15 - 10 + 1 = 6. The order matters because top
// is judged against the corrected current. bottom is the last row the page has room for and may
// lie beyond the last row of a short list.
void ClampPage(ListTable& l)
{
    const int visible = VisibleRows(l);
    if (l.rowCount == 0) {
        l.top = l.current = 0;
    } else {
        l.current = std::clamp<std::int32_t>(l.current, 0, l.rowCount - 1);
        if (l.top > l.current) l.top = l.current;
        if (visible > 0 && l.current >= l.top + visible) l.top = l.current - visible + 1;
        if (l.top < 0) l.top = 0;
    }
    l.bottom = l.top + std::max(1, visible) - 1;
}

// Replaces each LIST_DERIVED edge and each bar coordinate of 0 with a real position and leaves
// values the caller gave. With the default box, a frame, both bars and no heading, separators or
// footer, the inside is rows 2 to 22 and columns 1 to 78; the bars take column 78 and row 22,
// leaving the list rows 2 to 21 and columns 1 to 77. A second call changes nothing, which matters
// because DrawStatic calls it at every full redraw.
void DeriveGeometry(ListTable& l)
{
    if (l.boxTop == LIST_DERIVED) l.boxTop = 1;
    if (l.boxLeft == LIST_DERIVED) l.boxLeft = 0;
    if (l.boxBottom == LIST_DERIVED) l.boxBottom = 23;
    if (l.boxRight == LIST_DERIVED) l.boxRight = 79;
    const int inset = Framed(l) ? 1 : 0;
    const int innerTop = l.boxTop + inset, innerLeft = l.boxLeft + inset;
    const int innerBottom = l.boxBottom - inset, innerRight = l.boxRight - inset;

    // The region of the rows and bars: below the heading and the first separator, above
    // the second separator or the footer.
    int regionTop = innerTop;
    if (l.headingRow >= regionTop && l.headingRow <= innerBottom) regionTop = l.headingRow + 1;
    if (l.separatorRows[0] >= regionTop && l.separatorRows[0] <= innerBottom) regionTop = l.separatorRows[0] + 1;
    int regionBottom = innerBottom;
    // The second separator ends the region when it lies inside it; only without one does a footer
    // reserve the last inner row.
    if (l.separatorRows[1] > regionTop && l.separatorRows[1] <= innerBottom) regionBottom = l.separatorRows[1] - 1;
    else if (!l.footer.empty()) regionBottom = innerBottom - 1;

    if (l.listTop == LIST_DERIVED) l.listTop = static_cast<std::int16_t>(regionTop);
    if (l.listLeft == LIST_DERIVED) l.listLeft = static_cast<std::int16_t>(innerLeft);
    if (l.listBottom == LIST_DERIVED) l.listBottom = static_cast<std::int16_t>(regionBottom);
    if (l.listRight == LIST_DERIVED) l.listRight = static_cast<std::int16_t>(innerRight);

    const bool vbar = (l.options & LO_VBAR) != 0, hbar = (l.options & LO_HBAR) != 0;
    if (vbar) {
        if (l.vBarCol == 0) l.vBarCol = static_cast<std::int16_t>(innerRight);
        if (l.vBarTop == 0) l.vBarTop = static_cast<std::int16_t>(regionTop);
        // Tests hBarRow while it may still be 0, so this has to come before the horizontal bar
        // gets its row. The vertical bar then stops one row short and the two bars do not meet in
        // the corner.
        if (l.vBarBottom == 0) l.vBarBottom = static_cast<std::int16_t>(hbar && l.hBarRow == 0 ? regionBottom - 1 : regionBottom);
    }
    if (hbar) {
        if (l.hBarRow == 0) l.hBarRow = static_cast<std::int16_t>(regionBottom);
        if (l.hBarLeft == 0) l.hBarLeft = static_cast<std::int16_t>(innerLeft);
        if (l.hBarRight == 0) l.hBarRight = static_cast<std::int16_t>(vbar && l.vBarCol == innerRight ? innerRight - 1 : innerRight);
    }
    // A bar on the list area's last column or row takes it from the list.
    if (vbar && l.vBarCol == l.listRight) --l.listRight;
    if (hbar && l.hBarRow == l.listBottom) --l.listBottom;
}

// Walks the columns from left to right, adding the gap, recording the start, then adding the
// width. With LO_MARKS a first column of gap 1 and width 8 starts at 3 and ends before 11, and a
// second one with gap 2 starts at 13. The same pass builds the heading at the same positions, so
// titles and cells stay aligned when scrolled.
void LayoutColumns(ListTable& l)
{
    int pos = (l.options & LO_MARKS) ? 2 : 0;
    l.headingLine.clear();
    l.fixedWidth = 0;
    for (int column = 0; column < l.columnCount; ++column) {
        ListColumn& c = *l.columns[column];
        const CellType type = TypeOf(c.flags);
        pos += c.gap;
        // Measured again at each layout, so an automatic width follows the rows after a refill,
        // growing or shrinking.
        if ((c.flags & CF_AUTOWIDTH) && IsTextType(type))
            c.textWidth = static_cast<std::uint16_t>(std::min<std::size_t>(LongestText(l, column), 0xFFFF));
        const int width = ColumnWidth(l, column);
        if (type != CellType::Hidden) {
            c.start = static_cast<std::uint16_t>(pos);
            if (!c.title.empty() && type != CellType::Key) {
                const std::string title = c.title.substr(0, LIST_TITLE_MAX);
                // A title may be wider than its column and reach past what has been built so far,
                // so the line grows first; a later title overwrites the part it overlaps.
                if (l.headingLine.size() < pos + title.size()) l.headingLine.resize(pos + title.size(), ' ');
                l.headingLine.replace(static_cast<std::size_t>(pos), title.size(), title);
            }
        }
        pos += width;
        // The fixed part runs through the last column marked CF_FIXED plus one blank cell: a
        // column of width 8 at 0 gives 9.
        if (c.flags & CF_FIXED) l.fixedWidth = static_cast<std::uint16_t>(pos + 1);
    }
    l.lineWidth = static_cast<std::uint16_t>(std::min(pos, 0xFFFF));
    if (l.headingLine.size() < l.lineWidth) l.headingLine.resize(l.lineWidth, ' ');
    // The cap keeps the fixed part inside the list area, so it depends on DeriveGeometry having
    // run first.
    l.fixedWidth = static_cast<std::uint16_t>(std::min<int>(l.fixedWidth, ListWidth(l)));
}

// The part of a whole line shown in the list area: the fixed part from column 0, the
// rest from hOffset.
std::string VisiblePart(const ListTable& l, const char* line, std::size_t length)
{
    const int width = ListWidth(l);
    std::string out(static_cast<std::size_t>(width), ' ');
    for (int k = 0; k < width; ++k) {
        const std::size_t from = k < l.fixedWidth ? static_cast<std::size_t>(k) : static_cast<std::size_t>(k + l.hOffset);
        if (from < length) out[static_cast<std::size_t>(k)] = line[from];
    }
    return out;
}

// Removes trailing blanks only; leading ones stay, which keeps printed columns in place and lets a
// search text begin with a blank.
std::string Trimmed(std::string_view text)
{
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

// Cuts or fills to exactly length characters, the form in which the input fields below get their
// preset text.
std::string Padded(std::string_view text, std::size_t length)
{
    std::string out(text.substr(0, std::min(text.size(), length)));
    out.resize(length, ' ');
    return out;
}

// The row's key value (CF_KEY column), or Enter when the list has no key column.
KeyCode KeyValueOf(const ListTable& l, int row)
{
    for (int column = 0; column < l.columnCount; ++column) {
        if (TypeOf(l.columns[column]->flags) != CellType::Key) continue;
        const ListCell cell = CellOf(l, row, column);
        return cell ? *static_cast<const std::int16_t*>(cell) : KeyCode{0};
    }
    return KEY_ENTER;
}

// Needed because KeyValueOf answers Enter for a list without a key column, which alone does not
// tell the two cases apart.
bool HasKeyColumn(const ListTable& l)
{
    for (int column = 0; column < l.columnCount; ++column)
        if (TypeOf(l.columns[column]->flags) == CellType::Key) return true;
    return false;
}

// ---- The running list ------------------------------------------------------------------

class Runner {
public:
    explicit Runner(ListTable& list) : l_(list) {}
    void Run(KeyCode& key);

private:
    // Without rows or in scroll mode no row is shown as selected, although current still has a
    // value.
    bool BarMode() const { return !ScrollMode(l_) && l_.rowCount > 0; }
    std::uint8_t RowAttr(int row) const;
    int ScreenRow(int row) const { return l_.listTop + (row - l_.top); }
    bool OnPage(int row) const { return row >= l_.top && row < l_.top + VisibleRows(l_) && row < l_.rowCount; }

    void DrawStatic();
    void DrawHeading();
    void DrawRow(int row);
    void DrawPage();
    void DrawBars();
    void Recolour(int row);
    void Draw();

    KeyCode ReadEvent(MouseEvent& event);
    ListScrollBars Bars() const;
    bool BarHit(const MouseEvent& event, KeyCode& key);
    void Mouse(const MouseEvent& event, KeyCode& key);
    void ToggleMark(int row);
    void Act(KeyCode key);
    void ActHorizontal(KeyCode key);
    void SelectRules(KeyCode& key);
    void Discard();

    ListTable& l_;
    // Set by DrawStatic and cleared in Draw. Because the roundHook runs in between, rows it has
    // just filled count for the column widths.
    bool layoutDue_ = true;
    // Top, current and hOffset as of the last Draw; -1 matches no real position and so forces a
    // full page.
    int shownTop_ = -1, shownCurrent_ = -1, shownOffset_ = -1;
    std::vector<int> dirty_;  // rows whose text changed (marks)
    ScrollBarRepeat repeat_;  // scroll-bar key repeated while button 1 stays down
    // The row where drag marking last stood, or -1 before the first press; a drag continues from
    // here.
    int dragRow_ = -1;
};

// The bar wins over a mark, and a mark over the plain row, so a marked row under the bar looks
// like the bar and shows its own colour once the bar has moved on.
std::uint8_t Runner::RowAttr(int row) const
{
    if (BarMode() && row == l_.current) return l_.attrBar;
    if ((l_.options & LO_MARKS) && row >= 0 && row < l_.rowCount && l_.marks[row]) return l_.attrMarked;
    return l_.attrRow;
}

// Paints everything around the rows and wipes the rows as well, which is why it ends by asking for
// a new layout and a full page. The geometry comes first because all coordinates below may still
// be derived ones.
void Runner::DrawStatic()
{
    DeriveGeometry(l_);
    if (l_.attrHeading == 0) l_.attrHeading = l_.attrNormal;
    if (l_.options & LO_SELECT) {
        ClearRect(0, 0, 0, 79, AttrMenuBar);
        ClearKeyBar();
    }
    const int t = l_.boxTop, le = l_.boxLeft, b = l_.boxBottom, r = l_.boxRight;
    ClearRect(t, le, b, r, l_.attrNormal);
    const bool dbl = (l_.options & LO_DFRAME) != 0;
    if (dbl) DrawDoubleFrame(t, le, b, r, l_.attrNormal);
    else if (l_.options & LO_FRAME) DrawFrame(t, le, b, r, l_.attrNormal);
    if (l_.options & LO_SHADOW) DrawShadow(t, le, b, r);

    const std::uint8_t old = SetAttr(l_.attrNormal);
    if (!l_.title.empty()) {
        // In a box from column 0 to 79 a title of 10 characters starts at 39 - 5 = 34, and the
        // blank that sets it off from the frame at 33.
        const int c = le + (r - le) / 2 - static_cast<int>(l_.title.size()) / 2;
        PutStrAt(" " + l_.title + " ", t, std::max(0, c - 1));
    }
    for (std::int16_t row : l_.separatorRows) {
        // Skips a separator that would lie on or outside the box's top or bottom row, which also
        // lets a row of 0 stand for none.
        if (row <= t || row >= b) continue;
        if (Framed(l_)) {
            HLine(row, le + 1, r - 1);
            // Written after the line so that its ends join the double or the single frame at the
            // sides.
            PutChar(dbl ? '\xC7' : '\xC3', row, le);
            PutChar(dbl ? '\xB6' : '\xB4', row, r);
        } else {
            HLine(row, le, r);
        }
    }
    if (!l_.footer.empty()) {
        // The footer goes below whichever lies lower, the rows or the horizontal bar, and one
        // further down if the separator is there. It is dropped when that would put it on the
        // frame.
        int row = std::max<int>(l_.listBottom, (l_.options & LO_HBAR) ? l_.hBarRow : 0) + 1;
        if (row == l_.separatorRows[1]) ++row;
        const int inset = Framed(l_) ? 1 : 0;
        if (row <= b - inset) PutField(l_.footer, row, le + inset, r - le + 1 - 2 * inset);
    }
    SetAttr(old);

    if (l_.keyBar) {
        SetButtonStyle(4);
        ClearKeyBar();
        LayoutButtons(l_.keyBar, 0, 0, 0, BL_DISTRIBUTE);
    }
    if (l_.buttons) {
        SetButtonStyle(4);
        LayoutButtons(l_.buttons, l_.boxLeft + 1, 0, 0, BL_FRAMED | BL_DISTRIBUTE);
    }
    layoutDue_ = true;
    shownTop_ = shownCurrent_ = shownOffset_ = -1;
}

void Runner::DrawHeading()
{
    if (l_.headingRow <= 0 || ListWidth(l_) == 0) return;
    const std::uint8_t old = SetAttr(l_.attrHeading);
    // Cut by the same VisiblePart as the rows, so fixed titles stay and the others move with
    // hOffset.
    PutStrAt(VisiblePart(l_, l_.headingLine.data(), l_.headingLine.size()), l_.headingRow, l_.listLeft);
    SetAttr(old);
}

// May be called for a row off the page, which it ignores; the list of changed rows relies on that.
// A row on the page but past the end of the list is cleared.
void Runner::DrawRow(int row)
{
    if (row < l_.top || row >= l_.top + VisibleRows(l_)) return;
    const int screenRow = ScreenRow(row);
    if (row >= l_.rowCount) {
        ClearRect(screenRow, l_.listLeft, screenRow, l_.listRight, l_.attrRow);
        return;
    }
    const std::size_t length = BuildLine(l_, row);
    const std::uint8_t old = SetAttr(RowAttr(row));
    PutStrAt(VisiblePart(l_, l_.lineBuffer.data(), length), screenRow, l_.listLeft);
    SetAttr(old);
}

void Runner::DrawPage()
{
    if (ListWidth(l_) == 0) return;
    DrawHeading();
    const int visible = VisibleRows(l_);
    for (int i = 0; i < visible; ++i) {
        const int row = l_.top + i;
        if (row < l_.rowCount) {
            DrawRow(row);
        } else {
            // Clears from the first free line to the bottom of the area in one step, so nothing is
            // left for the loop to do.
            ClearRect(l_.listTop + i, l_.listLeft, l_.listBottom, l_.listRight, l_.attrRow);
            break;
        }
    }
}

// Changes the colours and leaves the characters, so moving the bar needs no line built again. A
// changed mark alters the text and goes through the changed rows instead.
void Runner::Recolour(int row)
{
    if (!OnPage(row) || ListWidth(l_) == 0) return;
    SetAttrRect(ScreenRow(row), l_.listLeft, ScreenRow(row), l_.listRight, RowAttr(row));
}

// The engine's own bars: 0xB2 along the track, the arrows lit while a move that way is
// possible.
void Runner::DrawBars()
{
    const std::uint8_t old = GetAttr();
    const auto arrow = [&](char ch, int row, int col, bool possible) {
        SetAttr(possible ? AttrHighlight : l_.attrNormal);
        PutChar(ch, row, col);
    };
    if ((l_.options & LO_VBAR) && l_.vBarBottom > l_.vBarTop) {
        const int col = l_.vBarCol;
        const bool scroll = ScrollMode(l_);
        const int lastTop = std::max(0, l_.rowCount - VisibleRows(l_));
        const bool up = scroll ? l_.top > 0 : l_.current > 0;
        const bool down = scroll ? l_.top < lastTop : l_.current < l_.rowCount - 1;
        arrow('\x18', l_.vBarTop, col, up);
        arrow('\x19', l_.vBarBottom, col, down);
        SetAttr(l_.attrNormal);
        for (int row = l_.vBarTop + 1; row < l_.vBarBottom; ++row) PutChar('\xB2', row, col);
        const int value = scroll ? l_.top : l_.current;
        const int highest = scroll ? lastTop : std::max(0, l_.rowCount - 1);
        l_.vThumb = static_cast<std::int16_t>(ScrollThumb(l_.vBarTop, l_.vBarBottom, value, 0, highest));
        if (l_.vThumb >= 0) PutChar('\xDB', l_.vThumb, col);
    }
    if ((l_.options & LO_HBAR) && l_.hBarRight > l_.hBarLeft) {
        const int row = l_.hBarRow;
        arrow('\x1B', row, l_.hBarLeft, l_.hOffset > 0);
        arrow('\x1A', row, l_.hBarRight, l_.hOffset < MaxOffset(l_));
        SetAttr(l_.attrNormal);
        for (int col = l_.hBarLeft + 1; col < l_.hBarRight; ++col) PutChar('\xB2', row, col);
        l_.hThumb = static_cast<std::int16_t>(ScrollThumb(l_.hBarLeft, l_.hBarRight, l_.hOffset, 0, MaxOffset(l_)));
        if (l_.hThumb >= 0) PutChar('\xDB', row, l_.hThumb);
    }
    SetAttr(old);
}

// Picks the cheapest repaint that gives the right screen: a whole page, a one-line scroll, or two
// recoloured rows. It then records what is shown, so top and current can be changed elsewhere
// without a redraw bit and are still noticed here.
void Runner::Draw()
{
    // Looks again although Run has already handled the bit, because the roundHook may have set it
    // in between.
    if (l_.redraw & LR_ALL) {
        DrawStatic();
        l_.redraw &= static_cast<std::uint16_t>(~LR_ALL);
    }
    if (layoutDue_) {
        LayoutColumns(l_);
        ClampPage(l_);
        layoutDue_ = false;
        shownTop_ = -1;
    }
    // The limit is the last cell of the line and not MaxOffset, since scroll mode may move further
    // than the last full view.
    l_.hOffset = static_cast<std::int16_t>(std::clamp<int>(l_.hOffset, 0, std::max<int>(0, l_.lineWidth - 1)));
    // Act and the hooks move top without touching bottom, which ListFind uses to decide whether a
    // hit is on the page.
    l_.bottom = l_.top + std::max(1, VisibleRows(l_)) - 1;

    const int step = l_.top - shownTop_;
    const bool page = (l_.redraw & LR_PAGE) || shownTop_ < 0 || shownOffset_ != l_.hOffset ||
                      (step != 0 && (std::abs(step) != 1 || VisibleRows(l_) < 2));
    if (page) {
        DrawPage();
    } else if (step != 0) {
        // One line: move the area, draw the line that came in, fix the bar colours.
        const std::uint8_t old = SetAttr(l_.attrRow);
        ScrollVert(l_.listTop, l_.listLeft, l_.listBottom, l_.listRight, -step);
        SetAttr(old);
        // Going from top 4 to 5 with 10 visible rows, the text moves up and row 14 comes in at the
        // bottom. If the bar went from 13 to 14, row 13 moved up still in the bar's colour, so
        // both rows are recoloured afterwards.
        DrawRow(step > 0 ? l_.top + VisibleRows(l_) - 1 : l_.top);
        Recolour(shownCurrent_);
        Recolour(l_.current);
    } else if (shownCurrent_ != l_.current) {
        Recolour(shownCurrent_);
        Recolour(l_.current);
    }
    // Comes after the scroll so that each changed row is drawn where it now stands; those that
    // have left the page are skipped by DrawRow.
    for (int row : dirty_) DrawRow(row);
    dirty_.clear();
    if (page || step != 0 || shownCurrent_ != l_.current) DrawBars();
    shownTop_ = l_.top;
    shownCurrent_ = l_.current;
    shownOffset_ = l_.hOffset;
    l_.redraw = 0;
}

// Uses the same conditions as DrawBars, so a bar that is not drawn cannot be hit, and the thumb
// cells of the last drawing.
ListScrollBars Runner::Bars() const
{
    ListScrollBars bars;
    bars.vShown = (l_.options & LO_VBAR) && l_.vBarBottom > l_.vBarTop;
    bars.v = {l_.vBarTop, l_.vBarCol, l_.vBarBottom, l_.vBarCol, true};
    bars.vThumb = l_.vThumb;
    bars.hShown = (l_.options & LO_HBAR) && l_.hBarRight > l_.hBarLeft;
    bars.h = {l_.hBarRow, l_.hBarLeft, l_.hBarRow, l_.hBarRight, false};
    bars.hThumb = l_.hThumb;
    return bars;
}

bool Runner::BarHit(const MouseEvent& event, KeyCode& key) { return ListScrollBarHit(event, Bars(), repeat_, key); }

KeyCode Runner::ReadEvent(MouseEvent& event)
{
    event = MouseEvent{};
    KeyCode key = 0;
    // While a press on a bar is being repeated no new event is read, and event stays empty for the
    // hooks.
    if (NextScrollBarRepeat(Bars(), repeat_, key)) return key;
    key = GetEvent("@!", event, 0);
    if (l_.keyBar) ButtonHit(l_.keyBar, key, event);
    if (l_.buttons) ButtonHit(l_.buttons, key, event);
    // The buttons come first: the key bar lies outside the default box, and a press there that no
    // button took would leave the list as a press outside it.
    if (key == 0 && event.fs != 0) Mouse(event, key);
    return key;
}

// Flips the mark and notes the row for Draw, which avoids repainting the page. Without LO_MARKS it
// does nothing, so the marks vector is not touched while it may be empty.
void Runner::ToggleMark(int row)
{
    if (row < 0 || row >= l_.rowCount || !(l_.options & LO_MARKS)) return;
    l_.marks[row] = l_.marks[row] ? 0 : 1;
    dirty_.push_back(row);
}

// Turns an event into a key, a new current row or changed marks. The tests go from the bars to the
// box to the rows, and each one that does not apply ends the handling with key unchanged.
void Runner::Mouse(const MouseEvent& event, KeyCode& key)
{
    if (BarHit(event, key)) return;
    const bool press = (event.fs & (MOUSE_BN1_DOWN | MOUSE_BN2_DOWN | MOUSE_BN3_DOWN)) != 0;
    const bool button1 = (event.fs & (MOUSE_BN1_DOWN | MOUSE_MOTION_WITH_BN1_DOWN)) != 0;
    const bool pressed1 = (event.fs & MOUSE_BN1_DOWN) != 0;

    // Any button pressed outside the box leaves as Esc; merely moving there, even with a button
    // down, has no effect.
    if (!PointInRect(event, l_.boxTop, l_.boxLeft, l_.boxBottom, l_.boxRight)) {
        if (press) {
            key = KEY_ESC;
            l_.state = LS_LEAVE;
        }
        return;
    }
    if (!button1 || l_.rowCount == 0) return;
    if (!PointInRect(event, l_.listTop, l_.listLeft, l_.listBottom, l_.listRight)) return;
    // With the list at screen row 3 and top 20, an event in screen row 7 means row 24.
    const int row = l_.top + (event.row - l_.listTop);
    if (row >= l_.rowCount) return;

    if (!ScrollMode(l_)) l_.current = row;
    if (l_.options & LO_MARKS) {
        if (l_.options & LO_DRAGMARK) {
            if (pressed1) {
                ToggleMark(row);
            } else if (dragRow_ >= 0 && row != dragRow_) {
                // The pointer may jump over rows between two events, so each row after the last
                // one handled is toggled: from 5 to 8 toggles 6, 7 and 8. The starting row was
                // already toggled by the press.
                const int dir = row > dragRow_ ? 1 : -1;
                for (int r = dragRow_ + dir; r != row + dir; r += dir) ToggleMark(r);
            }
            dragRow_ = row;
        } else if (pressed1 && !(l_.options & LO_NOCLICKMARK) && ListAnyMarked(l_)) {
            // Without drag marking a plain click drops all marks, unless LO_NOCLICKMARK is set;
            // the test before it saves a page redraw when there are none.
            ListSetAllMarks(l_, 0);
            l_.redraw |= LR_PAGE;
        }
    }
    if (pressed1 && Button1Double) {
        // Cleared here so that one double click gives one Enter.
        Button1Double = 0;
        key = KEY_ENTER;
    } else if (pressed1 && (l_.options & LO_SELECT) && !ScrollMode(l_)) {
        key = KEY_ENTER;  // the select rules turn it into the row's key value
    }
}

// The single steps stop at MaxOffset, the Ctrl steps go by 10 cells in scroll mode and by columns
// otherwise. It changes only hOffset; Draw sees the difference and repaints the page.
void Runner::ActHorizontal(KeyCode key)
{
    int offset = l_.hOffset;
    const int maxOffset = MaxOffset(l_);
    if (key == KEY_LEFT) {
        offset = std::max(0, offset - 1);
    } else if (key == KEY_RIGHT) {
        if (offset < maxOffset) ++offset;
    } else if (ScrollMode(l_)) {
        offset += key == KEY_CTRL_LEFT ? -10 : 10;
        offset = std::clamp(offset, 0, std::max(0, l_.lineWidth - 1));
    } else {
        // To the start of the previous or next column behind the fixed part.
        int target = key == KEY_CTRL_LEFT ? 0 : -1;
        for (int column = 0; column < l_.columnCount; ++column) {
            const ListColumn& c = *l_.columns[column];
            const CellType type = TypeOf(c.flags);
            if (type == CellType::Hidden || type == CellType::Key || c.start < l_.fixedWidth) continue;
            const int at = c.start - l_.fixedWidth;
            if (key == KEY_CTRL_LEFT && at < offset) target = std::max(target, at);
            // Keeps the nearest start to the right. With fixedWidth 9 and columns at 9, 20 and 35
            // the stops are 0, 11 and 26, so from 11 Ctrl+Right aims at 26 and Ctrl+Left at 0.
            if (key == KEY_CTRL_RIGHT && at > offset && (target < 0 || at < target)) target = at;
        }
        // A jump to the right stops at the last full view, so a target of 26 with a MaxOffset of
        // 15 gives 15. Taking the larger of maxOffset and offset keeps Ctrl+Right from moving back
        // to the left.
        if (target >= 0) offset = std::min(target, std::max(maxOffset, offset));
    }
    l_.hOffset = static_cast<std::int16_t>(offset);
}

// Works on copies of top and current and stores them together at the end, so a key it does not
// know changes nothing. A step of one row moves top by at most one, which lets Draw scroll instead
// of repainting.
void Runner::Act(KeyCode key)
{
    const int count = l_.rowCount;
    const int visible = std::max(1, VisibleRows(l_));
    const int last = count - 1;
    const int lastTop = std::max(0, count - visible);
    int top = l_.top, cur = l_.current;
    if (key == KEY_LEFT || key == KEY_RIGHT || key == KEY_CTRL_LEFT || key == KEY_CTRL_RIGHT) {
        ActHorizontal(key);
        return;
    }
    // Checked after the sideways keys, which need no rows; below this line last is at least 0.
    if (count == 0) return;
    const int bottom = top + visible - 1;
    if (ScrollMode(l_)) {
        switch (key) {
        case KEY_UP: top = std::max(0, top - 1); cur = top; break;
        case KEY_DOWN: if (top < lastTop) ++top; cur = top; break;
        case KEY_PGUP:
            if (top >= 1) top = std::max(0, top - visible);
            cur = top;
            break;
        case KEY_PGDN:
            // Pages do not overlap, but the last one is kept full: for 100 rows with 18 visible,
            // top 80 goes to min(98, 82) = 82.
            if (bottom < last) top = std::min(bottom + 1, lastTop);
            cur = top;
            break;
        case KEY_HOME: case KEY_CTRL_HOME: case KEY_CTRL_PGUP: top = cur = 0; break;
        case KEY_END: case KEY_CTRL_END: case KEY_CTRL_PGDN: cur = last; top = lastTop; break;
        default: return;
        }
    } else {
        switch (key) {
        case KEY_UP:
            if (cur > 0) --cur;
            if (cur < top) top = cur;
            break;
        case KEY_DOWN:
            if (cur < last) ++cur;
            if (cur > bottom) ++top;
            break;
        case KEY_PGUP:
            if (top >= 1) {
                top -= visible;
                cur -= visible;
                // If either would fall before the first row, both go to 0: top 10 and current 15
                // with 18 visible rows end at row 0.
                if (top < 0 || cur < 0) top = cur = 0;
            } else {
                cur = 0;
            }
            break;
        case KEY_PGDN:
            if (bottom < last) {
                top = bottom + 1;
                // The bar keeps its place on the page until the list ends. Here the last page may
                // be short: with 100 rows, 18 visible, top 80 and current 85, top becomes 98 and
                // current min(103, 99) = 99.
                cur = std::min(cur + visible, last);
            } else {
                cur = last;
            }
            break;
        // Home and End stay on the visible page; the Ctrl forms below go to the ends of the list.
        case KEY_HOME: cur = top; break;
        case KEY_END: cur = std::min(bottom, last); break;
        case KEY_CTRL_HOME: case KEY_CTRL_PGUP: top = cur = 0; break;
        case KEY_CTRL_END: case KEY_CTRL_PGDN: cur = last; top = lastTop; break;
        case ' ':
            if (l_.options & LO_MARKS) {
                // Marks the row and moves on, so holding the space bar marks a run of rows.
                ToggleMark(cur);
                if (cur < last) ++cur;
                if (cur > bottom) ++top;
            }
            break;
        default: return;
        }
    }
    l_.top = top;
    l_.current = cur;
}

// Applies to lists with LO_SELECT and runs after the keyHook, so it sees the key as the hook left
// it; a hook that clears the key prevents the choice.
void Runner::SelectRules(KeyCode& key)
{
    if (!(l_.options & LO_SELECT) || key == 0) return;
    if (key == KEY_ESC) {
        l_.state = LS_LEAVE;
        return;
    }
    if (l_.rowCount == 0) return;
    if (key == KEY_ENTER) {
        // The caller receives the row's key value instead of Enter. A list without a key column
        // still returns Enter, and the caller reads current.
        key = KeyValueOf(l_, l_.current);
        l_.state = LS_LEAVE;
        return;
    }
    if (!HasKeyColumn(l_)) return;
    // Only rows on the visible page answer to their key, and the first match wins; key itself
    // already is that row's value.
    const int end = std::min<int>(l_.rowCount, l_.top + VisibleRows(l_));
    for (int row = l_.top; row < end; ++row) {
        if (KeyValueOf(l_, row) == key) {
            l_.current = row;
            l_.state = LS_LEAVE;
            return;
        }
    }
}

// Empties the list by setting the count to 0. The row blocks stay allocated, and ListRowSlot hands
// them out again when the hook refills the list.
void Runner::Discard()
{
    l_.rowCount = 0;
    std::fill(l_.marks.begin(), l_.marks.end(), std::uint8_t{0});
    l_.top = l_.current = l_.previous = 0;
    l_.state = LS_RUNNING;
    l_.redraw |= LR_ALL;
}

// key carries the last key in and out: on the first round the roundHook sees what the caller
// passed, and at the end it tells the caller how the list was left.
void Runner::Run(KeyCode& key)
{
    EnsureBuffers(l_);
    l_.state = LS_RUNNING;
    l_.redraw |= LR_ALL;
    MouseEvent event{};
    for (;;) {
        if (l_.redraw & LR_ALL) {
            // Done before the roundHook so that whatever the hook draws into the box, such as the
            // position line, is not wiped afterwards.
            DrawStatic();
            l_.redraw &= static_cast<std::uint16_t>(~LR_ALL);
        }
        if (l_.roundHook) l_.roundHook(l_, key, event);
        // Starts the round again without drawing rows or reading an event, so a roundHook has to
        // stop asking for a refill once it has filled the list.
        if (l_.state == LS_REFILL) {
            Discard();
            continue;
        }
        if (l_.state == LS_LEAVE) break;
        Draw();

        key = ReadEvent(event);
        if (l_.state == LS_LEAVE) {  // a press outside the box
            if (l_.keyHook) l_.keyHook(l_, key, event);
            // The hook is told of the Esc, but it cannot keep the list open: the state is set
            // again whatever it did.
            l_.state = LS_LEAVE;
            break;
        }
        // On an empty list there is no row to choose, so hooks and the select rules do not get to
        // see Enter.
        if (l_.rowCount == 0 && key == KEY_ENTER) key = 0;
        // Taken after the event was read, so a click has already moved current; previous is the
        // row before the key is acted on.
        l_.previous = l_.current;
        if (l_.keyHook) {
            l_.keyHook(l_, key, event);
        } else if (key == KEY_ESC || (key == KEY_ENTER && !ScrollMode(l_))) {
            // Without a hook Esc leaves, and so does Enter except in scroll mode, where there is
            // no row to choose.
            l_.state = LS_LEAVE;
        }
        SelectRules(key);
        if (l_.state == LS_REFILL) {
            Discard();
            continue;
        }
        if (l_.state == LS_LEAVE) break;
        // The hook asked for a full redraw, so its key is not acted on in this round.
        if (l_.redraw & LR_ALL) continue;
        if (key != 0) Act(key);
    }
    l_.state = LS_LEAVE;
}

}  // namespace

// ---- Cell texts -------------------------------------------------------------------------

std::string DateTimeText(std::int32_t t)
{
    const std::time_t when = std::max(t, FIRST_DATE);
    const std::tm* local = std::localtime(&when);
    if (!local) return "--.--.-- --:--:--";
    char text[32];
    std::snprintf(text, sizeof text, "%2d.%02d.%02d %02d:%02d:%02d", local->tm_mday, local->tm_mon + 1,
                  local->tm_year % 100, local->tm_hour, local->tm_min, local->tm_sec);
    return text;
}

// Switches its form to stay within 8 cells: 86400 seconds still shows as "24.00.00", 90000 becomes
// " 1D01.00" without the seconds, and from 100 days on the day count is replaced by asterisks.
std::string DurationText(std::uint32_t s)
{
    char text[32];
    const unsigned hours = s / 3600, minutes = (s % 3600) / 60, seconds = s % 60;
    if (s <= 24u * 3600u) {
        std::snprintf(text, sizeof text, "%2u.%02u.%02u", hours, minutes, seconds);
    } else {
        const unsigned days = s / 86400, dayHours = (s % 86400) / 3600;
        if (days > 99) std::snprintf(text, sizeof text, "**D%02u.%02u", dayHours, minutes);
        else std::snprintf(text, sizeof text, "%2uD%02u.%02u", days, dayHours, minutes);
    }
    return text;
}

// ---- Building the list ---------------------------------------------------------------------

int ListCreate(ListTable*& list)
{
    list = new ListTable();
    list->markChar = static_cast<std::uint8_t>(MarkChar);
    list->searchText = Padded(TextSearchText, SEARCH_TEXT_LENGTH);
    return 0;
}

// The table owns the new column and ListFree deletes it. The last slot is kept unused, so 1 with a
// null out is returned one column before the array is full.
int ListAddColumn(ListTable& list, ListColumn*& out)
{
    out = nullptr;
    if (list.columnCount >= static_cast<int>(list.columns.size()) - 1) return 1;
    out = new ListColumn();
    list.columns[static_cast<std::size_t>(list.columnCount++)] = out;
    return 0;
}

// Sets up the buffers before rows are added; set maxRows and LO_MARKS first, since they decide the
// sizes.
int ListAlloc(ListTable& list)
{
    EnsureBuffers(list);
    return 0;
}

// Lends zeroed memory for the row that would come next but does not count it: until ListAddRow is
// called, another call returns the same slot. Cells the caller does not set remain null and show
// as blanks.
int ListRowSlot(ListTable& list, std::size_t size, void*& out)
{
    out = nullptr;
    EnsureBuffers(list);
    if (list.rowCount >= list.maxRows) return 1;
    const auto index = static_cast<std::size_t>(list.rowCount);
    if (list.rowBlocks.size() <= index) list.rowBlocks.resize(index + 1);
    ListRowBlock& block = list.rowBlocks[index];
    // Rounds up to whole units of max_align_t, at least one, so the block is aligned for ordinary
    // cell types: with 16-byte units, 20 bytes take two units, or 32 bytes.
    const std::size_t units = (std::max<std::size_t>(size, 1) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    // A block left from before a refill is reused when it is large enough; otherwise it is
    // replaced and pointers into the old one become invalid.
    if (!block.data || block.size < units * sizeof(std::max_align_t)) {
        block.data = std::make_unique<std::max_align_t[]>(units);
        block.size = units * sizeof(std::max_align_t);
    }
    std::memset(block.data.get(), 0, block.size);
    list.rowsAllocated = std::max(list.rowsAllocated, list.rowCount + 1);
    out = block.data.get();
    return 0;
}

// Keeps the row pointer and does not copy the cells, so the row and the data it points to must
// live as long as the list uses them.
int ListAddRow(ListTable& list, ListRow row)
{
    EnsureBuffers(list);
    if (list.rowCount >= list.maxRows) return 1;
    list.rows[list.rowCount] = row;
    ++list.rowCount;
    list.rowsAllocated = std::max(list.rowsAllocated, list.rowCount);
    // The index may have belonged to a marked row before, so the new row starts unmarked.
    if (!list.marks.empty()) list.marks[list.rowCount - 1] = 0;
    return 0;
}

int ListRun(ListTable& list, KeyCode& key)
{
    Runner runner(list);
    runner.Run(key);
    return 0;
}

// Frees the button lists along with the table. A caller whose buttons must survive has to set
// those pointers to null first, as PickList does.
void ListFree(ListTable*& list)
{
    if (!list) return;
    for (int column = 0; column < list->columnCount; ++column) delete list->columns[static_cast<std::size_t>(column)];
    FreeButtons(list->buttons);
    FreeButtons(list->keyBar);
    delete list;
    list = nullptr;
}

// Gives a table its layout without showing it. The steps depend on each other: the list width from
// the geometry limits the fixed part, and the visible rows decide the page.
void ListLayout(ListTable& list)
{
    EnsureBuffers(list);
    DeriveGeometry(list);
    LayoutColumns(list);
    ClampPage(list);
}

// The complete line, not cut to the list area or moved by hOffset, copied out of the shared line
// buffer.
std::string ListLineText(ListTable& list, int row)
{
    const std::size_t length = BuildLine(list, row);
    return std::string(list.lineBuffer.data(), length);
}

// ---- Marks ------------------------------------------------------------------------------

int ListAnyMarked(const ListTable& list)
{
    // The marks vector is as long as maxRows, or empty without LO_MARKS; the smaller number covers
    // both and leaves stale slots past the last row out.
    const std::size_t n = std::min<std::size_t>(list.rowCount, list.marks.size());
    return std::any_of(list.marks.begin(), list.marks.begin() + static_cast<std::ptrdiff_t>(n),
                       [](std::uint8_t m) { return m != 0; }) ? 1 : 0;
}

int ListCountMarked(const ListTable& list)
{
    const std::size_t n = std::min<std::size_t>(list.rowCount, list.marks.size());
    return static_cast<int>(std::count_if(list.marks.begin(), list.marks.begin() + static_cast<std::ptrdiff_t>(n),
                                          [](std::uint8_t m) { return m != 0; }));
}

void ListSetAllMarks(ListTable& list, std::uint8_t value)
{
    const std::size_t n = std::min<std::size_t>(list.rowCount, list.marks.size());
    std::fill_n(list.marks.begin(), n, value);
    list.redraw |= LR_PAGE;
}

// ---- Find ---------------------------------------------------------------------------------

int ListFind(ListTable& list, int newSearch)
{
    int start = list.current + 1;
    if (newSearch || Trimmed(list.searchText).empty()) {
        char text[SEARCH_TEXT_LENGTH + 1];
        const std::string padded = Padded(list.searchText, SEARCH_TEXT_LENGTH);
        std::memcpy(text, padded.data(), SEARCH_TEXT_LENGTH);
        text[SEARCH_TEXT_LENGTH] = '\0';
        const int rc = InputDialog(text, static_cast<int>(SEARCH_TEXT_LENGTH), "@!@C", "String:", "Find String Match");
        // Leaving the dialog with a nonzero result keeps the old search text and the position.
        if (rc != 0) return 0;
        list.searchText = Padded(text, SEARCH_TEXT_LENGTH);
        start = 0;
    }
    std::string needle = Trimmed(list.searchText);
    UpperText(needle);
    // Kept for the next list, whose ListCreate takes it as its preset.
    TextSearchText = Trimmed(list.searchText);
    if (needle.empty()) return 0;

    // Upper-case each searched cell into one reused buffer.
    static const auto upper = [] {
        std::array<char, 256> table{};
        for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = UpperChar(static_cast<char>(c));
        return table;
    }();
    std::vector<int> textColumns;
    for (int column = 0; column < list.columnCount; ++column) {
        const std::uint16_t flags = list.columns[static_cast<std::size_t>(column)]->flags;
        // Only CF_TEXT columns are searched; CF_FREE texts and numbers are passed over even though
        // they are shown.
        if (TypeOf(flags) == CellType::Text) textColumns.push_back(column);
    }
    std::string folded;
    for (int row = std::max(0, start); row < list.rowCount; ++row) {
        for (int column : textColumns) {
            const ListCell cell = CellOf(list, row, column);
            if (!cell) continue;
            const char* text = static_cast<const char*>(cell);
            const std::size_t length = std::strlen(text);
            if (length < needle.size()) continue;
            // The buffer is kept across rows, so a long list does not allocate for each cell.
            folded.resize(length);
            for (std::size_t i = 0; i < length; ++i)
                folded[i] = upper[static_cast<unsigned char>(text[i])];
            if (folded.find(needle) == std::string::npos) continue;
            list.current = row;
            if (row < list.top || row > list.bottom) {
                // A match off the page becomes the top row. Setting bottom as well keeps it from
                // describing the old page until Draw computes it again.
                list.top = list.bottom = list.current;
                list.redraw |= LR_PAGE;
            } else {
                list.redraw |= LR_BAR;
            }
            return 1;
        }
    }
    const std::string message = Trimmed(list.searchText) + "||Not found";
    MessageOK(message.c_str(), AttrWindow);
    return 0;
}

// ---- Print --------------------------------------------------------------------------------

int ListPrint(ListTable& list, int onlyMarked)
{
    // A table that has not been shown yet has no column positions, and its lines would come out
    // empty.
    if (list.lineWidth == 0) ListLayout(list);
    ScreenCopy screen;
    char name[PRINT_NAME_LENGTH + 1];
    const std::string preset = Padded(PrintFileName, PRINT_NAME_LENGTH);
    std::memcpy(name, preset.data(), PRINT_NAME_LENGTH);
    name[PRINT_NAME_LENGTH] = '\0';
    const int asked = InputDialog(name, 50, "@B@C@S50", "Print file:", "");
    if (asked != 0) {
        screen.Restore();
        return asked;
    }
    std::string fileName = Trimmed(name);
    // Remembered as typed, before TakeHostPath gets a chance to change fileName.
    PrintFileName = fileName;
    if (const int hostRc = TakeHostPath(fileName); hostRc != 0) {
        screen.Restore();
        return hostRc;
    }

    ShowMessage("Creating Printfile", AttrWindow, 0, 0);
    HFILE file = 0;
    std::uint16_t action = 0;
    APIRET rc = DosOpen(fileName, file, action, 0, 0, OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                        OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE);
    if (rc != NO_ERROR) {
        screen.Restore();
        ErrorBox(rc, fileName.c_str(), 0);
        return rc;
    }
    const auto write = [&](const std::string& text) -> bool {
        std::uint32_t written = 0;
        APIRET w = DosWrite(file, text.data(), static_cast<std::uint32_t>(text.size()), written);
        // A write that succeeds but stores fewer bytes than asked is treated as a full disk.
        if (w == NO_ERROR && written != text.size()) w = ERROR_DISK_FULL;
        if (w == NO_ERROR) return true;
        // Stays set when the user chooses to go on, so the caller still learns that a write
        // failed.
        rc = w;
        return ErrorBox(w, "DosWrite()", EB_CONTINUE) == 'Y';
    };
    bool going = write(Trimmed(list.headingLine) + "\r\n\r\n");
    for (int row = 0; going && row < list.rowCount; ++row) {
        // Esc ends the printing early; the lines written so far stay in the file and this is not
        // reported as an error.
        if (EscPending()) break;
        const bool marked = row < static_cast<int>(list.marks.size()) && list.marks[row];
        if (onlyMarked && !marked) continue;
        std::string line = ListLineText(list, row);
        // When only marked rows are printed the mark tells nothing new, so it becomes a blank and
        // the columns stay aligned. A full print keeps it.
        if (onlyMarked && !line.empty() && line[0] == ROW_MARK) line[0] = ' ';
        going = write(Trimmed(line) + "\r\n");
    }
    DosClose(file);
    screen.Restore();
    return rc;
}

// ---- Standard keys and the position line ---------------------------------------------------

void ListStdKeys(ListTable& list, KeyCode& key, MouseEvent&)
{
    switch (key) {
    case 'P':
        ListPrint(list, 0);
        key = 0;
        break;
    case KEY_ENTER:
        if (!ScrollMode(list)) list.state = LS_LEAVE;
        break;
    case KEY_ESC:
        list.state = LS_LEAVE;
        break;
    case 'F':
    case 'N':
        // Without LO_FIND both letters pass on unchanged and can still be a row's key value.
        if (list.options & LO_FIND) {
            ListFind(list, key == 'F' ? 1 : 0);
            key = 0;
        }
        break;
    default:
        break;
    }
}

// Called from a roundHook, so the number follows the bar. An empty list shows 0/0.
void ListPositionLine(ListTable& list)
{
    char text[32];
    const int shown = list.rowCount ? list.current + 1 : 0;
    const int length = std::snprintf(text, sizeof text, "%s%4d/%4d", ScrollMode(list) ? "Line :" : "Entry:", shown,
                                     list.rowCount);
    const int row = std::min<int>(list.listBottom + 2, list.boxBottom);
    const std::uint8_t old = SetAttr(list.attrNormal);
    // Numbers beyond four digits widen the line to the left, so that it never runs into
    // the frame.
    const int wider = std::max(0, length - 15);
    // The normal text is 15 characters and ends on the list's last column: with listRight 77 it
    // covers 63 to 77. Entry 12345 of 12345 needs 17, so it starts two columns earlier, at 61.
    PutStrAt(text, row, std::max(0, list.listRight - 14 - wider));
    SetAttr(old);
}

// ---- Pick lists ------------------------------------------------------------------------------

int PickDescCreate(PickDesc*& desc)
{
    desc = new PickDesc();
    return 0;
}

// Refuses texts beyond the limit that PickList later uses as maxRows, so an accepted text also
// gets a row.
int PickDescAddText(PickDesc& desc, const std::string& text)
{
    const int limit = desc.maxEntries > 0 ? desc.maxEntries : PICK_DEFAULT_ENTRIES;
    if (static_cast<int>(desc.texts.size()) >= limit) return 1;
    desc.texts.push_back(text);
    return 0;
}

// Also frees the description's key bar, which PickList leaves alone for that reason.
void PickDescFree(PickDesc*& desc)
{
    if (!desc) return;
    FreeButtons(desc->keyBar);
    delete desc;
    desc = nullptr;
}

// Builds a one-column table from the description, runs it and returns the chosen entry from 1, or
// 0 when it was left with anything but Enter or is empty. The last key is kept in desc.lastKey.
int PickList(PickDesc& desc)
{
    if (desc.pickOptions & PO_SORT) {
        // Sorts the description's own texts, so the start entry and the result count in sorted
        // order. The comparison takes copies because UpperText changes its argument; texts equal
        // but for case keep their order.
        std::stable_sort(desc.texts.begin(), desc.texts.end(), [](std::string a, std::string b) {
            return UpperText(a) < UpperText(b);
        });
    }
    ScreenCopy screen;
    ListTable* list = nullptr;
    ListCreate(list);
    ListTable& l = *list;
    l.options = desc.listOptions ? desc.listOptions : PICK_DEFAULT_OPTIONS;
    if (desc.pickOptions & PO_FIND) l.options |= LO_FIND;
    const std::uint8_t attr = desc.attr ? desc.attr : AttrPanel;
    l.attrNormal = l.attrRow = l.attrHeading = attr;
    l.attrBar = desc.barAttr ? desc.barAttr : AttrPanelBar;
    l.attrMarked = BrightOfBackground(attr);
    l.title = desc.title;
    l.footer = desc.footerLines > 0 ? desc.footer : std::string();

    // The box, centred, and the rows inside it: heading and separator on top, separator
    // and footer at the bottom, the bars along the right column and the last list row.
    l.boxLeft = static_cast<std::int16_t>(std::max(0, (static_cast<int>(ScreenCols) - desc.width) / 2));
    l.boxTop = static_cast<std::int16_t>(std::max(0, (static_cast<int>(ScreenRows) - desc.height) / 2));
    l.boxRight = static_cast<std::int16_t>(l.boxLeft + desc.width);
    l.boxBottom = static_cast<std::int16_t>(l.boxTop + desc.height);
    int regionTop = l.boxTop + 1, regionBottom = l.boxBottom - 1;
    if (desc.headerLines > 0) {
        l.headingRow = static_cast<std::int16_t>(l.boxTop + 1);
        // Heading and separator take the first two inner rows and the list starts on the third; at
        // the bottom the separator and the footer take the last two in the same way.
        l.separatorRows[0] = static_cast<std::int16_t>(l.boxTop + 2);
        regionTop = l.boxTop + 3;
    }
    if (desc.footerLines > 0) {
        l.separatorRows[1] = static_cast<std::int16_t>(l.boxBottom - 2);
        regionBottom = l.boxBottom - 3;
    }
    const bool vbar = (l.options & LO_VBAR) != 0, hbar = (l.options & LO_HBAR) != 0;
    l.listTop = static_cast<std::int16_t>(regionTop);
    l.listLeft = static_cast<std::int16_t>(l.boxLeft + 1);
    // These edges already leave room for the bars, so DeriveGeometry finds nothing to derive or to
    // shrink.
    l.listBottom = static_cast<std::int16_t>(hbar ? regionBottom - 1 : regionBottom);
    l.listRight = static_cast<std::int16_t>(vbar ? l.boxRight - 2 : l.boxRight - 1);
    if (vbar) {
        l.vBarCol = static_cast<std::int16_t>(l.boxRight - 1);
        l.vBarTop = static_cast<std::int16_t>(regionTop);
        l.vBarBottom = l.listBottom;
    }
    if (hbar) {
        l.hBarRow = static_cast<std::int16_t>(regionBottom);
        l.hBarLeft = l.listLeft;
        l.hBarRight = l.listRight;
    }

    ListColumn* column = nullptr;
    ListAddColumn(l, column);
    // With no textWidth set, the column is as wide as the longest text.
    column->flags = CF_TEXT;
    column->title = desc.headerLines > 0 ? desc.heading : std::string();
    l.maxRows = desc.maxEntries > 0 ? desc.maxEntries : PICK_DEFAULT_ENTRIES;
    ListAlloc(l);
    for (const std::string& text : desc.texts) {
        void* slot = nullptr;
        if (ListRowSlot(l, sizeof(ListCell), slot) != 0) break;
        auto* row = static_cast<ListRow>(slot);
        // The cell points into the description's string, so desc.texts must not change while the
        // list runs; the sort above has to be done by now.
        row[0] = text.c_str();
        ListAddRow(l, row);
    }

    Button* built = nullptr;
    if (desc.keyBar) {
        l.keyBar = desc.keyBar;
    } else {
        // built stays at the head of the chain, while last moves along as the buttons are
        // appended.
        Button* last = built = AddEscKey(nullptr);
        if (!(desc.pickOptions & PO_NOSELECT)) last = AddButton(last, "~RETURN~ Select", KEY_ENTER, 24, 0, 0);
        if (desc.pickOptions & PO_FIND) {
            last = AddFindKey(last);
            last = AddNextFindKey(last);
        }
        AddPrintKey(last);
        l.keyBar = built;
    }
    l.roundHook = [](ListTable& t, KeyCode&, MouseEvent&) { ListPositionLine(t); };
    l.keyHook = desc.keyHook ? desc.keyHook : ListHook(ListStdKeys);
    // Entries count from 1 and rows from 0; a 0 also starts on the first row, and a number past
    // the end is corrected by ClampPage.
    l.current = std::max(0, desc.current - 1);

    KeyCode key = 0;
    ListRun(l, key);
    desc.lastKey = key;
    const int chosen = (key == KEY_ENTER && l.rowCount > 0) ? l.current + 1 : 0;

    // Detached so that ListFree does not release it; a key bar built here stays attached and goes
    // with the table.
    if (!built) l.keyBar = nullptr;  // the description's own key bar stays with it
    ListFree(list);
    ClearKeyBar();
    screen.Restore();
    return chosen;
}
