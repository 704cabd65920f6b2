/*
 * Fills catalogue texts with strings or numbers in UTF-16 and converts the result to UTF-8 as the
 * last step.
 */
#include "frontends/sort/sort_texts.h"

#include "platform/name_codec.h"
#include "platform/text.h"

std::string Utf8(const std::u16string& text) { return EncodeName(text); }
std::string Utf8(const char16_t* text) { return EncodeName(std::u16string_view(text)); }

std::string Told(TextId id, const std::u16string& a, const std::u16string& b, const std::u16string& c,
                 const std::u16string& d) {
  const char16_t* format = UiText(id);
  // Sized for format, arguments and terminator: "%s: %s" with "ab" and "c" reserves 6 + 2 + 1 + 1
  // = 10 for the 5 characters of "ab: c". The resize below cuts off the rest.
  std::u16string out(TextLength(format) + a.size() + b.size() + c.size() + d.size() + 1, u'\0');
  FormatText(out.data(), static_cast<int>(out.size()), format, a.c_str(), b.c_str(), c.c_str(), d.c_str());
  out.resize(TextLength(out.c_str()));
  return EncodeName(out);
}

std::string Counted(TextId id, int32_t first, int32_t second) {
  char16_t out[512];
  FormatText(out, 512, UiText(id), first, second);
  return Utf8(out);
}
