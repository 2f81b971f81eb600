// The file panel's rows of the file operations: copy, move and get (C, Ctrl+C, M,
// Ctrl+M, G), delete (D, Ctrl+D), rename (R), attributes (A, Ctrl+A), case (F7,
// Shift+F7, Ctrl+F7), Make Directory (F8) and the Confirm switch (Alt+C).
#pragma once

#include "panel/commands.h"

CommandTable FileopsCommands();
