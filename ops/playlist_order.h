// A folder's files in the order a playlist in it lists them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Whether the name ends in ".m3u" or ".m3u8", case ignored.
int32_t IsPlaylistName(const char16_t* name);

// The names a playlist's lines give for files of its own folder, in order:
// '#' lines and blank ones skipped, "\" and "/" alike, a leading "./"
// dropped; a line naming a file in another folder gives nothing. The text
// is UTF-8 when utf8 is set or when it decodes as UTF-8, else the ANSI code page.
std::vector<std::u16string> PlaylistNames(std::string_view bytes, int32_t utf8);

// The first .m3u or .m3u8 file among the children (heads of a folder's
// child blocks, in table order); -1 when there is none.
int32_t FirstPlaylist(const std::vector<int32_t>& children);
// Whether that file can be opened for reading.
int32_t PlaylistReadable(int32_t playlist);

// The children (heads of a folder's child blocks, in table order) that the
// first playlist among them names, in its order, each once; empty when it has
// none or it cannot be read.
std::vector<int32_t> PlaylistOrder(const std::vector<int32_t>& children);
