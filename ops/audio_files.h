// Which files a player plays: the formats the tag readers know.
#pragma once
#include <cstdint>

// Whether the name ends in one of their extensions, case ignored.
int32_t IsAudioFileName(const char16_t* name);
