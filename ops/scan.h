// The recursive enumeration of the target into the entry table.
#pragma once
#include <cstdint>

#include "ops/progress.h"

// Adds the item and, for a folder, everything below it. One step per entry
// added; the scan stops adding once aborted, full or out of memory.
void ScanTree(int32_t parentIndex, uint32_t attributes, const char16_t* name,
              const char16_t* parentPath, const Progress& progress);
// Scans the whole target from its root (the normalised path). Returns 0
// when a record could not be allocated.
int32_t ScanTarget(const char16_t* normalised, const Progress& progress);
// The target path without one trailing separator.
void NormaliseTargetPath(const char16_t* given, char16_t* normalised);
