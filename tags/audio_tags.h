// Year and track numbers of an audio file of any format the program reads,
// chosen by the name's extension: MP3 through the program's own ID3 readers,
// the other formats through TagLib.
#pragma once
#include <cstdint>

#include "tags/audio_format.h"
#include "tags/track_tag.h"

// The format the name's extension (case ignored) stands for; kNotAudio for
// any other name, and for a name that is the extension alone.
int32_t AudioFormatOfName(const char16_t* name);

// Stores the year of the file entry at index in its year field when one is
// found: the first four characters of the tag's date, trailing spaces
// dropped. Files that are not audio by their name are not touched.
void ReadAudioYear(int32_t index);
// The same for the file at path of the given format (AudioFormatOfName of its
// name), into year (5 units); an empty path (one that did not fit) reads nothing.
void ReadAudioYearAt(const char16_t* path, int32_t format, char16_t* year);

// The track and disc numbers of the file entry at index; zeros when none.
// A name that is not audio is read for an ID3 tag, as MP3 files are.
TrackNumber ReadAudioTrack(int32_t index);
// The same for the file at path of the given format; an empty path reads nothing.
TrackNumber ReadAudioTrackAt(const char16_t* path, int32_t format);
