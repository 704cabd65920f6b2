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
// table is not on: count of them from first on in the edit's records (one
// array for every folder, so that a batch sort's step of thousands of
// folders is one allocation of pointers).
struct FolderOrder {
  Entry* folder;
  int32_t index;  // where it stood when last seen; checked before use
  int32_t sortState;
  int32_t reordered;  // while the edit runs: whether children were noted
  uint32_t first;
  uint32_t count;
};

struct OrderEdit {
  std::vector<FolderOrder> folders;
  std::vector<Entry*> records;  // the folders' children
  Entry* shown;
  int32_t shownIndex;
  std::vector<Entry*> picked;
};

std::vector<OrderEdit> undoSteps;
std::vector<OrderEdit> redoSteps;
std::vector<FolderOrder> noted;    // the folders of the edit begun
std::vector<Entry*> notedRecords;  // their children, as FolderOrder's first and count say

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
bool SameChildren(int32_t folder, const Entry* const* children, uint32_t count) {
  int32_t at = folder + 1;
  for (uint32_t k = 0; k < count; ++k) {
    const Entry* child = children[k];
    if (at >= entryCount || EntryTable[at] != child) return false;
    at = child->isFolder ? SubtreeEnd(at) : at + 1;
  }
  return at >= entryCount || EntryTable[at]->parent != folder;
}

// Marks each folder whose children were noted and the table no longer holds
// in the noted order.
std::vector<uint8_t> ReorderedFolders(const std::vector<FolderOrder>& folders, const std::vector<Entry*>& records,
                                      const std::vector<int32_t>* heads) {
  std::vector<uint8_t> reordered(folders.size(), 0);
  for (size_t k = 0; k < folders.size(); ++k) {
    const FolderOrder& folder = folders[k];
    if (!folder.reordered) continue;
    const Entry* const* children = records.data() + folder.first;
    if (heads != nullptr && folders.size() == 1) {
      bool same = heads->size() == folder.count;
      for (uint32_t i = 0; same && i < folder.count; ++i) same = EntryTable[(*heads)[i]] == children[i];
      reordered[k] = !same;
    } else {
      reordered[k] = !SameChildren(folder.index, children, folder.count);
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
    const std::vector<Entry*> leaving = ChildRecords(folder->index);
    Entry** kept = edit.records.data() + folder->first;
    if (leaving.size() != folder->count || !PlaceChildren(folder->index, kept, folder->count)) return false;
    std::copy(leaving.begin(), leaving.end(), kept);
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

void BeginOrderEdit() {
  noted.clear();
  notedRecords.clear();
}

void NoteSortStateBeforeEdit(int32_t folder) {
  if (folder < 0 || folder >= entryCount) return;
  Entry* record = EntryTable[folder];
  if (!noted.empty() && noted.back().folder == record) return;
  noted.push_back({record, folder, record->sortState, 0, 0, 0});
}

void NoteFolderBeforeEdit(int32_t folder, const std::vector<int32_t>* heads) {
  if (folder < 0 || folder >= entryCount) return;
  Entry* record = EntryTable[folder];
  if (noted.empty() || noted.back().folder != record) noted.push_back({record, folder, record->sortState, 0, 0, 0});
  FolderOrder& last = noted.back();
  if (last.reordered) return;
  last.first = static_cast<uint32_t>(notedRecords.size());
  if (heads != nullptr) {
    notedRecords.reserve(notedRecords.size() + heads->size());
    for (int32_t head : *heads) notedRecords.push_back(EntryTable[head]);
  } else {
    const int32_t above = record->parent;
    for (int32_t i = folder + 1; i < entryCount && EntryTable[i]->parent > above; ++i)
      if (EntryTable[i]->parent == folder) notedRecords.push_back(EntryTable[i]);
  }
  last.count = static_cast<uint32_t>(notedRecords.size()) - last.first;
  last.reordered = 1;
}

void NoteEveryFolderBeforeEdit() {
  noted.clear();
  notedRecords.clear();
  std::vector<int32_t> slotAt(static_cast<size_t>(entryCount), -1);
  for (int32_t i = 0; i < entryCount; ++i) {
    if (!EntryTable[i]->isFolder) continue;
    slotAt[static_cast<size_t>(i)] = static_cast<int32_t>(noted.size());
    noted.push_back({EntryTable[i], i, EntryTable[i]->sortState, 1, 0, 0});  // children below
  }
  // Each folder's room counted first, then filled in table order.
  for (int32_t i = 1; i < entryCount; ++i) {
    const int32_t slot = slotAt[static_cast<size_t>(EntryTable[i]->parent)];
    if (slot >= 0) ++noted[static_cast<size_t>(slot)].count;
  }
  uint32_t first = 0;
  for (FolderOrder& folder : noted) {
    folder.first = first;
    first += folder.count;
    folder.count = 0;
  }
  notedRecords.resize(first);
  for (int32_t i = 1; i < entryCount; ++i) {
    const int32_t slot = slotAt[static_cast<size_t>(EntryTable[i]->parent)];
    if (slot < 0) continue;
    FolderOrder& folder = noted[static_cast<size_t>(slot)];
    notedRecords[folder.first + folder.count++] = EntryTable[i];
  }
}

void EndOrderEdit(int32_t shown, const std::vector<int32_t>& picked, const std::vector<int32_t>* heads) {
  std::vector<FolderOrder> folders;
  folders.swap(noted);
  std::vector<Entry*> records;
  records.swap(notedRecords);
  if (folders.empty() || entryCount <= 0 || !LocateFolders(folders)) return;
  const std::vector<uint8_t> reordered = ReorderedFolders(folders, records, heads);
  if (std::find(reordered.begin(), reordered.end(), 1) == reordered.end()) return;
  // The folders the step keeps, in place: the records of those reordered
  // move down over the ones of those not (noted in order, so never up).
  size_t kept = 0;
  uint32_t filled = 0;
  for (size_t k = 0; k < folders.size(); ++k) {
    FolderOrder folder = folders[k];
    folder.reordered = reordered[k];
    if (!folder.reordered) {
      if (folder.sortState == EntryTable[folder.index]->sortState) continue;
      folder.first = folder.count = 0;  // only its sort state comes back
    } else {
      std::copy(records.begin() + folder.first, records.begin() + folder.first + folder.count,
                records.begin() + filled);
      folder.first = filled;
      filled += folder.count;
    }
    folders[kept++] = folder;
  }
  folders.resize(kept);
  records.resize(filled);
  OrderEdit edit{std::move(folders), std::move(records), nullptr, 0, {}};
  // Room the step does not use goes back, unless it is little.
  if (edit.folders.capacity() > kept + kept / 8) edit.folders.shrink_to_fit();
  if (edit.records.capacity() > filled + filled / 8) edit.records.shrink_to_fit();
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
  notedRecords.clear();
  undoSteps.clear();
  redoSteps.clear();
}

int64_t EditHistoryBytes() {
  int64_t bytes = 0;
  for (const std::vector<OrderEdit>* steps : {&undoSteps, &redoSteps}) {
    for (const OrderEdit& edit : *steps) {
      bytes += static_cast<int64_t>(edit.folders.capacity() * sizeof(FolderOrder) +
                                    (edit.records.capacity() + edit.picked.capacity()) * sizeof(Entry*));
    }
  }
  return bytes;
}
