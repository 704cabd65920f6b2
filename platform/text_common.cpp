// Portable text helpers: lengths, bounded copies and bounded formatting.
#include "platform/text.h"

#include <cstdarg>

namespace {

// Appends into a fixed buffer; remembers when something did not fit.
struct BoundedWriter {
  char16_t* out;
  int units;
  int length;
  bool overflow;
};

void Put(BoundedWriter& w, char16_t c) {
  if (w.length + 1 >= w.units) {  // keep one unit for the terminator
    w.overflow = true;
    return;
  }
  w.out[w.length++] = c;
}

void PutText(BoundedWriter& w, const char16_t* s) {
  if (!s) return;
  for (; *s && !w.overflow; ++s) Put(w, *s);
}

void PutInt(BoundedWriter& w, int value) {
  // Unsigned magnitude, so INT_MIN needs no special case.
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  char16_t digits[16];
  int count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (value < 0) Put(w, u'-');
  while (count && !w.overflow) Put(w, digits[--count]);
}

}  // namespace

int TextLength(const char16_t* s) {
  if (!s) return 0;
  int n = 0;
  while (s[n]) ++n;
  return n;
}

int CopyText(char16_t* dst, int units, const char16_t* src) {
  if (!dst || units <= 0) return 0;
  if (!src) src = u"";
  int n = 0;
  while (n < units - 1 && src[n]) {
    dst[n] = src[n];
    ++n;
  }
  dst[n] = 0;
  return src[n] == 0 ? 1 : 0;
}

int TextEqual(const char16_t* a, const char16_t* b) {
  if (!a) a = u"";
  if (!b) b = u"";
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b ? 1 : 0;
}

int FormatText(char16_t* out, int units, const char16_t* format, ...) {
  if (!out || units <= 0) return -1;
  BoundedWriter w{out, units, 0, false};
  va_list args;
  va_start(args, format);
  for (const char16_t* p = format ? format : u""; *p && !w.overflow; ++p) {
    if (*p != u'%') {
      Put(w, *p);
      continue;
    }
    switch (p[1]) {
      case u's':
        PutText(w, va_arg(args, const char16_t*));
        ++p;
        break;
      case u'i':
      case u'd':
        PutInt(w, va_arg(args, int));
        ++p;
        break;
      case u'%':
        Put(w, u'%');
        ++p;
        break;
      default:  // not a conversion: the percent sign stands for itself
        Put(w, u'%');
        break;
    }
  }
  va_end(args);
  if (w.overflow) {
    out[0] = 0;
    return -1;
  }
  out[w.length] = 0;
  return w.length;
}
