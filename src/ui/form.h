// Forms: a set of fields on the screen with optional buttons and an optional key
// handler, and RunForm, which moves the focus between the fields. Forms nest (a dialog
// can open another): BeginForm opens a new level, EndForm (called by RunForm) closes
// it. At most FORM_MAX_LEVELS forms can be open at once.
//
// Typical use:
//   BeginForm(AttrField, AttrFieldActive, buttons, nullptr);
//   AddField(name, row, col, "@C@!@S40");     // name: caller's buffer, blank-padded
//   AddNumberField(&count, row + 2, col, 5);  // stored into count when the form ends
//   KeyCode key = RunForm(1);                 // 13, 27 or a handler's key
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/input.h"
#include "console/window.h"
#include "ui/field.h"

struct Button;  // ui/box.h

constexpr int FORM_MAX_LEVELS = 9;

// A blank-padded, NUL-terminated copy of text for an input field of length characters
// (the form edits the caller's buffer in place).
std::vector<char> FieldBuffer(const std::string& text, std::size_t length);

// One field of a form; the fields of a form are a chain in creation order.
struct FormField {
    char* text = nullptr;            // the caller's buffer (number fields: ownText)
    std::int32_t* target = nullptr;  // number fields: where the value goes at EndForm
    std::int16_t row = 0;
    std::int16_t col = 0;            // column of the first cell
    std::int16_t width = 0;          // "@S" value or text length
    std::int16_t number = 0;         // position in the form, from 1
    std::string mask;                // private copy of the mask
    FormField* next = nullptr;
    FormField* prev = nullptr;
    // Number fields only: the form-owned text and the text as first shown (a value
    // whose text was not changed is given back exactly as it came).
    std::string ownText;
    std::string shownText;
};

// Called with every key the editor reads, the field's text and its number; returns the
// key to use (possibly changed; 0 drops it). A negative result ends the form and
// RunForm returns its absolute value. A changed text is redrawn.
using FormKeyHandler = std::function<KeyCode(KeyCode key, char* text, int fieldNumber)>;

// Opens a new form level with no fields. normalAttr draws fields that are not being
// edited, editAttr the one being edited. buttons (may be null) interpret Enter and
// clicks while a field is edited; the caller keeps and frees them. Returns 0, or 1
// when FORM_MAX_LEVELS forms are open already: the level is then only counted, takes
// no fields, and its RunForm returns 27 at once.
int BeginForm(std::uint8_t normalAttr, std::uint8_t editAttr, Button* buttons,
              FormKeyHandler handler);
// Appends a field over the caller's buffer to the current form and draws it in the
// normal attribute (as blanks for "@H"). Returns the field, null outside a form.
FormField* AddField(char* text, int row, int col, const char* mask);
// Appends a number field bound to *value: width < 0 is signed ("@I") of -width
// characters, otherwise unsigned ("@U", the value read as unsigned 32). The value is
// shown right-aligned in a form-owned text; a value too wide for the field shows as
// "*" and stays unchanged unless the user types a new one.
FormField* AddNumberField(std::int32_t* value, int row, int col, int width);
// Runs the current form from field startField (1 = first) until Enter, Esc or a
// handler's negative key, ends it (EndForm) and returns the key, made positive.
KeyCode RunForm(int startField);
// Stores the number fields' texts into their targets (clamped to the 32-bit range),
// releases the fields and lowers the level.
void EndForm();

// The one-field dialog: a box with the box text (may be null or empty), the label and
// the field, Execute and Cancel. width 0 shows the whole text. Trailing blanks are
// removed from text. Returns 0 after Enter with a non-blank text, -1 after Enter with a
// blank text, otherwise the key that ended it (27 for Esc or Cancel).
int InputDialog(char* text, int width, const char* mask, const char* label, const char* boxText);

// AddField at (row, col) relative to the window's top left corner.
FormField* WinEditField(const Window* window, char* text, int row, int col, const char* mask);
