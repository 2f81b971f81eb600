// The questions of the file operations: a box with a text and a row of standard
// buttons (SB_* of ui/box.h), over whatever progress box is open, which is shown again
// afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "console/keys.h"

// Shows text in a box at least width x height in attr with the buttons of mask, the
// one of defaultBit the default, and waits for the answer. Keys typed before the box
// do not answer it. Returns the key of the button chosen ('Y', 'R', 'N', 27, ...).
KeyCode AskQuestion(const std::string& text, std::uint8_t attr, int width, int height, std::uint16_t mask,
                    std::uint16_t defaultBit);
