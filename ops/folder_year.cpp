#include "ops/folder_year.h"

#include "model/entry_table.h"
#include "tags/year_tag.h"

namespace {
// The folder's first direct-child file whose name ends in ".mp3", or, when
// it has none, its first file (a picture, a playlist: then no year); -1 when
// it holds no file.
int32_t YearFile(int32_t folder) {
  int32_t firstFile = -1;
  const int32_t end = SubtreeEnd(folder);
  for (int32_t j = folder + 1; j < end; j = SubtreeEnd(j)) {
    if (EntryTable[j]->isFolder) continue;
    if (IsMp3Name(EntryTable[j]->name)) return j;
    if (firstFile < 0) firstFile = j;
  }
  return firstFile;
}
}  // namespace

void LoadFolderYear(int32_t folder) {
  Entry* entry = EntryTable[folder];
  if (entry->yearLoaded) return;
  entry->yearLoaded = 1;
  const int32_t file = YearFile(folder);
  if (file < 0) return;
  ReadYearTag(file);
  CopyText(entry->year, 5, EntryTable[file]->year);
}

void LoadChildFolderYears(int32_t folder) {
  const int32_t end = SubtreeEnd(folder);
  for (int32_t i = folder + 1; i < end; i = SubtreeEnd(i))
    if (EntryTable[i]->isFolder) LoadFolderYear(i);
}
