// The information screens every mode can open: the System-Info box (Ctrl+F12), the
// version box with the service level, the About box and the ASCII table (Alt+A). The
// tree view, the directory list, the viewer and the hex editor call them for the same
// keys as the file panel.
#pragma once

#include <cstdint>
#include <string>

#include "console/keys.h"

// The program's service level, shown with its title.
inline constexpr const char* ServiceLevel = "A4055";

// Ctrl+F12: the System-Info text in a box with an OK button.
void ShowSystemInfo();
// Help menu, Service Level: the program's title and the service level.
void ShowVersion();
// Help menu, About: messages 2084 to 2096 in a box 76 x 17 until it is closed.
void ShowAbout();
// Alt+A: every code of the code page in 11 columns of 24 rows, in decimal or (F2) in
// hexadecimal, until Esc. Opens in decimal; the clock is held while it shows, the
// screen is put back afterwards.
void ShowAsciiTable();
// The keys of these screens as every mode has them (Alt+A, Ctrl+F12 and the Help
// menu's Service Level and About): shows the screen and returns true; any other key
// false.
bool ShowSystemScreen(KeyCode key);

// ---- The texts, for the boxes and their tests ---------------------------------------

// What the System-Info box reports.
struct SystemFigures {
    std::uint8_t majorVersion = 0;   // of the information segment: 20 is 2.x
    std::uint8_t minorVersion = 0;
    char revision = 0;               // 0: none
    std::uint16_t codePage = 0;      // 0: not known
    std::uint64_t swapperBytes = 0;  // 0: no swap space
    std::uint64_t memoryBytes = 0;   // 0: not known
    std::uint64_t availableBytes = 0;
};
// The figures of this system: the level from the information segment, the code page
// from VioGetCp, the swapper as the size of the configured swap file ("SwapPath" of
// section "Misc"), or of the host's swap space when none is configured, and the memory.
SystemFigures CurrentSystemFigures();
// "System-Info||OS/2 Level: 2.30", then "||Code Page: ", "||Swapper Size: ", "||Memory: "
// and "||Available: " for the figures that are known.
std::string SystemInfoText(const SystemFigures& figures);
// The text of an About line: a retrieved message without the "KYPnnnn:" that the
// retrieval puts in front of messages of type E and W; a text without it is whole.
std::string AboutLineText(const std::string& retrieved);
// The five cells of code in the ASCII table: the character, a blank and the code in
// three digits, or in hexadecimal mode two digits and a blank; code 0 is all blanks.
std::string AsciiCellText(int code, bool hex);
