// The Win32 text back end: the system's comparison and its ANSI code page.
#include <windows.h>

#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

TEST(Win32Text, ComparisonIsLocaleAwareWithTheWordSortRule) {
  struct Case {
    const char16_t *a, *b;
    int sensitive, ignoringCase;  // signs
  };
  const Case cases[] = {
      {u"abc", u"abc", 0, 0},
      {u"a", u"b", -1, -1},
      {u"b", u"a", 1, 1},
      {u"a", u"B", -1, -1},  // by letter first, not by code unit
      {u"a", u"A", -1, 0},   // case counts only where nothing else does
      {u"Album", u"album", 1, 0},
      {u"a-c", u"ab", 1, 1},  // the hyphen weighs less than a letter
      {u"a'c", u"ab", 1, 1},  // so does the apostrophe
      {u"co-op", u"coop", 1, 1},  // but still tells the two apart
      {u"a_c", u"ab", -1, -1},    // other punctuation counts in full
      {u"", u"a", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(&c - cases));
    EXPECT_EQ(Sign(CompareText(c.a, c.b)), c.sensitive);
    EXPECT_EQ(Sign(CompareText(c.b, c.a)), -c.sensitive);
    EXPECT_EQ(Sign(CompareTextIgnoreCase(c.a, c.b)), c.ignoringCase);
  }
}

TEST(Win32Text, AnsiConversionStaysInItsBuffer) {
  char16_t out[8];
  std::fill(std::begin(out), std::end(out), u'#');
  EXPECT_EQ(AnsiToWide("1999", -1, out, 8), 5) << "the terminator is converted too";
  EXPECT_EQ(std::u16string(out), u"1999");
  EXPECT_EQ(out[5], u'#');

  std::fill(std::begin(out), std::end(out), u'#');
  EXPECT_EQ(AnsiToWide("2001 and more", 4, out, 8), 4);
  EXPECT_EQ(std::u16string(out, 4), u"2001");
  EXPECT_EQ(out[4], u'#') << "a counted source gets no terminator";

  std::fill(std::begin(out), std::end(out), u'#');
  EXPECT_EQ(AnsiToWide("too long for it", -1, out, 4), 0);
  EXPECT_EQ(out[4], u'#');
  EXPECT_EQ(AnsiToWide("x", 0, out, 8), 0);
  EXPECT_EQ(AnsiToWide("x", -1, out, 0), 0);
}

TEST(Win32Text, AnsiCodePage932) {
  if (GetACP() != 932)
    GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 932 (Wine: LANG=ja_JP.UTF-8)";
  struct Case {
    const char* bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {"\x93\xfa\x96\x7b\x8c\xea", u"日本語"},
      {"\xb1\xb2\xb3", u"ｱｲｳ"},          // half-width katakana, one byte each
      {"\x83\x5c\x83\x74\x83\x67", u"ソフト"},  // a trail byte that is a backslash in ASCII
      {"\x81\x60", u"\uFF5E"},           // Windows-31J's wave dash
      {"\x87\x40", u"①"},                // an NEC special character
  };
  for (const Case& c : cases) {
    char16_t out[16];
    const int units = AnsiToWide(c.bytes, -1, out, 16);
    EXPECT_EQ(units, static_cast<int>(c.text.size()) + 1);
    EXPECT_EQ(std::u16string(out), c.text);
  }
}

// The tests run in Japanese (Wine under ja_JP.UTF-8): the UI language names
// ja unless QELVO_LANG overrides it.
TEST(Win32Text, InterfaceLocaleIsTheUiLanguageUnlessOverridden) {
  char name[LOCALE_NAME_MAX_LENGTH];
  wchar_t saved[64] = L"";
  const bool wasSet = GetEnvironmentVariableW(L"QELVO_LANG", saved, 64) > 0;
  SetEnvironmentVariableW(L"QELVO_LANG", nullptr);
  InterfaceLocaleName(name, sizeof name);
  EXPECT_EQ(PRIMARYLANGID(GetUserDefaultUILanguage()), LANG_JAPANESE) << "the tests' Wine speaks Japanese";
  EXPECT_EQ(std::string(name).substr(0, 2), "ja") << name;
  SetEnvironmentVariableW(L"QELVO_LANG", L"en");
  InterfaceLocaleName(name, sizeof name);
  EXPECT_EQ(std::string(name), "en");
  SetEnvironmentVariableW(L"QELVO_LANG", L"");  // empty: not set
  InterfaceLocaleName(name, sizeof name);
  EXPECT_EQ(std::string(name).substr(0, 2), "ja") << name;
  SetEnvironmentVariableW(L"QELVO_LANG", wasSet ? saved : nullptr);
}

}  // namespace
