#include "platform/name_codec.h"

#include <cstdint>

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // a stray byte b becomes kEscapeBase + b
constexpr char16_t kReplacement = 0xFFFD;

// Length of the valid UTF-8 sequence starting at bytes[i], or 0 when the byte
// at i does not start one. Overlong forms, encoded surrogates and code points
// above U+10FFFF are not valid. The code point goes to *code.
std::size_t ValidSequence(const unsigned char* bytes, std::size_t length, std::size_t i,
                          uint32_t* code) {
  unsigned char lead = bytes[i];
  if (lead < 0x80) {
    *code = lead;
    return 1;
  }
  std::size_t need;
  unsigned char low = 0x80;  // bounds of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // U+D800..U+DFFF
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (length - i < need) return 0;
  if (bytes[i + 1] < low || bytes[i + 1] > high) return 0;
  for (std::size_t k = 2; k < need; ++k)
    if ((bytes[i + k] & 0xC0) != 0x80) return 0;
  uint32_t value = lead & (0xFF >> (need + 1));
  for (std::size_t k = 1; k < need; ++k) value = (value << 6) | (bytes[i + k] & 0x3F);
  *code = value;
  return need;
}

// Decodes into out(unit) calls; stops early when out returns false.
template <typename Out>
bool Decode(const char* text, std::size_t length, Out out) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  std::size_t i = 0;
  while (i < length) {
    uint32_t code;
    std::size_t used = ValidSequence(bytes, length, i, &code);
    if (used == 0) {
      if (!out(static_cast<char16_t>(kEscapeBase + bytes[i]))) return false;
      ++i;
      continue;
    }
    i += used;
    if (code >= 0x10000) {
      code -= 0x10000;
      if (!out(static_cast<char16_t>(0xD800 + (code >> 10)))) return false;
      if (!out(static_cast<char16_t>(0xDC00 + (code & 0x3FF)))) return false;
    } else {
      if (!out(static_cast<char16_t>(code))) return false;
    }
  }
  return true;
}

// Writes code's UTF-8 bytes at out; returns the place after them.
char* PutUtf8(char* out, uint32_t code) {
  if (code < 0x80) {
    *out++ = static_cast<char>(code);
  } else if (code < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code >> 6));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (code >> 12));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (code >> 18));
    *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

}  // namespace

std::u16string DecodeName(const std::string& bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  Decode(bytes.data(), bytes.size(), [&text](char16_t unit) {
    text += unit;
    return true;
  });
  return text;
}

std::string EncodeName(std::u16string_view text) {
  // Written in place: every path of a load and a save passes through here.
  std::string bytes(text.size() * 3, '\0');  // the most a unit takes (a pair takes 4 for 2)
  char* out = bytes.data();
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t unit = text[i];
    if (unit < 0x80) {
      *out++ = static_cast<char>(unit);
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      const uint32_t code = 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      out = PutUtf8(out, code);
      ++i;
    } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
      *out++ = static_cast<char>(unit - kEscapeBase);  // a stray byte from the disk
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      out = PutUtf8(out, kReplacement);  // a lone surrogate no disk name decodes to
    } else {
      out = PutUtf8(out, unit);
    }
  }
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));
  return bytes;
}

// Returns the units written, terminator included, so an empty name still
// succeeds with 1.
int DecodeNameInto(const char* bytes, std::size_t length, char16_t* dst, int dstUnits) {
  if (dstUnits <= 0) return 0;
  int used = 0;
  bool fitted = Decode(bytes, length, [&](char16_t unit) {
    if (used >= dstUnits - 1) return false;
    dst[used++] = unit;
    return true;
  });
  if (!fitted) {
    dst[0] = 0;
    return 0;
  }
  dst[used] = 0;
  return used + 1;
}
