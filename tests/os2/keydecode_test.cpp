// The key decoder: terminal bytes to (character, scan code, shift state) and mouse
// records, with the sequences tmux and xterm send.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "os2/kbd.h"
#include "os2/keydecode.h"
#include "os2/mou.h"

namespace {

using keydecode::Decoder;
using keydecode::Event;

// A key as the tests name it: mods holds 'S', 'C', 'A' for Shift, Ctrl and Alt.
struct Key {
    // The character as a code page 437 value, or 0 for an extended key that is known by its scan
    // code alone.
    int ch;
    // 0 where a character has no scan code in these tests, such as the a-umlaut 0x84 that came as
    // UTF-8.
    int scan;
    // The letters keep the order in which Mods appends them, so Ctrl+Shift is "SC" and "CS" would
    // never match.
    std::string mods;
    bool operator==(const Key&) const = default;
};

// Lets gtest print a failed comparison in the same hex form as the tables. The stream goes back to
// decimal so that later numbers are not printed in hex.
std::ostream& operator<<(std::ostream& os, const Key& k)
{
    return os << "{0x" << std::hex << k.ch << ", 0x" << k.scan << std::dec << ", \"" << k.mods << "\"}";
}

// Left and right Shift give the same "S", and other state bits, such as the insert state, are left
// out, so the tables compare modifiers alone.
std::string Mods(std::uint16_t state)
{
    std::string m;
    if (state & (KBDSTF_LEFTSHIFT | KBDSTF_RIGHTSHIFT))
        m += 'S';
    if (state & KBDSTF_CONTROL)
        m += 'C';
    if (state & KBDSTF_ALT)
        m += 'A';
    return m;
}

// Feeds each part as one read, 1 ms apart, then lets the pause pass.
std::vector<Event> DecodeParts(const std::vector<std::string>& parts)
{
    Decoder d;
    std::uint32_t now = 1000;
    for (const std::string& p : parts)
        d.Feed(p, now++);
    // now already stands 1 ms after the last read, so this is past the deadline of a trailing Esc.
    // Without the step "\x1b" alone would give no key at all.
    d.Advance(now + keydecode::kEscPauseMs + 1);
    std::vector<Event> events;
    Event e;
    // Events are fetched after the last read, so the decoder has to queue them in order across
    // reads.
    while (d.Next(e))
        events.push_back(e);
    return events;
}

// Mouse events are skipped, which is why a table row for a mouse report can expect an empty key
// list.
std::vector<Key> Keys(const std::vector<Event>& events)
{
    std::vector<Key> keys;
    for (const Event& e : events)
        if (e.kind == Event::Kind::Key)
            keys.push_back({e.key.ch, e.key.scan, Mods(e.key.state)});
    return keys;
}

// The bytes arrive as a single read; DecodeParts is for input that is cut up.
std::vector<Key> Decode(const std::string& bytes)
{
    return Keys(DecodeParts({bytes}));
}

struct KeyCase {
    const char* what;
    std::string bytes;
    // An empty list says that the bytes must be consumed without making a key.
    std::vector<Key> keys;
};

// The modifier parameter in these sequences is 1 plus Shift 1, Alt 2 and Ctrl 4: in "\x1b[1;6C"
// the 6 is 1 + 1 + 4, so the key is Ctrl+Shift+Right. Unmodified sequences leave the parameter
// out.
TEST(KeyDecoderTest, TmuxAndXtermKeySequences)
{
    // Some literals are split, as in "\x1b" "a", because a hex escape in C++ takes in each hex
    // digit that follows, and the "a" would become part of the number.
    const KeyCase cases[] = {
        {"F1", "\x1bOP", {{0, 0x3B, ""}}},
        {"F4", "\x1bOS", {{0, 0x3E, ""}}},
        {"F5", "\x1b[15~", {{0, 0x3F, ""}}},
        {"F10", "\x1b[21~", {{0, 0x44, ""}}},
        {"F11", "\x1b[23~", {{0, 0x85, ""}}},
        {"F12", "\x1b[24~", {{0, 0x86, ""}}},
        {"Shift+F7", "\x1b[18;2~", {{0, 0x5A, "S"}}},
        {"Shift+F5", "\x1b[15;2~", {{0, 0x58, "S"}}},
        {"Shift+F1", "\x1b[1;2P", {{0, 0x54, "S"}}},
        {"Alt+F1", "\x1b[1;3P", {{0, 0x68, "A"}}},
        {"Ctrl+F2", "\x1b[1;5Q", {{0, 0x5F, "C"}}},
        {"Ctrl+F5", "\x1b[15;5~", {{0, 0x62, "C"}}},
        {"Ctrl+F7", "\x1b[18;5~", {{0, 0x64, "C"}}},
        {"Ctrl+F12", "\x1b[24;5~", {{0, 0x8A, "C"}}},
        {"Up", "\x1b[A", {{0, 0x48, ""}}},
        {"Left", "\x1b[D", {{0, 0x4B, ""}}},
        {"Up, application mode", "\x1bOA", {{0, 0x48, ""}}},
        {"Right, application mode", "\x1bOC", {{0, 0x4D, ""}}},
        {"Ctrl+Up", "\x1b[1;5A", {{0, 0x8D, "C"}}},
        {"Ctrl+Left", "\x1b[1;5D", {{0, 0x73, "C"}}},
        {"Shift+Up", "\x1b[1;2A", {{0, 0x48, "S"}}},
        {"Alt+Up", "\x1b[1;3A", {{0, 0x98, "A"}}},
        {"Ctrl+Shift+Right", "\x1b[1;6C", {{0, 0x74, "SC"}}},
        {"Tab", "\t", {{9, 0x0F, ""}}},
        {"Shift+Tab (BTab)", "\x1b[Z", {{0, 0x0F, "S"}}},
        {"Shift+Tab, extended", "\x1b[9;2u", {{0, 0x0F, "S"}}},
        {"Home", "\x1b[1~", {{0, 0x47, ""}}},
        {"Home CSI H", "\x1b[H", {{0, 0x47, ""}}},
        {"Home SS3 H", "\x1bOH", {{0, 0x47, ""}}},
        {"Home rxvt", "\x1b[7~", {{0, 0x47, ""}}},
        {"End", "\x1b[4~", {{0, 0x4F, ""}}},
        {"End CSI F", "\x1b[F", {{0, 0x4F, ""}}},
        {"End SS3 F", "\x1bOF", {{0, 0x4F, ""}}},
        {"End rxvt", "\x1b[8~", {{0, 0x4F, ""}}},
        {"PgUp", "\x1b[5~", {{0, 0x49, ""}}},
        {"PgDn", "\x1b[6~", {{0, 0x51, ""}}},
        {"Ctrl+Home", "\x1b[1;5H", {{0, 0x77, "C"}}},
        {"Ctrl+End", "\x1b[1;5F", {{0, 0x75, "C"}}},
        {"Shift+Home", "\x1b[1;2H", {{0, 0x47, "S"}}},
        {"Ctrl+PgUp", "\x1b[5;5~", {{0, 0x84, "C"}}},
        {"Ctrl+PgDn", "\x1b[6;5~", {{0, 0x76, "C"}}},
        {"Ins", "\x1b[2~", {{0, 0x52, ""}}},
        {"Del", "\x1b[3~", {{0, 0x53, ""}}},
        {"Ctrl+Ins", "\x1b[2;5~", {{0, 0x92, "C"}}},
        {"Shift+Ins", "\x1b[2;2~", {{0, 0x52, "S"}}},
        {"Ctrl+Del", "\x1b[3;5~", {{0, 0x93, "C"}}},
        {"Shift+Del", "\x1b[3;2~", {{0, 0x53, "S"}}},
        {"Alt+x", "\x1bx", {{0, 0x2D, "A"}}},
        {"Alt+a", "\x1b" "a", {{0, 0x1E, "A"}}},
        {"Alt+X", "\x1bX", {{0, 0x2D, "SA"}}},
        {"Alt+Enter", "\x1b\r", {{0, 0x1C, "A"}}},
        // Esc before a Ctrl key is two keys: as Ctrl+Alt+X it would end the program.
        {"Esc then Ctrl+X", "\x1b\x18", {{27, 0x01, ""}, {0x18, 0x2D, "C"}}},
        {"Esc then Ctrl+A", "\x1b\x01", {{27, 0x01, ""}, {0x01, 0x1E, "C"}}},
        {"Ctrl+Enter, extended", "\x1b[13;5u", {{10, 0x1C, "C"}}},
        {"Shift+Enter, extended", "\x1b[13;2u", {{13, 0x1C, "S"}}},
        {"Ctrl+Enter, xterm form", "\x1b[27;5;13~", {{10, 0x1C, "C"}}},
        {"Shift+Tab, xterm form", "\x1b[27;2;9~", {{0, 0x0F, "S"}}},
        {"Enter", "\r", {{13, 0x1C, ""}}},
        {"Ctrl+J", "\n", {{10, 0x1C, "C"}}},
        {"Ctrl+C", "\x03", {{3, 0x2E, "C"}}},
        {"Ctrl+S", "\x13", {{0x13, 0x1F, "C"}}},
        {"Ctrl+Z", "\x1a", {{0x1A, 0x2C, "C"}}},
        {"Ctrl+A", "\x01", {{1, 0x1E, "C"}}},
        {"Shift+a, extended", "\x1b[97;2u", {{'A', 0x1E, "S"}}},
        {"Ctrl+Shift+a, extended", "\x1b[65;6u", {{1, 0x1E, "SC"}}},
        {"Backspace", "\x7f", {{8, 0x0E, ""}}},
        {"Ctrl+H", "\x08", {{8, 0x0E, ""}}},
        {"Alt+Backspace", "\x1b\x7f", {{0, 0x0E, "A"}}},
        {"Esc alone", "\x1b", {{27, 0x01, ""}}},
        {"keypad + application", "\x1bOk", {{'+', 0x4E, ""}}},
        {"keypad - application", "\x1bOm", {{'-', 0x4A, ""}}},
        {"keypad * application", "\x1bOj", {{'*', 0x37, ""}}},
        {"keypad / application", "\x1bOo", {{'/', 0x35, ""}}},
        {"keypad Enter application", "\x1bOM", {{13, 0x1C, ""}}},
        {"Shift+1 is ! on the 1 key", "!", {{'!', 0x02, "S"}}},
        {"a", "a", {{'a', 0x1E, ""}}},
        {"A is shifted", "A", {{'A', 0x1E, "S"}}},
        {"space", " ", {{' ', 0x39, ""}}},
        {"UTF-8 a-umlaut to code page 437", "\xc3\xa4", {{0x84, 0, ""}}},
        {"UTF-8 box corner", "\xe2\x94\x8c", {{0xDA, 0, ""}}},
        {"a character the code page lacks", "\xe2\x82\xac", {}},
        {"invalid UTF-8 drops only itself", "\xff" "b", {{'b', 0x30, ""}}},
        {"several keys in one read", "ab\x1b[A\r", {{'a', 0x1E, ""}, {'b', 0x30, ""}, {0, 0x48, ""}, {13, 0x1C, ""}}},
        {"unknown sequence keeps its neighbours", "x\x1b[99;9zy", {{'x', 0x2D, ""}, {'y', 0x15, ""}}},
        {"Esc Esc is Esc then Esc", "\x1b\x1b", {{27, 0x01, ""}, {27, 0x01, ""}}},
    };
    // The label is printed on failure, and EXPECT lets the remaining rows run.
    for (const KeyCase& c : cases)
        EXPECT_EQ(Decode(c.bytes), c.keys) << c.what;
}

// The PC/AT codes of the keys with modifiers, against every form the terminals send
// them in: xterm and tmux (CSI 1;m X, CSI n;m ~, SS3), the Linux console (CSI [ A..E,
// CSI 25~.. for Shift+F3..F10), the kitty protocol (CSI u, event types, F3 as CSI 13~)
// and an Esc prefix for Alt.
enum Mod { kPlain, kShift, kCtrl, kAlt };
// Indexed by Mod, like kXtermMod and the four-column scan code tables below, so the order Shift,
// Ctrl, Alt has to stay the same in all of them.
const char* const kModNames[] = {"", "S", "C", "A"};
const char* const kXtermMod[] = {"", "2", "5", "3"};  // 1 + Shift 1, Ctrl 4, Alt 2

std::string ModName(int m)
{
    return kModNames[m];
}

TEST(KeyDecoderTest, FunctionKeysWithEveryModifierInEveryTerminalsForm)
{
    // Scan codes of F1..F10 and F11, F12 plain, with Shift, Ctrl and Alt.
    const int base[4] = {0x3B, 0x54, 0x5E, 0x68};
    // F11 and F12 lie outside those runs and have a pair of codes per modifier: Ctrl+F12 is 0x89 +
    // 1 = 0x8A.
    const int f11[4] = {0x85, 0x87, 0x89, 0x8B};
    // The final letters of F1 to F4, shared by the SS3 form and the CSI 1;m form.
    const char* const ss3 = "PQRS";
    // The numbers skip 16 and 22, so they are looked up and not computed from n.
    const int tilde[12] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
    for (int n = 1; n <= 12; ++n) {
        for (int m = kPlain; m <= kAlt; ++m) {
            // Whatever the form, the result is this one key: character 0, the scan code and the
            // modifier.
            const Key want{0, n <= 10 ? base[m] + n - 1 : f11[m] + n - 11, ModName(m)};
            const std::string code = std::to_string(tilde[n - 1]);
            std::vector<std::pair<std::string, std::string>> forms;  // what, bytes
            if (n <= 4) {
                forms.push_back({"xterm", m == kPlain ? std::string("\x1bO") + ss3[n - 1]
                                                       : "\x1b[1;" + std::string(kXtermMod[m]) + ss3[n - 1]});
                // The kitty protocol sends F3 as CSI 13~ because CSI R is also the shape of a
                // cursor position report.
                const std::string kittyFinal = n == 3 ? "13~" : std::string(1, ss3[n - 1]);
                const std::string kittyPrefix = n == 3 ? "\x1b[13;" : "\x1b[1;";
                // The modified form takes just the last byte of kittyFinal, since the number is
                // already in the prefix: Shift+F3 becomes "\x1b[13;2:1~" and Ctrl+F1 becomes
                // "\x1b[1;5:1P". The ":1" is the event type for a press.
                forms.push_back({"kitty press", m == kPlain ? "\x1b[" + kittyFinal
                                                            : kittyPrefix + kXtermMod[m] + ":1" + kittyFinal.substr(kittyFinal.size() - 1)});
                // F1 to F4 also exist in the numbered form, for example "\x1b[11~" for F1 and
                // "\x1b[11;5~" for Ctrl+F1.
                forms.push_back({"VT220 form", "\x1b[" + code + (m == kPlain ? "" : ";" + std::string(kXtermMod[m])) + "~"});
            } else {
                forms.push_back({"xterm", "\x1b[" + code + (m == kPlain ? "" : ";" + std::string(kXtermMod[m])) + "~"});
                // An event type can stand only behind a modifier field, so the plain key sends an
                // explicit 1, as in "\x1b[15;1:1~" for F5.
                forms.push_back({"kitty press", "\x1b[" + code + ";" + (m == kPlain ? "1" : kXtermMod[m]) + ":1~"});
            }
            // The second "[" belongs to the sequence: F1 is "\x1b[[A". A decoder that took it for
            // the final byte would type a stray "A".
            if (m == kPlain && n <= 5)
                forms.push_back({"Linux console", std::string("\x1b[[") + static_cast<char>('A' + n - 1)});
            if (m == kShift && n >= 3 && n <= 10) {
                // Numbers for Shift+F3 to Shift+F10. They skip 27 and 30, and n - 3 picks the
                // entry, so Shift+F5 is 28.
                const int linuxShift[8] = {25, 26, 28, 29, 31, 32, 33, 34};
                forms.push_back({"Linux console", "\x1b[" + std::to_string(linuxShift[n - 3]) + "~"});
            }
            // Alt as an extra Esc before the plain sequence: Alt+F5 is "\x1b\x1b[15~". The decoder
            // may not report the first Esc as a key of its own when a sequence follows the second.
            if (m == kAlt)
                forms.push_back({"Esc prefix", n <= 4 ? std::string("\x1b\x1bO") + ss3[n - 1] : "\x1b\x1b[" + code + "~"});
            for (const auto& [what, bytes] : forms)
                EXPECT_EQ(Decode(bytes), std::vector<Key>{want}) << ModName(m) << "+F" << n << ", " << what;
        }
    }
}

TEST(KeyDecoderTest, MovementKeysWithEveryModifierInEveryTerminalsForm)
{
    const struct {
        const char* name;
        const char* final;  // CSI [1;m] final, or the number of CSI n [;m] ~
        bool tilde;
        // Shift has the same code as the plain key here, so Shift+Up differs from Up only in the
        // shift state. Ctrl and Alt have codes of their own.
        int scans[4];       // plain, Shift, Ctrl, Alt
        // Must not be a null pointer, because the test below reads its first character.
        const char* other;  // another plain form ("" none)
    } keys[] = {
        {"Up", "A", false, {0x48, 0x48, 0x8D, 0x98}, "\x1bOA"},
        {"Down", "B", false, {0x50, 0x50, 0x91, 0xA0}, "\x1bOB"},
        {"Right", "C", false, {0x4D, 0x4D, 0x74, 0x9D}, "\x1bOC"},
        {"Left", "D", false, {0x4B, 0x4B, 0x73, 0x9B}, "\x1bOD"},
        {"Home", "H", false, {0x47, 0x47, 0x77, 0x97}, "\x1b[1~"},
        {"End", "F", false, {0x4F, 0x4F, 0x75, 0x9F}, "\x1b[4~"},
        {"PgUp", "5", true, {0x49, 0x49, 0x84, 0x99}, ""},
        {"PgDn", "6", true, {0x51, 0x51, 0x76, 0xA1}, ""},
        {"Ins", "2", true, {0x52, 0x52, 0x92, 0xA2}, ""},
        {"Del", "3", true, {0x53, 0x53, 0x93, 0xA3}, ""},
    };
    for (const auto& k : keys) {
        for (int m = kPlain; m <= kAlt; ++m) {
            const Key want{0, k.scans[m], ModName(m)};
            // Plain needs a "1" here, unlike the empty entry in kXtermMod, because the forms with
            // an event type cannot leave the modifier field out.
            const std::string mod = m == kPlain ? "1" : kXtermMod[m];
            std::vector<std::string> forms;
            if (k.tilde) {
                // The short form, "\x1b[5~" for PgUp and "\x1b[5;5~" for Ctrl+PgUp.
                forms.push_back("\x1b[" + std::string(k.final) + (m == kPlain ? "" : ";" + mod) + "~");
                forms.push_back("\x1b[" + std::string(k.final) + ";" + mod + ":1~");  // kitty press
                // A repeat counts as one more key, so holding a key down keeps producing it.
                forms.push_back("\x1b[" + std::string(k.final) + ";" + mod + ":2~");  // kitty repeat
            } else {
                // Without a modifier the leading 1 goes too: Up is "\x1b[A", Ctrl+Up is
                // "\x1b[1;5A".
                forms.push_back(m == kPlain ? "\x1b[" + std::string(k.final) : "\x1b[1;" + mod + k.final);
                forms.push_back("\x1b[1;" + mod + ":1" + k.final);
                forms.push_back("\x1b[1;" + mod + ":2" + k.final);
            }
            if (m == kPlain && *k.other)
                forms.push_back(k.other);
            if (m == kAlt)  // Esc prefix
                forms.push_back(k.tilde ? "\x1b\x1b[" + std::string(k.final) + "~" : "\x1b\x1b[" + std::string(k.final));
            // Dropping the first byte keeps the Esc out of the failure message, where a terminal
            // could act on it.
            for (const std::string& bytes : forms)
                EXPECT_EQ(Decode(bytes), std::vector<Key>{want}) << ModName(m) << "+" << k.name << " as " << bytes.substr(1);
            // A release of the key (kitty with event types) makes no key.
            const std::string release = k.tilde ? "\x1b[" + std::string(k.final) + ";" + mod + ":3~"
                                                : "\x1b[1;" + mod + ":3" + k.final;
            // Event type 3 is a release. If it made a key, one keystroke would be seen twice.
            EXPECT_EQ(Decode(release), std::vector<Key>{}) << k.name << " release";
        }
    }
}

TEST(KeyDecoderTest, LettersAndEditingKeysInLegacyAndKittyForms)
{
    // Letters: legacy bytes and the kitty CSI u form give the same codes.
    const char* const letters = "abcdefghijklmnopqrstuvwxyz";
    // In the order of the alphabet, not of the keyboard: a is 0x1E, b is 0x30, c is 0x2E.
    const int scans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                           0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i) {
        const char c = letters[i];
        const std::string code = std::to_string(static_cast<int>(c));
        // Ctrl gives the letter's place in the alphabet as the character, so Ctrl+C is {3, 0x2E}.
        // Alt gives no character, and the scan code alone names the letter.
        const Key ctrl{i + 1, scans[i], "C"}, alt{0, scans[i], "A"};
        EXPECT_EQ(Decode("\x1b[" + code + ";5u"), std::vector<Key>{ctrl}) << "kitty Ctrl+" << c;
        EXPECT_EQ(Decode("\x1b[" + code + ";5:1u"), std::vector<Key>{ctrl}) << "kitty Ctrl+" << c << " press";
        // The release must stay silent for letters too, or Ctrl+C would arrive a second time when
        // the key goes up.
        EXPECT_EQ(Decode("\x1b[" + code + ";5:3u"), std::vector<Key>{}) << "kitty Ctrl+" << c << " release";
        // In the xterm form the modifier comes before the character code, the other way round from
        // CSI u.
        EXPECT_EQ(Decode("\x1b[27;5;" + code + "~"), std::vector<Key>{ctrl}) << "xterm Ctrl+" << c;
        EXPECT_EQ(Decode("\x1b[" + code + ";3u"), std::vector<Key>{alt}) << "kitty Alt+" << c;
        EXPECT_EQ(Decode(std::string("\x1b") + c), std::vector<Key>{alt}) << "Esc prefix Alt+" << c;
        // Legacy Ctrl bytes, except those that are Backspace, Tab, Ctrl+Enter and Enter.
        if (c != 'h' && c != 'i' && c != 'j' && c != 'm') {
            // The byte sent and the expected character are the same number: for c both are 3.
            EXPECT_EQ(Decode(std::string(1, static_cast<char>(i + 1))), std::vector<Key>{ctrl}) << "Ctrl+" << c;
        }
    }

    const KeyCase cases[] = {
        {"kitty Esc", "\x1b[27u", {{27, 0x01, ""}}},
        {"kitty Enter", "\x1b[13u", {{13, 0x1C, ""}}},
        {"kitty Tab", "\x1b[9u", {{9, 0x0F, ""}}},
        {"kitty Shift+Tab", "\x1b[9;2u", {{0, 0x0F, "S"}}},
        {"kitty Backspace", "\x1b[127u", {{8, 0x0E, ""}}},
        {"kitty Ctrl+Enter", "\x1b[13;5:1u", {{10, 0x1C, "C"}}},
        {"kitty Alt+Enter", "\x1b[13;3u", {{0, 0x1C, "A"}}},
        {"kitty Enter release", "\x1b[13;1:3u", {}},
        {"kitty a with its text", "\x1b[97;1:1;97u", {{'a', 0x1E, ""}}},
        {"kitty Shift+a by the alternate key", "\x1b[97:65;2u", {{'A', 0x1E, "S"}}},
        {"kitty Shift+1 by the alternate key", "\x1b[49:33;2u", {{'!', 0x02, "S"}}},
        {"kitty Ctrl+i is not Tab", "\x1b[105;5u", {{9, 0x17, "C"}}},
        {"Linux console Home and End", "\x1b[1~\x1b[4~", {{0, 0x47, ""}, {0, 0x4F, ""}}},
        {"xterm Esc form", "\x1b[27;1;27~", {{27, 0x01, ""}}},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(Decode(c.bytes), c.keys) << c.what;
}

TEST(KeyDecoderTest, SequencesSplitOverReads)
{
    const struct {
        const char* what;
        // Each string is one read, 1 ms after the one before, so the gap is far shorter than a
        // time-out.
        std::vector<std::string> parts;
        std::vector<Key> keys;
    } cases[] = {
        {"CSI cut after its parameters", {"\x1b[1;5", "A"}, {{0, 0x8D, "C"}}},
        {"CSI cut after Esc", {"\x1b", "[15~"}, {{0, 0x3F, ""}}},
        {"SS3 cut", {"\x1bO", "P"}, {{0, 0x3B, ""}}},
        {"UTF-8 cut in the middle", {"\xc3", "\xa4"}, {{0x84, 0, ""}}},
        {"Esc then x within the pause is Alt+X", {"\x1b", "x"}, {{0, 0x2D, "A"}}},
        {"mouse report cut", {"\x1b[<0;1", "1;6M"}, {}},
    };
    // The cut mouse report expects no keys, which shows that its second half, "1;6M", is not taken
    // for typed text.
    for (const auto& c : cases)
        EXPECT_EQ(Keys(DecodeParts(c.parts)), c.keys) << c.what;
}

TEST(KeyDecoderTest, LoneEscWaitsForThePause)
{
    Decoder d;
    d.Feed("\x1b", 100);
    Event e;
    EXPECT_FALSE(d.Next(e));
    // An Esc on its own may still be the start of a sequence, so it is held back and reported as
    // incomplete.
    EXPECT_TRUE(d.Incomplete());
    // The deadline counts from the read that brought the Esc. A caller that waits for input has to
    // call Advance by then.
    EXPECT_EQ(d.Deadline(), 100 + keydecode::kEscPauseMs);
    // One millisecond early must still give nothing, while the exact deadline, tested next, gives
    // the key.
    d.Advance(100 + keydecode::kEscPauseMs - 1);
    EXPECT_FALSE(d.Next(e));
    d.Advance(100 + keydecode::kEscPauseMs);
    ASSERT_TRUE(d.Next(e));
    EXPECT_EQ(e.key.ch, 27);
    EXPECT_EQ(e.key.scan, 0x01);
    EXPECT_FALSE(d.Incomplete());

    // Esc and then a letter after the pause: two keys, not Alt.
    d.Feed("\x1b", 200);
    // There is no Advance in between: Feed itself has to notice that the pause is over and turn
    // the old Esc into a key before it looks at the new byte.
    d.Feed("x", 200 + keydecode::kEscPauseMs + 5);
    std::vector<Key> keys;
    while (d.Next(e))
        keys.push_back({e.key.ch, e.key.scan, Mods(e.key.state)});
    EXPECT_EQ(keys, (std::vector<Key>{{27, 0x01, ""}, {'x', 0x2D, ""}}));
}

struct Mouse {
    // The event flags of the mouse interface, with 0 for a release.
    int fs;
    // Row and column count from 0, while the reports count from 1 and give the column first.
    int row;
    int col;
    std::string mods;
    bool operator==(const Mouse&) const = default;
};

// Prints the flags in hex and the position in decimal when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Mouse& m)
{
    return os << "{0x" << std::hex << m.fs << std::dec << ", " << m.row << ", " << m.col << ", \"" << m.mods << "\"}";
}

// In "\x1b[<0;11;6M" the fields are button 0, column 11 and row 6, which becomes row 5, column 10;
// a final "m" in place of "M" is a release. The first field adds 4 for Shift, 8 for Alt, 16 for
// Ctrl, 32 for motion and 64 for the wheel, so 35 is motion (32) with no button (3).
TEST(KeyDecoderTest, SgrMouseReports)
{
    const struct {
        const char* what;
        std::string bytes;
        // The middle button is 1 in the report but BN3 in the event, and the right one is 2 but
        // BN2, so the numbers cannot be passed straight through.
        std::vector<Mouse> mice;
        std::vector<Key> keys;
    } cases[] = {
        {"left press and release", "\x1b[<0;11;6M\x1b[<0;11;6m",
         {{MOUSE_BN1_DOWN, 5, 10, ""}, {0, 5, 10, ""}}, {}},
        {"right button", "\x1b[<2;1;1M", {{MOUSE_BN2_DOWN, 0, 0, ""}}, {}},
        {"middle button", "\x1b[<1;80;25M", {{MOUSE_BN3_DOWN, 24, 79, ""}}, {}},
        {"drag with the left button", "\x1b[<0;5;5M\x1b[<32;6;5M\x1b[<32;7;5M\x1b[<0;7;5m",
         {{MOUSE_BN1_DOWN, 4, 4, ""},
          {MOUSE_MOTION_WITH_BN1_DOWN, 4, 5, ""},
          {MOUSE_MOTION_WITH_BN1_DOWN, 4, 6, ""},
          {0, 4, 6, ""}},
         {}},
        {"motion without a button", "\x1b[<35;3;2M", {{MOUSE_MOTION, 1, 2, ""}}, {}},
        {"Shift-click", "\x1b[<4;2;2M", {{MOUSE_BN1_DOWN, 1, 1, "S"}}, {}},
        {"Ctrl-click", "\x1b[<16;2;2M", {{MOUSE_BN1_DOWN, 1, 1, "C"}}, {}},
        {"Alt-click", "\x1b[<8;2;2M", {{MOUSE_BN1_DOWN, 1, 1, "A"}}, {}},
        {"wheel up is three Up keys", "\x1b[<64;10;10M", {}, {{0, 0x48, ""}, {0, 0x48, ""}, {0, 0x48, ""}}},
        {"wheel down is three Down keys", "\x1b[<65;10;10M", {}, {{0, 0x50, ""}, {0, 0x50, ""}, {0, 0x50, ""}}},
        {"a key after a report", "\x1b[<0;1;1Mq", {{MOUSE_BN1_DOWN, 0, 0, ""}}, {{'q', 0x10, ""}}},
    };
    for (const auto& c : cases) {
        const std::vector<Event> events = DecodeParts({c.bytes});
        std::vector<Mouse> mice;
        for (const Event& e : events)
            if (e.kind == Event::Kind::Mouse)
                mice.push_back({e.mouse.fs, e.mouse.row, e.mouse.col, Mods(e.mouse.state)});
        // Mouse events and keys are compared as two lists, so their order relative to each other
        // is not checked here.
        EXPECT_EQ(mice, c.mice) << c.what;
        EXPECT_EQ(Keys(events), c.keys) << c.what;
    }
}

TEST(KeyDecoderTest, InferredShiftHoldsUntilAnUnshiftedKeyOrTheTimeOut)
{
    Decoder d;
    // A plain byte does not tell that Shift is down; the decoder concludes it from the capital
    // letter.
    d.Feed("A", 1000);
    EXPECT_TRUE(d.ShiftState(1000) & KBDSTF_LEFTSHIFT);
    // The hold ends exactly at kShiftHoldMs: the last millisecond before it still has Shift, and
    // the next line finds it gone.
    EXPECT_TRUE(d.ShiftState(1000 + keydecode::kShiftHoldMs - 1) & KBDSTF_LEFTSHIFT);
    EXPECT_FALSE(d.ShiftState(1000 + keydecode::kShiftHoldMs) & KBDSTF_LEFTSHIFT);
    d.Feed("B", 3000);
    // Only 10 ms after the "B", so it is the unshifted letter that ends Shift here and not the
    // time-out.
    d.Feed("b", 3010);
    EXPECT_FALSE(d.ShiftState(3010) & KBDSTF_LEFTSHIFT);
    // The state was merely inferred; it counts as real once the terminal reports modifier keys
    // themselves (see KittyModifierEventsGiveTheRealShiftState).
    EXPECT_FALSE(d.RealShiftState());
}

TEST(KeyDecoderTest, ModifiersOfAMouseReportAreTheShiftStateUntilTheNextKey)
{
    const struct {
        const char* what;
        std::string press;
        // The modifiers the click must leave behind. For the combined case 22 is 2 for the right
        // button plus 4 for Shift and 16 for Ctrl.
        std::uint16_t held;
    } cases[] = {
        {"Ctrl-click", "\x1b[<16;2;2M", KBDSTF_CONTROL},
        {"Shift-click", "\x1b[<4;2;2M", KBDSTF_LEFTSHIFT},
        {"Alt-click", "\x1b[<8;2;2M", KBDSTF_ALT},
        {"Ctrl+Shift right click", "\x1b[<22;2;2M", KBDSTF_CONTROL | KBDSTF_LEFTSHIFT},
        {"plain click", "\x1b[<0;2;2M", 0},
    };
    // Masks out the other state bits, so that the comparison with held is exact.
    constexpr std::uint16_t kMods = KBDSTF_CONTROL | KBDSTF_ALT | KBDSTF_LEFTSHIFT;
    for (const auto& c : cases) {
        Decoder d;
        d.Feed(c.press, 1000);
        EXPECT_EQ(d.ShiftState(1000) & kMods, c.held) << c.what;
        // Modifiers of a report obey the same time limit as an inferred Shift, with the same
        // boundary.
        EXPECT_EQ(d.ShiftState(1000 + keydecode::kShiftHoldMs - 1) & kMods, c.held) << c.what;
        EXPECT_EQ(d.ShiftState(1000 + keydecode::kShiftHoldMs) & kMods, 0) << c.what;
        // A new press sets the modifiers again, so the key below has something to end.
        d.Feed(c.press, 2000);
        d.Feed("x", 2010);  // a key typed without them ends them
        EXPECT_EQ(d.ShiftState(2010) & kMods, 0) << c.what;
    }
}

TEST(KeyDecoderTest, AMouseReportWithoutModifiersEndsThoseOfTheReportBefore)
{
    constexpr std::uint16_t kMods = KBDSTF_CONTROL | KBDSTF_ALT | KBDSTF_LEFTSHIFT;
    // Ctrl, Shift and Alt in turn, each as a press and a release with that modifier.
    for (const char* modClick : {"\x1b[<16;21;7M\x1b[<16;21;7m", "\x1b[<4;21;7M\x1b[<4;21;7m",
                                 "\x1b[<8;21;7M\x1b[<8;21;7m"}) {
        Decoder d;
        d.Feed(modClick, 1000);
        // The modifier still counts 400 ms later. If it had already timed out, the check after the
        // plain click would prove nothing.
        ASSERT_NE(d.ShiftState(1400) & kMods, 0) << modClick;
        // The plain click comes well within the hold time, and in the same read as the
        // modified one: every record keeps the state of its own report.
        d.Feed("\x1b[<0;21;8M", 1400);
        EXPECT_EQ(d.ShiftState(1400) & kMods, 0) << modClick;
        Decoder both;
        both.Feed(std::string(modClick) + "\x1b[<0;21;8M\x1b[<0;21;8m", 1000);
        std::vector<std::uint16_t> states;
        Event e;
        // The kind is not tested because the input holds mouse reports alone, so each event has a
        // mouse record.
        while (both.Next(e))
            states.push_back(e.mouse.state & kMods);
        // Press and release with the modifier, then press and release without it.
        ASSERT_EQ(states.size(), 4u) << modClick;
        EXPECT_NE(states[0], 0) << modClick;
        EXPECT_EQ(states[0], states[1]) << modClick;
        // The state is stored in each record when it is decoded. Taken from the decoder while
        // draining, the four values would all be the same.
        EXPECT_EQ(states[2], 0) << modClick;
        EXPECT_EQ(states[3], 0) << modClick;
        // The decoder's own state follows the last report of the read, which had no modifiers.
        EXPECT_EQ(both.ShiftState(1000) & kMods, 0) << modClick;
    }
}

TEST(KeyDecoderTest, KittyModifierEventsGiveTheRealShiftState)
{
    Decoder d;
    // Left Shift pressed, "A" with Shift, left Shift released.
    d.Feed("\x1b[57441;2u", 10);
    // 57441 is the kitty code of the left Shift key. From this event on the decoder knows the real
    // state and need not guess.
    EXPECT_TRUE(d.RealShiftState());
    EXPECT_TRUE(d.ShiftState(10) & KBDSTF_LEFTSHIFT);
    d.Feed("\x1b[97;2u", 20);
    // Nearly five seconds after the last event, well beyond the time at which an inferred Shift
    // might lapse. A real Shift lasts until its release.
    EXPECT_TRUE(d.ShiftState(5000) & KBDSTF_LEFTSHIFT);  // held: no time-out
    // Modifier field 1 means none left, and event type 3 is the release.
    d.Feed("\x1b[57441;1:3u", 30);
    EXPECT_FALSE(d.ShiftState(30) & (KBDSTF_LEFTSHIFT | KBDSTF_RIGHTSHIFT));
    // Right Shift.
    d.Feed("\x1b[57447;2u", 40);
    // 57447 is the right Shift key, which has its own bit; an inferred Shift is reported as the
    // left one.
    EXPECT_TRUE(d.ShiftState(40) & KBDSTF_RIGHTSHIFT);
    // Only the "A" made a key; a release of a key makes none.
    d.Feed("\x1b[97;1:3u", 50);
    Event e;
    std::vector<Key> keys;
    // Events are collected at the end, over the whole exchange, so a key made by a press or
    // release of Shift would show up in the list.
    while (d.Next(e))
        if (e.kind == Event::Kind::Key)
            keys.push_back({e.key.ch, e.key.scan, Mods(e.key.state)});
    EXPECT_EQ(keys, (std::vector<Key>{{'A', 0x1E, "S"}}));
}

TEST(KeyDecoderTest, OverlongSequencesAreDroppedWithoutLosingLaterKeys)
{
    std::string flood = "\x1b[";
    // Five hundred digits are more than a real sequence has. The decoder must still find its end,
    // or the "z" behind it is lost.
    flood += std::string(500, '1');
    flood += "~z";
    EXPECT_EQ(Decode(flood), (std::vector<Key>{{'z', 0x2C, ""}}));

    // The same in small reads: the tail of the sequence never turns into typed text,
    // and an X10 mouse report cut by the next key does not swallow that key.
    std::vector<std::string> parts;
    // The 504 characters make 72 reads of 7. The decoder has to remember between reads that it is
    // dropping a sequence, since most reads hold nothing but digits that look like typed text.
    for (std::size_t i = 0; i < flood.size(); i += 7)
        parts.push_back(flood.substr(i, 7));
    EXPECT_EQ(Keys(DecodeParts(parts)), (std::vector<Key>{{'z', 0x2C, ""}}));
    // An X10 report is "\x1b[M" and three more bytes, and "\x1b[B" is exactly three bytes long.
    // Taking them blindly would eat the Down key.
    EXPECT_EQ(Keys(DecodeParts({"\x1b[M", "\x1b[B"})), (std::vector<Key>{{0, 0x50, ""}}));
}

// Keys as one text: a pasted character as itself (it must carry no modifier), a typed
// one in brackets ("[q]"), an extended key as its scan code ("<50>").
std::string Text(const std::vector<Event>& events)
{
    std::string t;
    for (const Event& e : events) {
        if (e.kind != Event::Kind::Key)
            continue;
        char buf[16];
        // Tested first so that pasted text is never bracketed. The two checks inside hold for each
        // test that uses this helper: a paste makes no extended keys and carries no modifiers.
        if (e.key.pasted) {
            EXPECT_NE(e.key.ch, 0) << "a pasted extended key";
            EXPECT_EQ(Mods(e.key.state), "") << "a pasted key with modifiers";
            // The character goes in as its code page byte, so a pasted a-umlaut appears as \x84 in
            // the expected text.
            t += static_cast<char>(e.key.ch);
        } else if (e.key.ch == 0) {
            // Two hex digits at least, so Down is written as <50>.
            std::snprintf(buf, sizeof buf, "<%02X>", e.key.scan);
            t += buf;
        } else {
            t += '[';
            t += static_cast<char>(e.key.ch);
            t += ']';
        }
    }
    return t;
}

TEST(KeyDecoderTest, BracketedPasteGivesTextNeverCommands)
{
    // The brackets a terminal puts around a paste: 200 opens it and 201 closes it.
    const std::string b = "\x1b[200~", e = "\x1b[201~";
    const struct {
        const char* what;
        std::vector<std::string> parts;
        // Written in the notation of Text. "[q]Ab![q]" is a typed q, the pasted "Ab!" and another
        // typed q, so the string shows where the paste begins and ends.
        std::string text;
    } cases[] = {
        {"plain text", {b + "hello" + e}, "hello"},
        {"keys around it are typed", {"q" + b + "Ab!" + e + "q"}, "[q]Ab![q]"},
        {"a trailing line break is dropped", {b + "ls -la\r\n" + e}, "ls -la"},
        {"line breaks and tabs become one blank", {b + "\na\r\nb\n\n\rc\td" + e}, "a b c d"},
        {"control bytes and Del are no text", {b + "a\x03\x7f\x08" "b\x1a" + e + "\x03"}, "ab[\x03]"},
        {"UTF-8 in the code page", {b + "\xc3\xa4\xe2\x82\xac." + e}, "\x84."},  // the euro sign is not in 437
        {"a pasted Esc sequence is text", {b + "ab\x1b[Bc\x1bOPd\x1b" + e + "q"}, "ab[BcOPd[q]"},
        {"a pasted opening bracket is text", {b + "a" + b + "b" + e + "q"}, "a[200~b[q]"},
        {"the closing bracket alone is nothing", {e + "x"}, "[x]"},
        {"an empty paste", {b + e + "q"}, "[q]"},
        {"cut in the opening bracket", {"\x1b[20", "0~ab" + e}, "ab"},
        {"cut in the closing bracket", {b + "ab\x1b[2", "01~q"}, "ab[q]"},
        {"cut after Esc of the closing bracket", {b + "ab\x1b", "[201~q"}, "ab[q]"},
        {"cut in a UTF-8 character", {b + "\xc3", "\xa4" + e}, "\x84"},
        {"cut between the text and a line break", {b + "a\r", "\nb" + e}, "a b"},
        {"a closing bracket that never comes", {b + "abc"}, "abc"},
    };
    // In the cut cases an unfinished "\x1b[2" or "\x1b" has to be held until the next read shows
    // whether it is the closing bracket. A line break at the end of a read is likewise open: "a\r"
    // and "\nb" give one blank, not two, and a break at either end of the paste gives none.
    for (const auto& c : cases)
        EXPECT_EQ(Text(DecodeParts(c.parts)), c.text) << c.what;
}

TEST(KeyDecoderTest, AnUnterminatedPasteEndsAtItsBounds)
{
    // The paste waits for no pause (nothing is incomplete) and ends after a gap.
    Decoder d;
    d.Feed("\x1b[200~ab", 1000);
    EXPECT_TRUE(d.Pasting());
    // Nothing is pending that the Esc pause could settle, although the paste is still open.
    // Pasting and Incomplete are separate questions for a caller.
    EXPECT_FALSE(d.Incomplete());
    // A gap of exactly kPasteGapMs still belongs to the paste.
    d.Feed("cd", 1000 + keydecode::kPasteGapMs);
    EXPECT_TRUE(d.Pasting());
    // The gap counts from the last read and not from the opening bracket: this read comes
    // kPasteGapMs + 1 after "cd", so the paste is over and "ef" is typed.
    d.Feed("ef", 1000 + 2 * keydecode::kPasteGapMs + 1);
    EXPECT_FALSE(d.Pasting());
    std::vector<Event> events;
    Event ev;
    while (d.Next(ev))
        events.push_back(ev);
    // The pasted letters stand bare, while the two that came after the gap are in brackets as
    // typed keys.
    EXPECT_EQ(Text(events), "abcd[e][f]");

    // A closing bracket cut off by the gap is dropped with the paste.
    d.Feed("\x1b[200~ab\x1b[20", 10000);
    // Even a half-received closing bracket does not count as incomplete, because inside a paste
    // the gap decides and not the Esc pause.
    EXPECT_FALSE(d.Incomplete());
    d.Feed("q", 10000 + keydecode::kPasteGapMs + 1);
    events.clear();
    while (d.Next(ev))
        events.push_back(ev);
    // The held "\x1b[20" appears neither as pasted nor as typed text.
    EXPECT_EQ(Text(events), "ab[q]");

    // A paste longer than the bound keeps its first kMaxPasteKeys characters; what
    // follows the closing bracket is typed.
    const std::string text(keydecode::kMaxPasteKeys + 100, 'x');
    // The text is cut at 3000, so the bound must count over reads and not start again with each.
    // substr would throw for a text shorter than 3000, so kMaxPasteKeys must not fall below 2900.
    const std::string got = Text(DecodeParts({"\x1b[200~" + text.substr(0, 3000), text.substr(3000) + "\x1b[201~q"}));
    // The 100 characters beyond the bound are dropped, yet the decoder still has to look for the
    // closing bracket among them, or the "q" would be dropped too.
    EXPECT_EQ(got, std::string(keydecode::kMaxPasteKeys, 'x') + "[q]");
}

}  // namespace
