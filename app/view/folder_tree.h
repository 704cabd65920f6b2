// The folder tree: one node per folder of the entry table.
#pragma once
#include <cstdint>

void RebuildTree(int32_t index, int32_t focus);
void ExpandToEntry(int32_t index);
void GoToParentFolder();
void OpenFolderRow(int32_t row);
