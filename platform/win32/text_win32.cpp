// Text services on Windows: the system's own comparison and ANSI code page.
#include "platform/text.h"

#include <windows.h>

namespace {
const wchar_t* Wide(const char16_t* text) {
  return text ? reinterpret_cast<const wchar_t*>(text) : L"";
}
}  // namespace

int CompareText(const char16_t* a, const char16_t* b) { return lstrcmpW(Wide(a), Wide(b)); }

int CompareTextIgnoreCase(const char16_t* a, const char16_t* b) {
  return lstrcmpiW(Wide(a), Wide(b));
}

int CompareTextNumeric(const char16_t* a, const char16_t* b) {
  // lstrcmpW's word sort under the user's locale, digits by value.
  const int result = CompareStringEx(LOCALE_NAME_USER_DEFAULT, SORT_DIGITSASNUMBERS, Wide(a), -1, Wide(b),
                                     -1, nullptr, nullptr, 0);
  if (result == 0) return CompareText(a, b);
  return result - CSTR_EQUAL;
}

int AnsiToWide(const char* src, int srcBytes, char16_t* dst, int dstUnits) {
  if (!src || !dst || dstUnits <= 0 || srcBytes == 0 || srcBytes < -1) return 0;
  // Fails (0) when the result does not fit: nothing past dstUnits is written.
  return MultiByteToWideChar(CP_ACP, 0, src, srcBytes, reinterpret_cast<wchar_t*>(dst), dstUnits);
}

int WideToAnsi(const char16_t* src, int srcUnits, char* dst, int dstBytes) {
  if (!src || !dst || srcUnits <= 0 || dstBytes <= 0) return 0;
  BOOL substituted = FALSE;
  const int written = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, reinterpret_cast<const wchar_t*>(src),
                                          srcUnits, dst, dstBytes, nullptr, &substituted);
  return substituted ? 0 : written;
}
