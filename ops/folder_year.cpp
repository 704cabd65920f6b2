#include "ops/folder_year.h"

#include "model/entry_table.h"
#include "ops/mac_leftovers.h"
#include "tags/audio_tags.h"

namespace {
// The folder's first direct-child audio file that is not something a Mac
// left (an AppleDouble "._01 Intro.mp3" holds no audio), or, when it has
// none, its first such file (a picture, a playlist: then no year); -1 when
// it holds no file.
int32_t YearFile(int32_t folder) {
  int32_t firstFile = -1;
  const int32_t end = SubtreeEnd(folder);
  for (int32_t j = folder + 1; j < end; j = SubtreeEnd(j)) {
    const Entry* entry = EntryTable[j];
    if (entry->isFolder || entry->macLeftover != kNoMacLeftover) continue;
    if (AudioFormatOfName(entry->name) != kNotAudio) return j;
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
  ReadAudioYear(file);
  CopyText(entry->year, 5, EntryTable[file]->year);
}

void LoadChildFolderYears(int32_t folder) {
  const int32_t end = SubtreeEnd(folder);
  for (int32_t i = folder + 1; i < end; i = SubtreeEnd(i))
    if (EntryTable[i]->isFolder) LoadFolderYear(i);
}
