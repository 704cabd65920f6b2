// Which files a player takes for tracks: the extensions of the audio formats
// the program reads tags from.
#pragma once
#include <cstdint>

// The extensions, with their dot, lower case; ends with a null.
const char16_t* const* AudioExtensions();
// 1 when name ends in one of them, case ignored.
int32_t IsAudioName(const char16_t* name);
