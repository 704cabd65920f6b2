// Lossless conversion between file names as bytes (POSIX) and UTF-16.
// Valid UTF-8 is decoded; each byte that is not part of valid UTF-8 becomes
// U+DC80..U+DCFF, and encoding turns those back into the same byte, so every
// name round-trips exactly.
#pragma once
#include <string>
#include <string_view>

std::u16string DecodeName(const std::string& bytes);
std::string EncodeName(std::u16string_view text);
// Into a fixed buffer; returns 0 (and an empty dst) when it does not fit.
int DecodeNameInto(const char* bytes, std::size_t length, char16_t* dst, int dstUnits);
