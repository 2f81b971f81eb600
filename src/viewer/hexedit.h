// The hex editor: changes bytes of a file in place on the viewer's hex screen. It works
// on the bytes between two offsets (at most 18 lines of 16 bytes, the viewer's screen),
// never changes the file's length, and writes only after "Save Changes  ?" is answered
// Yes: exactly those bytes, at their offsets.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/lines.h"

// Edits the bytes of name from first up to after, shown on rows 2 to 19 in the columns
// of the viewer's hex lines. The bytes are read from the file when the editor opens (the
// file opened for reading and writing, deny-write), so they are the file's own whatever
// the viewer had buffered. Returns 0, or the OS/2 code of the failed open, read or
// write (each shown in the error box with the name first).
int HexEdit(const std::string& name, std::uint64_t first, std::uint64_t after, const HexColumns& columns);
