// Pieces of the input threads that work without a keyboard, a mouse or a clock, so that
// the tests can drive them one key or one event at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/input.h"
#include "os2/kbd.h"

// Creates the semaphores and the wait list on first use; unlike InitEventQueues it
// never empties a queue, so a thread started later loses no key typed ahead.
void EnsureEventQueues();

// A GetEvent filter text, parsed.
struct KeyFilter {
    bool upper = false;    // "@!"
    bool digits = false;   // "@9"
    bool letters = false;  // "@X"
    bool hasSet = false;   // "$"
    std::string accepted;  // the characters after "$"
    bool Restricting() const { return digits || letters || hasSet; }
};
KeyFilter ParseKeyFilter(std::string_view filter);
// The key code a queued key (character, scan code) gives under the filter, or -1 when
// the filter drops it.
int FilterKey(const KeyFilter& filter, std::uint8_t ch, std::uint8_t scan);
// The code of a queued key: 256 + scan for character 0 or 0xE0 with a scan code, else
// the character.
KeyCode KeyCodeOf(std::uint8_t ch, std::uint8_t scan);

// What KbdThread does with a key it read: the Ctrl+M rule, the activity flags,
// queueing (Alt+X clears Running instead) and the wake-up of the main thread. Returns
// true for Alt+X.
bool KeyArrived(const KbdKeyInfo& key);
// What MouEventThread does with one event it read: queueing, the button and position
// flags and double-click recognition, then the wake-up of the main thread. state: the KBDSTF_* bits that
// came with the event.
void MouseEventArrived(const MouseEvent& event, std::uint16_t state = 0);
// Forgets the last press (as at thread start).
void ResetClickState();

// One clock update of DateTimeThread: the text at row 0, column 63 in the attribute of
// (0, 63), or of (0, 65) when (0, 64) differs from (0, 63).
void ClockTick();

// The pointer position the mouse subsystem reports; false without an open mouse.
bool MousePointerPosition(int& row, int& col);

// The scale factors ChangeMouseSpeed sets for key from the current ones.
MouseScaleRecord NextMouseScale(MouseScaleRecord current, KeyCode key);

// Number of entries in each queue (for tests).
int KeyQueueCount();
int MouseQueueCount();
