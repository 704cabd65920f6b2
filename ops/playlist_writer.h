// Playlists of the play order: the files a device plays from a folder, in
// the order it plays them (depth-first, in table order), as .m3u8 or .m3u
// lines relative to the playlist's folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ops/playlist_options.h"

// The audio files below folder in play order: the whole subtree when deep,
// else the folder's own files.
std::vector<int32_t> PlayOrderFiles(int32_t folder, int32_t deep);

// The name of folder's playlist: "playlist.m3u8" (or .m3u) for the top one,
// the folder's own name with the extension for the others. out: kMaxPath units;
// 0 when it does not fit.
int32_t PlaylistFileName(int32_t folder, int32_t top, int32_t format, char16_t* out);

// What a playlist holds. unwritable: the first file whose path has no form in
// the ANSI code page (.m3u only), -1 when every line could be written; bytes
// is then incomplete and must not be written.
struct PlaylistText {
  std::string bytes;
  int32_t unwritable = -1;
};

// The text for files (entries below folder): "#EXTM3U" and an "#EXTINF:-1,"
// line with the title before each path when options.extinf (the MP3's ID3
// title, else the name without its extension; a title the code page cannot
// hold gives the name), lines ended by CR LF, no byte-order mark.
PlaylistText PlaylistContents(int32_t folder, const std::vector<int32_t>& files, const PlaylistOptions& options);
