/*
 * Draws the file panel's list rows, column headers and status panel at fixed text-screen
 * positions. A list line goes through DrawEntryLine, which gets formatted text with attribute runs
 * and puts each run in its own colour; DrawPage repeats that for a page, and CursorDown for the
 * lines a cursor step redraws. CountListTotals computes the list figures that DrawStatusPanel
 * prints, so it has to run first when entries or marks have changed. The frame and labels are
 * skipped while StatusPanelStaticDrawn is set, so code that clears the screen must call
 * ForgetStatusPanel before the next DrawStatusPanel.
 */
#include "panel/display.h"

#include <string_view>

#include "console/screen.h"
#include "base/shared.h"
#include "panel/state.h"
#include "panel/entries.h"
#include "base/format.h"
#include "panel/views.h"
#include "ui/listbox.h"


namespace {

// The frame and labels of the status panel are drawn once; the values every time.
bool StatusPanelStaticDrawn = false;

// The list rows and the status panel's columns.
constexpr int ListRight = EntryLineWidth - 1;  // 57
constexpr int StatusLine = 59;
constexpr int StatusLeft = 60;
constexpr int StatusRight = 79;

// AttrPanel's background with the intensity bit and light grey text: the highlighted
// texts of the status panel.
std::uint8_t PanelBright()
{
    // The mask keeps the background half and drops the old text colour: an AttrPanel of 0x1B would
    // give 0x1F.
    return static_cast<std::uint8_t>((AttrPanel & 0xF0) | 0x08 | 0x07);
}

std::uint8_t AttrOf(LineAttr attr)
{
    switch (attr) {
    case LineAttr::CursorBar: return CursorBarAttr();
    case LineAttr::Marked: return MarkedLineAttr;
    // Leaves the switch for the common return, which also covers a value outside the enumerators.
    case LineAttr::List: break;
    }
    return AttrPanelBar;
}

// Restores CurAttr when a drawing routine is done with it.
class AttrKeeper {
public:
    AttrKeeper() : saved_(GetAttr()) {}
    ~AttrKeeper() { SetAttr(saved_); }
    // A copy would restore the attribute a second time, at the end of its own scope.
    AttrKeeper(const AttrKeeper&) = delete;
    AttrKeeper& operator=(const AttrKeeper&) = delete;

private:
    std::uint8_t saved_;
};

void Separator(int row)
{
    HLine(row, StatusLeft, StatusRight);
    // Replaces the piece of the vertical rule in this row, so VLine must have run before; the
    // other way round it would wipe out the joint.
    PutChar(static_cast<char>(0xC3), row, StatusLine);
}

void DrawStatusStatic()
{
    AttrKeeper keep;
    SetAttr(AttrPanel);
    VLine(StatusLine, 1, 23);
    PutChar(static_cast<char>(0xC2), 1, StatusLine);
    PutChar(static_cast<char>(0xC1), 23, StatusLine);

    struct Label {
        int row;
        int col;
        const char* text;  // null: a separator line
    };
    static constexpr Label Labels[] = {
        {2, 60, "File:"},     {3, 60, "Disk:"},     {4, 0, nullptr},       {5, 60, "Bytes"},
        {6, 61, "Match.:"},   {7, 61, "Marked:"},   {8, 61, "in EAs:"},    {9, 0, nullptr},
        {10, 60, "Files"},    {11, 61, "Matching:"}, {12, 61, "Marked:"},  {13, 0, nullptr},
        {14, 60, "Disk"},     {15, 61, "Size:"},    {16, 61, "Free:"},     {17, 0, nullptr},
        {18, 60, "List #"},   {18, 68, "Confirm:"},
    };
    for (const Label& label : Labels) {
        if (label.text == nullptr) {
            Separator(label.row);
        } else {
            PutStrAt(label.text, label.row, label.col);
        }
    }

    const int width = StatusRight - StatusLeft + 1;
    const std::string_view title(ProgramTitle);
    // Clipped to the 20 columns from 60 to 79; a longer title would make the centring offset
    // negative and start left of the panel.
    const int titleLength = static_cast<int>(title.size() < static_cast<std::size_t>(width) ? title.size() : width);
    // A title of 15 characters starts at 60 + (20 - 15) / 2 = 62; the odd blank falls on the
    // right.
    PutStrAt(title.substr(0, static_cast<std::size_t>(titleLength)), 20, StatusLeft + (width - titleLength) / 2);
    SetAttrRect(20, StatusLeft, 21, StatusRight, PanelBright());
}

}  // namespace

void CountListTotals(const EntryArray& entries, int count, PanelTotals& t)
{
    if (count > MaxEntries) {
        count = MaxEntries;
    }
    t.listedBytes = t.markedBytes = t.eaBytes = 0;
    t.markedCount = 0;
    for (int i = 1; i <= count; ++i) {
        const FileEntry& e = entries[i];
        // Directories are kept out of listedBytes only. A marked directory does add its size to
        // markedBytes, which is 0 for entries that FillEntry made.
        if (!(e.attr & FILE_DIRECTORY)) {
            t.listedBytes += e.size;
        }
        if (e.marked != 0) {
            t.markedBytes += e.size;
            ++t.markedCount;
        }
        t.eaBytes += e.eaSize;
    }
    if (count <= 0 || !entries[1].name) {
        t.realCount = 0;
    } else {
        // Looks at entry 1 alone: five entries starting with ".." give 4. A dot entry further down
        // would be counted.
        t.realCount = IsDotEntry(entries[1]) ? count - 1 : count;
    }
}

std::uint8_t CursorBarAttr()
{
    return ColorMode ? AttrNotice : static_cast<std::uint8_t>(0x07);
}

void DrawEntryLine(const EntryArray& entries, int index, int row, int bar)
{
    if (index < 0 || index > MaxEntries) {
        return;
    }
    const EntryLine line = FormatEntryLine(entries, index, bar == 1);
    // The row keeps what it showed before; clearing leftover rows is DrawPage's work.
    if (line.text.empty()) {
        return;
    }
    AttrKeeper keep;
    const std::string_view text(line.text);
    for (const AttrRun& run : line.runs) {
        SetAttr(AttrOf(run.attr));
        // run.column serves as offset into the text and as screen column, which works because the
        // line starts at column 0. A run must not start beyond the end of the text, or substr
        // throws.
        PutStrAt(text.substr(run.column, run.length), row, run.column);
    }
}

int DrawPage(const EntryArray& entries, int top, int firstRow, int lastRow, int rows, int count)
{
    // Set without an AttrKeeper, so it stays in force for the caller; DrawEntryLine puts it back
    // after each line.
    SetAttr(AttrPanel);
    int drawn = 0;
    for (int i = 1; i <= rows; ++i) {
        // With top 10, count 12 and rows 5, entries 11 and 12 are drawn, and clearing then starts
        // at firstRow + 2.
        if (top + i > count || top + i > MaxEntries) {
            break;
        }
        DrawEntryLine(entries, top + i, firstRow + i - 1, 0);
        ++drawn;
    }
    if (drawn < rows && firstRow + drawn <= lastRow) {
        ClearRect(firstRow + drawn, 0, lastRow, ListRight, AttrPanel);
    }
    return drawn;
}

void DrawColumnHeaders(int view)
{
    AttrKeeper keep;
    ClearRect(2, 0, 2, ListRight, AttrPanel);
    DisplaySwitches switches = CurrentDisplaySwitches();
    // Changes the local copy, so headers can be drawn for a view without touching the current
    // setting.
    switches.columnView = view;
    SetAttr(AttrPanel);
    PutStrAt(FormatColumnHeaders(switches), 2, 0);
    DrawHScrollBar(21, 0, 58, view, ColumnViewCount);
}

int CursorDown(PanelState& panel)
{
    if (panel.entries == nullptr) {
        return 0;
    }
    // The entry the cursor stands on now. With top 0, cursorRow 5 and count 5 it is the last one
    // and nothing moves.
    const int index = panel.top + panel.cursorRow;
    if (index >= panel.count) {
        return 0;
    }
    int result = 0;
    const int cursorScreenRow = FirstListRow + panel.cursorRow - 1;
    if (panel.cursorRow < PageRows) {
        ++panel.cursorRow;
    } else {
        {
            AttrKeeper keep;
            SetAttr(AttrPanel);
            // The bottom list row, which holds the bar, is left out of the scroll. The two lowest
            // lines are then written anew: the entry just left one row higher without the bar, and
            // the new entry at the bottom with it.
            ScrollVert(FirstListRow, 0, LastListRow - 1, ListRight, -1);
        }
        DrawEntryLine(*panel.entries, index, cursorScreenRow - 1, 0);
        ++panel.top;
        result = 1;
    }
    // The cast fits because MaxEntries is 32000, below the 16-bit limit of 32767.
    panel.cursorIndex = static_cast<std::int16_t>(panel.top + panel.cursorRow);
    DrawEntryLine(*panel.entries, panel.cursorIndex, FirstListRow + panel.cursorRow - 1, 1);
    return result;
}

void DrawStatusPanel(const PanelTotals& t)
{
    if (!StatusPanelStaticDrawn) {
        DrawStatusStatic();
        StatusPanelStaticDrawn = true;
    }
    AttrKeeper keep;

    SetAttr(PanelBright());
    PutStrAt(FormatNumber(static_cast<std::uint64_t>(ActivePanel), 1, NumPlain), 18, 66);
    if (t.confirm) {
        // The blank after ON makes it as wide as OFF and wipes the last letter of an earlier OFF.
        PutStrAt("ON ", 18, 77);
    } else {
        SetAttr(static_cast<std::uint8_t>(AttrPanelAccent | 0x08));
        PutStrAt("OFF", 18, 77);
    }

    SetAttr(AttrPanelBar);
    PutField(t.mask, 2, 66, 12);
    const std::string drive{t.driveLetter, ':'};
    PutStrAt(drive, 3, 66);
    const char upper = UpperChar(t.driveLetter);
    const std::string* label = nullptr;
    if (upper >= 'A' && upper <= 'Z') {
        // The drive table is indexed from 1 for A, so C reads Drives[3]; the range test above
        // keeps other characters from indexing outside the letters.
        label = &Drives[upper - 'A' + 1].volumeLabel;
    }
    PutField(label ? std::string_view(*label) : std::string_view(), 3, 68, 11);

    PutStrAt(FormatNumber(t.listedBytes, 9, NumGrouped), 6, 69);
    PutStrAt(FormatNumber(t.markedBytes, 9, NumGrouped), 7, 69);
    PutStrAt(FormatNumber(t.eaBytes, 9, NumGrouped), 8, 69);
    // Five digits end where four did: a count below 10,000 looks as it always did, and
    // a larger one takes the blank after the label's colon.
    PutStrAt(FormatNumber(static_cast<std::uint64_t>(t.realCount < 0 ? 0 : t.realCount), 5, NumPlain), 11, 70);
    // Raised to 0 before the cast, since -1 as an unsigned 64-bit number would print as a huge
    // count.
    PutStrAt(FormatNumber(static_cast<std::uint64_t>(t.markedCount < 0 ? 0 : t.markedCount), 5, NumPlain), 12, 70);
    PutStrAt(FormatKB(t.diskSizeKB, 7, NumGrouped), 15, 67);
    PutStrAt(FormatKB(t.diskFreeKB, 7, NumGrouped), 16, 67);
}

void ForgetStatusPanel()
{
    StatusPanelStaticDrawn = false;
}
