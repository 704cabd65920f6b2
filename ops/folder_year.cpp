/*
 * Finds a folder's year from a file directly in it and keeps it in the folder's table entry.
 * LoadFolderYear lets FolderYearFile choose the file, has its year read and copies that to the
 * folder; yearLoaded stops later calls from searching again. KeepFolderYear stores the same result
 * from a year already at hand.
 */
#include "ops/folder_year.h"

#include "model/entry_table.h"
#include "ops/mac_leftovers.h"
#include "tags/audio_tags.h"

// An AppleDouble "._01 Intro.mp3" holds no audio; a picture or a playlist
// as the first file gives no year.
int32_t FolderYearFile(int32_t folder) {
  int32_t firstFile = -1;
  const int32_t end = SubtreeEnd(folder);
  // Stepping by SubtreeEnd passes over what a child folder holds, so only direct children are
  // looked at.
  for (int32_t j = folder + 1; j < end; j = SubtreeEnd(j)) {
    const Entry* entry = EntryTable[j];
    if (entry->isFolder || entry->macLeftover != kNoMacLeftover) continue;
    if (AudioFormatOfName(entry->name) != kNotAudio) return j;
    if (firstFile < 0) firstFile = j;
  }
  return firstFile;
}

void LoadFolderYear(int32_t folder) {
  Entry* entry = EntryTable[folder];
  if (entry->yearLoaded) return;
  // Set before the search, so a folder without a usable file is not searched again either.
  entry->yearLoaded = 1;
  const int32_t file = FolderYearFile(folder);
  if (file < 0) return;
  ReadAudioYear(file);
  CopyText(entry->year, 5, EntryTable[file]->year);
}

int32_t FolderYearReadsFile(int32_t folder) {
  if (EntryTable[folder]->yearLoaded) return 0;
  const int32_t file = FolderYearFile(folder);
  return file >= 0 && AudioFormatOfName(EntryTable[file]->name) != kNotAudio ? 1 : 0;
}

void KeepFolderYear(int32_t folder, int32_t file, const char16_t* year) {
  CopyText(EntryTable[file]->year, 5, year);
  CopyText(EntryTable[folder]->year, 5, year);
  EntryTable[folder]->yearLoaded = 1;
}

void LoadChildFolderYears(int32_t folder) {
  const int32_t end = SubtreeEnd(folder);
  for (int32_t i = folder + 1; i < end; i = SubtreeEnd(i))
    if (EntryTable[i]->isFolder) LoadFolderYear(i);
}
