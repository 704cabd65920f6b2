// Whether the table's order has edits that are not on disk yet, and the
// marker in the window title that shows it.
#pragma once
#include <cstdint>
#include <vector>

struct Entry;

// 1 while the table's order differs from the one last loaded or saved.
extern int32_t orderChanged;

// The table as it stands is the order on disk (a load has ended).
void NoteOrderLoaded();
// After a reordering: compares the order with the one on disk and shows
// the title accordingly.
void NoteOrderEdited();
// The folder at index was saved and read again: its descendants, old is
// what the table held of them before, are now on disk as the table holds
// them; every other folder's order stays as it was on disk, so its edits
// stay marked.
void NoteFolderSaved(int32_t index, const std::vector<const Entry*>& old);
// Marks in the tree every folder whose children stand in another order than
// on disk, and unmarks the others (only items whose mark changes are told).
void ShowEditedFolders();
