// The state the file operations share across the files of one command (a batch): the
// global confirmation switch (Alt+C, shown in the status panel as "Confirm:"), the
// per-batch "Rest without confirm" state, and the copy engine's running figures.
#pragma once

#include <cstdint>

// The copy, move and delete commands ask only while it is on. Starts on.
extern bool ConfirmOn;
// 1 while the files of a batch are still confirmed one by one; "Rest without confirm"
// sets it to 0 for the rest of that batch. Every command that acts on several entries
// sets it back to 1 when it starts (so do delete and rename of a single entry).
extern int BatchConfirm;

// The figures of the copies of one batch, shown in the "Copying File(s)" window.
struct CopyStatsRecord {
    std::uint64_t batchBytes = 0;  // bytes written since the batch began ("Total:")
    std::uint64_t rateBytes = 0;   // bytes written since the current rate window began
    std::uint32_t rateStart = 0;   // DosMilliseconds() when the current rate window began
};
extern CopyStatsRecord CopyStats;

// Begins a batch of copies: the totals start at 0 and the rate window now. Called by
// the command that owns the batch (the copy dialog, Get File(s)) before its first
// file; a tree copy inside that command's batch does not call it again.
void BeginCopyBatch();

// The switches, figures and texts of the file operations as at start-up (also the
// targets of copy and move, fileops/transfer.h, and LastDeleteDir, fileops/delete.h).
void ResetFileops();
// Whether the file panel's Confirm entry shows its check mark.
bool ConfirmSetting();
