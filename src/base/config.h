// The configuration file KYP.INI: found along DPATH, then PATH, read once at start-up
// into ConfigText and never written. Every feature reads its keys from that copy when
// it is used; every key has a default, so the program runs without the file.
//
// Syntax: "[Section]" lines; "key = value" lines (blanks and any number of "=" between
// key and value, trailing blanks belong to the value); plain lines in list sections,
// numbered from 1; ";" as the first non-blank character makes a comment. Sections and
// keys are matched without regard to case. The lookup rules keep their quirks on
// purpose, because hand-written files rely on them: the first "[Section]" text in the
// whole file wins (even inside a value), a key counts only at the start of a line and
// only when "=" follows it, the first line of the section carrying the key wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The file as one zero-terminated text (at most 65000 bytes of content), null when no
// file was loaded. Set once by the start-up; lives until the program ends.
extern const char* ConfigText;

constexpr std::size_t CONFIG_MAX_BYTES = 65000;

// Searches fileName along DPATH, then PATH (current directory first), opens and reads
// it into a GetSegMem buffer. Returns 0, or the code of the failing step; config stays
// null on any failure. Not found: no message. Found but not readable: the routine
// installed below shows it (the program's shows "Error loading KYP.INI !" for 3 seconds).
int LoadConfig(const char* fileName, const char*& config);
void SetConfigUnreadableHandler(void (*handler)());

// Copies the value of key in section (or, with an empty key, the numbered line of a
// list section; line 0 yields nothing) into out, at most outSize - 1 characters.
// out is empty when nothing was found. Returns 0 when out is not empty, else 1.
int GetConfigValue(const char* config, const char* section, const char* key, std::string& out,
                   std::size_t outSize, int line);

// 1 for "ON"/"YES", 2 for "OFF"/"NO" (case ignored), 0 for anything else or a missing key.
int GetConfigBool(const char* config, const char* section, const char* key);

// Seeds PathList from lines 1 to 50 of section "PathList", in file order (so the last
// line ends up first); stops at the first empty line result.
void LoadPathList();

// The remote resource a nickname of section "Nicknames" stands for, at most maxLength
// characters. Returns 0 and sets out; 1 and leaves out untouched when there is none.
int GetNickname(const char* nickname, std::string& out, std::size_t maxLength);

// First occurrence of pattern in text without regard to case (A-Z and the umlaut
// pairs); null when there is none. An empty pattern matches at the start.
const char* FindTextNoCase(const char* text, const char* pattern);

// From position, skips white space (every byte up to the blank) and comment lines;
// returns the start of the next content line and its length up to the LF, less a final
// CR. Returns null with length 0 at the end of the text or at a line starting with "[".
const char* NextConfigLine(const char* position, std::size_t& length);

// Decimal conversion of configuration values: leading blanks, an optional sign, the
// digits up to the first other character; a text that is no number gives 0. Clamped to
// the 32-bit range.
std::int32_t ConfigNumber(const std::string& text);
// The same reading (atol's) saturated at lo and hi instead of wrapping; lo <= 0 <= hi,
// hi - lo well inside 64 bits.
long long DecimalNumber(const std::string& text, long long lo, long long hi);

// ---- The keys the system reads, with their defaults -----------------------------

// One key of the configuration table (for the documentation and the sample file).
struct ConfigKey {
    const char* section;
    const char* key;        // "" for list sections
    std::size_t outSize;    // the out size the feature reads it with
    const char* meaning;
    const char* fallback;   // the default when it is missing
};
extern const ConfigKey ConfigKeys[];
extern const std::size_t ConfigKeyCount;

// "COMSPEC" of "MISC" (up to 259 characters): replaces shell when present and not
// empty; returns 0 then, 1 when shell was left as it was.
int ConfigCommandShell(std::string& shell);
// "row" and "col" of "MouseSpeed" (decimal): each replaces its factor where present
// (a negative value gives 0, "not given").
void ConfigMouseScale(std::uint16_t& rowScale, std::uint16_t& colScale);
// "mono" of "Misc": 1 when it is "ON" or "YES".
int ConfigMono();
// "SwapPath" of "Misc" (up to 79 characters); default "X:\OS2\SYSTEM" with the boot
// drive letter X (1 = A).
std::string ConfigSwapPath(std::uint8_t bootDrive);
// "BufferSize" of "FileView": used only from 2048 to 32000, else 32000.
std::uint16_t ConfigViewBufferSize();
// "DiskSpace" of "Refresh" (read as text of up to 20 characters): seconds between
// refreshes of the disk space monitor; 5 when absent or empty, at least 1.
std::uint16_t ConfigDiskSpaceCycle();
// Line 1 of "Editor" (up to 260 characters: a path with arguments); empty when there is none.
std::string ConfigEditorLine();
// The association of an extension in "Ext" (up to 299 characters); empty when none.
std::string ConfigExtension(const char* extension);
