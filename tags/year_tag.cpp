// MP3 year reader: the year frame of an ID3v2.2, ID3v2.3 or ID3v2.4 tag at the
// start of the file, or, when the file has no ID3v2 tag, the year field of its
// ID3v1 tag.
#include "tags/year_tag.h"

#include <algorithm>
#include <cstring>

#include "model/entry_table.h"
#include "platform/fs.h"
#include "tags/id3_frames.h"
#include "platform/text.h"

namespace {

constexpr int64_t kV22FrameLimit = 0x80000;  // v2.2 frames start below this tag offset
constexpr uint32_t kV1YearOffset = 93;
constexpr int kAnsiYearBytes = 5;

enum class TagOutcome {
  NoId3v2,       // go on with the ID3v1 tag
  Done,          // ID3v2 tag examined (with or without a year), or given up on
  OtherVersion,  // an ID3v2 version that is not read: no year, no trimming
};

// Converts up to five ANSI bytes into year: the first four characters, a
// zero byte ending the text earlier.
void StoreAnsiYear(const uint8_t* text, int bytes, char16_t* year) {
  int written = 0;
  if (bytes > 0) written = AnsiToWide(reinterpret_cast<const char*>(text), bytes, year, 5);
  if (written < 5) year[written] = 0;
  year[4] = 0;
}

// The identifier test: the zero-terminated ANSI string at p, converted into
// idLength + 1 units, equals id. Only the identifier and the byte after it
// are looked at; a string reaching past them cannot fit anyway.
bool IsFrame(const uint8_t* p, int idLength, const char16_t* id) {
  char bytes[6] = {};  // identifier, the byte after it, terminator
  std::memcpy(bytes, p, static_cast<size_t>(idLength) + 1);
  // ASCII converts to itself in the ANSI code page, and distinct ASCII texts
  // never compare equal: the common case needs no conversion.
  bool ascii = true;
  for (int i = 0; i < idLength; ++i) ascii = ascii && static_cast<unsigned char>(bytes[i]) < 0x80;
  if (ascii) {
    if (bytes[idLength] != 0) return false;  // the string does not fit idLength + 1 units
    for (int i = 0; i < idLength; ++i)
      if (bytes[i] != static_cast<char>(id[i])) return false;
    return id[idLength] == 0;
  }
  char16_t text[5];
  return AnsiToWide(bytes, -1, text, idLength + 1) > 0 && CompareText(text, id) == 0;
}

// The year of a v2.4 recording-time frame ("YYYY", "YYYY-MM-DD…"): its first
// four characters, in any of the four encodings; nothing at or past end is read.
void DecodeRecordingTime(const uint8_t* data, int64_t size, const uint8_t* end, char16_t* year) {
  const int64_t available = std::min<int64_t>(size, end - data);
  if (available < 1) return;
  const uint8_t encoding = data[0];
  int k = 0;
  if (encoding == 0 || encoding == 3) {  // ISO-8859-1 or UTF-8: a year is ASCII either way
    for (; k < 4 && 1 + k < available && data[1 + k] != 0; ++k) year[k] = data[1 + k];
  } else {
    // UTF-16: with a byte-order mark (1) or big-endian without one (2).
    int64_t at = 1;
    bool bigEndian = encoding == 2;
    if (encoding == 1 && available >= 3) {
      bigEndian = data[1] == 0xFE && data[2] == 0xFF;
      at = 3;
    }
    for (; k < 4 && at + 2 * k + 2 <= available; ++k) {
      const uint8_t* unit = data + at + 2 * k;
      const char16_t value = bigEndian ? static_cast<char16_t>(unit[0] << 8 | unit[1])
                                       : static_cast<char16_t>(unit[0] | unit[1] << 8);
      if (value == 0) break;
      year[k] = value;
    }
  }
  year[k] = 0;
}

// v2.4: synchsafe frame sizes, TDRC, and a data length indicator before a
// frame's data when its flags say so.
void WalkFramesV24(const Id3Tag& tag, int64_t start, int64_t end, char16_t* year) {
  if (end > tag.filled) end = tag.filled;
  WalkId3Frames(4, start, end, [&](int64_t at) { return tag.bytes + at; }, [&](const Id3Frame& frame) {
    if (std::memcmp(frame.header, "TDRC", 4) != 0) return true;
    const int64_t skip = (frame.header[9] & 0x01) ? 4 : 0;
    if (frame.size >= skip) DecodeRecordingTime(frame.header + 10 + skip, frame.size - skip, tag.bytes + end, year);
    return false;
  });
}

// Walks the frames in [start, end) of the tag and decodes the first year
// frame; in v2.2 no frame is looked at from kV22FrameLimit on.
void WalkFrames(const Id3Tag& tag, int version, int64_t start, int64_t end, char16_t* year) {
  const int idLength = Id3FrameIdLength(version);
  const int64_t headerLength = Id3FrameHeaderLength(version);
  const char16_t* yearId = version == 2 ? u"TYE" : u"TYER";
  if (end > tag.filled) end = tag.filled;
  WalkId3Frames(version, start, end, [&](int64_t at) { return tag.bytes + at; }, [&](const Id3Frame& frame) {
    if (version == 2 && frame.offset >= kV22FrameLimit) return false;
    if (!IsFrame(frame.header, idLength, yearId)) return true;
    DecodeYearText(frame.header + headerLength, frame.size, year, tag.bytes + tag.filled);
    return false;
  });
}

// Reads and examines the ID3v2 tag at the start of the open file. The header
// comes first and then exactly the rest of the tag, so a file is never read
// further than its tag: the tag data in memory is the same as that of one
// large first read.
TagOutcome ReadId3v2(FileHandle file, char16_t* year) {
  uint8_t header[kId3HeaderSize];
  if (!ReadId3Header(file, header)) return TagOutcome::NoId3v2;
  const int version = header[3];
  if (version != 2 && version != 3 && version != 4) return TagOutcome::OtherVersion;
  const uint8_t flags = header[5];
  const uint32_t tagSize = Syncsafe(header + 6);

  Id3Tag tag;
  if (!ReadId3Tag(file, header, tagSize, &tag)) return TagOutcome::Done;

  uint32_t bodyLength = tagSize;
  // v2.4 unsynchronises frame by frame, within their sizes: a year needs none of it.
  if ((flags & 0x80) && version != 4) {
    RemoveUnsynchronisation(&tag);
    bodyLength = tag.filled - kId3HeaderSize;
  }

  int64_t start = kId3HeaderSize;
  int64_t end = int64_t{kId3HeaderSize} + bodyLength;
  if (version == 3 && (flags & 0x40)) {
    // Only the last byte of the extended header size is used. When it lies
    // beyond the data, so does every frame, whatever it holds.
    const uint32_t extendedSize = tag.filled > 13 ? tag.bytes[13] : 0;
    start = 14 + extendedSize;
    uint32_t padding = 0;
    if (extendedSize == 10 && tag.filled >= 20) padding = BigEndian(tag.bytes + 16, 4);
    end -= padding;
  }
  if (version == 4 && (flags & 0x40)) {
    // The extended header's synchsafe size counts itself.
    start = tag.filled >= 14 ? Id3ExtendedHeaderEnd(4, tag.bytes + kId3HeaderSize) : end;
  }
  if (version == 4) {
    WalkFramesV24(tag, start, end, year);
  } else {
    WalkFrames(tag, version, start, end, year);
  }
  ReleaseId3Tag(&tag);
  return TagOutcome::Done;
}

void ReadId3v1(FileHandle file, char16_t* year) {
  uint8_t tag[kId3v1Size];
  if (ReadId3v1Tag(file, tag)) StoreAnsiYear(tag + kV1YearOffset, kAnsiYearBytes, year);
}

// Trailing spaces of the four characters become zeros, up to the first unit
// that is not a space.
void TrimYear(char16_t* year) {
  for (int k = 3; k >= 0 && year[k] == u' '; --k) year[k] = 0;
}

}  // namespace

void DecodeYearText(const uint8_t* data, uint32_t size, char16_t* year, const uint8_t* tagDataEnd) {
  if (data >= tagDataEnd) return;
  const int64_t available = tagDataEnd - data;  // bytes from the encoding byte on
  if (data[0] == 0) {
    const int64_t textBytes = available - 1 < kAnsiYearBytes ? available - 1 : kAnsiYearBytes;
    StoreAnsiYear(data + 1, static_cast<int>(textBytes), year);
    return;
  }
  // UTF-16 from data + 3. With the big-endian mark FE FF, the pairs that lie
  // inside the frame are big-endian; everything else is little-endian.
  const bool bigEndian = available > 1 && data[1] == 0xFE;
  int k = 0;
  for (; k < 4; ++k) {
    const int64_t at = 3 + 2 * k;
    if (at + 2 > available) break;
    const bool swapped = bigEndian && at + 2 <= int64_t{size};
    const char16_t unit = swapped ? static_cast<char16_t>(data[at] << 8 | data[at + 1])
                                  : static_cast<char16_t>(data[at] | data[at + 1] << 8);
    if (unit == 0) break;
    year[k] = unit;
  }
  year[k] = 0;
}

// The extension test, ignoring case. ASCII letters fold by themselves and
// distinct ASCII texts never compare equal, so only other characters need
// the text services.
bool EndsWithMp3(const char16_t* lastFour) {
  bool ascii = true;
  for (int i = 0; i < 4; ++i) ascii = ascii && lastFour[i] < 0x80;
  if (!ascii) return CompareTextIgnoreCase(lastFour, u".mp3") == 0;
  const char16_t* expected = u".mp3";
  for (int i = 0; i < 4; ++i) {
    char16_t unit = lastFour[i];
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
    if (unit != expected[i]) return false;
  }
  return true;
}

int32_t IsMp3Name(const char16_t* name) {
  const int length = TextLength(name);
  return length >= 5 && EndsWithMp3(name + length - 4);
}

void ReadYearTag(int32_t index) {
  if (IsMp3Name(EntryTable[index]->name)) ReadId3YearTag(index);
}

void ReadId3YearTag(int32_t index) {
  char16_t path[kMaxPath];
  BuildEntryPath(index, path);  // a path that does not fit stays empty and opens nothing
  ReadId3YearAt(path, EntryTable[index]->year);
}

void ReadId3YearAt(const char16_t* path, char16_t* year) {
  FileHandle file = fileServices->OpenRead(path);
  TagOutcome outcome = TagOutcome::NoId3v2;
  if (file) {
    outcome = ReadId3v2(file, year);
    if (outcome == TagOutcome::NoId3v2) ReadId3v1(file, year);
    fileServices->CloseFile(file);
  }
  if (outcome == TagOutcome::OtherVersion) return;
  TrimYear(year);
}
