// Building ID3 tags byte by byte for tests, seeds and benchmarks.
#pragma once
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace id3 {

using Bytes = std::vector<uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }
inline Bytes Fill(size_t n, uint8_t value = 0) { return Bytes(n, value); }

inline Bytes BigEndian(uint32_t value, int width) {
  Bytes out;
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
  return out;
}

inline Bytes Syncsafe(uint32_t value) {
  return {uint8_t(value >> 21 & 0x7F), uint8_t(value >> 14 & 0x7F), uint8_t(value >> 7 & 0x7F),
          uint8_t(value & 0x7F)};
}

// ID3v2 header whose size field says tagSize.
inline Bytes Header(uint8_t version, uint8_t flags, uint32_t tagSize) {
  return Text("ID3") + Bytes{version, 0, flags} + Syncsafe(tagSize);
}

// A whole ID3v2 tag around body.
inline Bytes Tag(uint8_t version, uint8_t flags, const Bytes& body) {
  return Header(version, flags, uint32_t(body.size())) + body;
}

// Frame header with an explicit size field (version 2: 6 bytes, version 3: 10).
inline Bytes FrameHeader(uint8_t version, std::string_view id, uint32_t size) {
  return version == 2 ? Text(id) + BigEndian(size, 3) : Text(id) + BigEndian(size, 4) + Bytes{0, 0};
}

inline Bytes Frame(uint8_t version, std::string_view id, const Bytes& data) {
  return FrameHeader(version, id, uint32_t(data.size())) + data;
}

// A v2.4 frame: synchsafe size, the given format flags (0x01: a data length
// indicator precedes the data, and is counted in the size).
inline Bytes FrameV24(std::string_view id, const Bytes& data, uint8_t formatFlags = 0) {
  const Bytes body = (formatFlags & 0x01) ? Syncsafe(uint32_t(data.size())) + data : data;
  return Text(id) + Syncsafe(uint32_t(body.size())) + Bytes{0, formatFlags} + body;
}

inline Bytes YearFrame(uint8_t version, const Bytes& data) {
  return Frame(version, version == 2 ? "TYE" : "TYER", data);
}

// Year frame data: encoding 0 (ANSI), or encoding 1 with a byte-order mark.
inline Bytes Ansi(std::string_view text) { return Bytes{0} + Text(text); }

inline Bytes Utf16(std::u16string_view text, bool bigEndian) {
  Bytes out = bigEndian ? Bytes{1, 0xFE, 0xFF} : Bytes{1, 0xFF, 0xFE};
  for (char16_t unit : text) {
    const uint8_t high = uint8_t(unit >> 8), low = uint8_t(unit);
    out.insert(out.end(), bigEndian ? std::initializer_list<uint8_t>{high, low}
                                    : std::initializer_list<uint8_t>{low, high});
  }
  return out;
}

// Unsynchronisation: a zero after each 0xFF that is followed by 0x00, by a
// byte of 0xE0 or more, or by nothing.
inline Bytes Unsync(const Bytes& body) {
  Bytes out;
  for (size_t i = 0; i < body.size(); ++i) {
    out.push_back(body[i]);
    if (body[i] == 0xFF && (i + 1 == body.size() || body[i + 1] == 0x00 || body[i + 1] >= 0xE0))
      out.push_back(0);
  }
  return out;
}

// 128-byte ID3v1 tag; the year field is the 4 bytes at offset 93.
inline Bytes Id3v1(std::string_view year) {
  Bytes tag = Text("TAG") + Fill(125);
  std::copy(year.begin(), year.end(), tag.begin() + 93);
  return tag;
}

// An MP3 file's bytes: an ID3v2.3 tag with the year, padded to tagBytes
// when that is larger, then audioBytes of audio.
inline std::string Mp3WithYear(std::string_view year, size_t tagBytes = 0, size_t audioBytes = 300) {
  Bytes body = YearFrame(3, Ansi(year));
  if (tagBytes > body.size() + 10) body.resize(tagBytes - 10, 0);
  const Bytes file = Tag(3, 0, body) + Fill(audioBytes, 0x55);
  return std::string(file.begin(), file.end());
}

}  // namespace id3
