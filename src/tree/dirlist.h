// The directory list: the directories of a drive's tree as a flat table (the bytes of
// each subtree, the bytes directly in it, its EAs, its path), sorted by one of four
// modes and cut by a filter. Tab in the tree view opens it; a directory chosen there
// becomes the tree's cursor.
//
// Screen: row 0 menu bar, row 1 the header, rows 2-21 the list (columns 0-78; column
// 79 the position of the current entry), row 22 the status line, row 23 the scroll of
// long paths in steps of ten characters, row 24 the key bar (mode 5).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tree/tree.h"

// Settings for the whole run. ListSortMode: 0 Name, 1 Size (dirBytes), 2 Treesize
// (treeBytes), 3 EAs (eaBytes); initially 1. The filter: 0 = not used; MinTreeKB and
// MinDirKB in units of 1000 bytes, MinEABytes in bytes, MaxLevels the most backslashes
// a path may have (the root's "\" counts as one). The base path is the drive's
// listBasePath.
extern std::uint16_t ListSortMode;
extern std::uint32_t MinTreeKB, MinDirKB, MinEABytes, MaxLevels;

// One line of the list: the node, its path ("\A\B"; "\" for the root) and that path in
// the program's upper case, and its place in the tree's pre-order.
struct DirListEntry {
    DirNode* node = nullptr;
    std::string path;
    std::string upper;
    std::uint32_t order = 0;
};
using DirList = std::vector<DirListEntry>;

// Shows the list of drive's tree (1..26), starting on cursor's entry (the first when
// cursor is not listed), until Return or Tab (the node of the current entry comes
// back) or Esc (null). L may change drive (and the current drive) to another one
// whose tree is then read; the node returned belongs to drive's tree.
DirNode* ShowDirList(std::uint16_t& drive, DirNode* cursor);

// The nodes of drive's tree that pass the filter, in pre-order; returns their number.
std::uint32_t CollectDirList(std::uint16_t drive, DirList& list);
// The filter for one node whose path is path: every condition that is set holds (the
// upper-cased path begins with listBasePath; treeBytes >= MinTreeKB x 1000; dirBytes
// >= MinDirKB x 1000; eaBytes >= MinEABytes; at most MaxLevels backslashes).
bool PassesDirFilter(std::uint16_t drive, const DirNode* node, const std::string& upperPath);
// Whether any filter condition is set for drive.
bool DirFilterOn(std::uint16_t drive);
// The order of mode: modes 1 to 3 the larger size first; equal sizes and mode 0 by
// path without regard to case, a path before the paths it begins; then by the exact
// path and the tree's order. A strict weak order (a total one), as std::sort needs.
bool CompareDirNodes(const DirListEntry& a, const DirListEntry& b, int mode);
void SortDirList(DirList& list, int mode);

// The text of a line (not cut to the screen) with the path scrolled by step steps of
// ten characters: "Bytes in Tree" at column 0, "Directory" at 14, "EAs" at 30 and the
// path at 41; while scrolled the EAs give way to "..." at 28 and the path from its
// character 10 x step at 31. Sizes wider than their columns show K, M, G or T.
std::string DirListLine(const DirListEntry& entry, int step);
std::string DirListHeader(int step);

// The print file: the tree print's header line ("Volume: ", "Directories: ", "Date: "
// and an empty line), then one line per entry, unscrolled, each ended by CR LF.
// Returns 0 or the system's code (shown with "DosOpen()" or the file name).
int PrintDirList(const std::string& fileName, std::uint16_t drive, const DirList& list);

// The settings as at start-up.
void ResetDirList();
