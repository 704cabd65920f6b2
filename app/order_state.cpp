#include "app/order_state.h"

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <unordered_set>
#include <vector>

#include "app/widgets.h"
#include "model/entry_table.h"

int32_t orderChanged = 0;

namespace {
// The table's records in the order last loaded: a reordering moves the
// same records, a load makes new ones.
std::vector<const Entry*> orderOnDisk;

void ShowTitle() { widgetServices->SetWindowTitle(orderChanged ? u"*Qelvo" : u"Qelvo"); }

// Each record's place in the order on disk, for the tree's marks.
void NumberPlacesOnDisk() {
  for (std::size_t place = 0; place < orderOnDisk.size(); ++place)
    const_cast<Entry*>(orderOnDisk[place])->placeOnDisk = static_cast<int32_t>(place);
}

bool SameOrderAsOnDisk() {
  if (static_cast<std::size_t>(entryCount) != orderOnDisk.size()) return false;
  for (int32_t i = 0; i < entryCount; ++i)
    if (EntryTable[i] != orderOnDisk[i]) return false;
  return true;
}
}  // namespace

void NoteOrderLoaded() {
  orderOnDisk.assign(EntryTable, EntryTable + (entryCount > 0 ? entryCount : 0));
  NumberPlacesOnDisk();
  orderChanged = 0;
  ShowTitle();
  ShowEditedFolders();
}

void NoteOrderEdited() {
  ShowEditedFolders();
  const int32_t changed = SameOrderAsOnDisk() ? 0 : 1;
  if (changed == orderChanged) return;
  orderChanged = changed;
  ShowTitle();
}

void ShowEditedFolders() {
  if (entryCount <= 0) return;
  // A folder is edited when its children's places on disk do not rise.
  std::vector<int32_t> lastPlace(static_cast<std::size_t>(entryCount), -1);
  std::vector<uint8_t> edited(static_cast<std::size_t>(entryCount), 0);
  for (int32_t i = 1; i < entryCount; ++i) {
    const auto parent = static_cast<std::size_t>(EntryTable[i]->parent);
    const int32_t place = EntryTable[i]->placeOnDisk;
    if (place < lastPlace[parent]) edited[parent] = 1;
    lastPlace[parent] = place;
  }
  for (int32_t i = 0; i < entryCount; ++i) {
    Entry* entry = EntryTable[i];
    if (!entry->isFolder || entry->treeItem == nullptr || entry->treeMarked == edited[i]) continue;
    entry->treeMarked = edited[i];
    widgetServices->TreeSetEdited(entry->treeItem, edited[i]);
  }
}

void NoteFolderSaved(int32_t index, const std::vector<const Entry*>& old) {
  const std::unordered_set<const Entry*> gone(old.begin(), old.end());
  std::vector<const Entry*> kept;
  kept.reserve(orderOnDisk.size());
  for (const Entry* entry : orderOnDisk)
    if (gone.count(entry) == 0) kept.push_back(entry);
  // The folder's place on disk is its parent's business: it stays where it was.
  const auto folder = std::find(kept.begin(), kept.end(), EntryTable[index]);
  // Not there, the order on disk is not known: the edits stay marked.
  if (folder != kept.end()) {
    kept.insert(folder + 1, EntryTable + index + 1, EntryTable + SubtreeEnd(index));
    orderOnDisk.swap(kept);
    NumberPlacesOnDisk();
  }
  orderChanged = -1;  // shown again whatever it was
  NoteOrderEdited();
}
