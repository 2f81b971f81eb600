// Status boxes and progress windows of long operations.
//
// A status box ("Please Wait...", "Sorting Data...") is drawn once and left on screen
// while the work runs; the caller saved the screen before and restores it afterwards.
// A progress window has a title and, for most kinds, a Cancel button; the operation
// writes its state into it with the window-relative calls of console/window.h.
//
// Cancel protocol: between steps an operation calls EscPending() (an Esc anywhere in
// the typed-ahead keys, which are then discarded) and CancelClicked(ProgressButtons)
// (the oldest mouse event, when it is a click on Cancel). Either 1 stops it; it then
// closes its window. Nothing waits for the button: the operation runs until it polls.
//
// Each kind has one global window pointer, set while that window is open; at most one
// window of a kind is open at a time, and different kinds nest ("Last Match" over
// "File Find"). Closing does not restore the screen under the window: the calling mode
// redraws its own screen afterwards.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/window.h"

struct Button;  // ui/box.h

// The Cancel button (" ~Cancel~ ", key 27) of the most recently opened progress window
// that has one; null while none is open.
extern Button* ProgressButtons;

// The windows of each kind while open (else null).
extern Window* DeletingWindow;
extern Window* LastMatchWindow;
extern Window* FileFindWindow;
extern Window* TextSearchWindow;
extern Window* CopyingWindow;
extern Window* ComparingWindow;
extern Window* ProgressWindow;

// Each progress window routine: open 1 builds, draws and returns the window (its area
// saved with WinSaveArea); any other value closes and frees it and its button and
// returns null. Closing a kind that is not open does nothing.
//                      title               top, left   width, height  frame, buttons
Window* DeletingBox(int open);    // "Deleting"          centred     60, 9   double, shadow, Cancel
Window* LastMatchBox(int open);   // "Last Match"        9, 5        68, 9   single, scrolls up; bright white on blue
Window* FileFindBox(int open);    // "File Find"         3, 2        74, 19  double, shadow, Cancel
Window* TextSearchBox(int open);  // "Text Search"       centred     74, 8   double, shadow, Cancel
Window* CopyingBox(int open);     // "Copying File(s)"   centred     74, 11  double, shadow, Cancel
Window* ComparingBox(int open);   // "Comparing Files"   centred     70, 11  double, shadow, Cancel
// "title" centred, 64 x 8, double frame, shadow, Cancel; also clears the key bar and
// puts the menu bar's colours back.
Window* ProgressBox(int open, std::string_view title);

// Status box of text, "||" and "Please Wait..." (only "Please Wait..." for an empty
// text) in attr; then clears the key bar and restores the menu-bar colours. Returns at
// once.
void ShowPleaseWait(std::string_view text, std::uint8_t attr);
// Status box "Sorting Data..." on the cyan background entry. Returns at once.
void ShowSortingData();
