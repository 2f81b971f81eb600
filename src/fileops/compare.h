// File comparison: two files compared byte by byte (the Compare button of the overwrite
// question, installed through SetFileComparer), and the marked files of the file panel
// compared with the files of the same name in another directory (Ctrl+F6), with one
// result line per file in the list "Compare Results".
//
// Positions and sizes are 64-bit. Files of unequal length differ where the shorter one
// ends, so a truncated copy never reads as equal.
#pragma once

#include <cstdint>
#include <string>

#include "panel/commands.h"

struct EntryArray;

// Compares source with target from offset start. mismatch becomes the offset of the
// first byte in which they differ (for files of unequal length with an equal start,
// the length of the shorter one), or -1 when they are equal from start to their end.
// Writes the bytes compared into the open "Comparing Files" window (row 6, column 18)
// and polls Esc and its Cancel button between blocks. Returns 0 when both were read to
// the end of the comparison, RC_CANCELLED after a cancel, else the OS/2 code of the
// open or read that failed (after its error box with that file's path).
int CompareFiles(const std::string& source, const std::string& target, std::uint64_t start, std::int64_t& mismatch);

// 1 when path names something that is not a directory (its path information can be
// read and has no directory bit), else 0.
int IsPlainFile(const std::string& path);

// The compare dialog "Compare to files in directory:" preset with initialDirectory,
// then every marked entry of entries 1..count compared with the file of its name in
// that directory, and the list "Compare Results". Returns RC_CANCELLED when the dialog
// was left with Esc or a blank field; otherwise the result of the last comparison (or
// of the directory's query, after its error box). The entries are not changed.
int CompareWithDirectory(EntryArray& entries, int count, const std::string& initialDirectory);

// The file panel's row of Ctrl+F6 (the marked files against the inactive panel's
// directory).
CommandTable CompareCommands();
