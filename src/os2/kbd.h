// Keyboard calls (Kbd*) of the OS/2 layer. Terminal input is decoded into the OS/2
// pair (character, PC/AT scan code): extended keys give character 0 (or 0xE0) and the
// scan code. Binary mode is the terminal's raw mode; ASCII mode the user's own mode.
#pragma once

#include <cstdint>

#include "os2/os2def.h"

using HKBD = std::uint16_t;

// Shift state bits (fsState).
enum : std::uint16_t {
    KBDSTF_RIGHTSHIFT = 0x0001,
    KBDSTF_LEFTSHIFT = 0x0002,
    KBDSTF_CONTROL = 0x0004,
    KBDSTF_ALT = 0x0008,
    KBDSTF_SCROLLLOCK_ON = 0x0010,
    KBDSTF_NUMLOCK_ON = 0x0020,
    KBDSTF_CAPSLOCK_ON = 0x0040,
    KBDSTF_INSERT_ON = 0x0080,
    KBDSTF_LEFTCONTROL = 0x0100,
    KBDSTF_LEFTALT = 0x0200,
    KBDSTF_RIGHTCONTROL = 0x0400,
    KBDSTF_RIGHTALT = 0x0800,
};

// Status bits of KbdKeyInfo::fbStatus.
enum : std::uint8_t {
    KBDTRF_EXTENDED_CODE = 0x02,  // chChar 0 or 0xE0: an extended key, chScan tells which
    // Ours: the character was pasted (the terminal's bracketed paste), not typed. It is
    // text for the input field with the focus, never a command: a pasted "q" is no
    // Quit, and pasted text carries no Enter, Esc or control key (line breaks and tabs
    // come as blanks) and no shift state.
    KBDTRF_PASTED = 0x10,
    KBDTRF_FINAL_CHAR_IN = 0x40,  // a complete character was read
};

struct KbdKeyInfo {
    std::uint8_t chChar = 0;
    std::uint8_t chScan = 0;
    std::uint8_t fbStatus = 0;   // KBDTRF_* bits
    std::uint8_t bNlsShift = 0;
    std::uint16_t fsState = 0;   // shift state when the key came
    std::uint32_t time = 0;      // milliseconds
};

enum : std::uint16_t { IO_WAIT = 0, IO_NOWAIT = 1 };

// Input mode bits of KbdInfo::fsMask.
enum : std::uint16_t {
    KEYBOARD_ECHO_ON = 0x0001,
    KEYBOARD_ECHO_OFF = 0x0002,
    KEYBOARD_BINARY_MODE = 0x0004,
    KEYBOARD_ASCII_MODE = 0x0008,
    KEYBOARD_MODIFY_STATE = 0x0010,
};

struct KbdInfo {
    std::uint16_t cb = 10;
    std::uint16_t fsMask = KEYBOARD_ASCII_MODE | KEYBOARD_ECHO_ON;
    std::uint16_t chTurnAround = 13;
    std::uint16_t fsInterim = 0;
    std::uint16_t fsState = 0;  // shift state: real where the terminal reports it, else inferred
};

// IO_NOWAIT returns the oldest waiting key at once (fbStatus without
// KBDTRF_FINAL_CHAR_IN when none waits), so a caller empties a burst (300 Downs, a
// pasted text) by calling it until no key comes. Up to 8192 keys wait; beyond that
// the oldest are dropped.
APIRET KbdCharIn(KbdKeyInfo& key, std::uint16_t wait, HKBD hkbd = 0);
APIRET KbdGetStatus(KbdInfo& info, HKBD hkbd = 0);
// Takes the first waiting key with this character and scan code out of the queue,
// wherever it waits (found tells whether there was one): a key that must act at once,
// such as Alt+X, need not wait behind a burst of keys typed or pasted before it.
APIRET KbdTakeWaitingKey(std::uint8_t ch, std::uint8_t scan, bool& found, HKBD hkbd = 0);
APIRET KbdSetStatus(const KbdInfo& info, HKBD hkbd = 0);
APIRET KbdOpen(HKBD& hkbd);
APIRET KbdClose(HKBD hkbd);
APIRET KbdGetFocus(std::uint16_t wait, HKBD hkbd);
APIRET KbdFreeFocus(HKBD hkbd);
