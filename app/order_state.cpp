#include "app/order_state.h"

#include <cstddef>
#include <vector>

#include "app/widgets.h"
#include "model/entry_table.h"

int32_t orderChanged = 0;

namespace {
// The table's records in the order last loaded: a reordering moves the
// same records, a load makes new ones.
std::vector<const Entry*> orderOnDisk;

void ShowTitle() { SetWindowTitle(orderChanged ? u"*Qelvo" : u"Qelvo"); }

bool SameOrderAsOnDisk() {
  if (static_cast<std::size_t>(entryCount) != orderOnDisk.size()) return false;
  for (int32_t i = 0; i < entryCount; ++i)
    if (EntryTable[i] != orderOnDisk[i]) return false;
  return true;
}
}  // namespace

void NoteOrderLoaded() {
  orderOnDisk.assign(EntryTable, EntryTable + (entryCount > 0 ? entryCount : 0));
  orderChanged = 0;
  ShowTitle();
}

void NoteOrderEdited() {
  const int32_t changed = SameOrderAsOnDisk() ? 0 : 1;
  if (changed == orderChanged) return;
  orderChanged = changed;
  ShowTitle();
}

int32_t EditedOutside(int32_t root) {
  if (static_cast<std::size_t>(entryCount) != orderOnDisk.size()) return orderChanged;
  const int32_t end = SubtreeEnd(root);
  for (int32_t i = 0; i < entryCount; ++i) {
    if (i == root + 1) i = end;  // the subtree's own entries are what the save writes
    if (i < entryCount && EntryTable[i] != orderOnDisk[i]) return 1;
  }
  return 0;
}
