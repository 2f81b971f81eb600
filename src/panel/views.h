// The file list's column views: the display switches both panels share, the layout of
// an entry's line in each of the nine views (a table), and the building of a line's
// text and colours for the drawing code.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "os2/os2def.h"

struct FileEntry;
struct EntryArray;

// ---- Display switches (program-wide, both panels) ---------------------------------

extern int ColumnView;    // 0..8: how far the line is scrolled to the right; starts at 0
extern int DateKind;      // 1 last write, 2 last access, 3 creation; starts at 1
extern bool ShowEaSizes;  // EA sizes instead of times in view 0; starts off
extern bool HidePaths;    // names only after their last backslash (File Find results)

constexpr int ColumnViewCount = 9;

// The switches above as at start-up.
void ResetViews();

struct DisplaySwitches {
    int columnView = 0;
    int dateKind = 1;
    bool showEaSizes = false;
    bool hidePaths = false;
};
DisplaySwitches CurrentDisplaySwitches();

// ---- Column layouts ---------------------------------------------------------------

enum class ColumnKind : std::uint8_t {
    Mark,        // 0x10 when marked
    Date,        // the date chosen by DateKind, " Today  " for today
    Time,        // its time
    EaSize,      // the EA size, in place of the time (view 0 with ShowEaSizes)
    Size,        // 13 blanks, "n KB" for a directory with a size, or the file size
                 // right-aligned in 13 columns. Ten digits fill them: in a field of
                 // width 14 (a spare blank behind it) such a size moves one column
                 // right, whole; in 13 it is shown in K, M, G or T instead, so that a
                 // blank separates it from the date
    Attributes,  // "dshrax", "." for each bit that is absent
    NameLead,    // " \" for a directory, two blanks for a file
    Name,        // the name text, from column to the end of the line
};

struct ColumnField {
    ColumnKind kind;
    std::uint8_t column;  // first screen column (0 = the list's left edge)
    std::uint8_t width;   // 0 for the name: the rest of the line
};

struct ViewLayout {
    std::uint8_t view;          // ColumnView
    bool eaSizes;               // the form of view 0 with ShowEaSizes
    std::uint16_t nameSkip;     // characters of the name text not shown (views 5 to 8)
    std::uint8_t fieldCount;
    std::array<ColumnField, 8> fields;  // left to right; the columns between are blanks
    std::int8_t dateHeaderColumn;       // -1: no date header
    std::int8_t eaHeaderColumn;         // -1: no "EA-Size" header
    const char* nameHeader;
    std::uint8_t nameHeaderColumn;
};

// Views 0 to 8, then view 0 with ShowEaSizes.
extern const std::array<ViewLayout, ColumnViewCount + 1> ViewLayouts;
const ViewLayout& LayoutOf(int view, bool showEaSizes);

// ---- Entry lines ------------------------------------------------------------------

constexpr int EntryLineWidth = 58;
// Attribute of a marked line: light grey background, intensity bit, light grey text.
constexpr std::uint8_t MarkedLineAttr = 0x7F;

// Which attribute a run of the line is drawn in; the drawing code maps List to
// AttrPanelBar and CursorBar to the scheme's cursor-bar attribute.
enum class LineAttr : std::uint8_t { List, Marked, CursorBar };

struct AttrRun {
    std::uint8_t column;
    std::uint8_t length;
    LineAttr attr;
};

struct EntryLine {
    std::string text;           // EntryLineWidth characters; empty for a slot without entry
    std::vector<AttrRun> runs;  // cover the text from column 0
};

// The line of one entry in the given view. today is the packed date that shows as
// " Today  " (0: none).
EntryLine FormatEntryLine(const FileEntry& entry, bool bar, const DisplaySwitches& switches,
                          FDATE today);
// The line of entry index with the current switches and today's date.
EntryLine FormatEntryLine(const EntryArray& entries, int index, bool bar);

// The column header row (EntryLineWidth characters) of the view.
std::string FormatColumnHeaders(const DisplaySwitches& switches);
