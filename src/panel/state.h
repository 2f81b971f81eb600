// The file panel's state: the two panels, the file panel's record of each drive, the
// list geometry, the masks, the main loop's flags and what the loop remembers from
// cycle to cycle.
//
// Commands never draw the list: they change the active panel (Panels[ActivePanel]) and
// set the flags below; the next cycle of the main loop refreshes in a fixed order.
#pragma once

#include <cstdint>
#include <string>

#include "console/input.h"
#include "os2/mou.h"

struct EntryArray;  // panel/entries.h

// What the file panel keeps per drive letter, drive numbers 1 (A:) to 26 (Z:); index 0
// unused.
struct DriveState {
    std::string lastPanelPath;  // "X:\DIR" the file panel last showed on this drive
    std::string savedName;      // entry to put the cursor on after the next read; "" = none
    std::int16_t savedIndex = 0;  // entry index for the cursor when no name is found; 0 = none
    std::string volumeLabel;    // the drive's volume label as last queried
};
extern DriveState Drives[27];

struct PanelState {
    EntryArray* entries = nullptr;  // null until the panel is first used
    std::int16_t count = 0;         // entries read (index 1 to count)
    std::int16_t top = 0;           // index before the first visible entry
    std::int16_t cursorRow = 1;     // row of the cursor within the page, 1-based
    std::int16_t cursorIndex = 0;   // top + cursorRow
    std::string path;               // "X:\DIR"
    bool rereadKeepMarks = false;
    bool findResults = false;
};
extern PanelState Panels[3];  // 1 and 2
extern int ActivePanel;       // 1 or 2
extern bool SplitScreen;
extern std::int16_t PageRows, FirstListRow, LastListRow;
extern std::string FileMask, DirMask;

// Main-loop flags, set by commands, acted on in the next cycle.
extern bool NeedRead, NeedRedraw, NeedCursor, NeedDiskInfo, ListChanged, RememberCursor, NeedResort;
// Name of the directory left by going to the parent; "" = none.
extern std::string ReturnName;

// What the main loop remembers from cycle to cycle. Commands reset a "previous" value
// to force the refresh it guards (e.g. previousView = -1 redraws the column headers).
struct MainLoopState {
    int previousCount = -1;        // number of entries
    int previousMarked = -1;       // number of marked entries
    int previousCursorIndex = -1;
    int previousView = -1;         // column view whose headers are drawn
    int previousDrive = 99;
    int previousCursorRow = 0;     // 0: none drawn
    int pathLinePanel = 0;         // panel whose path line was drawn last; 0: none
    int popupRequest = 0;          // a right click asked for the Current/Marked popup
    int rowsShown = 0;             // rows the last DrawPage drew
    int rowMap[25] = {};           // screen row -> entry index, -1 for none
    // The figures of the status panel (recounted when the list changed).
    std::uint64_t diskSizeKB = 0, diskFreeKB = 0;
    std::uint64_t listedBytes = 0, markedBytes = 0, eaBytes = 0;
    int markedCount = 0, realCount = 0;
    // The previous event, for the repetition while button 1 holds a scroll arrow.
    KeyCode previousKey = 0;
    bool previousWasMouse = false;
    bool repeating = false;
    // The event as fetched (before translation), processed again while repeating.
    KeyCode fetchedKey = 0;
    MouEventInfo fetchedEvent{};
    // A double click seen while the loop waited after a press; the thread's
    // Button1Double is cleared again by the release that follows.
    bool doubleClickSeen = false;
    // "+" gives the mark-by-mask command with mark value 1, "-" with 0.
    int markValue = 1;
    // The path line of the active panel as last built, and the thumb row of the list's
    // vertical scroll bar as last drawn (-1: none).
    std::string pathLine;
    int thumbRow = -1;
    // Cells the position text took last (9, or up to 11 with five-digit figures).
    int positionCells = 9;
};
extern MainLoopState Loop;

// The geometry of a panel's list for the current split state: the whole list area, or
// the upper (panel 1) or lower (panel 2) half.
void SetPanelGeometry(int panel);

// Everything above as at start-up: no panel has entries (their arrays are freed), panel
// 1 has the keyboard, no split, masks "*", every flag and the loop's memory cleared.
// The view switches, the sort order and the panel's texts are put back too (every
// routine of the file panel that keeps state between calls).
void ResetPanel();
