// The file panel's row of File Find: Ctrl+S.
#pragma once

#include "panel/commands.h"

CommandTable FindCommands();
