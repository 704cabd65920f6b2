#include "ops/folder_year.h"

#include "model/entry_table.h"
#include "tags/year_tag.h"

void LoadFolderYear(int32_t folder) {
  Entry* entry = EntryTable[folder];
  if (entry->yearLoaded) return;
  entry->yearLoaded = 1;
  const int32_t parent = entry->parent;
  for (int32_t j = folder + 1; j < entryCount && EntryTable[j]->parent > parent; ++j) {
    if (EntryTable[j]->parent == folder && !EntryTable[j]->isFolder) {
      ReadYearTag(j);
      CopyText(entry->year, 5, EntryTable[j]->year);
      return;
    }
  }
}

void LoadChildFolderYears(int32_t folder) {
  const int32_t end = SubtreeEnd(folder);
  for (int32_t i = folder + 1; i < end; i = SubtreeEnd(i))
    if (EntryTable[i]->isFolder) LoadFolderYear(i);
}
