// Extended attributes: the primitives every subsystem shares (the size of a path's EA
// list, all its EAs, copying them from one path to another, removing them) and the one
// setting of the EA viewer that lasts between uses. The viewer and the Extended File
// Info box are in ea/viewer.h.
//
// EAs are read as records (FeaList of os2/dosfile.h) in one call. OS/2 read them into a
// buffer of 65,500 bytes, so that a list of more than 65,496 bytes could be neither
// shown nor copied; the records have no such limit, and a list of any size is shown and
// copied whole.
#pragma once

#include <cstdint>
#include <string>

#include "os2/dosfile.h"

// The viewer's data lines: 1 in hexadecimal (the start value), 0 as characters.
extern int EAHexMode;
// The setting as at start-up.
void ResetEa();

// The size of the EA list of path (the EA list size of DosQPathInfo level 2): 0 when
// the path has none (the file system reports an empty list as 4). Returns the result
// of the query.
APIRET QueryEASize(const std::string& path, std::uint32_t& size);

// Every EA of path, in the order the file system keeps them.
APIRET ReadAllEAs(const std::string& path, FeaList& eas);

// When source has EAs: reads them all and writes them onto target (DosSetPathInfo
// level 2, written through to the disk). A failed read is shown with the text "Get
// EAs", a failed write with "Set EAs" (error boxes with OK). Returns the last result;
// 0 and nothing done when source has no EAs.
APIRET CopyEAs(const std::string& source, const std::string& target);

// When path has EAs: reads them (a failure is shown with "Get EAs||" and the path and
// ends the call) and removes them one by one, written through; a removal that fails is
// shown with "Set EAs||" and the path, and the next one is tried. Returns the last result.
APIRET DeleteAllEAs(const std::string& path);
