// Which files a player plays: the formats the tag readers know.
#pragma once
#include <cstdint>

// Whether the name ends in one of their extensions, case ignored; a name that
// is only the extension is none.
int32_t IsAudioFileName(const char16_t* name);
// Whether the entry at index is an audio file a player takes for a track of
// its own: not a folder, and not something a Mac left (an AppleDouble
// "._name.mp3", or a file inside a Mac's root folder).
int32_t IsPlayedAudioFile(int32_t index);
