/*
 * Looks up the user's texts by id in one of two languages. The language is worked out from the
 * locale name on first use and then kept in an atomic, so threads can ask for texts at the same
 * time. SetLanguage overrides it.
 */
#include "app/texts.h"

#include <atomic>

#include "platform/text.h"

namespace {
struct CatalogueEntry {
  const char16_t* japanese;
  const char16_t* english;
};

// The same texts.inc also makes the TextId values, in the same order, so an id is the index of its
// row.
const CatalogueEntry kCatalogue[kTextCount] = {
#define TEXT(name, japanese, english) {japanese, english},
#include "app/texts.inc"
#undef TEXT
};

// Must differ from the InterfaceLanguage values, which are 0 and 1.
constexpr int32_t kUnchosen = -1;
// Written once from the environment (every thread computes the same), or by SetLanguage.
std::atomic<int32_t> language{kUnchosen};

bool IsLanguageEnd(char c) { return c == 0 || c == '_' || c == '-' || c == '.' || c == '@' || c == ':'; }

// name's language part equals word ("ja" in "ja_JP.UTF-8").
bool LanguageIs(const char* name, const char* word) {
  // For word "ja", "ja_JP" stops at i = 2 on '_' and matches, while "jam" stops on 'm' and does
  // not. A name shorter than word fails at its own final zero, so nothing past it is read.
  int i = 0;
  for (; word[i] != 0; ++i)
    if (name[i] != word[i]) return false;
  return IsLanguageEnd(name[i]);
}
}  // namespace

const char16_t* UiTextIn(TextId id, InterfaceLanguage chosen) {
  // kTextNone is -1 and is caught here, before it could index the table.
  if (id < 0 || id >= kTextCount) return u"";
  return chosen == kEnglish ? kCatalogue[id].english : kCatalogue[id].japanese;
}

const char16_t* UiText(TextId id) { return UiTextIn(id, CurrentLanguage()); }

InterfaceLanguage CurrentLanguage() {
  // Relaxed order is enough, as the number stands alone and no other data is published with it.
  int32_t chosen = language.load(std::memory_order_relaxed);
  if (chosen == kUnchosen) {
    char name[kMaxPath];
    InterfaceLocaleName(name, kMaxPath);
    chosen = LanguageForLocaleName(name);
    language.store(chosen, std::memory_order_relaxed);
  }
  return static_cast<InterfaceLanguage>(chosen);
}

void SetLanguage(InterfaceLanguage chosen) { language.store(chosen, std::memory_order_relaxed); }

InterfaceLanguage LanguageForLocaleName(const char* name) {
  if (name == nullptr || IsLanguageEnd(name[0])) return kJapanese;
  // The end rule applies to "C" too: "C.UTF-8" gives Japanese, whereas "en_GB:en" matches none of
  // these and gives English.
  if (LanguageIs(name, "ja") || LanguageIs(name, "C") || LanguageIs(name, "POSIX")) return kJapanese;
  return kEnglish;
}
