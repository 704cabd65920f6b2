/*
 * Finds the title frame of an ID3v2 tag and decodes its text into the caller's buffer. Only frame
 * headers and the title's own data are read, by seeking from frame to frame, so large frames such
 * as pictures cost nothing. The raw bytes are copied out and the file is closed before decoding;
 * an empty result at any step becomes an empty title and a return of 0.
 */
#include "tags/title_tag.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/name_codec.h"
#include "platform/text.h"
#include "tags/id3_frames.h"

namespace {
constexpr uint32_t kLargestTitle = 4096;  // bytes of a title frame that are read

bool ReadExactly(FileHandle file, void* buffer, uint32_t size) {
  uint32_t got = 0;
  return fileServices->ReadFile(file, buffer, size, &got) && got == size;
}

// Stops at a zero unit, at a lone last byte, or when one unit is left for the terminator, so units
// must be at least 1.
void DecodeWide(const uint8_t* p, const uint8_t* end, bool bigEndian, char16_t* out, int units) {
  int length = 0;
  for (; end - p >= 2 && length < units - 1; p += 2) {
    const char16_t unit = static_cast<char16_t>(bigEndian ? p[0] << 8 | p[1] : p[0] | p[1] << 8);
    if (unit == 0) break;
    out[length++] = unit;
  }
  out[length] = 0;
}

// The frame data of the title, or empty; frames are walked by seeking.
std::vector<uint8_t> TitleFrame(FileHandle file) {
  uint8_t header[kId3HeaderSize];
  if (!ReadId3Header(file, header)) return {};
  const int version = header[3];
  // A whole-tag unsynchronisation (2.2, 2.3) changes the bytes: not cheap, left out.
  if (version < 2 || version > 4 || ((header[5] & 0x80) && version != 4)) return {};
  // The size field leaves out the tag header, so it is added here: size bytes 00 00 02 01 give 2 *
  // 128 + 1 = 257, and the tag ends at 267.
  const int64_t tagEnd = kId3HeaderSize + int64_t{Syncsafe(header + 6)};
  int64_t at = kId3HeaderSize;
  if ((header[5] & 0x40) && version != 2) {
    uint8_t size[4];
    if (!ReadExactly(file, size, 4)) return {};
    at = Id3ExtendedHeaderEnd(version, size);
  }
  const int64_t headerLength = Id3FrameHeaderLength(version);
  const char* titleId = version == 2 ? "TT2" : "TIT2";
  uint8_t frameHeader[10];
  // Every header goes into the same buffer, so a frame's header holds only until the next call.
  // After a successful call the file stands at the frame's data, which the visitor relies on when
  // it has nothing to skip.
  const auto headerAt = [&](int64_t offset) -> const uint8_t* {
    if (!fileServices->SeekFile(file, offset, 0)) return nullptr;
    return ReadExactly(file, frameHeader, static_cast<uint32_t>(headerLength)) ? frameHeader : nullptr;
  };
  std::vector<uint8_t> data;
  WalkId3Frames(version, at, tagEnd, headerAt, [&](const Id3Frame& frame) {
    if (std::memcmp(frame.header, titleId, Id3FrameIdLength(version)) != 0) return true;
    // Compressed or encrypted frames (2.3, 2.4 flags) are not read.
    if (version == 3 && (frame.header[9] & 0xC0)) return false;
    // In 2.4 these bits also cover a frame's own unsynchronisation (0x02), which is not undone
    // here.
    if (version == 4 && (frame.header[9] & 0x0E)) return false;
    // A 2.4 frame with flag 0x01 puts a 4-byte data length before its text: a size of 20 leaves 16
    // bytes to read.
    const uint32_t skip = version == 4 && (frame.header[9] & 0x01) ? 4 : 0;
    // Also keeps the unsigned subtraction below from wrapping.
    if (frame.size <= skip) return false;
    data.resize(std::min(frame.size - skip, kLargestTitle));
    if (skip && !fileServices->SeekFile(file, frame.offset + headerLength + skip, 0)) {
      data.clear();
      return false;
    }
    uint32_t got = 0;
    if (!fileServices->ReadFile(file, data.data(), static_cast<uint32_t>(data.size()), &got)) got = 0;
    data.resize(got);
    // The first title frame ends the walk, whether or not its data could be read.
    return false;
  });
  return data;
}
}  // namespace

void DecodeTitleText(const uint8_t* data, const uint8_t* end, char16_t* out, int units) {
  out[0] = 0;
  if (data >= end || units <= 0) return;
  const uint8_t encoding = data[0];
  const uint8_t* p = data + 1;
  if (encoding == 1 || encoding == 2) {
    bool bigEndian = encoding == 2;
    // The byte order mark is consumed, not decoded: 01 FF FE 41 00 gives "A". Without a mark,
    // encoding 1 is read as little-endian.
    if (encoding == 1 && end - p >= 2 && ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE))) {
      bigEndian = p[0] == 0xFE;
      p += 2;
    }
    DecodeWide(p, end, bigEndian, out, units);
    return;
  }
  const uint8_t* stop = p;
  while (stop < end && *stop != 0) ++stop;
  if (stop == p) return;
  const std::string bytes(reinterpret_cast<const char*>(p), static_cast<size_t>(stop - p));
  if (encoding == 3) {
    const std::u16string text = DecodeName(bytes);
    CopyText(out, units, text.c_str());
    return;
  }
  // One unit is held back for the terminator, and a result of zero or less leaves the title empty.
  const int written = AnsiToWide(bytes.data(), static_cast<int>(bytes.size()), out, units - 1);
  out[written > 0 ? written : 0] = 0;
}

int32_t ReadTitleTag(const char16_t* path, char16_t* out, int units) {
  out[0] = 0;
  FileHandle file = fileServices->OpenRead(path);
  if (!file) return 0;
  const std::vector<uint8_t> data = TitleFrame(file);
  fileServices->CloseFile(file);
  DecodeTitleText(data.data(), data.data() + data.size(), out, units);
  return out[0] != 0;
}
