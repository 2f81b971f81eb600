#include "fileops/confirm.h"

bool ConfirmOn = true;
int BatchConfirm = 1;

void ResetFileops()
{
    ConfirmOn = true;
    BatchConfirm = 1;
}

bool ConfirmSetting() { return ConfirmOn; }

namespace {

void CmdConfirm()
{
    ConfirmOn = !ConfirmOn;
    NeedRedraw = true;
}

constexpr Command Rows[] = {
    {KEY_ALT_C, When::Always, CmdConfirm},
};

}  // namespace

CommandTable FileopsCommands() { return Rows; }
