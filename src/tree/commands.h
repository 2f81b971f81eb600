// The tree's rows of the file panel's command table (Alt+T, F9) and the routines the
// program installs for the lower floors: the tree picker of the path dialogs and the
// forgetting of a drive's tree.
#pragma once

#include "panel/commands.h"

CommandTable TreeCommands();
