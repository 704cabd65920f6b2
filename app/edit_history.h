// Undo and redo of the edits of the table's order (moves, sorts, batch
// sorts, an imported order), back to the order last loaded or saved. An edit
// keeps what it changed: the folders it reordered, each with the sequence
// of its children's records on the other side of the edit.
#pragma once
#include <cstdint>
#include <vector>

// An edit begins: the folders noted until it ends are the ones it may reorder.
void BeginOrderEdit();
// Before the folder at index is reordered by the edit begun; noted once
// (the same folder again right after is the same edit). heads, when given,
// are its children's indices in table order, as the caller has them.
void NoteFolderBeforeEdit(int32_t folder, const std::vector<int32_t>* heads = nullptr);
// Before the folder at index changes its sort state, when its children
// may be reordered later in the same edit (NoteFolderBeforeEdit then).
void NoteSortStateBeforeEdit(int32_t folder);
// Before an edit that may reorder every folder.
void NoteEveryFolderBeforeEdit();
// The edit has ended: when a noted folder's order changed, it is the next
// step to undo and nothing is left to redo. shown: the folder the list
// shows; picked: the table indices of the list's selected rows; heads,
// when given, the one noted folder's children's indices as they stand now.
void EndOrderEdit(int32_t shown, const std::vector<int32_t>& picked = {}, const std::vector<int32_t>* heads = nullptr);

// Commands 138 and 139: the last edit taken back, the last taken back made
// again, with the folder it was made in shown and its rows selected.
void UndoOrderEdit();
void RedoOrderEdit();

int32_t CanUndoOrderEdit();
int32_t CanRedoOrderEdit();
// Undo and Redo enabled while idle with a step to take.
void UpdateUndoItems();
// Every step forgotten: a load, a save or a change on disk made the
// records or their order on disk another.
void ClearEditHistory();
// Bytes the steps hold beyond their fixed size.
int64_t EditHistoryBytes();
