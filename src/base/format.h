// Texts shared by every screen and print file: numbers, packed dates and times, and the
// program's own upper and lower casing (which every comparison without regard to case
// uses, so that file names and masks agree everywhere).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "os2/os2def.h"

// ---- Case -----------------------------------------------------------------------

// a..z become A..Z and the umlauts 0x84, 0x94, 0x81 (code pages 437 and 850) become
// 0x8E, 0x99, 0x9A; every other byte is returned unchanged.
char UpperChar(char c);
// The reverse of UpperChar: A..Z to a..z, 0x8E, 0x99, 0x9A to 0x84, 0x94, 0x81.
char LowerChar(char c);
// Convert the text in place and return it.
std::string& UpperText(std::string& text);
std::string& LowerText(std::string& text);

// The mark in front of a marked entry of a list (a right-pointing triangle).
constexpr char MarkChar = 0x10;

// ---- Texts and names ------------------------------------------------------------

// text without its trailing blanks (fields hold their text padded with blanks).
std::string TrimRight(std::string text);
// text padded with blanks to width characters (a longer text stays as it is).
void PadTo(std::string& text, std::size_t width);
// text without its leading and trailing blanks and tabs.
std::string TrimBlanks(const std::string& text);
// text as it is when it has at most maxLength characters; else its first maxLength / 2
// - 2 characters, " ... " and its last maxLength - maxLength / 2 - 3, maxLength in all
// (a path of 100 characters in 60: 28, " ... ", 27).
std::string ShortenPath(std::string_view text, std::size_t maxLength);
// The part of a name after its last backslash or colon ("C:\A\B.TXT" gives "B.TXT").
std::string_view LastComponent(std::string_view name);

// ---- Numbers --------------------------------------------------------------------

// Style bits of FormatNumber.
enum : unsigned {
    NumPlain = 0x00,
    NumGrouped = 0x01,   // group separator after every third digit (a blank inside padding)
    NumZeroPad = 0x02,   // pad with "0" instead of blanks
    NumDotGroups = 0x04, // "." as the group separator instead of ","
    NumLeft = 0x08,      // remove the leading blanks
};

// value right-aligned in a field of width digits. With NumGrouped the text is
// width + (width - 1) / 3 characters long whatever the value. A value with more digits
// than the field is shown in the same field, rounded down, in units of 1024 with the
// unit letter K, M, G or T last; a field too narrow even for that is filled with "*".
// width 0 or less means a field exactly as wide as the value.
std::string FormatNumber(std::uint64_t value, int width, unsigned style);
// A figure in KB with its unit: FormatNumber(kb, width, style) and " KB". A figure with
// more digits than the field is shown in MB, GB or TB instead (rounded down), so the
// text keeps its width and names its unit once.
std::string FormatKB(std::uint64_t kb, int width, unsigned style);

// ---- Dates and times ------------------------------------------------------------

// 8-character date text: day (blank-padded), ".", month (zero-padded), ".", year
// modulo 100 ("31.12.99", " 1.01.00"). With todayFlag 1 a date equal to today's is
// written " Today  ".
std::string FormatDate(FDATE date, int todayFlag);
// The same against a given packed date as today (0: no date is today).
std::string FormatDate(FDATE date, int todayFlag, FDATE today);
// 8-character time text: hours (blank-padded), ".", minutes, ".", seconds (" 9.05.08").
std::string FormatTime(FTIME time);

// Today's local date, packed; 0 when the clock cannot be read.
FDATE TodayDate();
