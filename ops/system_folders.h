// The folders the scan leaves out of the table at any depth; one directly
// in the root of a drive target can be removed.
#pragma once
#include <cstdint>

constexpr int32_t kSystemFolderCount = 3;

// In the order they are handled: RECYCLER, Recycled, System Volume Information.
const char16_t* SystemFolderName(int32_t which);
int32_t* SystemFolderFlag(int32_t which);
// Whether the loaded target is a drive root (entry 0 keeps its record
// after an aborted or refused load).
int32_t IsDriveTarget();
int32_t AnySystemFolderFlagged();
// Deletes the folder that the root lists under exactly that name now, with
// everything in it; nothing below the root is ever touched. Its flag is
// cleared when that succeeded or the root no longer lists it. Returns
// DeleteTree's result (1 when nothing was there).
int32_t RemoveSystemFolder(int32_t which);
