#include "fileops/confirm.h"

#include "os2/dosproc.h"

bool ConfirmOn = true;
int BatchConfirm = 1;
CopyStatsRecord CopyStats;

void BeginCopyBatch()
{
    CopyStats = CopyStatsRecord{};
    CopyStats.rateStart = DosMilliseconds();
}

void ResetFileops()
{
    ConfirmOn = true;
    BatchConfirm = 1;
    CopyStats = CopyStatsRecord{};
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
