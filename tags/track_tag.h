// The track and disc numbers of an MP3 file, from its ID3 tag.
#pragma once
#include <cstdint>

struct TrackNumber {
  int32_t track;  // 0: none
  int32_t disc;   // 0: none
};

// The numbers of the file entry at index: ID3v2.2 TRK and TPA, ID3v2.3 and
// ID3v2.4 TRCK and TPOS ("3" or "3/12"); without a track there, ID3v1.1's
// track byte. Any file is looked at, whatever its name; zeros when nothing is found.
TrackNumber ReadTrackTag(int32_t index);
// The same for the file at path; an empty path reads nothing.
TrackNumber ReadTrackTagAt(const char16_t* path);

// The number a track or disc frame's data starts with (encoding byte
// first); 0 when there is none. Nothing at or past end is read.
int32_t DecodeNumberText(const uint8_t* data, const uint8_t* end);
