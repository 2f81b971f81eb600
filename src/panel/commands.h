// The file panel's commands: how one event of the main loop becomes a command key (the
// mouse actions, the Shift search, the pre-dispatch groups), the command table that
// subsystems join their rows to, and the commands the panel carries out itself
// (cursor movement, directory changes, marks, masks, list search, printing, the
// Current/Marked popup, the user screen).
//
// Commands never draw the list: they change the active panel (Panels[ActivePanel]) and
// set the main loop's flags (panel/state.h); the next cycle refreshes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "console/input.h"
#include "panel/state.h"

struct EntryArray;
struct FileEntry;

// ---- The command table --------------------------------------------------------------

// When a row applies, judged on the active panel.
enum class When : std::uint8_t {
    Always,
    Entries,      // the count is not 0
    RealEntries,  // entries besides "." and ".."
    NotOnDot,     // real entries, and the cursor not on "." or ".."
    OnDirectory,  // the cursor on a directory ("." and ".." included)
    OnFile,       // the cursor on an entry that is no directory
};

// One row: the key, when it applies, what it does.
struct Command {
    KeyCode code;
    When when;
    void (*action)();
};
using CommandTable = std::span<const Command>;

// Each subsystem owns its rows; the program joins the tables (app/). The first row of
// the key whose condition holds runs; a key without such a row does nothing.
void DispatchCommand(KeyCode key, std::span<const CommandTable> tables);
// Whether a row's condition holds for the active panel now.
bool CommandAllowed(When when);

// The rows of the commands the panel carries out itself.
CommandTable PanelCommands();

// ---- One event to one command key ------------------------------------------------------

// The mouse actions on the list, the frame's hot areas, the split line, the inactive
// panel and both scroll bars. key is the key GetCommand returned (0 with a mouse event
// in event). Returns the command key (0: nothing to dispatch); a rule that produces a
// key consumes the event.
KeyCode PanelMouseAction(KeyCode key, MouseEvent& event);
// The Shift search: a typed character whose shiftState (the KBDSTF_* bits that came
// with that key) holds the left Shift key searches the list by the start of the names
// and the key becomes 0. Other keys come back unchanged; a key that was not typed (a
// menu choice, a key-bar or mouse action) is passed with shiftState 0.
KeyCode ShiftSearch(KeyCode key, std::uint16_t shiftState);
// The remaps and pre-dispatch groups, in their order (Z, keys that need marks, "+"/"-",
// mouse speed, "N", the remap table, Shift+Enter). Clears RememberCursor and NeedResort.
// shiftState is that of ShiftSearch: Enter typed with a Shift key becomes
// CMD_EXECUTE_ANY. Returns the key to dispatch (0: none).
KeyCode PreDispatch(KeyCode key, std::uint16_t shiftState);
// Ctrl+Down, Tab, Shift+Tab -> panel switch; Ctrl+PgUp/PgDn -> Ctrl+Home/End;
// Ctrl+Left/Right -> Left/Right; F3 -> Esc.
KeyCode RemapKey(KeyCode key);

// ---- The active panel, for the commands of every subsystem ----------------------------

PanelState& ActivePanelState();
int CursorIndex(const PanelState& p);
bool HasEntries(const PanelState& p);
// Entries without the leading "." or "..".
int RealEntries(const PanelState& p);
// The entry under the cursor; null when there is none.
const FileEntry* CursorEntry(const PanelState& p);
// A re-read of the active panel that keeps its marks, unless it holds find results.
void RereadKeepingMarks();
// Puts the cursor on entry index, its page starting after a multiple of PageRows.
void PutCursorOn(PanelState& p, int index);
// Takes entry index out of the array; the entries behind it move down by one.
void RemoveEntry(PanelState& p, int index);

// ---- Texts kept for the run -----------------------------------------------------------

// How many matching entries the Shift search passes over; 0 when a new text starts.
// (The typed text itself is ShiftSearchGet() of console/input.h.)
extern std::uint16_t ShiftSearchSkip;
// The list search ("F"): its last text (up to 40 characters), and whether "F" asks for
// a new text (true) or continues behind the cursor ("N" made it false).
extern std::string ListSearchText;
extern bool ListSearchNew;
// The texts above as at start-up.
void ResetPanelCommands();

// ---- Commands the panel carries out itself ---------------------------------------------

// Stores the last component of the current directory in returnName and changes to "..".
void GoParent(std::string& returnName);
// Edits FileMask and DirMask (12 characters each); NeedRead unless left with Esc or with
// a blank field.
void SpecificationsDialog();
// "F" (ListSearchNew) asks for a text and searches from entry 1; "N" searches on behind
// the cursor. The first entry whose name (after its last backslash or colon) contains
// the text gets the cursor; none: message 2107.
void FindListEntry();
// Asks for a file name and writes one line per entry (only the marked ones when
// onlyMarked), each ended by CR LF. Returns 0, the key that closed the name dialog when
// it was not confirmed, or the system's code of a failed open.
int PrintFileList(EntryArray& entries, int count, int onlyMarked);
// One line of the print file, without its CR LF: the last-write date and time, the EA
// size, the size, the attributes "dshrax", "  \" or three blanks, and the name.
std::string PrintLine(const FileEntry& entry);
// The Current/Marked popup at the mouse position (MouseRow, MouseCol); its right column
// only when something is marked. Returns the chosen key, 0 for Esc.
KeyCode EntryPopup(EntryArray& entries, int cursorIndex, int count);
// The terminal's own screen until a key or a mouse press.
void ShowUserScreen();
// "P" and Ctrl+P: the print file of the whole list or of the marked entries; a list
// printed is read again with its marks.
void PrintListCommand();
void PrintMarkedCommand();
