/*
 * Numbers the table in one pass, folders by a single count over the whole table and files by a
 * count kept for their parent folder.
 */
#include "ops/play_index.h"

#include "model/entry_table.h"

std::vector<int32_t> PlayNumbers() {
  const int32_t count = entryCount > 0 ? entryCount : 0;
  std::vector<int32_t> numbers(count, 0);
  std::vector<int32_t> filesSoFar(count, 0);  // per folder, the files met in it
  int32_t foldersSoFar = 0;
  for (int32_t i = 1; i < count; ++i) {
    const Entry* entry = EntryTable[i];
    if (entry->isFolder)
      numbers[i] = ++foldersSoFar;
    else if (entry->parent >= 0 && entry->parent < count)
      numbers[i] = ++filesSoFar[entry->parent];
  }
  return numbers;
}
