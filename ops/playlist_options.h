// How a written playlist looks: the choices of the playlist dialog, kept in
// the user's settings beside the sort options.
#pragma once
#include <cstdint>

constexpr int32_t kPlaylistM3u8 = 0;  // UTF-8
constexpr int32_t kPlaylistM3u = 1;   // the ANSI code page
constexpr int32_t kSeparatorSlash = 0;
constexpr int32_t kSeparatorBackslash = 1;

struct PlaylistOptions {
  int32_t format;     // kPlaylist...
  int32_t separator;  // kSeparator...
  int32_t extinf;     // 1: #EXTM3U and an #EXTINF line for each file
  int32_t perFolder;  // 1: also one playlist in each folder that holds audio files
};

extern PlaylistOptions playlistOptions;

// .m3u8, "/", #EXTINF lines, no playlists per folder.
PlaylistOptions DefaultPlaylistOptions();

// "m3u8" / "m3u", "slash" / "backslash": 1 and the value, 0 for anything else.
int32_t ParsePlaylistFormat(const char16_t* text, int32_t* format);
int32_t ParseSeparator(const char16_t* text, int32_t* separator);
const char16_t* PlaylistFormatName(int32_t format);
const char16_t* SeparatorName(int32_t separator);

// From the settings (a missing or unreadable value gives its default).
void LoadPlaylistOptions();
// 1 when every value was stored.
int32_t SavePlaylistOptions();
