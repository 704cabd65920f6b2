// Removal of what a Mac leaves on a drive (the scan marks it), with the
// question, the messages and the status text.
#pragma once
#include <cstdint>

// Command 130: asks once, naming how many files and folders go and their
// size, then removes them.
int32_t AskAndRemoveMacLeftovers();
// Removes every marked entry from the disk, the table and the tree; says in
// status part 0 what went. 0 when a delete failed (the user was told).
int32_t RemoveMacLeftovers();
// The marked entries, as the questions name them: how many files and
// folders, and their size on disk.
void DescribeMacLeftovers(char16_t* out, int units);
