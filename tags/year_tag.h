// The recording year of an MP3 file, from its ID3 tag.
#pragma once
#include <cstdint>

// Stores the year of the file entry at index in its year field, when one is found.
void ReadYearTag(int32_t index);
