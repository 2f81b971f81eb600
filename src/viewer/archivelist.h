// The archive listing: V on a file whose first bytes mark it as a ZIP, LZH, ZOO or ARJ
// archive shows the members instead of the viewer, in a scrolling list of 74 x 18 with
// the archive's name and type, the member count and both totals on top, one line per
// member (sizes, date, time, name) and, when the walk stopped early, a line that says
// after which member. Esc leaves; Home and End go to the first and the last line; F and
// N find a text; P prints the list; V shows the archive itself in the hex viewer, and
// the list stays open. Nothing is unpacked: only the headers are read.
#pragma once

#include <string>

// Lists the archive name (the file panel's V, before the viewer). Returns 1 when the
// list was shown; 0 when the file is no archive (an empty file, a FIFO or a device
// too: the viewer treats those) or when its structure could not be read (the user was
// told): the caller then opens it in the viewer; -1 when it could not be opened (the
// error box was shown). The screen is as before when it returns.
int ListArchive(const std::string& name);
