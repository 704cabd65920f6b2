// Removal of what a Mac leaves on a drive (the scan marks it), with the
// question, the messages and the status text.
#pragma once
#include <cstdint>

#include "ops/progress.h"

// Command 130, on a worker: asks once, naming how many files and folders go
// and their size, then removes them, the window busy and a bar showing how far.
uint32_t MacLeftoversWorker(intptr_t parameter);
// Removes every marked entry from the disk, the table and the tree, a step
// of progress each; says in status part 0 what went. 0 when a delete failed
// (the user was told).
int32_t RemoveMacLeftovers(const Progress& progress);
// The marked entries, as the questions name them: how many files and
// folders, and their size on disk.
void DescribeMacLeftovers(char16_t* out, int units);
