// The tree view: a full-screen mode (menu mode 2) that draws a drive's tree
// horizontally (a directory's first subdirectory continues its line to the right,
// each further one starts a line below), with one of three sizes beside each name,
// and runs the directory commands on the cursor's directory. The file panel enters it
// with Alt+T and F9; the copy and move dialogs use it to pick a target directory.
//
// Screen: row 0 menu bar, row 1 a rule (click: Up), rows 2-19 the tree (columns 0-78),
// column 79 the cursor line against the line count, row 20 a rule (click: Down), row
// 21 the first shown level against the greatest depth (its ends: Left and Right), row
// 22 the status line, row 24 the key bar.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/keys.h"
#include "tree/tree.h"

// Settings that live for the whole run.
// Which size is shown: 0 "Standard" (none), 1 "Bytes in Directory" (dirBytes), 2
// "Bytes in Subtrees" (treeBytes), 3 "EAs related to Dir." (eaBytes).
extern std::uint16_t TreeSizeMode;
// Sizes below it are not shown, sizes at or above it are highlighted; 0 = no limit.
// Bytes (entered in units of 1000).
extern std::uint64_t TreeSizeLimit;
// The last pattern of Find (up to 40 characters, upper case), reused by Next Find.
extern std::string FindPattern;

// Runs the view on the current drive, drive (1..26; L changes it and the drive the
// process has current). Returns 1 when the current directory or drive was changed
// (Enter, another drive), else 0; the caller reads its directory again on 1. The
// screen is as before afterwards.
int TreeView(std::uint16_t& drive);

// The picker of the copy, move, compare and jump dialogs (installed through
// SetTreeDirectoryPicker): a drive letter and ':' at the start of buffer makes that
// drive current first; when the user chooses a directory with Enter (or changes the
// drive), buffer becomes "X:\DIR". The drive and directory that were current are
// current again afterwards.
void ChooseTreeDirectory(std::string& buffer);

// The six-character size field "(nnnU)" of mode (1..3) for size; "" for 0. Modes 1
// and 2: bytes up to 999 with B, then K, M, G, T, P, E rounded to the nearest unit of
// 1000; mode 3 the bytes in four digits without unit up to 9,999, then as the others.
std::string FormatSize(std::uint64_t size, int mode);
// A name as the tree shows it: one of more than 12 characters as its first 8, a blank
// and "...".
std::string ShortNodeName(std::string_view name);

// Makes node's directory current: the root of the current drive, then its path; an
// error is shown with the path. Returns the system's code.
int ChangeToNode(const DirNode* node);

// Writes the print file: the header "Volume: ", "Directories: ", "Date: " and an empty
// line, then each display line as the view draws it (collapsed subtrees left out, no
// level limit), every line ended by CR LF. Returns 0 or the system's code (shown).
int PrintTree(const std::string& fileName, std::uint16_t drive, DirNode* root);

// ---- One key of the view ---------------------------------------------------------------

// What a key's routine leaves the view to do.
enum : int {
    TREE_KEY_STAY = 0,     // draw and read the next key
    TREE_KEY_LEAVE = 1,    // leave the view with its result
    TREE_KEY_RESTART = 2,  // the drive's tree or the drive changed: enter the view again
};
// A row of the view's key table (view.cpp): run gets the drive (1..26) the view shows
// and may change it, TreeCursor and the drive's tree, and returns TREE_KEY_*. The
// directory list (Tab) and the tree files (Alt+W, Alt+R) add their rows there.
struct TreeViewKey {
    KeyCode key;
    bool verify;  // VerifyCursorNode first: a directory that has gone drops the key
    bool moves;   // only moves the cursor or the picture (no full redraw afterwards)
    int (*run)(std::uint16_t& drive);
};
// The view's result so far becomes 1 (another drive was made current).
void TreeViewChangedDrive();
