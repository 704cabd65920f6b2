// What the ID3v2 readers share: the tag's header, its bytes in memory with
// the whole-tag unsynchronisation removed, the walk over its frames, and the
// ID3v1 tag at the end of the file. What a reader takes from a frame, and
// where its frames begin and end, are its own rules.
#pragma once
#include <cstdint>

#include "platform/fs.h"
#include "tags/id3_numbers.h"

constexpr uint32_t kId3HeaderSize = 10;
constexpr uint32_t kId3v1Size = 128;

// Reads the tag header's 10 bytes at the file's position into header;
// whether all of them came and begin with "ID3".
inline bool ReadId3Header(FileHandle file, uint8_t* header) {
  uint32_t got = 0;
  if (!fileServices->ReadFile(file, header, kId3HeaderSize, &got)) got = 0;
  return got == kId3HeaderSize && header[0] == 'I' && header[1] == 'D' && header[2] == '3';
}

// A frame header: 6 bytes with a 3-byte identifier and a 3-byte size in
// ID3v2.2, 10 bytes with a 4-byte identifier, a 4-byte size (plain in v2.3,
// synchsafe in v2.4) and two flag bytes later.
inline int64_t Id3FrameHeaderLength(int version) { return version == 2 ? 6 : 10; }
inline int Id3FrameIdLength(int version) { return version == 2 ? 3 : 4; }
inline uint32_t Id3FrameSize(const uint8_t* header, int version) {
  return version == 2 ? BigEndian(header + 3, 3) : version == 3 ? BigEndian(header + 4, 4) : Syncsafe(header + 4);
}

// Where the frames begin after an extended header whose size field (the 4
// bytes after the tag header) is sizeField: v2.3 counts the bytes after its
// size field, v2.4 the whole extended header.
inline int64_t Id3ExtendedHeaderEnd(int version, const uint8_t* sizeField) {
  return version == 3 ? int64_t{kId3HeaderSize} + 4 + BigEndian(sizeField, 4)
                      : int64_t{kId3HeaderSize} + Syncsafe(sizeField);
}

struct Id3Frame {
  int64_t offset;         // of the frame header, from the start of the tag
  const uint8_t* header;  // Id3FrameHeaderLength bytes
  uint32_t size;          // the size field: the data after the header
};

// Walks the frames from start on while a whole frame header lies before
// end; each frame follows the previous one's header and data. The walk stops
// at padding (a zero where an identifier would begin), when headerAt gives
// null, or when visit returns false. headerAt(offset) gives the frame
// header's bytes at that offset of the tag; visit(const Id3Frame&) is called
// once a frame.
template <typename HeaderAt, typename Visit>
inline void WalkId3Frames(int version, int64_t start, int64_t end, HeaderAt headerAt, Visit visit) {
  const int64_t headerLength = Id3FrameHeaderLength(version);
  for (int64_t at = start; at + headerLength <= end;) {
    const uint8_t* header = headerAt(at);
    if (header == nullptr || header[0] == 0) return;
    const Id3Frame frame{at, header, Id3FrameSize(header, version)};
    if (!visit(frame)) return;
    at += headerLength + int64_t{frame.size};
  }
}

// A tag read into memory, header first: the bytes from filled on are not tag
// data. Under AddressSanitizer that rest is poisoned, so that any read beyond
// the tag data is reported.
struct Id3Tag {
  uint8_t* bytes = nullptr;
  uint32_t capacity = 0;
  uint32_t filled = 0;
};

// Reads the tag whose header is in hand and whose next bodySize bytes are
// at the file's position: the header and then exactly bodySize bytes asked
// for, so the file is read no further than that. filled tells what came.
// false, with nothing held, when the memory cannot be had.
bool ReadId3Tag(FileHandle file, const uint8_t* header, uint32_t bodySize, Id3Tag* tag);
void ReleaseId3Tag(Id3Tag* tag);
// Marks the tag data as ending at filled.
void SetId3TagFilled(Id3Tag* tag, uint32_t filled);

// Removes the whole-tag unsynchronisation in place: after the tag header, a
// 0x00 that follows a 0xFF is dropped. The write position never passes the
// read position, so every byte is read before it is overwritten; the tag
// data then ends after the last byte written.
void RemoveUnsynchronisation(Id3Tag* tag);

// The ID3v1 tag in the last 128 bytes of the open file, into tag
// (kId3v1Size bytes); whether all of them came and begin with "TAG".
bool ReadId3v1Tag(FileHandle file, uint8_t* tag);
