// The key decoder: terminal bytes to (character, scan code, shift state) and mouse
// records, with the sequences tmux and xterm send.
#include <gtest/gtest.h>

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
    int ch;
    int scan;
    std::string mods;
    bool operator==(const Key&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Key& k)
{
    return os << "{0x" << std::hex << k.ch << ", 0x" << k.scan << std::dec << ", \"" << k.mods << "\"}";
}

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
    d.Advance(now + keydecode::kEscPauseMs + 1);
    std::vector<Event> events;
    Event e;
    while (d.Next(e))
        events.push_back(e);
    return events;
}

std::vector<Key> Keys(const std::vector<Event>& events)
{
    std::vector<Key> keys;
    for (const Event& e : events)
        if (e.kind == Event::Kind::Key)
            keys.push_back({e.key.ch, e.key.scan, Mods(e.key.state)});
    return keys;
}

std::vector<Key> Decode(const std::string& bytes)
{
    return Keys(DecodeParts({bytes}));
}

struct KeyCase {
    const char* what;
    std::string bytes;
    std::vector<Key> keys;
};

TEST(KeyDecoderTest, TmuxAndXtermKeySequences)
{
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
        {"Ctrl+Alt+x", "\x1b\x18", {{0, 0x2D, "CA"}}},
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
    for (const KeyCase& c : cases)
        EXPECT_EQ(Decode(c.bytes), c.keys) << c.what;
}

TEST(KeyDecoderTest, SequencesSplitOverReads)
{
    const struct {
        const char* what;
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
    for (const auto& c : cases)
        EXPECT_EQ(Keys(DecodeParts(c.parts)), c.keys) << c.what;
}

TEST(KeyDecoderTest, LoneEscWaitsForThePause)
{
    Decoder d;
    d.Feed("\x1b", 100);
    Event e;
    EXPECT_FALSE(d.Next(e));
    EXPECT_TRUE(d.Incomplete());
    EXPECT_EQ(d.Deadline(), 100 + keydecode::kEscPauseMs);
    d.Advance(100 + keydecode::kEscPauseMs - 1);
    EXPECT_FALSE(d.Next(e));
    d.Advance(100 + keydecode::kEscPauseMs);
    ASSERT_TRUE(d.Next(e));
    EXPECT_EQ(e.key.ch, 27);
    EXPECT_EQ(e.key.scan, 0x01);
    EXPECT_FALSE(d.Incomplete());

    // Esc and then a letter after the pause: two keys, not Alt.
    d.Feed("\x1b", 200);
    d.Feed("x", 200 + keydecode::kEscPauseMs + 5);
    std::vector<Key> keys;
    while (d.Next(e))
        keys.push_back({e.key.ch, e.key.scan, Mods(e.key.state)});
    EXPECT_EQ(keys, (std::vector<Key>{{27, 0x01, ""}, {'x', 0x2D, ""}}));
}

struct Mouse {
    int fs;
    int row;
    int col;
    std::string mods;
    bool operator==(const Mouse&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Mouse& m)
{
    return os << "{0x" << std::hex << m.fs << std::dec << ", " << m.row << ", " << m.col << ", \"" << m.mods << "\"}";
}

TEST(KeyDecoderTest, SgrMouseReports)
{
    const struct {
        const char* what;
        std::string bytes;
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
        EXPECT_EQ(mice, c.mice) << c.what;
        EXPECT_EQ(Keys(events), c.keys) << c.what;
    }
}

TEST(KeyDecoderTest, InferredShiftHoldsUntilAnUnshiftedKeyOrTheTimeOut)
{
    Decoder d;
    d.Feed("A", 1000);
    EXPECT_TRUE(d.ShiftState(1000) & KBDSTF_LEFTSHIFT);
    EXPECT_TRUE(d.ShiftState(1000 + keydecode::kShiftHoldMs - 1) & KBDSTF_LEFTSHIFT);
    EXPECT_FALSE(d.ShiftState(1000 + keydecode::kShiftHoldMs) & KBDSTF_LEFTSHIFT);
    d.Feed("B", 3000);
    d.Feed("b", 3010);
    EXPECT_FALSE(d.ShiftState(3010) & KBDSTF_LEFTSHIFT);
    EXPECT_FALSE(d.RealShiftState());
}

TEST(KeyDecoderTest, KittyModifierEventsGiveTheRealShiftState)
{
    Decoder d;
    // Left Shift pressed, "A" with Shift, left Shift released.
    d.Feed("\x1b[57441;2u", 10);
    EXPECT_TRUE(d.RealShiftState());
    EXPECT_TRUE(d.ShiftState(10) & KBDSTF_LEFTSHIFT);
    d.Feed("\x1b[97;2u", 20);
    EXPECT_TRUE(d.ShiftState(5000) & KBDSTF_LEFTSHIFT);  // held: no time-out
    d.Feed("\x1b[57441;1:3u", 30);
    EXPECT_FALSE(d.ShiftState(30) & (KBDSTF_LEFTSHIFT | KBDSTF_RIGHTSHIFT));
    // Right Shift.
    d.Feed("\x1b[57447;2u", 40);
    EXPECT_TRUE(d.ShiftState(40) & KBDSTF_RIGHTSHIFT);
    // Only the "A" made a key; a release of a key makes none.
    d.Feed("\x1b[97;1:3u", 50);
    Event e;
    std::vector<Key> keys;
    while (d.Next(e))
        if (e.kind == Event::Kind::Key)
            keys.push_back({e.key.ch, e.key.scan, Mods(e.key.state)});
    EXPECT_EQ(keys, (std::vector<Key>{{'A', 0x1E, "S"}}));
}

TEST(KeyDecoderTest, OverlongSequencesAreDroppedWithoutLosingLaterKeys)
{
    std::string flood = "\x1b[";
    flood += std::string(500, '1');
    flood += "~z";
    EXPECT_EQ(Decode(flood), (std::vector<Key>{{'z', 0x2C, ""}}));
}

}  // namespace
