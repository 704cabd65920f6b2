// The catalogue of texts: every text in both languages with the same
// placeholders, and the choice of language from a locale name.
#include "app/texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The conversions of a format in order ("%s", "%i", ...); "%%" is none.
std::vector<std::u16string> Placeholders(const std::u16string& format) {
  std::vector<std::u16string> found;
  // Written as i + 1 < size so that an empty format does not wrap around below zero, and a lone
  // '%' at the end is never paired with a character past it.
  for (size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != u'%') continue;
    if (format[i + 1] != u'%') found.push_back(format.substr(i, 2));
    // Steps over the second character of the pair. In "%%d" the scan would otherwise start again
    // at the second '%' and report a "%d" that is not there.
    ++i;
  }
  return found;
}

// Kana, ideographs, their punctuation (the ideographic space too) and the full-width forms.
bool IsJapaneseCharacter(char16_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

bool OnlyIdeographicSpaces(const std::u16string& text) {
  // The search finds nothing in an empty text either, so without the first test an empty text
  // would pass as a spacer.
  return !text.empty() && text.find_first_not_of(u'\u3000') == std::u16string::npos;
}

TEST(TextCatalogue, PlaceholdersAreReadInOrderAndADoubledPercentIsNone) {
  struct Case {
    std::u16string format;
    std::vector<std::u16string> placeholders;
  };
  const Case cases[] = {
      {u"", {}},
      {u"plain", {}},
      {u"%s: %i folders", {u"%s", u"%i"}},
      {u"%i of %s", {u"%i", u"%s"}},
      {u"100%% done, %d left", {u"%d"}},
      {u"%s%s", {u"%s", u"%s"}},
      {u"ends in %", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Placeholders(c.format), c.placeholders) << std::string(c.format.begin(), c.format.end());
}

TEST(TextCatalogue, EveryTextHasJapaneseAndEnglishWithTheSamePlaceholders) {
  // Each id from 0 up to kTextCount must have a text. kTextNone is expected to be empty further
  // down, so it has to lie outside this range.
  for (int32_t id = 0; id < kTextCount; ++id) {
    SCOPED_TRACE("text " + std::to_string(id));
    const std::u16string japanese = UiTextIn(static_cast<TextId>(id), kJapanese);
    const std::u16string english = UiTextIn(static_cast<TextId>(id), kEnglish);
    EXPECT_FALSE(japanese.empty());
    ASSERT_FALSE(english.empty()) << "a text without English";
    // The order counts, not just the set: "%s: %i" against "%i: %s" fails, since a caller passes
    // one argument list whichever language is chosen.
    EXPECT_EQ(Placeholders(english), Placeholders(japanese));
    if (OnlyIdeographicSpaces(japanese)) {  // the spacers on the menu bar
      EXPECT_EQ(english, japanese);
      // The ideographic space counts as a Japanese character, and the spacers are the same in both
      // languages, so the two checks below would reject them.
      continue;
    }
    for (char16_t c : english) EXPECT_FALSE(IsJapaneseCharacter(c)) << "U+" << std::hex << int(c) << " in the English";
    EXPECT_NE(english, japanese);
  }
}

TEST(TextCatalogue, TextsFollowTheChosenLanguage) {
  // The language is shared by the whole process, so it is put back at the end for the tests that
  // run later.
  const InterfaceLanguage before = CurrentLanguage();
  SetLanguage(kEnglish);
  EXPECT_EQ(std::u16string(UiText(kTextColumnYear)), u"Year");
  SetLanguage(kJapanese);
  EXPECT_EQ(std::u16string(UiText(kTextColumnYear)), u"年");
  EXPECT_EQ(std::u16string(UiText(kTextNone)), u"");
  // kTextCount is one past the last text; an id out of range gives an empty string.
  EXPECT_EQ(std::u16string(UiTextIn(kTextCount, kEnglish)), u"");
  SetLanguage(before);
}

TEST(TextCatalogue, LanguageOfALocaleName) {
  struct Case {
    const char* name;
    InterfaceLanguage language;
  };
  // Only the first language of the name decides, and it must match as a whole: "ja:en_US" is
  // Japanese, "en_US:ja" is not, and "jam" and "Ca" are neither ja nor C. A null or empty name
  // counts like C and gives Japanese.
  const Case cases[] = {
      {"ja_JP.UTF-8", kJapanese}, {"ja", kJapanese},          {"ja-JP", kJapanese},
      {"ja_JP.eucJP@x", kJapanese}, {"ja:en_US", kJapanese},   {"C", kJapanese},
      {"C.UTF-8", kJapanese},     {"POSIX", kJapanese},       {"", kJapanese},
      {nullptr, kJapanese},       {"en_US.UTF-8", kEnglish},   {"en", kEnglish},
      {"en-GB", kEnglish},        {"de_DE@euro", kEnglish},   {"en_US:ja", kEnglish},
      {"jam", kEnglish},          {"Ca", kEnglish},           {"zh_CN.UTF-8", kEnglish},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LanguageForLocaleName(c.name), c.language) << (c.name ? c.name : "(null)");
}

}  // namespace
