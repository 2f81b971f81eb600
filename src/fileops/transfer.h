// The commands that bring files to another place: Copy (the cursor entry or the marked
// entries, files and whole trees), Move (the same two forms) and Get File(s) (every
// file matching a pattern, from anywhere, into the current directory), and what their
// target fields share (the tree picker Alt+T, the path list F4, Ctrl+Ins "Add Source").
// Each file is copied by CopyOneFile (fileops/copy.h).
//
// Entries are the file panel's (panel/entries.h), 1 to count: a plain name in the
// current directory, or an absolute path when the list holds File Find results; a
// move empties the name of an entry that has left its directory.
//
// CopyDialog:
//
//   target field --Esc--> -27 | blank --> 0
//      | a host path ("/srv/backup") is taken on the drive that holds it
//   no directory, no wildcards, not "X:" --ends in '\'--> "Path Does Not Exist|| Create ?"
//      |                     --several marked--> "Multiple Files ... Is No Directory||Create ?"
//      |                     (Yes: CreatePath; else -1, nothing copied)
//   a directory among them --> "At Least One Directory For Copy Selected !" (not Yes: -27)
//   "Copying File(s)": each file: overwrite question, CopyOneFile; each directory:
//      CopyTree (refused with message 2106 when the target lies inside it)
//      an error with marked entries --> "Continue ?"
//   the target directory goes into the path list
//
// MoveDialog: the target must be a directory (else message 2116); each entry is
// renamed with DosMove. Where the target lies on another file system the entry is
// copied with CopyOneFile instead (data, EAs, dates, attributes, permissions), and the
// source goes only when its copy is complete and closed without error; a directory
// goes only when everything in it has gone. A copy that fails leaves the source as it
// was and no partial copy; its error box is followed by "Continue ?".
#pragma once

#include <string>

#include "console/keys.h"

struct EntryArray;  // panel/entries.h

// The last target of Copy (offered again by the file panel when only one panel is
// shown); the last file handed to CopyOneFile by Copy, which is also the last pattern
// of Get File(s) and its default; the last target of Move; the cursor entry's name
// when the copy dialog opened (what Ctrl+Ins appends).
extern std::string LastCopyTarget;
extern std::string LastCopySource;
extern std::string LastMoveTarget;
extern std::string CopySourceName;

// Copy of the cursor entry (mode 'C') or of the marked entries (mode KEY_CTRL_C) of
// entries 1..count to a target typed in the field, which starts with defaultTarget.
// currentDir ("C:\DIR") is the directory the plain names are in. Returns 0 done (also
// for a blank target, and after Esc in an overwrite question, which ends the batch);
// -27 the dialog was left with Esc, the directory notice not answered Yes, or the
// copy cancelled; -1 a needed target directory was not created; 1 a tree copy refused;
// otherwise the last OS/2 error code.
int CopyDialog(EntryArray& entries, int cursorIndex, int count, const std::string& defaultTarget,
               const std::string& currentDir, KeyCode mode);

// Copies directory dirName (a plain name in currentDir, or an absolute path) and
// everything below it into target (absolute, or taken in currentDir): the directory
// becomes target\NAME with the source's EAs, and so on down. Links are never entered.
// Returns 0; 1 when the target lies inside the source (message 2106, nothing copied);
// -27 when stopped with Esc or No to "Continue ?"; or the error code that ended it. It
// runs in the caller's "Copying File(s)" window and batch.
int CopyTree(const std::string& currentDir, const std::string& dirName, const std::string& target);

// G: asks for a pattern ("Get File(s)", starting with LastCopySource) and copies every
// file it matches into currentDir, each after the overwrite question. Returns 0, -27
// when the box was left with Esc, or the last error code.
int GetFiles(const std::string& currentDir);

// Move of the cursor entry (mode 'M') or of the marked entries (mode KEY_CTRL_M) to a
// directory typed in the field, which starts with target; the text typed goes back
// into target. Moved entries get an empty name. Returns -27 when the field was blank
// or the moves were stopped with Esc (or Cancel of a copy across file systems); 1 when
// the dialog was left with Esc or the target is no directory; 78 when the user stopped
// the moves with No; otherwise 0 or the OS/2 code of the failed move of the cursor
// entry.
int MoveDialog(EntryArray& entries, int cursorIndex, int count, std::string& target, KeyCode mode);
