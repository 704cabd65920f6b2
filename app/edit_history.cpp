#include "app/edit_history.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/command_table.h"
#include "app/order_state.h"
#include "app/texts.h"
#include "app/view/content_list.h"
#include "app/view/folder_tree.h"
#include "app/view/status.h"
#include "app/widgets.h"
#include "model/app_state.h"
#include "model/block_exchange.h"
#include "model/entry_table.h"

namespace {
constexpr uint32_t kBothStates = kRowSelected | kRowFocused;

// One folder of an edit: its sort state and, when the edit reordered it,
// its children's records as they stand on the side of the edit that the
// table is not on.
struct FolderOrder {
  Entry* folder;
  int32_t index;  // where it stood when last seen; checked before use
  int32_t sortState;
  int32_t reordered;  // while the edit runs: whether children were noted
  std::vector<Entry*> children;
};

struct OrderEdit {
  std::vector<FolderOrder> folders;
  Entry* shown;
  int32_t shownIndex;
  std::vector<Entry*> picked;
};

std::vector<OrderEdit> undoSteps;
std::vector<OrderEdit> redoSteps;
std::vector<FolderOrder> noted;  // the folders of the edit begun
std::vector<Entry*> gathered;    // a folder's children, gathered in room kept from the last, then kept at their size

bool StandsAt(const Entry* record, int32_t index) {
  return index >= 0 && index < entryCount && EntryTable[index] == record;
}

// The record's index, looked for when it no longer stands at hint; -1 when
// the table does not hold it.
int32_t IndexOf(const Entry* record, int32_t hint) {
  if (StandsAt(record, hint)) return hint;
  for (int32_t i = 0; i < entryCount; ++i)
    if (EntryTable[i] == record) return i;
  return -1;
}

std::vector<Entry*> RecordsAt(const std::vector<int32_t>& heads) {
  std::vector<Entry*> records;
  records.reserve(heads.size());
  for (int32_t head : heads) records.push_back(EntryTable[head]);
  return records;
}

// Each folder's index, found again in one pass over the table when one has
// moved; false when the table no longer holds one of them.
bool LocateFolders(std::vector<FolderOrder>& folders) {
  bool standing = true;
  for (const FolderOrder& folder : folders) standing = standing && StandsAt(folder.folder, folder.index);
  if (standing) return true;
  std::unordered_map<const Entry*, int32_t> indices;
  for (int32_t i = 0; i < entryCount; ++i)
    if (EntryTable[i]->isFolder) indices.emplace(EntryTable[i], i);
  for (FolderOrder& folder : folders) {
    const auto found = indices.find(folder.folder);
    if (found == indices.end()) return false;
    folder.index = found->second;
  }
  return true;
}

// Whether the folder's children are the records given, in that order; the
// first record out of place ends the look.
bool SameChildren(int32_t folder, const std::vector<Entry*>& children) {
  int32_t at = folder + 1;
  for (const Entry* child : children) {
    if (at >= entryCount || EntryTable[at] != child) return false;
    at = child->isFolder ? SubtreeEnd(at) : at + 1;
  }
  return at >= entryCount || EntryTable[at]->parent != folder;
}

// Marks each folder whose children were noted and the table no longer holds
// in the noted order.
std::vector<uint8_t> ReorderedFolders(const std::vector<FolderOrder>& folders, const std::vector<int32_t>* heads) {
  std::vector<uint8_t> reordered(folders.size(), 0);
  for (size_t k = 0; k < folders.size(); ++k) {
    if (!folders[k].reordered) continue;
    if (heads != nullptr && folders.size() == 1) {
      reordered[k] = RecordsAt(*heads) != folders[k].children;
    } else {
      reordered[k] = !SameChildren(folders[k].index, folders[k].children);
    }
  }
  return reordered;
}

// The table goes to the other side of the edit, and the edit keeps the side
// it leaves. Folders go from the last in the table back: reordering one
// moves only what lies below it, so the indices of the rest hold. false
// when the edit no longer fits the table.
bool SwapSides(OrderEdit& edit) {
  if (!LocateFolders(edit.folders)) return false;
  std::vector<FolderOrder*> lastFirst;
  for (FolderOrder& folder : edit.folders) lastFirst.push_back(&folder);
  std::sort(lastFirst.begin(), lastFirst.end(),
            [](const FolderOrder* a, const FolderOrder* b) { return a->index > b->index; });
  for (FolderOrder* folder : lastFirst) {
    std::swap(folder->sortState, EntryTable[folder->index]->sortState);
    if (!folder->reordered) continue;
    std::vector<Entry*> leaving = ChildRecords(folder->index);
    if (!PlaceChildren(folder->index, folder->children)) return false;
    folder->children.swap(leaving);
  }
  return true;
}

// The folder the edit was made in shown, with its rows selected again.
void ShowStep(OrderEdit& edit, TextId outcome) {
  int32_t shown = IndexOf(edit.shown, edit.shownIndex);
  if (shown < 0) shown = 0;
  edit.shownIndex = shown;
  RebuildTree(shown, 0);  // the selection fills the list
  const std::unordered_set<const Entry*> picked(edit.picked.begin(), edit.picked.end());
  const int32_t rows = widgetServices->ListRowCount();
  int32_t first = -1;
  for (int32_t row = 0; row < rows && !picked.empty(); ++row) {
    if (picked.count(EntryTable[widgetServices->ListRowParam(row)]) == 0) continue;
    widgetServices->ListSetRowState(row, kBothStates, kBothStates);
    if (first < 0) first = row;
  }
  if (first >= 0) widgetServices->ListEnsureVisible(first);
  ShowListCounts();
  NoteOrderEdited();
  ShowStatus(UiText(outcome));
}

// An edit that no longer fits the table (which should not happen): the
// steps are dropped and the table shown as it stands.
void DropUnfitting() {
  ClearEditHistory();
  RebuildTree(selectedFolder >= 0 && selectedFolder < entryCount ? selectedFolder : 0, 0);
  NoteOrderEdited();
}

void Step(std::vector<OrderEdit>& from, std::vector<OrderEdit>& to, TextId outcome) {
  if (from.empty() || busy) return;
  OrderEdit edit = std::move(from.back());
  from.pop_back();
  if (!SwapSides(edit)) {
    DropUnfitting();
    return;
  }
  to.push_back(std::move(edit));
  ShowStep(to.back(), outcome);
}
}  // namespace

void BeginOrderEdit() { noted.clear(); }

void NoteSortStateBeforeEdit(int32_t folder) {
  if (folder < 0 || folder >= entryCount) return;
  Entry* record = EntryTable[folder];
  if (!noted.empty() && noted.back().folder == record) return;
  noted.push_back({record, folder, record->sortState, 0, {}});
}

void NoteFolderBeforeEdit(int32_t folder, const std::vector<int32_t>* heads) {
  if (folder < 0 || folder >= entryCount) return;
  Entry* record = EntryTable[folder];
  if (noted.empty() || noted.back().folder != record) noted.push_back({record, folder, record->sortState, 0, {}});
  FolderOrder& last = noted.back();
  if (last.reordered) return;
  if (heads != nullptr) {
    last.children = RecordsAt(*heads);
  } else {
    gathered.clear();
    const int32_t above = record->parent;
    for (int32_t i = folder + 1; i < entryCount && EntryTable[i]->parent > above; ++i)
      if (EntryTable[i]->parent == folder) gathered.push_back(EntryTable[i]);
    last.children.assign(gathered.begin(), gathered.end());
  }
  last.reordered = 1;
}

void NoteEveryFolderBeforeEdit() {
  noted.clear();
  std::vector<int32_t> slotAt(static_cast<size_t>(entryCount), -1);
  for (int32_t i = 0; i < entryCount; ++i) {
    if (!EntryTable[i]->isFolder) continue;
    slotAt[static_cast<size_t>(i)] = static_cast<int32_t>(noted.size());
    noted.push_back({EntryTable[i], i, EntryTable[i]->sortState, 1, {}});  // children below
  }
  for (int32_t i = 1; i < entryCount; ++i) {
    const int32_t slot = slotAt[static_cast<size_t>(EntryTable[i]->parent)];
    if (slot >= 0) noted[static_cast<size_t>(slot)].children.push_back(EntryTable[i]);
  }
}

void EndOrderEdit(int32_t shown, const std::vector<int32_t>& picked, const std::vector<int32_t>* heads) {
  std::vector<FolderOrder> folders;
  folders.swap(noted);
  if (folders.empty() || entryCount <= 0 || !LocateFolders(folders)) return;
  const std::vector<uint8_t> reordered = ReorderedFolders(folders, heads);
  OrderEdit edit{{}, nullptr, 0, {}};
  for (size_t k = 0; k < folders.size(); ++k) {
    FolderOrder& folder = folders[k];
    folder.reordered = reordered[k];
    if (!folder.reordered) {
      if (folder.sortState == EntryTable[folder.index]->sortState) continue;
      folder.children = {};  // only its sort state comes back
    }
    edit.folders.push_back(std::move(folder));
  }
  if (std::find(reordered.begin(), reordered.end(), 1) == reordered.end()) return;
  edit.shownIndex = shown >= 0 && shown < entryCount ? shown : 0;
  edit.shown = EntryTable[edit.shownIndex];
  for (int32_t index : picked)
    if (index >= 0 && index < entryCount) edit.picked.push_back(EntryTable[index]);
  undoSteps.push_back(std::move(edit));
  redoSteps.clear();
}

void UndoOrderEdit() { Step(undoSteps, redoSteps, kTextStatusUndone); }

void RedoOrderEdit() { Step(redoSteps, undoSteps, kTextStatusRedone); }

int32_t CanUndoOrderEdit() { return !undoSteps.empty(); }

int32_t CanRedoOrderEdit() { return !redoSteps.empty(); }


void ClearEditHistory() {
  noted.clear();
  undoSteps.clear();
  redoSteps.clear();
}

int64_t EditHistoryBytes() {
  int64_t bytes = 0;
  for (const std::vector<OrderEdit>* steps : {&undoSteps, &redoSteps}) {
    for (const OrderEdit& edit : *steps) {
      bytes += static_cast<int64_t>(edit.folders.capacity() * sizeof(FolderOrder) + edit.picked.capacity() * sizeof(Entry*));
      for (const FolderOrder& folder : edit.folders)
        bytes += static_cast<int64_t>(folder.children.capacity() * sizeof(Entry*));
    }
  }
  return bytes;
}
