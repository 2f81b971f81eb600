// Buttons and button rows: the clickable labels of boxes, dialogs, progress windows and
// key bars. A list of buttons is a chain; LayoutButtons places and draws a row,
// ButtonHit turns a key or a click into the key of the button it chose.
//
// Label markup: a label is shown without its "~"; the characters from the first "~" to
// the second are drawn in the hotkey colour (with a single "~" only the character after
// it). The markup is for display only: the key a button yields is stored in the button.
#pragma once

#include <cstdint>
#include <string>

#include "console/input.h"

// ---- Buttons -------------------------------------------------------------------------

enum : std::uint16_t { BF_DEFAULT = 0x02 };  // chosen by Enter, drawn with a double frame

// One button or key-bar item; a list is a chain of them.
struct Button {
    Button* prev = nullptr;
    Button* next = nullptr;
    std::int16_t row = 0;      // screen row of the label
    std::int16_t col = 0;      // column of the label when the row is not distributed
    std::int16_t width = 0;    // visible label + 2 x horizontal padding (+ 2 framed); LayoutButtons
    std::int16_t top = 0;      // the rectangle a click must hit; LayoutButtons
    std::int16_t left = 0;
    std::int16_t bottom = 0;
    std::int16_t right = 0;
    std::string label;         // private copy, with "~" markup
    KeyCode key = 0;           // 0: a key-bar item acting through the arrows of its label
    std::uint16_t flags = 0;   // BF_DEFAULT
};

// Creates a button (from GetSegMem) and links it after listEnd (null: a new list).
Button* AddButton(Button* listEnd, const char* label, KeyCode key, int row, int col, std::uint16_t flags);
// Releases every button of the list that button belongs to (null: nothing).
void FreeButtons(Button* button);

// Button styles: 1 AttrWindow with a bright hotkey, 2 red, 4 AttrButton/AttrButtonHot,
// 8 green. Any other number leaves the current colours.
void SetButtonStyle(int style);

// Options of LayoutButtons.
enum : std::uint16_t {
    BL_FRAMED = 0x01,      // each button in a frame (double for the default button)
    BL_DISTRIBUTE = 0x04,  // spread evenly over columns left .. 80 - left, centred on 40
};
// Computes every button's width and rectangle and draws the row in the current style.
void LayoutButtons(Button* first, int left, int vPadding, int hPadding, std::uint16_t options);

// Interprets key or mouse event against the list: Enter becomes the default button's
// key; a press on a button follows the pointer until release (the button lights up
// while the pointer is on it) and yields its key when released on it; a key-less item
// yields the cursor key of the arrow under the pointer. key is replaced accordingly.
void ButtonHit(Button* first, KeyCode& key, const MouseEvent& event);
// 1 when the event's row lies in top..bottom and its column in left..right.
int PointInRect(const MouseEvent& event, int top, int left, int bottom, int right);

