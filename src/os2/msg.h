// Message retrieval (DosGetMessage) of the OS/2 layer.
//
// A message is found by file name and number: first in the message store bound into
// the program, then in a message file of that name along DPATH (a file in the bound
// store's layout, below). The system message files "OSO001.MSG" (component "SYS") and
// "NET.MSG" (component "NET") are carried by the layer itself: a table with a text for
// every OS/2 code the layer returns.
//
// Store layout (all numbers little-endian 16-bit, offsets from the start of the store):
//   0   10  0xFF "MKMSGSEG" 0x00
//   10  2   1
//   12  2   0
//   14  2   offset of the directory
//   16  25  the retrieval entry (here the name of the entry, zero-padded)
//   41  1   0xFF
//   dir 2   number of message files n, then n offsets of the zero-terminated file
//           names, then n offsets of the component tables (same order)
//   component table: 3 characters of component name, the number of messages, one
//           offset per message record in ascending number order
//   record: number, text length, text: type letter, message text, CR LF
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "os2/os2def.h"

constexpr std::size_t MSG_STORE_HEADER = 42;  // the directory follows the header
constexpr std::size_t MSG_ENTRY_SIZE = 25;
constexpr std::size_t MSG_MAX_INSERTS = 9;

// Retrieves message msgNumber of fileName (a bare name or a path; only its last
// component names the message file) into message, at most dataLength bytes.
// Insertion texts replace "%1" to "%9". Messages of type E and W come back with the
// component and the number in front ("SYS0002:" followed by the stored text, which
// begins with a blank); every text ends as stored, normally with CR LF.
// boundStore: the program's bound store, searched first (empty: none).
// Returns 0; 316 when the text had to be cut to dataLength (the cut text is returned);
// 317 when no source holds the number; 318 when there is no such message file; 319
// when the file is not a message file; 320 for more than 9 insertion texts.
APIRET DosGetMessage(const std::vector<std::string>& ivTable, std::string& message,
                     std::size_t dataLength, std::uint16_t msgNumber, const std::string& fileName,
                     std::span<const std::uint8_t> boundStore = {});
