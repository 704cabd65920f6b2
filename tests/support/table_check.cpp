/*
 * Loads the global entry table from plain rows, reads it back, and checks its shape and contents,
 * so that tests can compare it before and after a change.
 */
#include "support/table_check.h"

#include <algorithm>

#include "model/entry_table.h"

void FillTable(const std::vector<TableRow>& rows) {
  entryCount = 0;
  ResetEntryStorage();
  for (const TableRow& row : rows) AddEntry(row.name.c_str(), row.parent, row.isFolder);
}

std::vector<TableRow> ReadTable() {
  std::vector<TableRow> rows;
  for (int32_t i = 0; i < entryCount; ++i)
    rows.push_back({EntryTable[i]->name, EntryTable[i]->isFolder, EntryTable[i]->parent});
  return rows;
}

std::string CheckTableInvariants() {
  if (entryCount == 0) return {};
  if (EntryTable[0]->parent != -1) return "root has a parent";
  for (int32_t i = 1; i < entryCount; ++i) {
    const int32_t parent = EntryTable[i]->parent;
    if (parent < 0 || parent >= i) return "entry " + std::to_string(i) + ": parent not before it";
    if (!EntryTable[parent]->isFolder)
      return "entry " + std::to_string(i) + ": parent is not a folder";
    // Pre-order: the parent's subtree must reach this entry without a gap,
    // so every entry between the parent and i descends from the parent.
    for (int32_t j = parent + 1; j < i; ++j) {
      // Links below i are already checked to point backwards, so this climb ends. With parents -1,
      // 0, 0, 1, entry 3 has parent 1, but entry 2 climbs to 0: a gap.
      int32_t up = EntryTable[j]->parent;
      while (up > parent) up = EntryTable[up]->parent;
      if (up != parent)
        return "entry " + std::to_string(i) + ": not inside its parent's block";
    }
  }
  return {};
}

std::vector<std::u16string> SortedEntryPaths() {
  std::vector<std::u16string> paths;
  for (int32_t i = 0; i < entryCount; ++i) {
    std::u16string path;
    // Climbs to the root, putting each name in front; the root's parent, -1, ends it.
    for (int32_t up = i; up >= 0; up = EntryTable[up]->parent)
      path = EntryTable[up]->name + (path.empty() ? u"" : u"/" + path);
    paths.push_back(path);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}
