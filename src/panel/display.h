// Drawing the file list: entry lines, the page, the cursor bar moving down, the column
// headers and the status panel on the right. When to draw is the main loop's choice;
// these routines only draw. Positions are the fixed 80 x 25 layout of the file panel:
// list columns 0-57, scroll bar 58, status panel 59-79.
#pragma once

#include <cstdint>
#include <string>

struct EntryArray;  // panel/entries.h
struct PanelState;  // panel/state.h

// The figures of the status panel, filled by the main loop before each call. The
// volume label shown beside the drive letter is the drive's DriveState::volumeLabel.
struct PanelTotals {
    char driveLetter = 'C';
    std::string mask;               // FileMask
    std::uint64_t diskSizeKB = 0;   // DiskSizeKB
    std::uint64_t diskFreeKB = 0;   // DiskFreeKB
    std::uint64_t listedBytes = 0;  // sum of size of every non-directory entry
    std::uint64_t markedBytes = 0;  // sum of size of the marked entries
    std::uint64_t eaBytes = 0;      // sum of eaSize of every entry
    int markedCount = 0;            // marked entries
    int realCount = 0;              // entries without a leading "." or ".."
    bool confirm = true;            // "Confirm:" ON or OFF (the copy side's switch)
};

// The list's part of the figures, counted over entries 1..count: listed bytes (files
// only), marked bytes and count, EA bytes, and the real count (count, less one when
// entry 1 is "." or "..", 0 when entry 1 has no name). Drive, mask and disk figures are
// left as they are.
void CountListTotals(const EntryArray& entries, int count, PanelTotals& totals);

// Attribute of the cursor bar: AttrNotice in the colour scheme, 0x07 in monochrome.
std::uint8_t CursorBarAttr();

// Writes entry index's line on row from column 0 over 58 columns in the current
// ColumnView: the cursor-bar attribute when bar is 1, else 0x7F when the entry is
// marked, else AttrPanelBar. A slot without entry writes nothing.
void DrawEntryLine(const EntryArray& entries, int index, int row, int bar);

// Draws entries top + 1 .. top + rows (not beyond count) on firstRow, firstRow + 1, ...
// and clears the rows after the last one drawn up to lastRow (columns 0-57, AttrPanel).
// CurAttr is AttrPanel afterwards. Returns the number of lines drawn.
int DrawPage(const EntryArray& entries, int top, int firstRow, int lastRow, int rows, int count);

// Row 2 (columns 0-57, AttrPanel): the date, EA-size and name headers of view, and the
// horizontal scroll bar on row 21 for position view in 0..9.
void DrawColumnHeaders(int view);

// Moves the active panel's cursor one entry down, scrolling the list area
// (FirstListRow..LastListRow, PageRows) by a line at the bottom of the page. Returns 1
// when it scrolled, else 0 (also when the cursor is already on the last entry, where
// nothing is drawn).
int CursorDown(PanelState& panel);

// The static part (frame, labels, title) the first time, or after ForgetStatusPanel;
// the values every time.
void DrawStatusPanel(const PanelTotals& totals);
// The next DrawStatusPanel draws the static part again (after the screen was cleared).
void ForgetStatusPanel();
