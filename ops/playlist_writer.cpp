/*
 * Gathers the audio files below a folder from the entry table, names the folder's playlist and
 * builds its text in memory. PlaylistContents takes entry indices, such as PlayOrderFiles returns,
 * so the table must keep its order between the two calls. Each path and title passes through
 * Encode: a path that fails ends the text, a title that fails gives way to the file name.
 */
#include "ops/playlist_writer.h"

#include "model/entry_table.h"
#include "ops/audio_files.h"
#include "platform/name_codec.h"
#include "platform/text.h"
#include "tags/title_tag.h"
#include "tags/year_tag.h"

namespace {
constexpr int kLineUnits = 2 * kMaxPath;

// folder's descendant's path below folder, with the chosen separator.
std::u16string RelativePath(int32_t folder, int32_t entry, char16_t separator) {
  std::u16string path = EntryTable[entry]->name;
  // Climbs the parent links, putting each folder's name in front, and leaves folder's own name
  // out: "a.mp3" in "CD1" below folder gives "CD1/a.mp3".
  for (int32_t up = EntryTable[entry]->parent; up != folder && up >= 0; up = EntryTable[up]->parent)
    path = std::u16string(EntryTable[up]->name) + separator + path;
  return path;
}

std::u16string WithoutExtension(const char16_t* name) {
  std::u16string text = name;
  const size_t dot = text.rfind(u'.');
  // A dot in first place is kept, so ".mp3" stays whole, while "01.Intro.mp3" gives "01.Intro".
  if (dot != std::u16string::npos && dot > 0) text.erase(dot);
  return text;
}

// A tag's title on one line: the control characters it may hold (a line
// break would end the #EXTINF line) become spaces.
std::u16string OneLine(std::u16string text) {
  for (char16_t& unit : text)
    if (unit < u' ' || unit == 0x7F) unit = u' ';
  return text;
}

std::u16string Title(int32_t file) {
  char16_t path[kMaxPath];
  char16_t title[kLineUnits];
  if (IsMp3Name(EntryTable[file]->name) && BuildEntryPath(file, path) && ReadTitleTag(path, title, kLineUnits))
    return OneLine(title);
  return WithoutExtension(EntryTable[file]->name);
}

// A line in the playlist's encoding; 0 when the code page cannot hold it.
bool Encode(const std::u16string& text, int32_t format, std::string* out) {
  if (format == kPlaylistM3u8) {
    *out = EncodeName(text);
    return true;
  }
  // Empty text is a success, but the check on written below would take its zero length for a
  // failure.
  if (text.empty()) {
    out->clear();
    return true;
  }
  char bytes[4 * kLineUnits];
  const int written = WideToAnsi(text.data(), static_cast<int>(text.size()), bytes, sizeof bytes);
  if (written <= 0) return false;
  out->assign(bytes, static_cast<size_t>(written));
  return true;
}
}  // namespace

std::vector<int32_t> PlayOrderFiles(int32_t folder, int32_t deep) {
  std::vector<int32_t> files;
  const int32_t end = SubtreeEnd(folder);
  // A subtree is one unbroken run of entries. With folder at 10, a subfolder at 11 holding 12 and
  // 13, and a file at 14, the shallow walk visits 11 and 14 only.
  for (int32_t i = folder + 1; i < end; i = deep ? i + 1 : SubtreeEnd(i))
    if (IsPlayedAudioFile(i)) files.push_back(i);
  return files;
}

int32_t PlaylistFileName(int32_t folder, int32_t top, int32_t format, char16_t* out) {
  const char16_t* extension = format == kPlaylistM3u ? u".m3u" : u".m3u8";
  return FormatText(out, kMaxPath, u"%s%s", top ? u"playlist" : EntryTable[folder]->name, extension) > 0;
}

PlaylistText PlaylistContents(int32_t folder, const std::vector<int32_t>& files, const PlaylistOptions& options) {
  PlaylistText text;
  const char16_t separator = options.separator == kSeparatorBackslash ? u'\\' : u'/';
  if (options.extinf) text.bytes += "#EXTM3U\r\n";
  for (int32_t file : files) {
    std::string path;
    // Encoded before anything is added for this file, so a failure leaves no #EXTINF line without
    // its path.
    if (!Encode(RelativePath(folder, file, separator), options.format, &path)) {
      text.unwritable = file;
      return text;
    }
    if (options.extinf) {
      std::string title;
      // The fallback's characters are part of the path that was just encoded.
      if (!Encode(Title(file), options.format, &title))
        Encode(WithoutExtension(EntryTable[file]->name), options.format, &title);
      text.bytes += "#EXTINF:-1," + title + "\r\n";
    }
    text.bytes += path + "\r\n";
  }
  return text;
}
