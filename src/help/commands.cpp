// The file panel's row of the help: F1, typed or chosen in the Help menu.
#include "help/help.h"

namespace {

void CmdHelp() { ShowHelp(); }

constexpr Command Rows[] = {
    {KEY_F1, When::Always, CmdHelp},
};

}  // namespace

CommandTable HelpCommands() { return Rows; }
