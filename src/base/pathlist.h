// The path list: the most recently used target directories of the copy and move
// dialogs, newest first. Seeded at start-up from section "PathList" of KYP.INI
// (LoadPathList) and never written back.
#pragma once

#include <array>
#include <cstddef>
#include <string>

constexpr std::size_t PATHLIST_ENTRIES = 49;
constexpr std::size_t PATHLIST_TEXT = 300;  // room of one slot, terminator included

// Entries 1 to PATHLIST_ENTRIES (slot 0 is unused); the first empty entry ends the list.
extern std::array<std::string, PATHLIST_ENTRIES + 1> PathList;

// Removes one trailing backslash and adds the path as entry 1, moving the others down
// (entry 49 is dropped). A path already in the list (compared without regard to case)
// keeps its place. Returns 1 when the path was already there (or is empty), 0 when it
// was added.
int PathListAdd(const std::string& path);
// Empties every entry.
void PathListClear();
