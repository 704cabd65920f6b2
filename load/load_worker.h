// Loading the target into the entry table, on a worker thread.
#pragma once
#include <cstdint>

uint32_t LoadWorker(intptr_t parameter);
void ScanTree(int32_t parentIndex, uint32_t attributes, const char16_t* name,
              const char16_t* parentPath);
void ClearEntryTable();
// The target path without one trailing separator.
void NormaliseTargetPath(const char16_t* given, char16_t* normalised);
