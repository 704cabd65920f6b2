// Track reader: the ID3v2 tag at the start of the file (versions 2.2 to 2.4,
// whole-tag unsynchronisation removed for 2.2 and 2.3), else ID3v1.1.
#include "tags/track_tag.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/entry_table.h"
#include "platform/fs.h"
#include "tags/id3_numbers.h"

namespace {
constexpr uint32_t kHeaderSize = 10;
constexpr uint32_t kLargestTag = 16u << 20;  // what is read of a larger one
constexpr uint32_t kV1Size = 128;

// A 0x00 after a 0xFF is dropped, from the body on.
void Deunsynchronise(std::vector<uint8_t>& tag) {
  size_t write = kHeaderSize;
  for (size_t read = kHeaderSize; read < tag.size();) {
    const uint8_t byte = tag[read++];
    tag[write++] = byte;
    if (byte == 0xFF && read < tag.size() && tag[read] == 0x00) ++read;
  }
  tag.resize(write);
}

// Where the frames begin: after the extended header when there is one.
size_t FramesStart(const std::vector<uint8_t>& tag, int version) {
  if (!(tag[5] & 0x40) || version == 2 || tag.size() < kHeaderSize + 4) return kHeaderSize;
  const uint8_t* size = tag.data() + kHeaderSize;
  // v2.3 counts the bytes after its size field, v2.4 the whole extended header.
  return version == 3 ? kHeaderSize + 4 + BigEndian(size, 4) : kHeaderSize + Syncsafe(size);
}

void WalkFrames(const std::vector<uint8_t>& tag, int version, TrackNumber* number) {
  const size_t idLength = version == 2 ? 3 : 4;
  const size_t headerLength = version == 2 ? 6 : 10;
  const char* trackId = version == 2 ? "TRK" : "TRCK";
  const char* discId = version == 2 ? "TPA" : "TPOS";
  for (size_t p = FramesStart(tag, version); p + headerLength <= tag.size();) {
    const uint8_t* frame = tag.data() + p;
    if (frame[0] == 0) return;  // padding
    const uint32_t size = version == 2 ? BigEndian(frame + 3, 3)
                          : version == 3 ? BigEndian(frame + 4, 4)
                                         : Syncsafe(frame + 4);
    const uint8_t* data = frame + headerLength;
    // v2.4: a data length indicator stands before the data.
    if (version == 4 && (frame[9] & 0x01)) data += 4;
    const uint8_t* dataEnd = tag.data() + std::min<size_t>(tag.size(), p + headerLength + size);
    if (std::memcmp(frame, trackId, idLength) == 0) number->track = DecodeNumberText(data, dataEnd);
    if (std::memcmp(frame, discId, idLength) == 0) number->disc = DecodeNumberText(data, dataEnd);
    p += headerLength + size;
  }
}

void ReadId3v2(FileHandle file, TrackNumber* number) {
  uint8_t header[kHeaderSize];
  uint32_t got = 0;
  if (!fileServices->ReadFile(file, header, kHeaderSize, &got)) got = 0;
  if (got < kHeaderSize || std::memcmp(header, "ID3", 3) != 0) return;
  const int version = header[3];
  if (version < 2 || version > 4) return;
  uint32_t tagSize = Syncsafe(header + 6);
  if (tagSize > kLargestTag) tagSize = kLargestTag;
  std::vector<uint8_t> tag(kHeaderSize + tagSize);
  std::memcpy(tag.data(), header, kHeaderSize);
  uint32_t rest = 0;
  if (!fileServices->ReadFile(file, tag.data() + kHeaderSize, tagSize, &rest)) rest = 0;
  tag.resize(kHeaderSize + rest);
  if ((header[5] & 0x80) && version != 4) Deunsynchronise(tag);
  WalkFrames(tag, version, number);
}

// ID3v1.1: a zero at offset 125 and the track number at 126.
void ReadId3v1(FileHandle file, TrackNumber* number) {
  if (!fileServices->SeekFile(file, -int64_t{kV1Size}, 1)) return;
  uint8_t tag[kV1Size] = {};
  uint32_t got = 0;
  if (!fileServices->ReadFile(file, tag, kV1Size, &got) || got != kV1Size) return;
  if (std::memcmp(tag, "TAG", 3) == 0 && tag[125] == 0) number->track = tag[126];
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
  TrackNumber number{0, 0};
  char16_t path[kMaxPath];
  if (!BuildEntryPath(index, path)) return number;
  FileHandle file = fileServices->OpenRead(path);
  if (!file) return number;
  ReadId3v2(file, &number);
  if (number.track == 0) ReadId3v1(file, &number);
  fileServices->CloseFile(file);
  return number;
}
