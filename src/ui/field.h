// The field editor: every text the user types into a dialog is edited in place in a
// fixed-size buffer owned by the caller. The buffer's length when editing starts is the
// editable length; the editor never lengthens or shortens it (callers pad with blanks).
//
// A field mask is a text of codes, in any order ("@" followed by an unknown character
// is ignored):
//   "@!"  typed letters are upper-cased (UpperChar)
//   "@9"  digits are accepted
//   "@X"  letters are accepted (A..Z, a..z, the umlauts and 0xE1)
//   "@B"  no blanks: Blank is ignored, Right and Ctrl+Right do not run into blanks
//   "@C"  the first key that is not a navigation key blanks the field first
//   "@D"  date DD.MM.YY, "." at positions 2 and 5, digits checked per position
//   "@T"  time HH.MM.SS, "." at positions 2 and 5, hours 0..2x, minutes 0..5x
//   "@H"  hidden: shown as blanks, nothing typed is echoed
//   "@N"  number: digits only, a first digit or "-" blanks the field, right-aligned
//         when editing ends, a blank field becomes "0"
//   "@U"  unsigned number bound to a 32-bit value (AddNumberField); as "@N"
//   "@I"  signed number bound to a 32-bit value; as "@N", plus "-" where everything
//         to its left is blank
//   "@L"  check box: implies "@!"; Blank toggles " "/"X", Y or X sets "X", N sets " ",
//         a click toggles it
//   "@Snnn" display width (up to 3 digits); the field scrolls over a longer text
//   "$..." every character after "$" to the end of the mask is accepted
// With no "$" set, no "@9", no "@X" and not numeric, every character from 0x20 up is
// accepted. Characters that a field does not accept are ignored without a sound.
#pragma once

#include "console/input.h"  // KeyCode

// The insert/overwrite state shared by every field and the rest of the program
// (0 = overwrite, the start value).
extern int InsertMode;

// Returns the opposite of mode and sets the cursor shape for it: insert mode a tall
// cursor (scan lines 6..14 colour, 3..14 monochrome), overwrite mode a low one
// (11..14 colour, 9..14 monochrome). The caller stores the result in InsertMode.
int ToggleInsert(int mode);

// Edits text at (row, col) under mask as field fieldNumber of the current form (see
// ui/form.h; outside a form there are no buttons, no key handler and no other fields).
// Returns the key that ended editing: 13, 9, 27, Up 328, Down 336 (only when the form
// has more than one field), Ctrl+End 373, Ctrl+Home 375, 0 after a click on another
// field of the form (which has become the form's current field), or the negative value
// of the form's key handler. The edited text stays in the buffer also after Esc.
KeyCode EditField(char* text, int row, int col, const char* mask, int fieldNumber);

// Blanks every character of a date or time text but "." and redraws it at (row, col)
// in the current attribute.
void ClearDateField(char* text, int row, int col);
