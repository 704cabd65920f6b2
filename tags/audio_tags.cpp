/*
 * Chooses a tag reader by the name's extension alone; the content is looked at only by the reader
 * chosen. The functions that take an index build the path from the entry table and pass it, with
 * the format, to their counterparts ending in At, which need no table. MP3 goes to the ID3 readers
 * and the other formats to TagLib; only .aac gets a second try with the ID3 readers, when TagLib
 * returns 0.
 */
#include "tags/audio_tags.h"

#include "model/entry_table.h"
#include "tags/taglib_tags.h"
#include "tags/year_tag.h"

namespace {
struct Extension {
  const char16_t* text;  // lower case, without the dot
  int32_t format;
};
constexpr Extension kExtensions[] = {
    {u"mp3", kMp3Audio},   {u"m4a", kMp4Audio}, {u"aac", kAacAudio},  {u"wma", kAsfAudio},
    {u"flac", kFlacAudio}, {u"ogg", kOggAudio}, {u"oga", kOggAudio},  {u"opus", kOpusAudio},
    {u"wav", kWavAudio},
};
// Sizes the buffer for the lowered extension and bounds the search for the dot, so an entry longer
// than this in the table above would never match.
constexpr int kLongestExtension = 4;

// The lowered text has no terminator, hence the length; the final zero test keeps "fla" from
// matching "flac".
bool SameExtension(const char16_t* lowered, int length, const char16_t* text) {
  int i = 0;
  for (; i < length && text[i] == lowered[i]; ++i) {}
  return i == length && text[i] == 0;
}
}  // namespace

int32_t AudioFormatOfName(const char16_t* name) {
  const int length = TextLength(name);
  // Looks back from the end, at most one unit past the longest extension: "song.flac" has length
  // 9, so dot stops at 4 and the extension length is 4. An empty name leaves dot at -1, which the
  // test below rejects before it indexes the name.
  int dot = length - 1;
  while (dot >= 0 && length - dot - 1 <= kLongestExtension && name[dot] != u'.') --dot;
  const int extensionLength = length - dot - 1;
  // Something must stand in front of the dot, as in the MP3 reader's rule.
  if (dot < 1 || name[dot] != u'.' || extensionLength < 3 || extensionLength > kLongestExtension) return kNotAudio;
  // ASCII letters only: any other unit is no extension of these.
  char16_t lowered[kLongestExtension];
  for (int i = 0; i < extensionLength; ++i) {
    char16_t unit = name[dot + 1 + i];
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
    lowered[i] = unit;
  }
  for (const Extension& extension : kExtensions)
    if (SameExtension(lowered, extensionLength, extension.text)) return extension.format;
  return kNotAudio;
}

void ReadAudioYear(int32_t index) {
  Entry* entry = EntryTable[index];
  const int32_t format = AudioFormatOfName(entry->name);
  if (format == kNotAudio) return;
  char16_t path[kMaxPath];
  BuildEntryPath(index, path);  // a path that does not fit stays empty
  ReadAudioYearAt(path, format, entry->year);
}

void ReadAudioYearAt(const char16_t* path, int32_t format, char16_t* year) {
  if (format == kNotAudio) return;
  if (format == kMp3Audio) {
    ReadId3YearAt(path, year);
    return;
  }
  if (path[0] == 0) return;
  AudioTags tags;
  if (ReadTagLibTags(path, format, &tags)) {
    // A file TagLib could read but that has no date leaves the caller's year as it was.
    if (tags.year[0] != 0) CopyText(year, 5, tags.year);
  } else if (format == kAacAudio) {
    ReadId3YearAt(path, year);  // raw AAC (ADTS) carries an ID3 tag as MP3 does
  }
}

TrackNumber ReadAudioTrack(int32_t index) {
  char16_t path[kMaxPath];
  if (!BuildEntryPath(index, path)) return TrackNumber{0, 0};
  return ReadAudioTrackAt(path, AudioFormatOfName(EntryTable[index]->name));
}

TrackNumber ReadAudioTrackAt(const char16_t* path, int32_t format) {
  if (path[0] == 0) return TrackNumber{0, 0};
  if (format == kNotAudio || format == kMp3Audio) return ReadTrackTagAt(path);
  AudioTags tags;
  if (ReadTagLibTags(path, format, &tags)) return tags.number;
  return format == kAacAudio ? ReadTrackTagAt(path) : TrackNumber{0, 0};
}
