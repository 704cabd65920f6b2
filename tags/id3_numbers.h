// The two ways an ID3v2 tag writes a number: plain big-endian bytes, and
// "synchsafe" (four bytes of seven bits each, the top bit always clear).
#pragma once
#include <cstdint>

inline uint32_t BigEndian(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
  return value;
}

inline uint32_t Syncsafe(const uint8_t* p) {
  return (p[0] & 0x7Fu) << 21 | (p[1] & 0x7Fu) << 14 | (p[2] & 0x7Fu) << 7 | (p[3] & 0x7Fu);
}
