// Host names (UTF-8 bytes, anything but '/' and NUL) and the names the program shows
// (code-page bytes). A name whose characters all exist in the code page and are
// allowed in an OS/2 name is shown converted; any other is mangled: each bad
// character (or invalid byte) becomes '_' and "~XXXX", four hex digits of a hash of
// the host name, goes before the extension. Mangled names resolve back by a lookup
// in their directory; the ones handed out are remembered so that a copy made under
// such a name gets the original host name.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>

#include "os2/codepage.h"
#include "os2/fs_internal.h"

namespace os2fs {
namespace {

bool IsForbiddenAscii(char32_t c)
{
    switch (c) {
    case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return true;
    default:
        return c < 0x20 || c == 0x7F;
    }
}

bool IsDeviceName(std::string_view name)
{
    const std::string_view base = name.substr(0, name.find('.'));
    auto is = [&](const char* dev) { return EqualNoCase(base, dev); };
    if (is("NUL") || is("PRN")) return true;
    if (base.size() == 4 && base[3] >= '1' && base[3] <= '9') {
        return EqualNoCase(base.substr(0, 3), "LPT") || EqualNoCase(base.substr(0, 3), "COM");
    }
    return false;
}

std::uint16_t NameHash(std::string_view host)
{
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : host) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<std::uint16_t>((h >> 16) ^ (h & 0xFFFF));
}

// Upper-cased shown name -> host name, for every mangled name handed out. Its own
// lock, taken with no other held and holding none: path lookups on any thread hand
// out and recall names without the layer's lock.
std::unordered_map<std::string, std::string>& MangledMemory()
{
    static std::unordered_map<std::string, std::string> memory;
    return memory;
}
std::mutex gMangledLock;

std::string UpperCopy(std::string_view s)
{
    std::string u(s);
    for (char& c : u) c = static_cast<char>(UpperByte(static_cast<unsigned char>(c)));
    return u;
}

}  // namespace

unsigned char UpperByte(unsigned char c)
{
    // The program's own rule: a-z and the three umlaut pairs of 437 and 850.
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    switch (c) {
    case 0x84: return 0x8E;
    case 0x94: return 0x99;
    case 0x81: return 0x9A;
    default: return c;
    }
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperByte(static_cast<unsigned char>(a[i])) != UpperByte(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool HostToShown(std::string_view host, std::string& shown)
{
    shown.clear();
    bool bad = false;
    std::size_t i = 0;
    while (i < host.size()) {
        const auto b = static_cast<unsigned char>(host[i]);
        if (b >= 0x20 && b < 0x7F) {  // the common case
            if (IsForbiddenAscii(b)) {
                shown.push_back('_');
                bad = true;
            } else {
                shown.push_back(static_cast<char>(b));
            }
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t len = DecodeUtf8(host.substr(i), cp);
        std::uint8_t byte = 0;
        if (len == 0) {
            shown.push_back('_');  // a byte that is not UTF-8
            bad = true;
            ++i;
            continue;
        }
        i += len;
        if (cp < 0xA0 && (cp < 0x20 || cp >= 0x7F)) {  // C0 and C1 controls, DEL
            shown.push_back('_');
            bad = true;
        } else if (UnicodeToCodePage(cp, byte) && byte != 0) {
            shown.push_back(static_cast<char>(byte));
        } else {
            shown.push_back('_');
            bad = true;
        }
    }
    // A name of dots alone would read as "." or ".." or be refused, and a device
    // name (NUL, PRN, LPT1, COM1, also with an extension) would open the device:
    // mangle those too.
    if (!bad && (shown.find_first_not_of('.') == std::string::npos || IsDeviceName(shown))) bad = true;
    if (!bad) return true;

    char tag[8];
    std::snprintf(tag, sizeof tag, "~%04X", NameHash(host));
    constexpr std::size_t kTag = 5, kMaxName = 255;
    std::size_t dot = shown.rfind('.');
    if (dot == std::string::npos || dot == 0 || shown.find_first_not_of('.') == std::string::npos) dot = shown.size();
    // The tag must not push the name beyond what a component may hold, or the
    // file could not be named at all: the stem (then the extension) gives way.
    if (shown.size() + kTag > kMaxName) {
        std::string ext = shown.substr(dot);
        if (ext.size() > kMaxName - kTag - 1) ext.resize(kMaxName - kTag - 1);
        shown.resize(std::min(dot, kMaxName - kTag - ext.size()));
        dot = shown.size();
        shown.append(ext);
    }
    shown.insert(dot, tag);
    return false;
}

bool ShownToHost(std::string_view shown, std::string& host)
{
    host.clear();
    for (unsigned char b : shown) {
        if (b == 0) return false;
        if (b < 0x80 && b >= 0x20) {
            if (IsForbiddenAscii(b)) return false;
            host.push_back(static_cast<char>(b));
            continue;
        }
        // Bytes 0x01..0x1F and 0x7F stand for their glyphs (a host name with a
        // smiley shows as byte 0x01).
        AppendUtf8(host, CodePageToUnicode(b));
    }
    return true;
}

void RememberMangled(std::string_view shown, std::string_view host)
{
    std::string key = UpperCopy(shown);
    std::lock_guard<std::mutex> g(gMangledLock);
    auto& memory = MangledMemory();
    auto it = memory.find(key);
    if (it == memory.end()) {
        memory.emplace(std::move(key), std::string(host));
    } else if (it->second != host) {
        it->second.assign(host);
    }
}

bool RecallMangled(std::string_view shown, std::string& host)
{
    const std::string key = UpperCopy(shown);
    std::lock_guard<std::mutex> g(gMangledLock);
    auto& memory = MangledMemory();
    auto it = memory.find(key);
    if (it == memory.end()) return false;
    host = it->second;
    return true;
}

bool HasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

CompKind ClassifyComponent(std::string_view comp, bool allowWildcards)
{
    if (comp == ".") return CompKind::Dot;
    if (comp == "..") return CompKind::DotDot;
    if (comp.empty() || comp.find_first_not_of('.') == std::string_view::npos) return CompKind::Invalid;
    if (comp.size() > 255) return CompKind::Invalid;
    for (unsigned char c : comp) {
        if (c == 0 || c == ':' || c == '"' || c == '<' || c == '>' || c == '|') return CompKind::Invalid;
        if ((c == '*' || c == '?') && !allowWildcards) return CompKind::Invalid;
    }
    return CompKind::Name;
}

namespace {

// OS/2 rules: '*' matches any run (also none, dots included); '?' one character, or
// none at the end of the name or before a dot; '.' matches a dot or the end of the
// name, so "*.*" matches names without a dot.
bool MatchFrom(std::string_view p, std::string_view n)
{
    while (!p.empty()) {
        const char pc = p.front();
        if (pc == '*') {
            while (!p.empty() && p.front() == '*') p.remove_prefix(1);
            if (p.empty()) return true;
            for (std::size_t k = 0; k <= n.size(); ++k) {
                if (MatchFrom(p, n.substr(k))) return true;
            }
            return false;
        }
        if (pc == '?') {
            if (n.empty() || n.front() == '.') {
                p.remove_prefix(1);  // matches nothing here
                if (!n.empty() && MatchFrom(p, n)) return true;
                if (n.empty()) continue;
                // or it may still match the dot itself
                return MatchFrom(p, n.substr(1));
            }
            p.remove_prefix(1);
            n.remove_prefix(1);
            continue;
        }
        if (pc == '.' && n.empty()) {
            p.remove_prefix(1);
            continue;
        }
        if (n.empty()) return false;
        if (UpperByte(static_cast<unsigned char>(pc)) != UpperByte(static_cast<unsigned char>(n.front())))
            return false;
        p.remove_prefix(1);
        n.remove_prefix(1);
    }
    return n.empty();
}

}  // namespace

bool MatchWildcard(std::string_view pattern, std::string_view name)
{
    if (pattern == "*" || pattern == "*.*") return true;
    return MatchFrom(pattern, name);
}

}  // namespace os2fs
