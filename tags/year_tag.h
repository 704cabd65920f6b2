// The recording year of an MP3 file, from its ID3 tag.
#pragma once
#include <cstdint>

// Stores the year of the file entry at index in its year field, when one is found.
void ReadYearTag(int32_t index);
// The same for a file of any name (raw AAC carries the same tags).
void ReadId3YearTag(int32_t index);
// The same for the file at path, into year (5 units); an empty path opens nothing.
void ReadId3YearAt(const char16_t* path, char16_t* year);
// Whether the name ends in ".mp3" (case ignored) with something in front.
int32_t IsMp3Name(const char16_t* name);

// Decodes the data of a year frame (encoding byte first; size is the frame's
// size field) into year (5 units). Nothing at or past tagDataEnd is read: a
// text cut by it keeps the part before it, and without the encoding byte year
// is left alone.
void DecodeYearText(const uint8_t* data, uint32_t size, char16_t* year, const uint8_t* tagDataEnd);
