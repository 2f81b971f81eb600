// The file panel's rows of the drive and system commands.
#pragma once

#include "panel/commands.h"

CommandTable DiskCommands();
