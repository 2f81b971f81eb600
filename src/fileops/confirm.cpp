/*
 * Defines the state the file operations share, and resets it per batch or entirely.
 */
#include "fileops/confirm.h"

#include "fileops/delete.h"
#include "fileops/transfer.h"
#include "os2/dosproc.h"

bool ConfirmOn = true;
int BatchConfirm = 1;
CopyStatsRecord CopyStats;

void BeginCopyBatch()
{
    // This also zeroes rateStart, so the clock must be stored after it.
    CopyStats = CopyStatsRecord{};
    CopyStats.rateStart = DosMilliseconds();
}

void ResetFileops()
{
    ConfirmOn = true;
    BatchConfirm = 1;
    // Unlike BeginCopyBatch, this leaves rateStart at 0.
    CopyStats = CopyStatsRecord{};
    LastCopyTarget.clear();
    LastCopySource.clear();
    LastMoveTarget.clear();
    CopySourceName.clear();
    LastDeleteDir.clear();
}

bool ConfirmSetting() { return ConfirmOn; }
