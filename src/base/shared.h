// What several floors share and nobody draws: the program's title, the command
// processor, the one search text with its case switch, the last print file, and the
// environment lookup.
#pragma once

#include <cstdint>
#include <string>

// "KYP/2", two blanks and the version text "4.0 " (with its trailing blank).
extern std::string ProgramTitle;
// The program's short name, used in session titles and the command prompt.
inline constexpr const char* ShortTitle = "KYP/2";
// The command processor: COMSPEC, else "CMD.EXE"; "COMSPEC" of section "MISC" replaces it.
extern std::string CommandShell;
// The one search text (40 characters) and case switch shared by the search in marked
// files, the viewer's Find, File Find and the table lists' Find.
extern std::string TextSearchText;
extern bool IgnoreCase;
// The last print file (up to 260 characters), shared by every list that prints.
extern std::string PrintFileName;

// The result of an operation the user cancelled (Esc in the key queue, or the Cancel
// button of a progress box); 27 is the Esc key itself.
constexpr int RC_CANCELLED = -27;

// The current drive's number (1 = A:).
std::uint16_t CurrentDrive();

// Copies the value of the environment entry "NAME=" (exact case); 0 when found, -1 when not.
int GetEnvValue(const std::string& name, std::string& value);

// The values above as at start-up (the title set, the command processor from COMSPEC).
void ResetShared();
