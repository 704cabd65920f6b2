/*
 * Builds the tree from the entry table and moves the selection through it. Each folder's node is
 * kept in its entry's treeItem, while nodes and list rows carry table indexes, so either view can
 * be reached from the other. TreeSelect raises its notification before it returns, and the code
 * after it works on the list as that left it.
 */
#include "app/view/folder_tree.h"

#include "model/app_state.h"
#include "model/entry_table.h"
#include "app/view/content_list.h"
#include "app/view/status.h"
#include "app/widgets.h"

namespace {
constexpr int32_t kExpandChainLength = 30;
constexpr uint32_t kSelectedAndFocused = kRowSelected | kRowFocused;
}  // namespace

void RebuildTree(int32_t index, int32_t focus) {
  TreeDeleteAll();
  selectedFolder = -1;
  if (entryCount > 0) {
    EntryTable[0]->treeItem = TreeInsert(nullptr, EntryTable[0]->name, 0);
    for (int32_t i = 1; i < entryCount; ++i) {
      Entry* entry = EntryTable[i];
      if (!entry->isFolder) continue;
      // A folder comes after its parent in the table, so the parent's node already exists here.
      entry->treeItem = TreeInsert(EntryTable[entry->parent]->treeItem, entry->name, i);
    }
    ExpandToEntry(index);
  }
  if (focus) FocusTree();
  ShowStatus(nullptr);
}

void ExpandToEntry(int32_t index) {
  if (index < 0 || index >= entryCount) return;
  TreeItem item = EntryTable[index]->treeItem;
  if (item == nullptr) return;
  int32_t chain[kExpandChainLength];
  int32_t length = 0;
  // Collected from the entry up to the root and opened in reverse: for 7 under 3 under 0 the order
  // is 0, 3, 7.
  for (int32_t i = index; i != -1 && length < kExpandChainLength; i = EntryTable[i]->parent)
    chain[length++] = i;
  for (int32_t k = length - 1; k >= 0; --k) TreeExpand(EntryTable[chain[k]]->treeItem);
  TreeSelect(item);
}

void GoToParentFolder() {
  // Noted before TreeSelect, which can change selectedFolder.
  const int32_t left = selectedFolder;
  if (left <= 0) return;
  TreeSelect(EntryTable[EntryTable[left]->parent]->treeItem);
  const int32_t rows = ListRowCount();
  for (int32_t row = 0; row < rows; ++row) {
    if (ListRowParam(row) == left) {
      ListSetRowState(row, kSelectedAndFocused, kSelectedAndFocused);
      break;
    }
  }
}

void OpenFolderRow(int32_t row) {
  if (row < 0 || row >= ListRowCount()) return;
  const int32_t index = ListRowParam(row);
  if (!EntryTable[index]->isFolder) return;
  TreeSelect(EntryTable[index]->treeItem);
  if (ListRowCount() >= 1) ListSetRowState(0, kSelectedAndFocused, kSelectedAndFocused);
}
