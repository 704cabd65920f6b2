// The folders the scan leaves out of the table, removed from the root of a
// drive target.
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
// Deletes the folder from the root with everything in it; its flag is
// cleared when that succeeded. Returns DeleteTree's result.
int32_t RemoveSystemFolder(int32_t which);
