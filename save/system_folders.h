// Removal of the folders the scan leaves out, at the root of a drive.
#pragma once
#include <cstdint>

int32_t DeleteTree(const char16_t* parentPath, const char16_t* name);
int32_t RemoveSystemFolders();
int32_t ConfirmSystemFolderRemoval();
