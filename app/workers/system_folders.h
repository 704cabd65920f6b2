// Removal of the folders the scan leaves out, at the root of a drive, with
// the messages and the question before a complete save.
#pragma once
#include <cstdint>

int32_t RemoveSystemFolders();
// Command 114: asks once, naming the folders that will go, then removes them.
int32_t AskAndRemoveSystemFolders();
int32_t ConfirmSystemFolderRemoval();
