// The file panel's commands: how one event of the main loop becomes a command key (the
// mouse actions, the Shift search), the pre-dispatch groups, and the command table with
// the commands the panel carries out itself (cursor movement, directory changes, masks,
// list search, printing, the Current/Marked popup, the user screen, the About box).
//
// Commands never draw the list: they change the active panel (Panels[ActivePanel]) and
// set the main loop's flags (core/core.h); the next cycle refreshes.
#pragma once

#include <cstdint>
#include <string>

#include "console/input.h"

struct EntryArray;
struct FileEntry;

// ---- Texts kept for the run -----------------------------------------------------------

// How many matching entries the Shift search passes over; 0 when a new text starts.
// (The typed text itself is ShiftSearchGet() of console/input.h.)
extern std::uint16_t ShiftSearchSkip;
// The list search ("F"): its last text (up to 40 characters), and whether "F" asks for
// a new text (true) or continues behind the cursor ("N" made it false).
extern std::string ListSearchText;
extern bool ListSearchNew;
// PrintFileName, TextSearchText and IgnoreCase are program-wide (core/core.h).
// Default targets of copy and move; both start as 260 blanks.
extern std::string LastCopyTarget, LastMoveTarget;

// ---- One event to one command key (main loop steps 20 to 22) ---------------------------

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
// The remaps and pre-dispatch groups, in their order (Z, keys that need marks, copy and
// move, "+"/"-", mouse speed, "N", Alt+X, the remap table, Shift+Enter, attributes).
// Clears RememberCursor and NeedResort. shiftState is that of ShiftSearch: Enter typed
// with a Shift key becomes 2001. Returns the key to dispatch (0: none).
KeyCode PreDispatch(KeyCode key, std::uint16_t shiftState);
// Runs the command of the key's row in the command table; any other code does nothing.
void DispatchCommand(KeyCode key);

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
// The About box (messages 2084 to 2096) until it is closed.
void AboutBox();
