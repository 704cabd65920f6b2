// Text services on ICU: word-sort collation and the ANSI code page (Windows-31J).
#include "platform/text.h"
#include "platform/posix/collation.h"
#include "platform/posix/collator_cache.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

namespace {

// The ANSI code page stand-in: code page 932.
constexpr char kAnsiConverter[] = "windows-31j";

// Kept to the end of the process: a worker may still compare while it ends.
CachedCollator* opened = nullptr;
UCollator* collator = nullptr;
std::once_flag collatorOnce;
UCollator* numericCollator = nullptr;  // the same collator, digits by value
bool numbersFirst = false;  // a difference inside two numbers may be settled by their values
bool caseFirstFree = false;  // ASCII letters of either case weigh the same at the first level
char16_t boundBefore[8];     // the characters a contraction joins to a following digit
size_t boundCount = 0;
std::once_flag numericOnce;

// The collation locale of the environment as an ICU locale id. POSIX's C
// locale has no language, and ICU would map it to en_US_POSIX ("B" < "a"),
// so it stands for Japanese, the users' language.
std::string CollationLocale() {
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    value = std::getenv(name);
    if (value && *value) break;
    value = nullptr;
  }
  std::string locale = value ? value : "";
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return "ja";
  return locale;
}

}  // namespace

// Hyphen and apostrophe weigh only at the third level, below every other
// difference, so "co-op" sorts with "coop" and "it's" with "its".
const char16_t kWordSortRule[] = u"&[last secondary ignorable] <<< '-' <<< ''";

UCollator* BuildWordSortCollator(const char* locale) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* base = ucol_open(locale, &status);
  if (U_FAILURE(status)) return nullptr;
  int32_t baseLength = 0;
  const UChar* baseRules = ucol_getRules(base, &baseLength);
  std::u16string rules(reinterpret_cast<const char16_t*>(baseRules), baseLength);
  ucol_close(base);
  rules += u' ';
  rules += kWordSortRule;

  UParseError parseError;
  status = U_ZERO_ERROR;
  UCollator* result = ucol_openRules(reinterpret_cast<const UChar*>(rules.data()),
                                     static_cast<int32_t>(rules.size()), UCOL_DEFAULT,
                                     UCOL_IDENTICAL, &parseError, &status);
  if (U_FAILURE(status)) return nullptr;
  // Input need not be FCD; canonically equivalent strings must still compare equal.
  ucol_setAttribute(result, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
  if (U_FAILURE(status)) {
    ucol_close(result);
    return nullptr;
  }
  return result;
}

namespace {
// Building from the rules takes a fifth of a second for Japanese; the built
// form in the cache folder opens in well under a millisecond.
void BuildCollator() {
  const std::string locale = CollationLocale();
  const std::string folder = CollatorCacheFolder();
  for (const char* each : {locale.c_str(), ""}) {  // "": root, when the locale cannot be built
    const std::string path = folder.empty() ? "" : CollatorCachePath(folder, each, kWordSortRule);
    CachedCollator built = OpenCachedCollator(path, each, kWordSortRule, BuildWordSortCollator);
    if (built.collator == nullptr) continue;
    opened = new CachedCollator(std::move(built));
    collator = opened->collator;
    return;
  }
}

bool AsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Numbers are an attribute of the opened collator, not a rule: the
// tailoring and the word-sort rule stay as they are.
void BuildNumericCollator() {
  const UCollator* base = TextCollator();
  if (!base) return;
  UErrorCode status = U_ZERO_ERROR;
  numericCollator = ucol_clone(base, &status);
  if (U_SUCCESS(status)) ucol_setAttribute(numericCollator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
  if (U_FAILURE(status) && numericCollator) {
    ucol_close(numericCollator);
    numericCollator = nullptr;
  }
  if (!numericCollator) return;
  // A contraction or a context that holds an ASCII digit ties the number's
  // weights to the text around it. ICU's own (a noncharacter before "4")
  // only ends in a digit: a number after such a character is left to ICU.
  USet* contractions = uset_openEmpty();
  status = U_ZERO_ERROR;
  ucol_getContractionsAndExpansions(numericCollator, contractions, nullptr, true, &status);
  numbersFirst = U_SUCCESS(status);
  bool caseFree = numbersFirst;
  const int32_t items = uset_getItemCount(contractions);
  for (int32_t i = 0; numbersFirst && i < items; ++i) {
    UChar32 start = 0, end = 0;
    UChar text[64];
    status = U_ZERO_ERROR;
    const int32_t length = uset_getItem(contractions, i, &start, &end, text, 64, &status);
    if (length == 0) continue;  // a range of code points, not a string
    if (U_FAILURE(status)) {    // longer than the buffer: text holds none of it
      numbersFirst = false;
      break;
    }
    bool ascii = true;
    for (int32_t k = 0; k < length; ++k) ascii = ascii && text[k] < 0x80;
    if (ascii) caseFree = false;  // it could join ASCII letters to their neighbours
    for (int32_t k = 0; numbersFirst && k < length; ++k) {
      if (!AsciiDigit(text[k])) continue;
      if (k == 0 || k + 1 < length || AsciiDigit(text[k - 1]) || boundCount == std::size(boundBefore)) {
        numbersFirst = false;
      } else {
        boundBefore[boundCount++] = text[k - 1];
      }
    }
  }
  uset_close(contractions);
  // Names that differ first in the case of ASCII letters are settled by
  // their numbers too when upper and lower case weigh the same at the first
  // level, one by one, and no contraction is all ASCII.
  status = U_ZERO_ERROR;
  UCollator* primary = ucol_clone(numericCollator, &status);
  if (U_SUCCESS(status)) ucol_setStrength(primary, UCOL_PRIMARY);
  for (char16_t lower = u'a'; caseFree && U_SUCCESS(status) && lower <= u'z'; ++lower) {
    const UChar pair[2] = {lower, static_cast<UChar>(lower - u'a' + u'A')};
    caseFree = ucol_strcoll(primary, pair, 1, pair + 1, 1) == UCOL_EQUAL;
  }
  caseFirstFree = numbersFirst && caseFree && U_SUCCESS(status);
  if (primary) ucol_close(primary);
}

// What the numeric collation may read as a digit beyond ASCII: any decimal
// digit (it joins a run of ASCII digits) or half of a pair.
bool OtherDigit(char16_t c) {
  return c >= 0x80 && (U16_IS_SURROGATE(c) || u_charType(c) == U_DECIMAL_DIGIT_NUMBER);
}

constexpr int kUnsettled = 2;

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool BoundBefore(char16_t c) { return std::find(boundBefore, boundBefore + boundCount, c) != boundBefore + boundCount; }

// The numeric collation's order of a and b when they first differ inside a
// run of ASCII digits in both, and the two numbers differ in value: all
// before the run is the same text (or ASCII differing only in case, which
// weighs less), and a number weighs at the first level as one piece, so its
// value decides whatever follows. kUnsettled otherwise
// (equal values, other digits next to the run, a run past one piece of 254
// digits).
int OrderOfFirstNumbers(const char16_t* a, const char16_t* b) {
  int32_t i = 0;
  bool caseDiffers = false, ascii = true;
  for (;; ++i) {
    if (a[i] != b[i]) {
      if (AsciiLower(a[i]) != AsciiLower(b[i])) break;
      caseDiffers = true;
    } else if (a[i] == 0) {
      break;
    }
    ascii = ascii && a[i] < 0x80;
  }
  if (caseDiffers && (!caseFirstFree || !ascii)) return kUnsettled;
  if (a[i] == b[i]) return caseDiffers ? kUnsettled : 0;  // 0: the same text
  int32_t start = i;
  while (start > 0 && AsciiDigit(a[start - 1])) --start;
  if (start > 0 && (OtherDigit(a[start - 1]) || BoundBefore(a[start - 1]) || BoundBefore(b[start - 1])))
    return kUnsettled;
  int32_t endA = start, endB = start;
  while (AsciiDigit(a[endA])) ++endA;
  while (AsciiDigit(b[endB])) ++endB;
  if (endA == start || endB == start || OtherDigit(a[endA]) || OtherDigit(b[endB])) return kUnsettled;
  if (endA - start > 254 || endB - start > 254) return kUnsettled;
  // Leading zeros weigh nothing at the first level; a run of zeros is 0.
  int32_t fromA = start, fromB = start;
  while (fromA + 1 < endA && a[fromA] == u'0') ++fromA;
  while (fromB + 1 < endB && b[fromB] == u'0') ++fromB;
  if (endA - fromA != endB - fromB) return endA - fromA < endB - fromB ? -1 : 1;
  for (; fromA < endA; ++fromA, ++fromB)
    if (a[fromA] != b[fromB]) return a[fromA] < b[fromB] ? -1 : 1;
  return kUnsettled;
}

int Sign(int value) { return (value > 0) - (value < 0); }

int CollateWith(const UCollator* with, const char16_t* a, int32_t aLength, const char16_t* b,
                int32_t bLength) {
  if (!with) {  // no collator at all: code-unit order keeps sorting total
    std::u16string_view x = aLength < 0 ? std::u16string_view(a) : std::u16string_view(a, aLength);
    std::u16string_view y = bLength < 0 ? std::u16string_view(b) : std::u16string_view(b, bLength);
    return Sign(x.compare(y));
  }
  switch (ucol_strcoll(with, reinterpret_cast<const UChar*>(a), aLength,
                       reinterpret_cast<const UChar*>(b), bLength)) {
    case UCOL_LESS: return -1;
    case UCOL_GREATER: return 1;
    default: return 0;
  }
}

int Collate(const char16_t* a, int32_t aLength, const char16_t* b, int32_t bLength) {
  return CollateWith(TextCollator(), a, aLength, b, bLength);
}

// Case-folded copy of s; short names stay in the caller's buffer.
struct Folded {
  char16_t local[2 * kMaxName];
  std::u16string heap;
  const char16_t* text = u"";
  int32_t length = 0;
};

bool Fold(const char16_t* s, Folded& f) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = u_strFoldCase(reinterpret_cast<UChar*>(f.local), kMaxName * 2,
                            reinterpret_cast<const UChar*>(s), -1, U_FOLD_CASE_DEFAULT, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    f.heap.resize(n);
    status = U_ZERO_ERROR;
    n = u_strFoldCase(reinterpret_cast<UChar*>(f.heap.data()), n, reinterpret_cast<const UChar*>(s),
                      -1, U_FOLD_CASE_DEFAULT, &status);
    f.text = f.heap.data();
  } else {
    f.text = f.local;
  }
  if (U_FAILURE(status)) return false;
  f.length = n;
  return true;
}

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

}  // namespace

const UCollator* TextCollator() {
  std::call_once(collatorOnce, BuildCollator);
  return collator;
}

int CompareText(const char16_t* a, const char16_t* b) {
  return Collate(a ? a : u"", -1, b ? b : u"", -1);
}

int CompareTextIgnoreCase(const char16_t* a, const char16_t* b) {
  Folded fa, fb;
  if (!Fold(a ? a : u"", fa) || !Fold(b ? b : u"", fb)) return CompareText(a, b);
  return Collate(fa.text, fa.length, fb.text, fb.length);
}

int CompareTextNumeric(const char16_t* a, const char16_t* b) {
  std::call_once(numericOnce, BuildNumericCollator);
  if (numbersFirst && a && b) {
    const int order = OrderOfFirstNumbers(a, b);
    if (order != kUnsettled) return order;
  }
  return CollateWith(numericCollator ? numericCollator : TextCollator(), a ? a : u"", -1, b ? b : u"", -1);
}

int AnsiToWide(const char* src, int srcBytes, char16_t* dst, int dstUnits) {
  if (!src || !dst || dstUnits <= 0 || srcBytes == 0 || srcBytes < -1) return 0;
  // The terminator is converted like any byte, so it is written and counted.
  int32_t length = srcBytes == -1 ? static_cast<int32_t>(std::strlen(src)) + 1 : srcBytes;

  // Converters keep state and are not thread-safe: one per thread.
  thread_local std::unique_ptr<UConverter, ConverterCloser> converter;
  UErrorCode status = U_ZERO_ERROR;
  if (!converter) {
    converter.reset(ucnv_open(kAnsiConverter, &status));
    if (U_FAILURE(status) || !converter) {
      converter.reset();
      return 0;
    }
  }
  status = U_ZERO_ERROR;
  int32_t written = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(dst), dstUnits, src,
                                  length, &status);
  // A result that fills dst exactly is not terminated by ICU; that is still a success.
  if (U_FAILURE(status) || written > dstUnits) return 0;
  return written;
}

int WideToAnsi(const char16_t* src, int srcUnits, char* dst, int dstBytes) {
  if (!src || !dst || srcUnits <= 0 || dstBytes <= 0) return 0;
  thread_local std::unique_ptr<UConverter, ConverterCloser> converter;
  UErrorCode status = U_ZERO_ERROR;
  if (!converter) {
    converter.reset(ucnv_open(kAnsiConverter, &status));
    if (U_FAILURE(status) || !converter) {
      converter.reset();
      return 0;
    }
    // A character the code page lacks is an error, never a substitute byte.
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) {
      converter.reset();
      return 0;
    }
  }
  ucnv_resetFromUnicode(converter.get());
  status = U_ZERO_ERROR;
  const int32_t written = ucnv_fromUChars(converter.get(), dst, dstBytes, reinterpret_cast<const UChar*>(src),
                                          srcUnits, &status);
  if (U_FAILURE(status) || written > dstBytes) return 0;
  return written;
}
