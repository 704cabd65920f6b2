// Busy state and the enabling of menu commands.
#pragma once
#include <cstdint>

void SetBusy(int32_t on);
void UpdateSaveCompleteItem();
void UpdateRemoveFoldersItem();
void UpdateRemoveMacLeftoversItem();
void DisableAbortItems();
