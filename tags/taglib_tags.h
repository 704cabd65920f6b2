// The tags of the formats other than MP3, read through TagLib from the file
// services (so the fault injector and every platform's paths apply).
#pragma once
#include <cstdint>

#include "tags/track_tag.h"

struct AudioTags {
  char16_t year[5];  // the date's first four characters; empty when none
  TrackNumber number;
};

// Reads the file at path as the given AudioFormat. The program reads MP3
// with its own readers; kMp3Audio here is TagLib's way, for measuring the
// two against each other. Returns 0
// when the file cannot be opened or is not of that format (a .aac file that
// is raw AAC, not MP4, included); tags then stays empty. Never throws.
int32_t ReadTagLibTags(const char16_t* path, int32_t format, AudioTags* tags);
