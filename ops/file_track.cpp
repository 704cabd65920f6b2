#include "ops/file_track.h"

#include <cstdint>

#include "model/entry_table.h"
#include "tags/audio_tags.h"

int32_t LoadFileTrack(int32_t file) {
  Entry* entry = EntryTable[file];
  if (entry->track == 0) KeepFileTrack(file, ReadAudioTrack(file).track);
  return entry->track > 0 ? entry->track : 0;
}

bool FileTrackKnown(int32_t file) { return EntryTable[file]->track != 0; }

void KeepFileTrack(int32_t file, int32_t track) {
  // A number past what the field holds is no track a player shows.
  EntryTable[file]->track = track > 0 && track <= INT16_MAX ? static_cast<int16_t>(track) : int16_t{-1};
}
