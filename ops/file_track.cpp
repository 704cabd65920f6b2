#include "ops/file_track.h"

#include <cstdint>

#include "model/entry_table.h"
#include "tags/audio_tags.h"

int32_t LoadFileTrack(int32_t file) {
  Entry* entry = EntryTable[file];
  if (entry->track == 0) {
    const int32_t track = ReadAudioTrack(file).track;
    // A number past what the field holds is no track a player shows.
    entry->track = track > 0 && track <= INT16_MAX ? static_cast<int16_t>(track) : int16_t{-1};
  }
  return entry->track > 0 ? entry->track : 0;
}
