// Marking and sorting of the file list: the mark primitives, marking by a mask, the
// five sort orders with their tie-breaks, and the sort state both panels share.
#pragma once

#include <cstdint>
#include <string>

struct FileEntry;
struct EntryArray;

// ---- Sort state -------------------------------------------------------------------

enum : int {
    SortNotChosen = 0,  // until the first directory read, which makes it SortByName
    SortByName = 1,
    SortBySize = 2,
    SortByDate = 3,
    SortByExtension = 4,
    SortByAttribute = 5,
};

extern int SortMode;       // one of the above; starts at SortNotChosen
extern int SortDirection;  // +1 ascending, -1 descending (Size, Date, Attribute); starts at -1
// The mask last entered for marking or unmarking (up to 40 characters); starts empty.
extern std::string MarkMask;
// The sort order and the mark mask as at start-up.
void ResetSort();

// What a comparison depends on; CurrentSortOrder() takes the switches of the program.
struct SortOrder {
    int mode = SortByName;
    int direction = -1;
    int dateKind = 1;         // DateKind of views.h: 1 written, 2 accessed, 3 created
    bool hidePaths = false;   // names compare from their last backslash on
};
SortOrder CurrentSortOrder();

// ---- Marks ------------------------------------------------------------------------

// mode 0 unmark, 1 mark, 2 toggle. With count 0, or on "." or "..": nothing, result 1;
// otherwise result 0.
int SetMark(EntryArray& entries, int index, int count, int mode);
// Number of marked entries 1..count.
int CountMarked(const EntryArray& entries, int count);
// 1 when any entry 1..count is marked; otherwise shows message 2104 and returns 0.
int AnyMarked(const EntryArray& entries, int count);
// Sets marked = value on every entry 1..count whose name (after its last backslash or
// colon) matches mask, never on "." or "..".
void MarkMatching(EntryArray& entries, int count, const std::string& mask, int value);
// Asks for a mask ("Mark Entries" for value 1, "Unmark Entries" for 0), offering
// MarkMask, and applies MarkMatching with it. Returns 1 when it did so, 0 when the
// dialog was not confirmed with a non-blank mask (nothing changed).
int MarkByMask(EntryArray& entries, int count, int value);
// Marks every entry 1..count that is not a directory.
void MarkAllFiles(EntryArray& entries, int count);
void UnmarkAll(EntryArray& entries, int count);

// ---- Sorting ------------------------------------------------------------------------

// Negative, 0 or positive for a before, equal to, or after b in the order.
int CompareEntries(const FileEntry& a, const FileEntry& b, const SortOrder& order);
int CompareEntries(const FileEntry& a, const FileEntry& b);
// Sorts entries first..count, first being 2 when entry 1 is "." or "..", else 1.
void SortEntries(EntryArray& entries, int count, const SortOrder& order);
void SortEntries(EntryArray& entries, int count);

// ---- Sort dialog ----------------------------------------------------------------------

// The "Sort Mode" choice window: kind 1 for the file list (Name, Attribute, Date,
// Extension, Size, then Ascending and Descending, CheckMark on SortMode's line and on
// SortDirection's), kind 2 for the directory list (Name, Size, Treesize, EAs, CheckMark
// on the line of listSortMode 0 to 3). Arrow keys move, Enter or a line's letter
// chooses, Esc or a press outside the window leaves. Returns the chosen line's key
// ('N', 'A', 'D', 'E', 'S', '+', '-' or 'N', 'S', 'T', 'E'), 0 for Esc. Changes no
// setting: the caller applies the choice (ApplySortChoice for the file list).
int SortDialog(int kind, int listSortMode = 0);
// The file list's reaction to a key of SortDialog(1): sets SortMode or SortDirection;
// when the mode is then Name or Extension (which ignore the direction) the direction
// goes back to -1. Returns 1 when the list is to be sorted again, 0 for Esc (0) or a
// key that is no choice.
int ApplySortChoice(int key);
