// The confirmation switches of the file operations: the global switch (Alt+C, shown in
// the status panel as "Confirm:") and the per-batch "Rest without confirm" state.
#pragma once

#include "panel/commands.h"

// The copy, move and delete commands ask only while it is on. Starts on.
extern bool ConfirmOn;
// 1 while the files of a batch are still confirmed one by one; "Rest without confirm"
// sets it to 0 for the rest of that batch.
extern int BatchConfirm;

// The switches as at start-up.
void ResetFileops();
// The file panel's rows of the file operations.
CommandTable FileopsCommands();
// Whether the file panel's Confirm entry shows its check mark.
bool ConfirmSetting();
