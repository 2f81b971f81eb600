// The program's numbered messages and the system's error texts.
//
// The messages are bound into the program as a message store (layout in os2/msg.h)
// with two message files: "UPMKYP.MSG" (component "UPM", numbers 1 to 41, all empty)
// and "KYPMSG.MSG" (component "KYP", numbers 2084 to 2124: the About lines 2084 to 2096
// and the program's messages). Every message has type "E", so a retrieved text starts
// with "KYPnnnn:"; an empty text is a placeholder that is never shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// File numbers of GetMessageText.
enum : int { MSGFILE_UPM = 1, MSGFILE_KYP = 2 };

// Messages the program shows by number.
enum : int {
    MSG_ABOUT_FIRST = 2084,
    MSG_ABOUT_LAST = 2096,
    MSG_NO_ENTRIES_SELECTED = 2104,
    MSG_TREE_COPY_INTO_SOURCE = 2106,
    MSG_NO_FILE_MATCHES = 2107,
    MSG_RESULTLIST_EMPTY = 2108,
    MSG_ARRAY_EXHAUSTED = 2110,
    MSG_DIRECTORY_INVALID = 2111,
    MSG_NO_EAS = 2112,
    MSG_ZERO_LENGTH_FILE = 2113,
    MSG_STRING_NOT_FOUND = 2114,
    MSG_MARKER_NOT_SET = 2115,
    MSG_TARGET_NO_DIRECTORY = 2116,
    MSG_NO_UNASSIGNED_DRIVE = 2117,
    MSG_NO_LIST_ENTRIES = 2118,
    MSG_DIRECTORY_EXISTS = 2119,
    MSG_QUICK_FORMAT_DRIVE = 2122,
    MSG_TEXT_NOT_FOUND = 2123,
};

// The bound message store, byte for byte.
std::span<const std::uint8_t> BoundMessageStore();

// Message number of file (MSGFILE_UPM, MSGFILE_KYP) into out, at most outSize - 1
// characters, without its final CR LF. Returns 0, or the system's code after the
// missing-text routine has shown message 2123; any other file number returns 1
// without text.
int GetMessageText(int number, std::string& out, std::size_t outSize, int file);
// The routine that shows message 2123 (start-up installs the box's; null: nothing shown).
void SetMissingTextHandler(void (*handler)());

// The system's text for an OS/2 return code ("OSO001.MSG", then "NET.MSG"), its line
// breaks turned into "|"; else "Error: " and the code. The text lives in one shared
// buffer until the next call (main thread only).
const char* GetOsErrorText(int code);
