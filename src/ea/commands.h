// The file panel's rows of the EA commands: X (the EA viewer of the cursor entry) and
// Alt+Z (its Extended File Info; "Z" reaches the panel as Alt+Z).
#pragma once

#include "panel/commands.h"

CommandTable EaCommands();
