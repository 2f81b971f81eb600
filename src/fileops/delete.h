// Deleting files and whole directory trees, with their questions and the "Deleting"
// progress box. The questions follow ConfirmOn and BatchConfirm (fileops/confirm.h).
//
// A caller deleting entries runs:
//
//   DeletingScope box;                        opens "Deleting", clears LastDeleteDir
//   BatchConfirm = 1;                         marked entries only (one entry: DeleteEntry does it)
//   for each entry: rc = DeleteEntry(name, attr, inBatch);
//       rc 0: gone; rc > 0: an error (shown), "Continue ?"; -27: stop; else: kept
//
// One entry:
//
//   directory --"." or ".."--> -1
//      | "||Delete directory including all files ?" (while BatchConfirm, whatever ConfirmOn)
//      |   No -78, Esc -27; Rest: no more questions
//   RemoveTree: a link is removed as the link; else the tree is listed by a walk that
//      never enters a link or another file system, and each directory is emptied in
//      its listing order, its subdirectories removed where they stand, then removed
//      itself; the first failure stops its directory and every one above it
//
//   file --"|| Delete File ?" (while ConfirmOn and BatchConfirm)--> No -1, Esc -27
//      |
//   DeleteFile: Esc or Cancel -> "Continue ?" no: -27
//      DosDelete --fails, read-only--> "||Attribute is READ ONLY ||DELETE ?"
//      |             yes: attributes 0 ("CHANGE ATTRIBUTES" on failure), delete again
//      +--fails, other--> "Retry ?" no: the code
#pragma once

#include <cstdint>
#include <string>

#include "console/screen.h"

// The directory last shown on row 2 of the "Deleting" box; emptied whenever the box
// opens, so that the first file of every delete shows its directory.
extern std::string LastDeleteDir;

// The "Deleting" progress box while it lives (it empties LastDeleteDir); the screen
// under it is put back when it goes.
class DeletingScope {
public:
    DeletingScope();
    ~DeletingScope();
    DeletingScope(const DeletingScope&) = delete;
    DeletingScope& operator=(const DeletingScope&) = delete;

private:
    ScreenCopy screen_;
};

// Deletes one entry after its question. name: a plain name in the current directory
// or an absolute path; attr: the entry's attribute word (FILE_DIRECTORY decides which
// question). inBatch 1: one of several marked entries (its questions offer "Rest
// without confirm"); 0: one entry (BatchConfirm is set to 1 first). Returns 0 deleted;
// -1 for "." and ".." and for a file whose question was answered No; -78 for a
// directory answered No; -27 Esc; otherwise what DeleteFile or RemoveTree returned.
int DeleteEntry(const std::string& name, std::uint16_t attr, int inBatch);

// Deletes one file, shown in the "Deleting" box (its directory on row 2 when that
// changed, its name on row 4). Returns 0; -27 when Esc or Cancel was followed by No
// to "Continue ?" (nothing deleted); the negated key of the read-only question's
// answer when it was not Yes (-78 No, -27 Esc); or the OS/2 code of the failure
// (after its box).
int DeleteFile(const std::string& name);

// Removes the directory name (a plain name or an absolute path) with everything in it.
// A link to a directory is removed as the link; links and other file systems inside
// the tree are never entered, so nothing outside it is touched. Files that need it
// get the questions of DeleteFile. The first failure (shown in an error box) stops the
// removal of its directory and of every directory above it; what was deleted stays
// deleted. Returns 0, an OS/2 error code, or the negative result of DeleteFile that
// stopped it (-27 Esc, -78 a read-only file kept).
int RemoveTree(const std::string& name);

// The tree view's D: deletes the directory path ("\A\B" or "C:\A\B") with everything
// in it: the "Deleting" box, then DeleteEntry(path, FILE_DIRECTORY, 0). Returns what
// DeleteEntry returned: 0 deleted; -78 the question answered No; -27 Esc; -1 for "."
// and ".."; otherwise the OS/2 code that stopped it (already shown).
int DeleteDirectory(const std::string& path);
