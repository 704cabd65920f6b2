/*
 * Turns a playlist into an order for the files beside it. PlaylistOrder picks the first playlist
 * among the children, reads it into memory, has PlaylistNames split and decode the lines, then
 * matches each name against the children. An empty result covers a missing playlist, an unreadable
 * one and one naming no child; PlaylistReadable tells the unreadable case apart.
 */
#include "ops/playlist_order.h"

#include "model/entry_table.h"
#include "platform/fs.h"
#include "platform/name_codec.h"
#include "platform/text.h"

namespace {
constexpr uint32_t kLargestPlaylist = 4u << 20;  // what is read of a larger one
constexpr int kLineUnits = 2 * kMaxPath;

bool EndsWithIgnoringCase(const char16_t* name, const char16_t* ending) {
  // The strict comparison of lengths means a file called just ".m3u" is no playlist, and it keeps
  // the offset into name from going negative.
  const int length = TextLength(name);
  const int endingLength = TextLength(ending);
  return length > endingLength && CompareTextIgnoreCase(name + length - endingLength, ending) == 0;
}

// Decoding maps each byte that is not UTF-8 to U+DC80..U+DCFF, which no
// UTF-8 sequence gives.
bool IsUtf8(std::string_view bytes) {
  for (char16_t unit : DecodeName(std::string(bytes)))
    if (unit >= 0xDC80 && unit <= 0xDCFF) return false;
  return true;
}

std::u16string DecodeLine(std::string_view line, bool utf8) {
  if (utf8) return DecodeName(std::string(line));
  char16_t text[kLineUnits];
  // One unit is held back for the terminator set below. A line that converts to nothing comes back
  // empty, and PlaylistNames drops it.
  const int written = AnsiToWide(line.data(), static_cast<int>(line.size()), text, kLineUnits - 1);
  if (written <= 0) return {};
  text[written] = 0;
  return text;
}

// The name a line gives for a file of the playlist's folder; empty for none.
std::u16string FileNamed(std::u16string line) {
  for (char16_t& unit : line)
    if (unit == u'\\') unit = u'/';
  while (line.starts_with(u"./")) line.erase(0, 2);
  // ".\Song.mp3" has become "Song.mp3" by now, while "..\Song.mp3" and "C:\Music\Song.mp3" still
  // hold a slash and give nothing.
  if (line.find(u'/') != std::u16string::npos) return {};
  return line;
}

std::string ReadWholeFile(const char16_t* path) {
  std::string bytes;
  FileHandle file = fileServices->OpenRead(path);
  if (!file) return bytes;
  char chunk[65536];
  uint32_t got = 0;
  // The cap is 64 full chunks of 65536 bytes. A failed read ends the loop as the end of the file
  // does, keeping what came before it.
  while (bytes.size() < kLargestPlaylist && fileServices->ReadFile(file, chunk, sizeof chunk, &got) && got > 0)
    bytes.append(chunk, got);
  fileServices->CloseFile(file);
  return bytes;
}

}  // namespace

int32_t FirstPlaylist(const std::vector<int32_t>& children) {
  for (int32_t child : children)
    if (!EntryTable[child]->isFolder && IsPlaylistName(EntryTable[child]->name)) return child;
  return -1;
}

int32_t PlaylistReadable(int32_t playlist) {
  char16_t path[kMaxPath];
  if (!BuildEntryPath(playlist, path)) return 0;
  FileHandle file = fileServices->OpenRead(path);
  if (!file) return 0;
  fileServices->CloseFile(file);
  return 1;
}

int32_t IsPlaylistName(const char16_t* name) {
  return EndsWithIgnoringCase(name, u".m3u") || EndsWithIgnoringCase(name, u".m3u8");
}

std::vector<std::u16string> PlaylistNames(std::string_view bytes, int32_t utf8) {
  // The mark settles the encoding whatever the caller passed, and has to go or it would become
  // part of the first line.
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
    utf8 = 1;
  }
  // Decided once over the whole text, so a single byte that is not UTF-8 sends every line through
  // the ANSI code page.
  const bool asUtf8 = utf8 || IsUtf8(bytes);
  std::vector<std::u16string> names;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    // A last line without '\n' is still taken; emptying bytes then ends the loop.
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    std::u16string name = FileNamed(DecodeLine(line, asUtf8));
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

std::vector<int32_t> PlaylistOrder(const std::vector<int32_t>& children) {
  std::vector<int32_t> order;
  const int32_t playlist = FirstPlaylist(children);
  if (playlist < 0) return order;
  char16_t path[kMaxPath];
  if (!BuildEntryPath(playlist, path)) return order;
  const std::vector<std::u16string> names =
      PlaylistNames(ReadWholeFile(path), EndsWithIgnoringCase(EntryTable[playlist]->name, u".m3u8"));
  // Runs parallel to children, by position and not by table index.
  std::vector<bool> taken(children.size(), false);
  for (const std::u16string& name : names) {
    for (size_t i = 0; i < children.size(); ++i) {
      const Entry* child = EntryTable[children[i]];
      // With children A, B, C and lines "c", "a", "c" the order is C, A: the second "c" finds its
      // child taken, and B, never named, is left out.
      if (taken[i] || child->isFolder || CompareTextIgnoreCase(child->name, name.c_str()) != 0) continue;
      taken[i] = true;
      order.push_back(children[i]);
      break;
    }
  }
  return order;
}
