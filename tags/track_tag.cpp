// Track reader: the ID3v2 tag at the start of the file (versions 2.2 to 2.4,
// whole-tag unsynchronisation removed for 2.2 and 2.3), else ID3v1.1.
#include "tags/track_tag.h"

#include <algorithm>
#include <cstring>

#include "model/entry_table.h"
#include "platform/fs.h"
#include "tags/id3_frames.h"

namespace {
constexpr uint32_t kLargestTag = 16u << 20;  // what is read of a larger one

// Where the frames begin: after the extended header when there is one.
int64_t FramesStart(const Id3Tag& tag, int version) {
  if (!(tag.bytes[5] & 0x40) || version == 2 || tag.filled < kId3HeaderSize + 4) return kId3HeaderSize;
  return Id3ExtendedHeaderEnd(version, tag.bytes + kId3HeaderSize);
}

// Every track and disc frame is read: the last of each counts.
void WalkFrames(const Id3Tag& tag, int version, TrackNumber* number) {
  const int idLength = Id3FrameIdLength(version);
  const int64_t headerLength = Id3FrameHeaderLength(version);
  const char* trackId = version == 2 ? "TRK" : "TRCK";
  const char* discId = version == 2 ? "TPA" : "TPOS";
  WalkId3Frames(version, FramesStart(tag, version), tag.filled, [&](int64_t at) { return tag.bytes + at; },
                [&](const Id3Frame& frame) {
                  const uint8_t* data = frame.header + headerLength;
                  // v2.4: a data length indicator stands before the data.
                  if (version == 4 && (frame.header[9] & 0x01)) data += 4;
                  const uint8_t* dataEnd =
                      tag.bytes + std::min<int64_t>(tag.filled, frame.offset + headerLength + frame.size);
                  if (std::memcmp(frame.header, trackId, idLength) == 0) number->track = DecodeNumberText(data, dataEnd);
                  if (std::memcmp(frame.header, discId, idLength) == 0) number->disc = DecodeNumberText(data, dataEnd);
                  return true;
                });
}

void ReadId3v2(FileHandle file, TrackNumber* number) {
  uint8_t header[kId3HeaderSize];
  if (!ReadId3Header(file, header)) return;
  const int version = header[3];
  if (version < 2 || version > 4) return;
  uint32_t tagSize = Syncsafe(header + 6);
  if (tagSize > kLargestTag) tagSize = kLargestTag;
  Id3Tag tag;
  if (!ReadId3Tag(file, header, tagSize, &tag)) return;
  if ((header[5] & 0x80) && version != 4) RemoveUnsynchronisation(&tag);
  WalkFrames(tag, version, number);
  ReleaseId3Tag(&tag);
}

// ID3v1.1: a zero at offset 125 and the track number at 126.
void ReadId3v1(FileHandle file, TrackNumber* number) {
  uint8_t tag[kId3v1Size];
  if (ReadId3v1Tag(file, tag) && tag[125] == 0) number->track = tag[126];
}
}  // namespace

int32_t DecodeNumberText(const uint8_t* data, const uint8_t* end) {
  if (data >= end) return 0;
  const uint8_t encoding = data[0];
  const uint8_t* p = data + 1;
  // UTF-16 (1 with a byte-order mark, 2 big-endian): digits are one byte
  // beside a zero; the other encodings hold them as ASCII.
  const bool wide = encoding == 1 || encoding == 2;
  bool bigEndian = encoding == 2;
  if (encoding == 1 && end - p >= 2) {
    bigEndian = p[0] == 0xFE && p[1] == 0xFF;
    if ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE)) p += 2;
  }
  const int step = wide ? 2 : 1;
  int32_t value = 0;
  bool digits = false;
  for (; end - p >= step; p += step) {
    const unsigned unit = wide ? (bigEndian ? p[0] << 8 | p[1] : p[0] | p[1] << 8) : p[0];
    if (unit == u' ' && !digits) continue;
    if (unit < u'0' || unit > u'9' || value > 99999) break;
    value = value * 10 + static_cast<int32_t>(unit - u'0');
    digits = true;
  }
  return value;
}

TrackNumber ReadTrackTag(int32_t index) {
  char16_t path[kMaxPath];
  if (!BuildEntryPath(index, path)) return TrackNumber{0, 0};
  return ReadTrackTagAt(path);
}

TrackNumber ReadTrackTagAt(const char16_t* path) {
  TrackNumber number{0, 0};
  if (path[0] == 0) return number;
  FileHandle file = fileServices->OpenRead(path);
  if (!file) return number;
  ReadId3v2(file, &number);
  if (number.track == 0) ReadId3v1(file, &number);
  fileServices->CloseFile(file);
  return number;
}
