// The folder tree: one node per folder of the entry table.
#pragma once
#include <cstdint>

// Builds the tree again from the table and selects the folder at index. Every
// folder keeps the expanded or collapsed state the user left it in, known by
// its path, also across a load of the same target.
void RebuildTree(int32_t index, int32_t focus);
void ExpandToEntry(int32_t index);
void GoToParentFolder();
void OpenFolderRow(int32_t row);

// Takes in which folders are open and which is selected, before the table's
// records are replaced (a load, a folder read again).
void RememberTreeState();
void ForgetTreeState();
// The folder that was selected when the tree state was last taken, if the
// table holds it again; otherwise the root (0).
int32_t RememberedSelection();
