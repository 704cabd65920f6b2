// The texts the user sees, from one catalogue (app/texts.inc) in the
// interface's language. The language follows the environment (see
// ChooseInterfaceLanguage); the collation for sorting does not.
#pragma once
#include <cstdint>

enum TextId : int32_t {
  kTextNone = -1,  // the empty text (a separator's caption)
#define TEXT(name, japanese, english) kText##name,
#include "app/texts.inc"
#undef TEXT
  kTextCount
};

enum InterfaceLanguage : int32_t { kJapanese, kEnglish };

// The text in the interface's language; "" for kTextNone.
const char16_t* UiText(TextId id);
// The text in a given language.
const char16_t* UiTextIn(TextId id, InterfaceLanguage language);

// The interface's language, chosen from the environment on first use.
InterfaceLanguage CurrentLanguage();
void SetLanguage(InterfaceLanguage language);

// The language for a locale name as the environment gives it ("ja_JP.UTF-8",
// "en-US", "C", "en_GB:en"): Japanese for ja and for the C and POSIX locales
// (and when nothing names one), English for every other language.
InterfaceLanguage LanguageForLocaleName(const char* name);
