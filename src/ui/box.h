// Message and confirmation boxes and the button rows they (and dialogs, progress boxes
// and key bars) are built from.
//
// Box text markup: a box text is one string; each "|" ends a line, so "||" leaves an
// empty line. A line holds at most 70 characters: a longer run is cut and continues on
// the next line, the cut marked with 0x1A in the last interior column of the cut line
// and in the first interior column of the continuation.
//
// Label markup: a label is shown without its "~"; the characters from the first "~" to
// the second are drawn in the hotkey colour (with a single "~" only the character after
// it). The markup is for display only: the key a button yields is stored in the button.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

// ---- Standard buttons (Button, LayoutButtons and ButtonHit: console/button.h) ------------

// Standard buttons, created in this order from the bits of a mask.
enum : std::uint16_t {
    SB_YES = 0x01,      // 89
    SB_EXECUTE = 0x02,  // 13
    SB_REST = 0x04,     // 82 "Rest without confirm" (StdButtons only)
    SB_OK = 0x08,       // 13
    SB_NO = 0x10,       // 78
    SB_COMPARE = 0x20,  // 67 (StdButtons only)
    SB_CANCEL = 0x40,   // 27
};
// The buttons of mask on row, the one of defaultBit marked BF_DEFAULT, in style, laid
// out framed and distributed from left with no padding. Returns the first button.
Button* StdButtons(std::uint16_t mask, std::uint16_t defaultBit, int style, int row, int left);
// The same buttons with the labels of window button rows, at row 0 and not drawn
// (WinDraw lays them out).
Button* StdButtonsUnplaced(std::uint16_t mask, std::uint16_t defaultBit);

// Waits until a button is chosen (a letter chooses the button with that key, Enter the
// default one) or Esc; returns the key.
KeyCode WaitButton(Button* first);
// Yes, No and Cancel (with Rest without confirm) on row in style: flushes both input
// queues, waits, frees. Return 89, 78 or 27 (82).
KeyCode AskYesNoCancel(int row, std::uint16_t defaultBit, int style);
KeyCode AskYesRestNoCancel(int row, std::uint16_t defaultBit, int style);
// Execute (default) and Cancel in style 4; the caller waits and frees.
Button* ExecCancelButtons(int row, int left);

// ---- Boxes ---------------------------------------------------------------------------------

// A dialog window: centred, double frame and shadow, the window colour, buttons (laid out
// in style 4 on its bottom rows), opened and drawn. The caller fills it and closes it.
Window* OpenDialog(std::string_view title, int width, int height, Button* buttons);

struct BoxRect {
    std::int16_t top = 0;
    std::int16_t left = 0;
    std::int16_t bottom = 0;
    std::int16_t right = 0;
};

// Draws a box with text and returns at once; it stays until something draws over it
// (the caller restores the screen). Width and height 0 fit the box to the text.
void ShowMessage(const char* text, std::uint8_t attr, int width, int height);
// A box that fits the text, at least minWidth x minHeight, with room below the text for
// buttons (at bottom - 3 or bottom - 2) or fields; its rectangle goes to rect.
void FormBox(const char* text, std::uint8_t attr, int minWidth, int minHeight, BoxRect& rect);
// A box with an OK button; waits; restores the screen. Returns 13 or 27.
KeyCode MessageOK(const char* text, std::uint8_t attr);
// "Continue ?" with Yes (default), No, Cancel; 1 for Yes, else 0.
int AskContinue();
// text with Yes, No, Cancel; restores the screen; 89, 78 or 27.
KeyCode AskYesNo(const char* text, std::uint16_t defaultBit, std::uint8_t attr, int style);

// Mode bits of ErrorBox.
enum : std::uint16_t {
    EB_CONTINUE = 0x01,  // append "Continue ?" and ask Yes/No
    EB_RETRY = 0x02,     // append "Retry ?" and ask Yes/No
};
// The error box for an operating-system return code: beeps, shows text (when not
// blank), the system's text for rc and the question of mode, the code on the bottom
// border; waits; restores the screen. Returns the key (13, 89, 78 or 27); 0 without a
// box for rc <= 0 and for rc 18 (no more files).
KeyCode ErrorBox(int rc, const char* text, std::uint16_t mode);

// Shows message number of file 2 (base/messages.h) in the message box, after caption
// and "||" when the caption is not empty; attr 0 means AttrError. A message that cannot
// be retrieved shows "Undetermined Error" in AttrError instead. Returns what the box
// returns.
int ShowProgramMessage(int number, const char* caption, std::uint8_t attr);
// Message 2123 "Message text not found" in its box: what the program installs as the
// message retrieval's missing-text routine (SetMissingTextHandler).
void ShowMissingText();

// The lines of a box text after the markup rules, for box layout and tests.
struct BoxLine {
    std::string text;
    bool cutBefore = false;  // continues a line cut at 70 characters
    bool cutAfter = false;   // cut here; continues on the next line
};
std::vector<BoxLine> SplitBoxText(const char* text);
