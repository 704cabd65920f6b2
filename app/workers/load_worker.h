// Loading the target into the entry table, on a worker thread.
#pragma once
#include <cstdint>

uint32_t LoadWorker(intptr_t parameter);
// After a save of the folder at index (not the root): that folder is read
// again from disk and shown, every other folder kept as the user left it,
// its unsaved edits still marked. When it cannot be read whole, the table
// keeps the order just written there, and what could not be read is named.
// Runs on the save's thread, with its progress bar.
void ReloadSavedFolder(int32_t index);
// Empties the table and its views.
void ClearEntryTable();
