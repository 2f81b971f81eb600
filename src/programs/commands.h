// The file panel's rows of the program commands: executing files and programs, the
// command processor, Jump to directory, the external editor and its name.
#pragma once

#include "panel/commands.h"

CommandTable ProgramCommands();
