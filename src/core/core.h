// The program core: start-up, the file panel's main loop, the two panels' and the 26
// drives' bookkeeping, and the orderly end of the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os2/mou.h"

struct EntryArray;  // panel/entries.h
struct DirNode;     // tree

// "KYP/2", two blanks and the version text "4.0 " (with its trailing blank).
extern std::string ProgramTitle;
// The command processor: COMSPEC, else "CMD.EXE"; "COMSPEC" of section "MISC" replaces it.
extern std::string CommandShell;
// Mark of the current choice in choice menus: 0xFB on code page 437, else '*'.
extern char CheckMark;

// One record per drive letter, drive numbers 1 (A:) to 26 (Z:); index 0 unused.
struct DriveState {
    // file panel
    std::string lastPanelPath;  // "X:\DIR" the file panel last showed on this drive
    std::string savedName;      // entry to put the cursor on after the next read; "" = none
    std::int16_t savedIndex = 0;  // entry index for the cursor when no name is found; 0 = none
    // tree
    DirNode* treeRoot = nullptr;
    std::int16_t listSortMode = 0;
    std::int16_t dirCount = 0;
    std::uint32_t freeKB = 0xFFFFFFFFu;  // all bits set: query again
    std::string volumeLabel;
    std::string listBasePath;
    // drive services: result of the last access check (0 = ready); a drive that failed
    // is listed by the drive box without being touched again
    std::uint16_t lastError = 0;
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
// The one search text (40 characters) and case switch shared by the search in marked
// files, the viewer's Find, File Find and the table lists' Find.
extern std::string TextSearchText;
extern bool IgnoreCase;
// The last print file (up to 260 characters), shared by every list that prints.
extern std::string PrintFileName;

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
    std::int16_t previousKey = 0;
    bool previousWasMouse = false;
    bool repeating = false;
    // The event as fetched (before translation), processed again while repeating.
    std::int16_t fetchedKey = 0;
    MouEventInfo fetchedEvent{};
    // A double click seen while the loop waited after a press (step 18); the thread's
    // Button1Double is cleared again by the release that follows.
    bool doubleClickSeen = false;
    // "+" gives 1002 with mark value 1, "-" with 0.
    int markValue = 1;
    // The path line of the active panel as last built, and the thumb row of the list's
    // vertical scroll bar as last drawn (-1: none).
    std::string pathLine;
    int thumbRow = -1;
};
extern MainLoopState Loop;

// The full-screen buffer commands use to save and restore the screen around dialogs.
extern std::uint8_t* ScreenSaveBuffer;

// ---- Command line -------------------------------------------------------------

// What the one optional argument asks for.
struct CommandLine {
    std::string driveLetter;  // "C" when the argument starts with a drive and a colon
    std::string directory;    // directory to change to ("" = none)
    std::string fileMask;     // the file mask ("*" unless the argument names one)
};
// Applies the argument rules: directoryExists tells whether a path names an existing
// directory (the test the copy commands use).
CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             bool (*directoryExists)(const std::string& path));

// ---- Routines -----------------------------------------------------------------

int Main(int argc, char** argv);
void StartUp(const std::vector<std::string>& args);
[[noreturn]] void MainLoop();
// Restores screen and cursor and ends all threads of the process with exit code 0.
[[noreturn]] void Shutdown();
// ask 0: Shutdown at once; else asks "Quit KYP/2   ?" (No the default).
void ConfirmQuit(int ask);
void ExitListHandler(std::uint16_t reason);
void SuspendWorkers();
void ResumeWorkers();
void SetKbdMode(bool binary);
void SetTypematic();
// Copies the value of the environment entry "NAME=" (exact case); 0 when found, -1 when not.
int GetEnvValue(const std::string& name, std::string& value);

// Panel switch (key 397) and split screen (Ctrl+Enter, key 10).
void PanelSwitch();
void ToggleSplitScreen();
// The geometry of the active panel's list for the current split state.
void SetPanelGeometry(int panel);

// One entry of the key remapping table applied before dispatch.
struct KeyRemap {
    std::int16_t from;
    std::int16_t to;
};
// Ctrl+Down, Tab, Shift+Tab -> panel switch; Ctrl+PgUp/PgDn -> Ctrl+Home/End;
// Ctrl+Left/Right -> Left/Right; F3 -> Esc.
std::int16_t RemapKey(std::int16_t key);
