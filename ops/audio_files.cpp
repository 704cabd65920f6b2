#include "ops/audio_files.h"

#include "model/entry_table.h"
#include "ops/mac_leftovers.h"
#include "tags/audio_tags.h"

int32_t IsAudioFileName(const char16_t* name) { return AudioFormatOfName(name) != kNotAudio; }

int32_t IsPlayedAudioFile(int32_t index) {
  const Entry* entry = EntryTable[index];
  return !entry->isFolder && entry->macLeftover == kNoMacLeftover && IsAudioFileName(entry->name) &&
         !InsideMacLeftover(index);
}
