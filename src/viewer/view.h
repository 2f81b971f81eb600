// The file viewer: one file, read-only, as formatted text, raw text or hex, with Find
// and Next, ten markers, a jump to an offset, horizontal scrolling and the hex editor.
// It owns the screen while it runs (rows 1 to 23 between the menu bar and the key bar)
// and leaves it as it is when it returns: the caller puts its own screen back.
//
// Screen: rows 2-19 the text (columns 0-78), column 79 of those rows the file position
// bar, row 20 the bar of the horizontal offset, rows 21 and 22 the status lines, rows 1
// and 23 single lines.
#pragma once

#include <cstdint>
#include <string>

#include "os2/dosfile.h"

// Flags of ViewFile.
enum : int {
    VIEW_FOUND = 0x01,         // the position is a match: it is highlighted and Next is allowed
    VIEW_NEXT_OR_LEAVE = 0x02, // a Next that finds nothing leaves with 9 (show the next file)
};

// Exit codes of ViewFile besides the answer of the "Zero Length File" box.
enum : int {
    VIEW_LEFT = 27,        // Esc or F3
    VIEW_NEXT_FILE = 9,    // Tab
};

// The hex presentation is on; kept from one opening to the next.
extern bool HexMode;

// Shows the open file (read access, deny-none; the caller closes it) from position.
// position in: where to start (a match with VIEW_FOUND); out: the first line shown when
// the viewer closed, so that a caller can reopen at the same place. Returns 27 for Esc
// or F3, 9 for Tab, or the answer of the "Zero Length File" box for an empty file.
int ViewFile(HFILE file, const std::string& name, std::uint64_t& position, int flags);

// The viewer's screen with the status lines of an empty file and message 2113 "Zero
// Length File"; returns the box's answer. For an entry that is not opened because it is
// empty (see OpenViewedFile).
int ShowEmptyFile(const std::string& name);

// Opens name for the viewer and the searches: reading, deny-none, not inherited, failing
// when it does not exist. An entry of size 0 is not opened (empty is set, file is 0):
// it holds nothing to show or find, and a FIFO or a device, which are listed with size
// 0, would wait for a writer or never end. A directory gives the open's error.
APIRET OpenViewedFile(const std::string& name, HFILE& file, bool& empty);

// HexMode, the search pattern's state (FindHex, MatchLength) as at start-up.
void ResetViewer();
