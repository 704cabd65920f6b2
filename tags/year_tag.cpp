// MP3 year reader: the year frame of an ID3v2.2, ID3v2.3 or ID3v2.4 tag at the
// start of the file, or, when the file has no ID3v2 tag, the year field of its
// ID3v1 tag.
#include "tags/year_tag.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "model/entry_table.h"
#include "platform/fs.h"
#include "tags/id3_numbers.h"
#include "platform/text.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QELVO_YEAR_TAG_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QELVO_YEAR_TAG_ASAN 1
#endif
#ifdef QELVO_YEAR_TAG_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr uint32_t kHeaderSize = 10;
constexpr int64_t kV22FrameLimit = 0x80000;  // v2.2 frames start below this tag offset
constexpr uint32_t kV1Size = 128;
constexpr uint32_t kV1YearOffset = 93;
constexpr int kAnsiYearBytes = 5;

enum class TagOutcome {
  NoId3v2,       // go on with the ID3v1 tag
  Done,          // ID3v2 tag examined (with or without a year), or given up on
  OtherVersion,  // an ID3v2 version that is not read: no year, no trimming
};

// A read buffer whose bytes from `filled` on are not tag data. Under
// AddressSanitizer that rest is poisoned, so any read beyond the tag data in
// memory is reported.
struct TagBuffer {
  uint8_t* bytes = nullptr;
  uint32_t capacity = 0;
  uint32_t filled = 0;
};

bool Allocate(TagBuffer& buffer, uint32_t capacity) {
  buffer.bytes = static_cast<uint8_t*>(std::malloc(capacity));
  buffer.capacity = buffer.bytes ? capacity : 0;
  buffer.filled = 0;
  return buffer.bytes != nullptr;
}

void SetFilled(TagBuffer& buffer, uint32_t filled) {
  buffer.filled = filled;
#ifdef QELVO_YEAR_TAG_ASAN
  ASAN_UNPOISON_MEMORY_REGION(buffer.bytes, buffer.capacity);
  ASAN_POISON_MEMORY_REGION(buffer.bytes + filled, buffer.capacity - filled);
#endif
}

void Release(TagBuffer& buffer) {
#ifdef QELVO_YEAR_TAG_ASAN
  if (buffer.bytes) ASAN_UNPOISON_MEMORY_REGION(buffer.bytes, buffer.capacity);
#endif
  std::free(buffer.bytes);
  buffer = TagBuffer{};
}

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

// Removes the unsynchronisation of the body in place: a 0x00 that follows a
// 0xFF is dropped. The write position never passes the read position, so
// every byte is read before it is overwritten. The tag data then ends after
// the last byte written (what lies beyond is stale). Returns the body length.
uint32_t Deunsynchronise(TagBuffer& tag) {
  if (tag.filled <= kHeaderSize) return 0;
  uint8_t* bytes = tag.bytes;
  uint32_t write = kHeaderSize;
  for (uint32_t read = kHeaderSize; read < tag.filled;) {
    const uint8_t byte = bytes[read++];
    bytes[write++] = byte;
    if (byte == 0xFF && read < tag.filled && bytes[read] == 0x00) ++read;
  }
  SetFilled(tag, write);
  return write - kHeaderSize;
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
void WalkFramesV24(const TagBuffer& tag, int64_t start, int64_t end, char16_t* year) {
  if (end > tag.filled) end = tag.filled;
  for (int64_t p = start; p + 10 <= end;) {
    const uint8_t* frame = tag.bytes + p;
    if (frame[0] == 0) return;  // padding
    const uint32_t size = Syncsafe(frame + 4);
    if (std::memcmp(frame, "TDRC", 4) == 0) {
      const int64_t skip = (frame[9] & 0x01) ? 4 : 0;
      if (size >= skip) DecodeRecordingTime(frame + 10 + skip, size - skip, tag.bytes + end, year);
      return;
    }
    p += 10 + int64_t{size};
  }
}

// Walks the frames in [start, end) of the tag and decodes the year frame.
void WalkFrames(const TagBuffer& tag, int version, int64_t start, int64_t end, char16_t* year) {
  const int idLength = version == 2 ? 3 : 4;
  const int64_t headerLength = version == 2 ? 6 : 10;
  const char16_t* yearId = version == 2 ? u"TYE" : u"TYER";
  if (end > tag.filled) end = tag.filled;
  int64_t p = start;
  while (p < end) {
    const uint8_t* frame = tag.bytes + p;
    if (frame[0] == 0) return;  // padding
    if (version == 2 && p >= kV22FrameLimit) return;
    if (p + headerLength > end) return;
    const uint32_t size = BigEndian(frame + idLength, version == 2 ? 3 : 4);
    if (IsFrame(frame, idLength, yearId)) {
      DecodeYearText(frame + headerLength, size, year, tag.bytes + tag.filled);
      return;
    }
    const int64_t next = p + headerLength + size;
    if (next >= end) return;
    p = next;
  }
}

// Reads and examines the ID3v2 tag at the start of the open file. The header
// comes first and then exactly the rest of the tag, so a file is never read
// further than its tag: the tag data in memory is the same as that of one
// large first read.
TagOutcome ReadId3v2(FileHandle file, char16_t* year) {
  uint8_t header[kHeaderSize];
  uint32_t got = 0;
  if (!fileServices->ReadFile(file, header, kHeaderSize, &got)) got = 0;
  if (got < kHeaderSize || std::memcmp(header, "ID3", 3) != 0) return TagOutcome::NoId3v2;
  const int version = header[3];
  if (version != 2 && version != 3 && version != 4) return TagOutcome::OtherVersion;
  const uint8_t flags = header[5];
  const uint32_t tagSize = Syncsafe(header + 6);
  const uint32_t total = tagSize + kHeaderSize;

  TagBuffer tag;
  if (!Allocate(tag, total)) return TagOutcome::Done;
  std::memcpy(tag.bytes, header, kHeaderSize);
  uint32_t rest = 0;
  if (!fileServices->ReadFile(file, tag.bytes + kHeaderSize, tagSize, &rest)) rest = 0;
  SetFilled(tag, kHeaderSize + rest);

  uint32_t bodyLength = tagSize;
  // v2.4 unsynchronises frame by frame, within their sizes: a year needs none of it.
  if ((flags & 0x80) && version != 4) bodyLength = Deunsynchronise(tag);

  int64_t start = kHeaderSize;
  int64_t end = int64_t{kHeaderSize} + bodyLength;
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
    start = tag.filled >= 14 ? kHeaderSize + int64_t{Syncsafe(tag.bytes + kHeaderSize)} : end;
  }
  if (version == 4) {
    WalkFramesV24(tag, start, end, year);
  } else {
    WalkFrames(tag, version, start, end, year);
  }
  Release(tag);
  return TagOutcome::Done;
}

void ReadId3v1(FileHandle file, char16_t* year) {
  if (!fileServices->SeekFile(file, -int64_t{kV1Size}, 1)) return;
  uint8_t tag[kV1Size] = {};
  uint32_t got = 0;
  if (!fileServices->ReadFile(file, tag, kV1Size, &got) || got != kV1Size) return;
  if (std::memcmp(tag, "TAG", 3) != 0) return;
  StoreAnsiYear(tag + kV1YearOffset, kAnsiYearBytes, year);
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
  Entry* entry = EntryTable[index];
  if (!IsMp3Name(entry->name)) return;

  char16_t path[kMaxPath];
  BuildEntryPath(index, path);  // a path that does not fit stays empty and opens nothing
  FileHandle file = fileServices->OpenRead(path);
  TagOutcome outcome = TagOutcome::NoId3v2;
  if (file) {
    outcome = ReadId3v2(file, entry->year);
    if (outcome == TagOutcome::NoId3v2) ReadId3v1(file, entry->year);
    fileServices->CloseFile(file);
  }
  if (outcome == TagOutcome::OtherVersion) return;
  TrimYear(entry->year);
}
