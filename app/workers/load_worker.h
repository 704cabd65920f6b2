// Loading the target into the entry table, on a worker thread.
#pragma once
#include <cstdint>

uint32_t LoadWorker(intptr_t parameter);
// Empties the table and its views.
void ClearEntryTable();
