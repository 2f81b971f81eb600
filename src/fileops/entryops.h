// The operations that change an entry where it stands: rename it, change the case of
// its name, set or reset its attribute bits (and remove its EAs), and make a new
// directory. Each acts on the current directory (names may also be absolute paths, as
// in File Find results) and shows its own questions and error boxes. The questions
// follow ConfirmOn and BatchConfirm (fileops/confirm.h).
#pragma once

#include <cstdint>
#include <string>

struct EntryArray;  // panel/entries.h

// The name box of Rename and Make Directory: one field of 254 characters shown 55
// wide, with label in front of it. For a rename (makeDirectory false) the box's title
// line is "Old Name: " and oldName, and the field takes letters, digits, the blank and
// (){}-_!@$&'#%~. ; Make Directory has no title line and takes "\", ":" and "/" too.
// text is the field's start and, after Enter, the text typed (trailing blanks
// removed). Returns 0 after Enter with a text; -1 after Esc or a blank field.
int NameBox(std::string& text, const char* label, const std::string& oldName, bool makeDirectory);

// R: the name box "New Name:" filled with oldName; a text that differs from it (case
// counts, so a change of case alone is a rename) is given to DosMove, a failure shown
// with "Function: RENAME". A new name without a drive or backslash stays in oldName's
// directory (File Find results hold absolute names). Returns 0 with newName holding
// the entry's name now (renamed, or unchanged); -1 when the box was left with Esc or a
// blank field (newName unchanged); the OS/2 code when DosMove failed.
int RenameEntry(const std::string& oldName, std::string& newName);

// F7 (toCase 2, upper) and Shift+F7 (toCase 1, lower): the last part of name (after
// its last '\' or ':') in the other case, after the question "||Rename to upper case
// ?" while ConfirmOn and BatchConfirm are 1 (inBatch 1 adds "Rest without confirm";
// inBatch 0 sets BatchConfirm to 1 first). Returns 0 with name holding the new name;
// the OS/2 code when DosMove failed ("Function: RENAME" shown); -1 declined; -27 Esc.
int RenameCase(std::string& name, int toCase, int inBatch);

// Ctrl+F7: asks "Change case of marked entries to" Upper, Lower or Cancel, then
// RenameCase for every marked entry of entries 1..count (a renamed entry takes its new
// name); Esc in a question ends the loop. Returns 1 when the box was cancelled, else 0.
int ChangeCaseOfMarked(EntryArray& entries, int count);

// Applies an attribute text such as "-R A" to name: for H, R, A and S in turn, "-"
// and the letter anywhere in text clears that bit, else the letter alone sets it; the
// new word (without the directory bit) is written even when nothing changed. attr is
// the entry's attribute word, updated (put back when the write fails). "-X" also
// removes every EA of the entry, whose result is then the result. Returns 0; the OS/2
// code after the box "Change Attribute: " and the name; -1 when that box was left
// with Esc.
int SetEntryAttributes(const std::string& name, std::uint16_t& attr, const std::string& text);

// F8 (base empty: the text is taken in the current directory) and the tree view's F8
// (base "\A\B" or "C:\A\B", no trailing backslash but for a root: the text is taken
// there, less one leading backslash; a text with a drive stays as typed). The name box
// "Make Directory:" until a directory is made or the box is left: a host path ("/srv/x")
// is taken on the drive that holds it; an existing directory shows message 2119 with
// the path and the box again; otherwise CreatePath makes every missing directory of
// it, each announced with "Creating: ", and a failure shows the box again. Returns 0
// when a directory was made, -1 when the box was left with Esc or a blank field.
int MakeDirectory(const std::string& base);
