/*
 * Keeps the playlist choices in one global and moves them to and from the settings as words. The
 * parsers compare against the words the name functions give, so loading takes the words that
 * saving writes. They set their result only on a match, and loading begins with the defaults, so a
 * missing or unknown word leaves the default in place.
 */
#include "ops/playlist_options.h"

#include <initializer_list>

#include "platform/settings.h"
#include "platform/text.h"

PlaylistOptions playlistOptions = DefaultPlaylistOptions();

namespace {
constexpr char16_t kFormatSetting[] = u"Playlist/format";
constexpr char16_t kSeparatorSetting[] = u"Playlist/separator";
constexpr char16_t kExtinfSetting[] = u"Playlist/extinf";
constexpr char16_t kPerFolderSetting[] = u"Playlist/perFolder";
constexpr int kSettingUnits = 32;

void ReadFlag(const char16_t* name, int32_t* flag) {
  char16_t value[kSettingUnits];
  if (!ReadSetting(name, value, kSettingUnits)) return;
  // Other words, such as 1 or yes, change nothing, and the flag keeps the value it had.
  if (TextEqual(value, u"true")) *flag = 1;
  if (TextEqual(value, u"false")) *flag = 0;
}
}  // namespace

PlaylistOptions DefaultPlaylistOptions() { return {kPlaylistM3u8, kSeparatorSlash, 1, 0}; }

int32_t ParsePlaylistFormat(const char16_t* text, int32_t* format) {
  // A new format has to be added to this list and to PlaylistFormatName to be read back.
  for (int32_t value : {kPlaylistM3u8, kPlaylistM3u}) {
    if (TextEqual(text, PlaylistFormatName(value))) {
      *format = value;
      return 1;
    }
  }
  return 0;
}

int32_t ParseSeparator(const char16_t* text, int32_t* separator) {
  for (int32_t value : {kSeparatorSlash, kSeparatorBackslash}) {
    if (TextEqual(text, SeparatorName(value))) {
      *separator = value;
      return 1;
    }
  }
  return 0;
}

// A value other than kPlaylistM3u gives m3u8, so an unknown format is saved as the default one.
const char16_t* PlaylistFormatName(int32_t format) { return format == kPlaylistM3u ? u"m3u" : u"m3u8"; }

const char16_t* SeparatorName(int32_t separator) {
  return separator == kSeparatorBackslash ? u"backslash" : u"slash";
}

void LoadPlaylistOptions() {
  playlistOptions = DefaultPlaylistOptions();
  char16_t value[kSettingUnits];
  if (ReadSetting(kFormatSetting, value, kSettingUnits)) ParsePlaylistFormat(value, &playlistOptions.format);
  if (ReadSetting(kSeparatorSetting, value, kSettingUnits)) ParseSeparator(value, &playlistOptions.separator);
  ReadFlag(kExtinfSetting, &playlistOptions.extinf);
  ReadFlag(kPerFolderSetting, &playlistOptions.perFolder);
}

int32_t SavePlaylistOptions() {
  // Each write is made even when an earlier one failed; a single 0 makes the result 0.
  int32_t saved = WriteSetting(kFormatSetting, PlaylistFormatName(playlistOptions.format));
  saved &= WriteSetting(kSeparatorSetting, SeparatorName(playlistOptions.separator));
  saved &= WriteSetting(kExtinfSetting, playlistOptions.extinf ? u"true" : u"false");
  saved &= WriteSetting(kPerFolderSetting, playlistOptions.perFolder ? u"true" : u"false");
  return saved;
}
