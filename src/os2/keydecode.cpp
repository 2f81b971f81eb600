// Terminal bytes to OS/2 key and mouse records. See keydecode.h for the contract.
//
// Key identities travel as xterm modifier bits (1 Shift, 2 Alt, 4 Ctrl) until the
// last step, where the PC/AT rules pick the code: Alt wins over Ctrl, Ctrl over Shift,
// as the PC keyboard BIOS does.
#include "os2/keydecode.h"

#include <algorithm>
#include <array>
#include <vector>

#include "os2/codepage.h"
#include "os2/kbd.h"
#include "os2/mou.h"

namespace keydecode {

namespace {

constexpr char kEsc = 0x1B;
constexpr unsigned kModShift = 1, kModAlt = 2, kModCtrl = 4, kModMeta = 32, kModCaps = 64,
                   kModNum = 128;

// ---- Named (non-character) keys --------------------------------------------------

enum Named {
    kUp, kDown, kRight, kLeft, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kBegin,
    kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
    kTab, kEnter, kEscape, kBackspace, kKpEnter, kKpPlus, kKpMinus, kKpStar, kKpSlash,
    kNamedCount
};

// The four faces of a key: plain, with Shift, with Ctrl, with Alt (char, scan).
struct Faces {
    std::uint8_t ch, scan, shiftCh, shiftScan, ctrlCh, ctrlScan, altCh, altScan;
};

constexpr std::array<Faces, kNamedCount> kNamed = {{
    {0, 0x48, 0, 0x48, 0, 0x8D, 0, 0x98},  // Up
    {0, 0x50, 0, 0x50, 0, 0x91, 0, 0xA0},  // Down
    {0, 0x4D, 0, 0x4D, 0, 0x74, 0, 0x9D},  // Right
    {0, 0x4B, 0, 0x4B, 0, 0x73, 0, 0x9B},  // Left
    {0, 0x47, 0, 0x47, 0, 0x77, 0, 0x97},  // Home
    {0, 0x4F, 0, 0x4F, 0, 0x75, 0, 0x9F},  // End
    {0, 0x49, 0, 0x49, 0, 0x84, 0, 0x99},  // PgUp
    {0, 0x51, 0, 0x51, 0, 0x76, 0, 0xA1},  // PgDn
    {0, 0x52, 0, 0x52, 0, 0x92, 0, 0xA2},  // Ins
    {0, 0x53, 0, 0x53, 0, 0x93, 0, 0xA3},  // Del
    {0, 0x4C, 0, 0x4C, 0, 0x8F, 0, 0x4C},  // keypad 5 without Num Lock
    {0, 0x3B, 0, 0x54, 0, 0x5E, 0, 0x68},  // F1
    {0, 0x3C, 0, 0x55, 0, 0x5F, 0, 0x69},
    {0, 0x3D, 0, 0x56, 0, 0x60, 0, 0x6A},
    {0, 0x3E, 0, 0x57, 0, 0x61, 0, 0x6B},
    {0, 0x3F, 0, 0x58, 0, 0x62, 0, 0x6C},
    {0, 0x40, 0, 0x59, 0, 0x63, 0, 0x6D},
    {0, 0x41, 0, 0x5A, 0, 0x64, 0, 0x6E},
    {0, 0x42, 0, 0x5B, 0, 0x65, 0, 0x6F},
    {0, 0x43, 0, 0x5C, 0, 0x66, 0, 0x70},
    {0, 0x44, 0, 0x5D, 0, 0x67, 0, 0x71},  // F10
    {0, 0x85, 0, 0x87, 0, 0x89, 0, 0x8B},  // F11
    {0, 0x86, 0, 0x88, 0, 0x8A, 0, 0x8C},  // F12
    {9, 0x0F, 0, 0x0F, 0, 0x94, 0, 0xA5},  // Tab (Shift+Tab is 0/0x0F)
    {13, 0x1C, 13, 0x1C, 10, 0x1C, 0, 0x1C},  // Enter (Ctrl+Enter 10, Alt+Enter 0/0x1C)
    {27, 0x01, 27, 0x01, 27, 0x01, 0, 0x01},  // Esc
    {8, 0x0E, 8, 0x0E, 0x7F, 0x0E, 0, 0x0E},  // Backspace
    {13, 0x1C, 13, 0x1C, 10, 0x1C, 0, 0xA6},  // keypad Enter
    // Alt with "+" or "-" gives the codes the program's menus name "Alt +" and
    // "Alt -" (scan codes of those keys on the keyboards the program was made for).
    {'+', 0x4E, '+', 0x4E, 0, 0x90, 0, 0x1B},  // keypad +
    {'-', 0x4A, '-', 0x4A, 0, 0x8E, 0, 0x35},  // keypad -
    {'*', 0x37, '*', 0x37, 0, 0x96, 0, 0x37},  // keypad *
    {'/', 0x35, '/', 0x35, 0, 0x95, 0, 0xA4},  // keypad /
}};

// ---- The US keyboard: which key makes a character ---------------------------------

struct UsKey {
    char plain;
    char shifted;
    std::uint8_t scan;
};

constexpr std::array<UsKey, 47> kUsKeys = {{
    {'1', '!', 0x02}, {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08}, {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D}, {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14}, {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19}, {'[', '{', 0x1A}, {']', '}', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20}, {'f', 'F', 0x21}, {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25}, {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30}, {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35},
}};

const UsKey* FindUsKey(char32_t c, bool& isShifted)
{
    for (const UsKey& k : kUsKeys) {
        if (static_cast<char32_t>(static_cast<unsigned char>(k.plain)) == c) {
            isShifted = false;
            return &k;
        }
        if (static_cast<char32_t>(static_cast<unsigned char>(k.shifted)) == c) {
            isShifted = true;
            return &k;
        }
    }
    return nullptr;
}

bool IsLower(char32_t c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char32_t c) { return c >= 'A' && c <= 'Z'; }

// Latin-1 letters: enough to shift the letters a code page can hold.
bool IsLatinLower(char32_t c) { return c >= 0xE0 && c <= 0xFE && c != 0xF7; }
bool IsLatinUpper(char32_t c) { return c >= 0xC0 && c <= 0xDE && c != 0xD7; }

// Keypad digits with Num Lock: the digit with the keypad key's scan code.
constexpr std::array<std::uint8_t, 10> kKeypadDigitScan = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                                           0x4C, 0x4D, 0x47, 0x48, 0x49};
// Keypad digits without Num Lock: the navigation key on the same key.
constexpr std::array<int, 10> kKeypadDigitNamed = {kIns, kEnd, kDown, kPgDn, kLeft,
                                                   kBegin, kRight, kHome, kUp, kPgUp};

// Kitty's functional key numbers that matter here.
enum : std::uint32_t {
    kKittyKp0 = 57399, kKittyKp9 = 57408, kKittyKpDecimal = 57409, kKittyKpDivide = 57410,
    kKittyKpMultiply = 57411, kKittyKpSubtract = 57412, kKittyKpAdd = 57413,
    kKittyKpEnter = 57414, kKittyKpEqual = 57415, kKittyKpSeparator = 57416,
    kKittyKpLeft = 57417, kKittyKpBegin = 57427,
    kKittyLeftShift = 57441, kKittyRightMeta = 57452,
    kKittyFirstFunctional = 57344,
};

}  // namespace

// A parsed control sequence: CSI [private] params [intermediates] final.
struct Decoder::Parsed {
    char priv = 0;
    char final = 0;
    std::string intermediates;
    // params[i][j]: j-th colon-separated sub-parameter of the i-th parameter; -1 = empty.
    std::vector<std::vector<long>> params;

    long Get(std::size_t i, std::size_t j = 0, long dflt = -1) const
    {
        if (i >= params.size() || j >= params[i].size() || params[i][j] < 0)
            return dflt;
        return params[i][j];
    }
};

// ---- Feeding ------------------------------------------------------------------------

void Decoder::Feed(std::string_view bytes, std::uint32_t nowMs)
{
    if (Incomplete() && static_cast<std::int32_t>(nowMs - Deadline()) >= 0)
        Process(nowMs, true);  // the old fragment's pause is over before these bytes came
    if (bytes.empty())
        return;
    if (pasting_ && nowMs - lastByteMs_ > kPasteGapMs) {
        EndPaste();  // its closing bracket never came: these bytes are typed again
        pending_.clear();
    }
    pending_.append(bytes);
    lastByteMs_ = nowMs;
    Process(nowMs, false);
}

void Decoder::Advance(std::uint32_t nowMs)
{
    if (Incomplete() && static_cast<std::int32_t>(nowMs - Deadline()) >= 0)
        Process(nowMs, true);
}

bool Decoder::Next(Event& event)
{
    if (events_.empty())
        return false;
    event = events_.front();
    events_.pop_front();
    return true;
}

void Decoder::Reset()
{
    *this = Decoder();
}

void Decoder::Process(std::uint32_t nowMs, bool timedOut)
{
    if (timedOut)
        discarding_ = false;  // after the pause, bytes start afresh
    std::size_t pos = 0;
    while (pos < pending_.size()) {
        if (pasting_) {
            if (!PasteByte(pos, nowMs))
                break;
            continue;
        }
        if (discarding_) {
            // The tail of a dropped overlong sequence: its parameter bytes and final
            // byte go too, so that they never arrive as typed text.
            const unsigned char c = static_cast<unsigned char>(pending_[pos]);
            if (c >= 0x20 && c < 0x7F) {
                discarding_ = c < 0x40;
                ++pos;
                continue;
            }
            discarding_ = false;  // a control byte or Esc begins the next key
        }
        std::size_t length = 0;
        Match m = Recognise(pos, length, nowMs);
        if (m == Match::Incomplete) {
            if (!timedOut)
                break;
            // Only a lone Esc (or Esc Esc) and Esc with '[' or 'O' make keys when cut
            // short: Esc, and Alt+[ / Alt+O. Any other fragment is dropped.
            const std::size_t left = pending_.size() - pos;
            if (pending_[pos] == kEsc && (left == 1 || pending_[pos + 1] == kEsc)) {
                EmitNamed(kEscape, 0, nowMs);
                pos += 1;
            } else if (pending_[pos] == kEsc && left == 2 &&
                       (pending_[pos + 1] == '[' || pending_[pos + 1] == 'O')) {
                EmitChar(static_cast<unsigned char>(pending_[pos + 1]), kModAlt, nowMs, false);
                pos += 2;
            } else {
                pos = pending_.size();
            }
            continue;
        }
        pos += length == 0 ? 1 : length;
    }
    pending_.erase(0, pos);
}

// ---- Bracketed paste -------------------------------------------------------------------

// One piece of pasted text at pos: false when it is the start of the closing bracket
// or of a character whose other bytes are still to come. No pause resolves those (a
// paste goes on until its bracket or kPasteGapMs), so nothing of it ever becomes a key.
bool Decoder::PasteByte(std::size_t& pos, std::uint32_t nowMs)
{
    static constexpr std::string_view kPasteEnd = "\x1b[201~";
    const unsigned char b = static_cast<unsigned char>(pending_[pos]);
    if (b == kEsc) {
        const std::size_t n = std::min(kPasteEnd.size(), pending_.size() - pos);
        if (std::string_view(pending_).substr(pos, n) == kPasteEnd.substr(0, n)) {
            if (n < kPasteEnd.size())
                return false;
            EndPaste();
            pos += n;
            return true;
        }
        ++pos;  // an Esc in pasted text starts no key
        return true;
    }
    if (b == '\r' || b == '\n') {
        pasteBreak_ = true;
        ++pos;
        return true;
    }
    if (b >= 0x80) {
        std::size_t length = 0;
        if (RecogniseUtf8(pos, length, nowMs, false) == Match::Incomplete)
            return false;
        pos += length == 0 ? 1 : length;
        return true;
    }
    if (b == '\t')
        EmitChar(' ', 0, nowMs, false);
    else if (b >= 0x20 && b < 0x7F)
        EmitChar(b, 0, nowMs, false);
    ++pos;  // other control bytes are no text
    return true;
}

void Decoder::EndPaste()
{
    pasting_ = false;
    pasteBreak_ = false;
    pastedKeys_ = 0;
}

// Every byte position is claimed by some recogniser; the last resort drops one byte.
Decoder::Match Decoder::Recognise(std::size_t pos, std::size_t& length, std::uint32_t nowMs)
{
    const unsigned char b = static_cast<unsigned char>(pending_[pos]);
    if (b == kEsc)
        return RecogniseEsc(pos, length, nowMs);
    if (b >= 0x80)
        return RecogniseUtf8(pos, length, nowMs, false);
    length = 1;
    switch (b) {
    case 0x00:
        EmitChar(' ', kModCtrl, nowMs, true);
        break;
    case 0x08:
    case 0x7F:
        EmitNamed(kBackspace, 0, nowMs);
        break;
    case 0x09:
        EmitNamed(kTab, 0, nowMs);
        break;
    case 0x0A:  // Ctrl+J and Ctrl+Enter: the terminal cannot tell them apart
        EmitNamed(kEnter, kModCtrl, nowMs);
        break;
    case 0x0D:
        EmitNamed(kEnter, 0, nowMs);
        break;
    case 0x1C:
        EmitChar('\\', kModCtrl, nowMs, true);
        break;
    case 0x1D:
        EmitChar(']', kModCtrl, nowMs, true);
        break;
    case 0x1E:
        EmitChar('^', kModCtrl, nowMs, true);
        break;
    case 0x1F:
        EmitChar('_', kModCtrl, nowMs, true);
        break;
    default:
        if (b < 0x20)
            EmitChar(U'a' + (b - 1), kModCtrl, nowMs, true);
        else
            EmitChar(b, 0, nowMs, false);
        break;
    }
    return Match::Complete;
}

Decoder::Match Decoder::RecogniseEsc(std::size_t pos, std::size_t& length, std::uint32_t nowMs)
{
    const std::size_t left = pending_.size() - pos;
    if (left < 2)
        return Match::Incomplete;
    const unsigned char c = static_cast<unsigned char>(pending_[pos + 1]);
    if (c == '[')
        return RecogniseCsi(pos, length, nowMs, false);
    if (c == 'O') {
        Match m = RecogniseSs3(pos, length, nowMs, false);
        if (m != Match::NotMine)
            return m;
        EmitChar('O', kModAlt, nowMs, false);
        length = 2;
        return Match::Complete;
    }
    if (c == kEsc) {
        // Esc Esc [ ... : an Alt-prefixed key sequence (rxvt and others).
        if (left < 3)
            return Match::Incomplete;
        const char d = pending_[pos + 2];
        if (d == '[' || d == 'O') {
            std::size_t inner = 0;
            Match m = d == '[' ? RecogniseCsi(pos + 1, inner, nowMs, true)
                               : RecogniseSs3(pos + 1, inner, nowMs, true);
            if (m == Match::Incomplete)
                return m;
            if (m == Match::Complete) {
                length = inner + 1;
                return m;
            }
        }
        EmitNamed(kEscape, 0, nowMs);
        length = 1;
        return Match::Complete;
    }
    if (c >= 0x80) {
        std::size_t inner = 0;
        Match m = RecogniseUtf8(pos + 1, inner, nowMs, true);
        if (m == Match::Incomplete)
            return m;
        if (m == Match::Complete) {
            length = inner + 1;
            return m;
        }
        EmitNamed(kEscape, 0, nowMs);  // Esc, then the invalid byte is dropped
        length = 1;
        return Match::Complete;
    }
    // Esc followed by a control byte is Esc typed just before a Ctrl key (Esc closing a
    // menu, then Ctrl+X): read as Ctrl+Alt it would be Alt+X and end the program. The
    // program has no Ctrl+Alt keys; terminals with the kitty protocol report them apart.
    if (c < 0x20 && c != 0x08 && c != 0x09 && c != 0x0A && c != 0x0D) {
        EmitNamed(kEscape, 0, nowMs);
        length = 1;
        return Match::Complete;
    }
    // Esc followed by a byte: that byte's key with Alt.
    length = 2;
    switch (c) {
    case 0x08:
    case 0x7F:
        EmitNamed(kBackspace, kModAlt, nowMs);
        break;
    case 0x09:
        EmitNamed(kTab, kModAlt, nowMs);
        break;
    case 0x0A:
    case 0x0D:
        EmitNamed(kEnter, kModAlt, nowMs);
        break;
    default:
        EmitChar(c, kModAlt, nowMs, false);
        break;
    }
    return Match::Complete;
}

Decoder::Match Decoder::RecogniseUtf8(std::size_t pos, std::size_t& length, std::uint32_t nowMs,
                                      bool alt)
{
    const unsigned char b = static_cast<unsigned char>(pending_[pos]);
    std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (need == 0 || b >= 0xF5 || b == 0xC0 || b == 0xC1) {
        length = 1;  // a stray continuation or impossible lead byte
        return alt ? Match::NotMine : Match::Complete;
    }
    const std::size_t left = pending_.size() - pos;
    for (std::size_t i = 1; i < need && i < left; ++i) {
        if ((static_cast<unsigned char>(pending_[pos + i]) & 0xC0) != 0x80) {
            length = 1;  // broken sequence: drop the lead byte, decode what follows
            return alt ? Match::NotMine : Match::Complete;
        }
    }
    if (left < need)
        return Match::Incomplete;
    char32_t cp = 0;
    std::size_t n = DecodeUtf8(std::string_view(pending_).substr(pos, need), cp);
    length = need;
    if (n != need)  // overlong or surrogate
        return alt ? Match::NotMine : Match::Complete;
    bool upper = IsLatinUpper(cp);
    EmitChar(cp, (alt ? kModAlt : 0) | (upper ? kModShift : 0), nowMs, false);
    return Match::Complete;
}

// ---- SS3 ----------------------------------------------------------------------------

Decoder::Match Decoder::RecogniseSs3(std::size_t pos, std::size_t& length, std::uint32_t nowMs,
                                     bool alt)
{
    // Esc O [modifier digits] final
    std::size_t i = pos + 2;
    unsigned mod = 0;
    while (i < pending_.size() && pending_[i] >= '0' && pending_[i] <= '9' && i < pos + 6) {
        mod = mod * 10 + static_cast<unsigned>(pending_[i] - '0');
        ++i;
    }
    if (i >= pending_.size())
        return Match::Incomplete;
    const char f = pending_[i];
    unsigned mods = (mod > 1 ? mod - 1 : 0) | (alt ? kModAlt : 0);
    int named = -1;
    switch (f) {
    case 'A': named = kUp; break;
    case 'B': named = kDown; break;
    case 'C': named = kRight; break;
    case 'D': named = kLeft; break;
    case 'H': named = kHome; break;
    case 'F': named = kEnd; break;
    case 'E': named = kBegin; break;
    case 'P': named = kF1; break;
    case 'Q': named = kF2; break;
    case 'R': named = kF3; break;
    case 'S': named = kF4; break;
    case 'M': named = kKpEnter; break;
    case 'j': named = kKpStar; break;
    case 'k': named = kKpPlus; break;
    case 'm': named = kKpMinus; break;
    case 'o': named = kKpSlash; break;
    case 'a': named = kUp; mods |= kModCtrl; break;  // rxvt Ctrl+arrows
    case 'b': named = kDown; mods |= kModCtrl; break;
    case 'c': named = kRight; mods |= kModCtrl; break;
    case 'd': named = kLeft; mods |= kModCtrl; break;
    default: break;
    }
    length = i - pos + 1;
    if (named >= 0) {
        EmitNamed(named, mods, nowMs);
        return Match::Complete;
    }
    if (f >= 'p' && f <= 'y') {  // application keypad digits
        const unsigned d = static_cast<unsigned>(f - 'p');
        EmitKey(static_cast<std::uint8_t>('0' + d), kKeypadDigitScan[d], mods, false, nowMs);
        return Match::Complete;
    }
    if (f == 'n' || f == 'l' || f == 'X') {  // keypad . , =
        EmitKey(f == 'n' ? '.' : f == 'l' ? ',' : '=', f == 'n' ? 0x53 : f == 'l' ? 0x33 : 0x0D,
                mods, false, nowMs);
        return Match::Complete;
    }
    length = 0;
    return Match::NotMine;  // Esc O then something else: Alt+O
}

// ---- CSI ----------------------------------------------------------------------------

Decoder::Match Decoder::RecogniseCsi(std::size_t pos, std::size_t& length, std::uint32_t nowMs,
                                     bool alt)
{
    const std::size_t start = pos + 2;  // after Esc [
    const std::size_t end = pending_.size();
    if (start >= end)
        return Match::Incomplete;

    // Linux console F1..F5: Esc [ [ A..E
    if (pending_[start] == '[') {
        if (start + 1 >= end)
            return Match::Incomplete;
        const char f = pending_[start + 1];
        if (f >= 'A' && f <= 'E') {
            EmitNamed(kF1 + (f - 'A'), alt ? kModAlt : 0, nowMs);
            length = start + 2 - pos;
        } else {
            length = start + 1 - pos;  // drop Esc [ [, look at f afresh
        }
        return Match::Complete;
    }

    Parsed p;
    std::size_t i = start;
    const unsigned char first = static_cast<unsigned char>(pending_[i]);
    if (first >= 0x3C && first <= 0x3F) {
        p.priv = static_cast<char>(first);
        ++i;
    }
    p.params.emplace_back();
    p.params.back().push_back(-1);
    for (;; ++i) {
        if (i >= end && i - pos <= kMaxSequence)
            return Match::Incomplete;
        if (i - pos > kMaxSequence) {
            // An endless sequence: drop it together with the rest of its parameter
            // bytes and its final byte, also those of later reads.
            while (i < end && static_cast<unsigned char>(pending_[i]) >= 0x20 &&
                   static_cast<unsigned char>(pending_[i]) < 0x40)
                ++i;
            if (i >= end) {
                discarding_ = true;
            } else if (static_cast<unsigned char>(pending_[i]) >= 0x40 &&
                       static_cast<unsigned char>(pending_[i]) < 0x7F) {
                ++i;
            }
            length = i - pos;
            return Match::Complete;
        }
        const unsigned char c = static_cast<unsigned char>(pending_[i]);
        if (c >= '0' && c <= '9' && p.intermediates.empty()) {
            long& v = p.params.back().back();
            v = v < 0 ? 0 : v;
            if (v < 10000000)
                v = v * 10 + (c - '0');
        } else if (c == ':' && p.intermediates.empty()) {
            p.params.back().push_back(-1);
        } else if (c == ';' && p.intermediates.empty()) {
            p.params.emplace_back();
            p.params.back().push_back(-1);
        } else if (c == '$' && p.priv == 0) {
            p.final = '$';  // rxvt's Shift form ends in '$'
            break;
        } else if (c >= 0x3C && c <= 0x3F && p.intermediates.empty()) {
            // stray private marker inside: malformed, but keep scanning to the end
            p.priv = p.priv ? p.priv : static_cast<char>(c);
        } else if (c >= 0x20 && c <= 0x2F) {
            p.intermediates.push_back(static_cast<char>(c));
        } else if (c >= 0x40 && c <= 0x7E) {
            p.final = static_cast<char>(c);
            break;
        } else {
            // A control byte or Esc inside: the sequence is broken; drop it and let the
            // byte start afresh, so the key it begins is not lost.
            length = i - pos;
            return Match::Complete;
        }
    }
    length = i + 1 - pos;

    // X10 mouse: Esc [ M b x y (three raw bytes follow)
    if (p.final == 'M' && p.priv == 0 && p.params.size() == 1 && p.Get(0) < 0 &&
        p.intermediates.empty()) {
        // Report bytes are never control bytes: one there (an Esc starting the next
        // key) means the report was cut; drop "Esc [ M" and decode from that byte.
        for (std::size_t k = i + 1; k <= i + 3 && k < end; ++k) {
            if (static_cast<unsigned char>(pending_[k]) < 0x20) {
                length = i + 1 - pos;
                return Match::Complete;
            }
        }
        if (i + 3 >= end)
            return Match::Incomplete;
        const unsigned b = static_cast<unsigned char>(pending_[i + 1]);
        const unsigned x = static_cast<unsigned char>(pending_[i + 2]);
        const unsigned y = static_cast<unsigned char>(pending_[i + 3]);
        length += 3;
        if (b >= 32 && x >= 33 && y >= 33)
            MouseX10(b - 32, x - 33, y - 33, nowMs);
        return Match::Complete;
    }
    InterpretCsi(p, nowMs, alt);
    return Match::Complete;
}

void Decoder::InterpretCsi(const Parsed& p, std::uint32_t nowMs, bool alt)
{
    if (!p.intermediates.empty())
        return;
    if (p.priv == '<') {
        if ((p.final == 'M' || p.final == 'm') && p.params.size() >= 3 && p.Get(0) >= 0 &&
            p.Get(1) >= 1 && p.Get(2) >= 1)
            MouseSgr(static_cast<unsigned>(p.Get(0)), static_cast<unsigned>(p.Get(1) - 1),
                     static_cast<unsigned>(p.Get(2) - 1), p.final == 'm', nowMs);
        return;
    }
    if (p.priv != 0)
        return;  // answers to queries (CSI ? ... u, CSI ? ... c, CSI > ... c): no keys

    const long p0 = p.Get(0);
    const long modParam = p.Get(1, 0, 1);
    const unsigned eventType = static_cast<unsigned>(p.Get(1, 1, 1));
    unsigned mods = (modParam > 1 ? static_cast<unsigned>(modParam - 1) : 0) | (alt ? kModAlt : 0);

    if (p.final == 'u') {
        if (p0 < 0)
            return;
        const long shifted = p.Get(0, 1, 0);
        const long text = p.Get(2, 0, 0);
        CsiUKey(static_cast<std::uint32_t>(p0), static_cast<std::uint32_t>(shifted),
                static_cast<std::uint32_t>(text), mods, eventType, nowMs, false);
        return;
    }
    if (eventType == 3)
        return;  // key release of a legacy-form key (kitty with event types)
    if (mods & kModCaps || mods & kModNum) {
        lockState_ = static_cast<std::uint16_t>((mods & kModCaps ? KBDSTF_CAPSLOCK_ON : 0) |
                                                (mods & kModNum ? KBDSTF_NUMLOCK_ON : 0));
    }

    int named = -1;
    switch (p.final) {
    case 'A': named = kUp; break;
    case 'B': named = kDown; break;
    case 'C': named = kRight; break;
    case 'D': named = kLeft; break;
    case 'H': named = kHome; break;
    case 'F': named = kEnd; break;
    case 'E':
    case 'G': named = kBegin; break;
    case 'P': named = kF1; break;
    case 'Q': named = kF2; break;
    case 'R': named = kF3; break;
    case 'S': named = kF4; break;
    case 'Z': named = kTab; mods |= kModShift; break;
    case 'a': named = kUp; mods |= kModShift; break;  // rxvt Shift+arrows
    case 'b': named = kDown; mods |= kModShift; break;
    case 'c': named = kRight; mods |= kModShift; break;
    case 'd': named = kLeft; mods |= kModShift; break;
    case '~':
    case '$':
    case '^':
    case '@': {
        if (p.final == '$')
            mods |= kModShift;
        else if (p.final == '^')
            mods |= kModCtrl;
        else if (p.final == '@')
            mods |= kModCtrl | kModShift;
        if (p.final == '~' && p0 == 200 && p.params.size() == 1) {
            pasting_ = true;  // the text up to CSI 201~ is pasted
            pasteBreak_ = false;
            pastedKeys_ = 0;
            return;
        }
        if (p.final == '~' && p0 == 27) {  // xterm modifyOtherKeys: CSI 27;m;k ~
            const long code = p.Get(2);
            if (code >= 0)
                CsiUKey(static_cast<std::uint32_t>(code), 0, 0, mods, eventType, nowMs, true);
            return;
        }
        switch (p0) {
        case 1: case 7: named = kHome; break;
        case 2: named = kIns; break;
        case 3: named = kDel; break;
        case 4: case 8: named = kEnd; break;
        case 5: named = kPgUp; break;
        case 6: named = kPgDn; break;
        case 11: case 12: case 13: case 14: case 15: named = kF1 + static_cast<int>(p0 - 11); break;
        case 17: case 18: case 19: case 20: case 21: named = kF6 + static_cast<int>(p0 - 17); break;
        case 23: named = kF11; break;
        case 24: named = kF12; break;
        // Linux console and rxvt: Shift+F3..F10 as F13..F20 (Shift+F1/F2 look like F11/F12).
        case 25: case 26: named = kF3 + static_cast<int>(p0 - 25); mods |= kModShift; break;
        case 28: case 29: named = kF5 + static_cast<int>(p0 - 28); mods |= kModShift; break;
        case 31: case 32: case 33: case 34:
            named = kF7 + static_cast<int>(p0 - 31); mods |= kModShift; break;
        default: break;  // 201 (a paste's end outside a paste) and unknown numbers: no key
        }
        break;
    }
    default:
        break;  // focus reports (I, O), cursor reports and the unknown: no key
    }
    if (named >= 0)
        EmitNamed(named, mods, nowMs);
}

// The CSI u form: code[:shifted] ; mods[:event] ; text. Also xterm's CSI 27;m;k ~.
void Decoder::CsiUKey(std::uint32_t code, std::uint32_t shifted, std::uint32_t text, unsigned mods,
                      unsigned eventType, std::uint32_t nowMs, bool fromXterm27)
{
    lockState_ = static_cast<std::uint16_t>((mods & kModCaps ? KBDSTF_CAPSLOCK_ON : 0) |
                                            (mods & kModNum ? KBDSTF_NUMLOCK_ON : 0));
    if (code >= kKittyLeftShift && code <= kKittyRightMeta) {
        // Modifier keys themselves: the real shift state.
        static constexpr std::array<std::uint16_t, 12> kBits = {
            KBDSTF_LEFTSHIFT, KBDSTF_LEFTCONTROL | KBDSTF_CONTROL, KBDSTF_LEFTALT | KBDSTF_ALT, 0, 0, 0,
            KBDSTF_RIGHTSHIFT, KBDSTF_RIGHTCONTROL | KBDSTF_CONTROL, KBDSTF_RIGHTALT | KBDSTF_ALT, 0, 0, 0};
        const std::uint16_t bit = kBits[code - kKittyLeftShift];
        realKnown_ = true;
        if (eventType == 3)
            realState_ = static_cast<std::uint16_t>(realState_ & ~bit);
        else
            realState_ = static_cast<std::uint16_t>(realState_ | bit);
        // Control and Alt stay set while the other side's key is still down.
        if (realState_ & (KBDSTF_LEFTCONTROL | KBDSTF_RIGHTCONTROL))
            realState_ |= KBDSTF_CONTROL;
        if (realState_ & (KBDSTF_LEFTALT | KBDSTF_RIGHTALT))
            realState_ |= KBDSTF_ALT;
        return;
    }
    if (eventType == 3)
        return;  // releases make no key
    switch (code) {
    case 27: EmitNamed(kEscape, mods, nowMs); return;
    case 13: EmitNamed(kEnter, mods, nowMs); return;
    case 9: EmitNamed(kTab, mods, nowMs); return;
    case 127: case 8: EmitNamed(kBackspace, mods, nowMs); return;
    default: break;
    }
    if (code >= kKittyKp0 && code <= kKittyKp9) {
        const unsigned d = code - kKittyKp0;
        if (mods & kModNum)
            EmitKey(static_cast<std::uint8_t>('0' + d), kKeypadDigitScan[d], mods, false, nowMs);
        else
            EmitNamed(kKeypadDigitNamed[d], mods, nowMs);
        return;
    }
    if (code >= kKittyKpDecimal && code <= kKittyKpBegin) {
        switch (code) {
        case kKittyKpDecimal:
            if (mods & kModNum)
                EmitKey('.', 0x53, mods, false, nowMs);
            else
                EmitNamed(kDel, mods, nowMs);
            break;
        case kKittyKpDivide: EmitNamed(kKpSlash, mods, nowMs); break;
        case kKittyKpMultiply: EmitNamed(kKpStar, mods, nowMs); break;
        case kKittyKpSubtract: EmitNamed(kKpMinus, mods, nowMs); break;
        case kKittyKpAdd: EmitNamed(kKpPlus, mods, nowMs); break;
        case kKittyKpEnter: EmitNamed(kKpEnter, mods, nowMs); break;
        case kKittyKpEqual: EmitChar('=', mods, nowMs, true); break;
        case kKittyKpSeparator: EmitChar(',', mods, nowMs, true); break;
        default: {
            // KP_LEFT, KP_RIGHT, KP_UP, KP_DOWN, KP_PAGE_UP, KP_PAGE_DOWN, KP_HOME,
            // KP_END, KP_INSERT, KP_DELETE, KP_BEGIN
            static constexpr std::array<int, 11> kNav = {kLeft, kRight, kUp, kDown, kPgUp, kPgDn,
                                                         kHome, kEnd, kIns, kDel, kBegin};
            EmitNamed(kNav[code - kKittyKpLeft], mods, nowMs);
            break;
        }
        }
        return;
    }
    if (code >= kKittyFirstFunctional && code <= 63743)
        return;  // other functional keys (locks, media, F13..F35): no OS/2 key

    // A character key. Kitty reports the unshifted key; the shifted form comes from
    // the alternate-key field or the text when the terminal sends them.
    char32_t cp = code;
    bool shiftKnown = true;
    if (!(mods & (kModCtrl | kModAlt))) {
        if (text >= 0x20 && text != 0x7F)
            cp = text, mods &= ~kModCaps;
        else if ((mods & kModShift) && shifted >= 0x20)
            cp = shifted;
    }
    if (fromXterm27 && (mods & kModShift) && !(mods & (kModCtrl | kModAlt)))
        shiftKnown = true;  // xterm already sends the shifted character
    EmitChar(cp, mods, nowMs, shiftKnown);
}

// ---- Mouse --------------------------------------------------------------------------

void Decoder::MouseSgr(unsigned b, unsigned x, unsigned y, bool release, std::uint32_t nowMs)
{
    const unsigned mods = (b & 4 ? kModShift : 0) | (b & 8 ? kModAlt : 0) | (b & 16 ? kModCtrl : 0);
    if (b & 64) {  // wheel
        if (release || (b & 128))
            return;
        const unsigned dir = b & 3;
        if (dir > 1)
            return;  // sideways wheel: nothing in the program scrolls sideways
        for (int i = 0; i < 3; ++i)
            EmitNamed(dir == 0 ? kUp : kDown, mods & ~kModShift, nowMs);
        NoteShift((mods & kModShift) != 0, nowMs);
        return;
    }
    if (b & 128)
        return;  // buttons 8 to 11
    static constexpr std::array<unsigned, 4> kButton = {1, 4, 2, 0};  // left, middle, right, none
    const unsigned button = kButton[b & 3];
    const bool motion = (b & 32) != 0;
    if (motion) {
        if (button)
            buttons_ |= button;
    } else if (release) {
        buttons_ = button ? buttons_ & ~button : 0;
    } else if (button) {
        buttons_ |= button;
    } else {
        buttons_ = 0;  // "release" in the form without the button number
    }
    std::uint16_t fs = 0;
    if (motion) {
        if (buttons_ & 1) fs |= MOUSE_MOTION_WITH_BN1_DOWN;
        if (buttons_ & 2) fs |= MOUSE_MOTION_WITH_BN2_DOWN;
        if (buttons_ & 4) fs |= MOUSE_MOTION_WITH_BN3_DOWN;
        if (!fs) fs = MOUSE_MOTION;
    } else {
        if (buttons_ & 1) fs |= MOUSE_BN1_DOWN;
        if (buttons_ & 2) fs |= MOUSE_BN2_DOWN;
        if (buttons_ & 4) fs |= MOUSE_BN3_DOWN;
    }
    NoteShift((mods & kModShift) != 0, nowMs);
    // A click reads the shift state with KbdGetStatus, which has no other way to learn
    // that Ctrl or Alt is held than this report.
    inferredMods_ = static_cast<std::uint16_t>((mods & kModCtrl ? KBDSTF_CONTROL : 0) |
                                               (mods & kModAlt ? KBDSTF_ALT : 0));
    Event e;
    e.kind = Event::Kind::Mouse;
    e.mouse.fs = fs;
    e.mouse.row = static_cast<std::uint16_t>(y > 0xFFFF ? 0xFFFF : y);
    e.mouse.col = static_cast<std::uint16_t>(x > 0xFFFF ? 0xFFFF : x);
    e.mouse.state = StateFor(mods, (mods & kModShift) != 0);
    Push(e);
}

void Decoder::MouseX10(unsigned b, unsigned x, unsigned y, std::uint32_t nowMs)
{
    // Same bits as SGR, but a release names no button and arrives as button 3.
    if ((b & 3) == 3 && !(b & 32) && !(b & 64)) {
        MouseSgr(b, x, y, true, nowMs);
        return;
    }
    MouseSgr(b, x, y, false, nowMs);
}

// ---- Emitting keys ------------------------------------------------------------------

void Decoder::NoteShift(bool shifted, std::uint32_t nowMs)
{
    inferredShift_ = shifted;
    inferredMods_ = 0;
    lastKeyMs_ = nowMs;
}

std::uint16_t Decoder::StateFor(unsigned mods, bool shifted) const
{
    std::uint16_t s = lockState_;
    if (realKnown_)
        s |= realState_;
    if (shifted && !(s & (KBDSTF_LEFTSHIFT | KBDSTF_RIGHTSHIFT)))
        s |= KBDSTF_LEFTSHIFT;
    if (mods & kModCtrl)
        s |= KBDSTF_CONTROL;
    if (mods & (kModAlt | kModMeta))
        s |= KBDSTF_ALT;
    return s;
}

std::uint16_t Decoder::ShiftState(std::uint32_t nowMs) const
{
    std::uint16_t s = lockState_;
    if (realKnown_)
        return static_cast<std::uint16_t>(s | realState_);
    if (nowMs - lastKeyMs_ < kShiftHoldMs) {
        if (inferredShift_)
            s |= KBDSTF_LEFTSHIFT;
        s |= inferredMods_;
    }
    return s;
}

void Decoder::Push(const Event& e)
{
    // A flood that nobody reads keeps its newest part.
    constexpr std::size_t kMaxEvents = 8192;
    if (events_.size() >= kMaxEvents)
        events_.pop_front();
    events_.push_back(e);
}

void Decoder::EmitKey(std::uint8_t ch, std::uint8_t scan, unsigned mods, bool shifted,
                      std::uint32_t nowMs)
{
    if (pasting_) {
        // Pasted text: no modifiers (not even the Ctrl+Shift of the paste key) and no
        // effect on the inferred shift state.
        if (pastedKeys_ >= kMaxPasteKeys)
            return;
        Event e;
        e.kind = Event::Kind::Key;
        e.key.state = lockState_;
        e.key.pasted = true;
        if (pasteBreak_ && pastedKeys_ > 0 && pastedKeys_ + 1 < kMaxPasteKeys) {
            e.key.ch = ' ';
            e.key.scan = 0x39;
            Push(e);
            ++pastedKeys_;
        }
        pasteBreak_ = false;
        e.key.ch = ch;
        e.key.scan = scan;
        Push(e);
        ++pastedKeys_;
        return;
    }
    NoteShift(shifted, nowMs);
    Event e;
    e.kind = Event::Kind::Key;
    e.key.ch = ch;
    e.key.scan = scan;
    e.key.state = StateFor(mods, shifted);
    Push(e);
}

void Decoder::EmitNamed(int named, unsigned mods, std::uint32_t nowMs)
{
    const Faces& f = kNamed[static_cast<std::size_t>(named)];
    const bool shift = (mods & kModShift) != 0;
    if (mods & (kModAlt | kModMeta))
        EmitKey(f.altCh, f.altScan, mods, shift, nowMs);
    else if (mods & kModCtrl)
        EmitKey(f.ctrlCh, f.ctrlScan, mods, shift, nowMs);
    else if (shift)
        EmitKey(f.shiftCh, f.shiftScan, mods, shift, nowMs);
    else
        EmitKey(f.ch, f.scan, mods, shift, nowMs);
}

// One character key. shiftKnown: the modifier bits say whether Shift was down (CSI u
// forms); otherwise Shift is inferred from the character itself.
void Decoder::EmitChar(char32_t cp, unsigned mods, std::uint32_t nowMs, bool shiftKnown)
{
    const bool alt = (mods & (kModAlt | kModMeta)) != 0;
    const bool ctrl = (mods & kModCtrl) != 0;
    bool shift = (mods & kModShift) != 0;

    if (cp == ' ') {
        EmitKey(' ', 0x39, mods, shift, nowMs);
        return;
    }
    if (cp >= 0x80) {
        if (shift && IsLatinLower(cp) && !alt && !ctrl)
            cp -= 0x20;
        if ((mods & kModCaps) && !alt && !ctrl)
            cp = IsLatinLower(cp) ? cp - 0x20 : IsLatinUpper(cp) ? cp + 0x20 : cp;
        std::uint8_t byte = 0;
        if (!UnicodeToCodePage(cp, byte))
            return;  // the code page has no such character
        EmitKey(byte, 0, mods, shift || IsLatinUpper(cp), nowMs);
        return;
    }
    if (cp < 0x21 || cp >= 0x7F)
        return;

    bool isShiftedChar = false;
    const UsKey* key = FindUsKey(cp, isShiftedChar);
    const std::uint8_t scan = key ? key->scan : 0;
    if (!shiftKnown)
        shift = shift || isShiftedChar;
    else if (isShiftedChar)
        shift = true;  // a shifted character names Shift whatever the bits say

    if (alt) {
        std::uint8_t altScan = scan;
        if (cp == '-')
            altScan = 0x35;  // the program's "Alt -"
        else if (cp == '+')
            altScan = 0x1B;  // the program's "Alt +"
        else if (key && key->plain >= '0' && key->plain <= '9')
            altScan = static_cast<std::uint8_t>(key->plain == '0' ? 0x81 : 0x78 + (key->plain - '1'));
        else if (key && key->plain == '-')
            altScan = 0x82;
        else if (key && key->plain == '=')
            altScan = 0x83;
        if (altScan)
            EmitKey(0, altScan, mods, shift, nowMs);
        else
            EmitKey(static_cast<std::uint8_t>(cp), 0, mods, shift, nowMs);
        return;
    }
    if (ctrl) {
        const char32_t lower = IsUpper(cp) ? cp + 0x20 : cp;
        if (IsLower(lower)) {
            EmitKey(static_cast<std::uint8_t>(lower - 'a' + 1), scan, mods, shift, nowMs);
            return;
        }
        switch (cp) {
        case '@': case '2': EmitKey(0, 0x03, mods, shift, nowMs); return;
        case '[': case '{': EmitKey(27, 0x1A, mods, shift, nowMs); return;
        case '\\': case '|': EmitKey(28, 0x2B, mods, shift, nowMs); return;
        case ']': case '}': EmitKey(29, 0x1B, mods, shift, nowMs); return;
        case '^': case '6': EmitKey(30, 0x07, mods, shift, nowMs); return;
        case '_': case '-': EmitKey(31, 0x0C, mods, shift, nowMs); return;
        default: EmitKey(static_cast<std::uint8_t>(cp), scan, mods, shift, nowMs); return;
        }
    }
    if (key && shift && !isShiftedChar)
        cp = static_cast<unsigned char>(key->shifted);
    if ((mods & kModCaps) && (IsLower(cp) || IsUpper(cp)))
        cp ^= 0x20;
    EmitKey(static_cast<std::uint8_t>(cp), scan, mods, shift, nowMs);
}

}  // namespace keydecode
