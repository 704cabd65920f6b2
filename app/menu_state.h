// Busy state and the enabling of menu commands: every command's state is
// its row's predicate (app/command_guards.h).
#pragma once
#include <cstdint>

void SetBusy(int32_t on);
// Sets every command's enabled state from its row; workers call it when
// what a predicate reads has changed.
void UpdateMenuState();
// The running work can no longer be aborted (until the next SetBusy(1)).
void DisableAbortItems();
