// The title of an MP3 file, from its ID3v2 tag, for a playlist's lines.
#pragma once
#include <cstdint>

// The text of the TIT2 frame (TT2 in ID3v2.2) of the file at path, into out
// (units, terminated); 1 when one was found and is not empty. Frames are
// skipped by seeking, so a large picture before the title costs nothing.
int32_t ReadTitleTag(const char16_t* path, char16_t* out, int units);

// A text frame's data (encoding byte first, end excluded) as UTF-16: 0
// ISO-8859-1 read as the ANSI code page (as the players of that code page
// do), 1 UTF-16 with a byte-order mark, 2 UTF-16 big-endian, 3 UTF-8. The
// text ends at the first null; out is always terminated.
void DecodeTitleText(const uint8_t* data, const uint8_t* end, char16_t* out, int units);
