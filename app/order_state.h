// Whether the table's order has edits that are not on disk yet, and the
// marker in the window title that shows it.
#pragma once
#include <cstdint>

// 1 while the table's order differs from the one last loaded or saved.
extern int32_t orderChanged;

// The table as it stands is the order on disk (a load has ended).
void NoteOrderLoaded();
// After a reordering: compares the order with the one on disk and shows
// the title accordingly.
void NoteOrderEdited();
// 1 when the order differs from the one on disk outside the subtree of the
// folder at root (the folder's own place among its siblings included).
int32_t EditedOutside(int32_t root);
