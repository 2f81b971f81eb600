// KYP.INI: loading and the lookup rules. The lookups walk the zero-terminated text
// byte by byte and never rely on line ends being present, so a binary file, NUL bytes
// (the text simply ends there), endless lines or a missing final line end are harmless.
#include "base/config.h"

#include <algorithm>

#include "base/memory.h"
#include "base/pathlist.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "base/format.h"

// Loads the configuration text and answers each lookup by scanning that text again from its start;
// nothing is parsed ahead or cached. LoadConfig hands its buffer to the caller and does not set
// ConfigText itself, so the lookups that read ConfigText find nothing, and defaults apply, until
// it has been set. GetConfigValue is the centre: it finds the section with FindTextNoCase, steps
// through its lines with NextConfigLine and copies the value out. The typed readers further down
// add conversion, range limits and defaults.
const char* ConfigText = nullptr;

namespace {

using uchar = unsigned char;

// True when pattern matches at text (case ignored). Equivalent to "the first
// occurrence of pattern from text on starts at text", without scanning the rest.
bool MatchesHereNoCase(const char* text, const char* pattern)
{
    for (; *pattern; ++text, ++pattern) {
        const uchar t = static_cast<uchar>(*text);
        // The end test comes before the comparison, so a text shorter than the pattern is never
        // read past its zero byte.
        if (t == 0) return false;
        if (t != static_cast<uchar>(UpperChar(*pattern)) && t != static_cast<uchar>(LowerChar(*pattern)))
            return false;
    }
    return true;
}

bool EqualsNoCase(const std::string& value, const char* word)
{
    std::size_t i = 0;
    for (; i < value.size() && word[i]; ++i) {
        if (UpperChar(value[i]) != UpperChar(word[i]))
            return false;
    }
    // Both sides must be used up: "ONE" against "ON" stops with i = 2 while value has 3
    // characters, so it is no match.
    return i == value.size() && word[i] == 0;
}

}  // namespace

const char* FindTextNoCase(const char* text, const char* pattern)
{
    if (!text || !pattern) return nullptr;
    std::string upper(pattern);
    std::string lower(pattern);
    UpperText(upper);
    LowerText(lower);
    for (const char* at = text;; ++at) {
        std::size_t i = 0;
        while (i < upper.size() && at[i] != 0 && (at[i] == upper[i] || at[i] == lower[i])) ++i;
        // Tested before the end of the text, so that an empty pattern also matches an empty text.
        if (i == upper.size()) return at;
        if (*at == 0) return nullptr;
    }
}

const char* NextConfigLine(const char* position, std::size_t& length)
{
    length = 0;
    if (!position) return nullptr;
    const char* q = position;
    while (*q) {
        // Only blanks can precede this point, so a ";" further along a content line stays part of
        // that line. The skip stops on the LF, which the next turn passes as white space.
        if (*q == ';') {
            while (*q && *q != '\n') ++q;
            continue;
        }
        // The unsigned cast matters: where char is signed, umlauts and other bytes from 0x80 up
        // would be negative and be skipped as white space.
        if (static_cast<uchar>(*q) > ' ') break;
        ++q;
    }
    if (*q == 0 || *q == '[') return nullptr;
    std::size_t n = 0;
    while (q[n] && q[n] != '\n') ++n;
    if (n != 0 && q[n - 1] == '\r') --n;
    length = n;
    return q;
}

int GetConfigValue(const char* config, const char* section, const char* key, std::string& out,
                   std::size_t outSize, int line)
{
    out.clear();
    if (!config || !section || !key) return 1;
    const std::string header = std::string("[") + section + "]";
    const char* found = FindTextNoCase(config, header.c_str());
    if (!found) return 1;

    const std::size_t keyLength = std::char_traits<char>::length(key);
    const char* p = found + header.size();
    std::size_t lineLength = 0;
    int counter = 0;
    const char* value = nullptr;
    std::size_t valueLength = 0;
    for (;;) {
        if (keyLength == 0 && counter >= line) {
            value = p;
            valueLength = lineLength;
            break;
        }
        // p + lineLength lands on the line end, which NextConfigLine skips as white space. Null
        // means the next section or the end of the text, so the search does not leave its section.
        p = NextConfigLine(p + lineLength, lineLength);
        if (!p) break;
        ++counter;
        if (keyLength == 0) continue;
        if (!MatchesHereNoCase(p, key)) continue;
        const char* v = p + keyLength;
        while (*v == ' ') ++v;
        // The key match is only a prefix match; this test rejects longer names. Key "mono" on
        // "monochrome = ON" stops at "c" and the search goes on.
        if (*v != '=') continue;
        while (*v == ' ' || *v == '=') ++v;
        if (*v == 0) break;  // a key without a value at the very end: nothing found
        std::size_t n = 0;
        while (v[n] && v[n] != '\r' && v[n] != '\n') ++n;
        // The search ends here even when valueLength is 0: an empty "key =" line hides a later
        // line with the same key, and the caller gets 1.
        value = v;
        valueLength = n;
        break;
    }
    // outSize counts a terminator as in a C buffer, so 20 allows 19 characters. The test for 0
    // keeps outSize - 1 from wrapping to a huge limit.
    if (value && outSize > 0) out.assign(value, std::min(valueLength, outSize - 1));
    return out.empty() ? 1 : 0;
}

int GetConfigBool(const char* config, const char* section, const char* key)
{
    std::string value;
    // The result can be ignored because a failed lookup leaves value empty, which equals none of
    // the words. The comparison is exact, so "ON" with a trailing blank gives 0.
    GetConfigValue(config, section, key, value, 20, 0);
    if (EqualsNoCase(value, "ON") || EqualsNoCase(value, "YES")) return 1;
    if (EqualsNoCase(value, "OFF") || EqualsNoCase(value, "NO")) return 2;
    return 0;
}

namespace {
// Shows that the file was found but could not be opened (installed by start-up).
void (*UnreadableHandler)() = nullptr;
}  // namespace

void SetConfigUnreadableHandler(void (*handler)())
{
    // LoadConfig calls this only when the open fails, not for a failed search or read, so it must
    // be installed before loading. Null switches the message off.
    UnreadableHandler = handler;
}

int LoadConfig(const char* fileName, const char*& config)
{
    config = nullptr;
    const std::uint16_t control = SEARCH_CUR_DIRECTORY | SEARCH_ENVIRONMENT | SEARCH_IGNORENETERRS;
    std::string path;
    APIRET rc = DosSearchPath(control, "DPATH", fileName, path);
    // PATH is tried only after DPATH failed, and its code then replaces the first one as the
    // result.
    if (rc != NO_ERROR) rc = DosSearchPath(control, "PATH", fileName, path);
    if (rc != NO_ERROR) return rc;

    HFILE hf = 0;
    std::uint16_t action = 0;
    rc = DosOpen(path, hf, action, 0, FILE_NORMAL, OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                 OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE);
    if (rc != NO_ERROR) {
        if (UnreadableHandler) UnreadableHandler();
        return rc;
    }

    std::uint64_t size = 0;
    std::uint64_t start = 0;
    rc = DosChgFilePtr(hf, 0, FILE_END, size);
    // Seeking to the end yields the size; without the way back, the read would start at the end of
    // the file and get nothing.
    if (rc == NO_ERROR) rc = DosChgFilePtr(hf, 0, FILE_BEGIN, start);
    if (rc != NO_ERROR) {
        DosClose(hf);
        return rc;
    }
    size = std::min<std::uint64_t>(size, CONFIG_MAX_BYTES);

    char* text = static_cast<char*>(GetSegMem(static_cast<std::size_t>(size) + 1));
    std::uint32_t got = 0;
    rc = DosRead(hf, text, static_cast<std::uint32_t>(size), got);
    // Closed before rc is examined, so the handle is released whether or not the read worked.
    DosClose(hf);
    if (rc != NO_ERROR) {
        FreeSegMem(text);
        return rc;
    }
    // The zero byte goes behind the bytes really read, which may be fewer than size; the extra
    // byte allocated above leaves room for it when all of them arrive.
    text[std::min<std::uint64_t>(got, size)] = 0;
    config = text;
    return 0;
}

void LoadPathList()
{
    std::string line;
    for (int l = 1; l <= 50; ++l) {
        // Each call scans the section again from its header, so l is the absolute line number and
        // nothing carries over between turns.
        if (GetConfigValue(ConfigText, "PathList", "", line, PATHLIST_TEXT, l) != 0) break;
        PathListAdd(line);
    }
}

int GetNickname(const char* nickname, std::string& out, std::size_t maxLength)
{
    std::string value;
    // Read into a local first because GetConfigValue clears its output even on failure, while out
    // must survive a miss.
    if (GetConfigValue(ConfigText, "Nicknames", nickname, value, maxLength + 1, 0) != 0) return 1;
    out = value;
    return 0;
}

long long DecimalNumber(const std::string& text, long long lo, long long hi)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Stopping here prevents overflow without changing the result. For the 32-bit range hi -
        // lo is 4294967295: "99999999999" stops after ten digits at 9999999999 and is clamped to
        // 2147483647, or to lo when negative.
        if (value > hi - lo) break;  // far beyond either bound already
    }
    if (negative) value = -value;
    return std::clamp(value, lo, hi);
}

std::int32_t ConfigNumber(const std::string& text)
{
    return static_cast<std::int32_t>(DecimalNumber(text, INT32_MIN, INT32_MAX));
}

// ---- The configuration table -------------------------------------------------------

const ConfigKey ConfigKeys[] = {
    {"MISC", "COMSPEC", 260, "command processor", "COMSPEC of the environment, else CMD.EXE"},
    {"MouseSpeed", "row", 20, "mouse row scale factor (mickeys per cell)", "16, or 8 on a coarse mouse"},
    {"MouseSpeed", "col", 20, "mouse column scale factor", "8, or 4 on a coarse mouse"},
    {"Misc", "mono", 20, "ON or YES: monochrome colours", "the scheme follows the display"},
    {"Misc", "SwapPath", 80, "directory of the swap file", "X:\\OS2\\SYSTEM of the boot drive X"},
    {"FileView", "BufferSize", 20, "viewer read buffer, 2048 to 32000 bytes", "32000"},
    {"Refresh", "DiskSpace", 21, "disk space monitor cycle in seconds", "5"},
    {"Editor", "", 261, "line 1: external editor command", "KYPEDIT, else E.EXE /PM"},
    {"Ext", "", 300, "extension = program,text before,text after", "no association"},
    {"PathList", "", 300, "lines 1 to 50: directories of the path list", "empty path list"},
    {"Nicknames", "", 0, "nickname = remote resource", "no nickname"},
};
// The header declares the table without a size, so the count must be taken here, where the
// initializer is visible.
const std::size_t ConfigKeyCount = sizeof ConfigKeys / sizeof ConfigKeys[0];

int ConfigCommandShell(std::string& shell)
{
    std::string value;
    if (GetConfigValue(ConfigText, "MISC", "COMSPEC", value, 260, 0) != 0) return 1;
    shell = value;
    return 0;
}

void ConfigMouseScale(std::uint16_t& rowScale, std::uint16_t& colScale)
{
    // A negative factor would wrap into a huge one; it becomes 0, which means "none".
    auto factor = [](const std::string& v) {
        // Clamping precedes the narrowing: 70000 becomes 65535, where a bare cast would give 4464.
        return static_cast<std::uint16_t>(std::clamp<std::int32_t>(ConfigNumber(v), 0, 65535));
    };
    std::string value;
    if (GetConfigValue(ConfigText, "MouseSpeed", "row", value, 20, 0) == 0) rowScale = factor(value);
    if (GetConfigValue(ConfigText, "MouseSpeed", "col", value, 20, 0) == 0) colScale = factor(value);
}

int ConfigMono()
{
    return GetConfigBool(ConfigText, "Misc", "mono") == 1 ? 1 : 0;
}

std::string ConfigSwapPath(std::uint8_t bootDrive)
{
    std::string value;
    if (GetConfigValue(ConfigText, "Misc", "SwapPath", value, 80, 0) == 0) return value;
    // 1 stands for A, so 3 gives "C"; a number outside 1 to 26 falls back to "C" as well.
    const char letter = (bootDrive >= 1 && bootDrive <= 26) ? static_cast<char>('A' + bootDrive - 1) : 'C';
    return std::string(1, letter) + ":\\OS2\\SYSTEM";
}

std::uint16_t ConfigViewBufferSize()
{
    std::string value;
    if (GetConfigValue(ConfigText, "FileView", "BufferSize", value, 20, 0) == 0) {
        const std::int32_t n = ConfigNumber(value);
        // A value out of range is dropped, not moved to the nearest limit: 1024 gives 32000, not
        // 2048.
        if (n >= 2048 && n <= 32000) return static_cast<std::uint16_t>(n);
    }
    return 32000;
}

std::uint16_t ConfigDiskSpaceCycle()
{
    std::string value;
    if (GetConfigValue(ConfigText, "Refresh", "DiskSpace", value, 21, 0) != 0) return 5;
    // A cycle of 0 (also what a non-number gives) would query every drive, remote
    // servers included, without pause: one second is the shortest cycle.
    return static_cast<std::uint16_t>(std::clamp<std::int32_t>(ConfigNumber(value), 1, 65535));
}

std::string ConfigEditorLine()
{
    std::string value;
    GetConfigValue(ConfigText, "Editor", "", value, 261, 1);
    return value;
}

std::string ConfigExtension(const char* extension)
{
    std::string value;
    // An empty key would switch GetConfigValue to reading numbered lines, so a null or empty
    // extension is answered with the empty value directly.
    if (extension && *extension) GetConfigValue(ConfigText, "Ext", extension, value, 300, 0);
    return value;
}
