// Numbers as numbers on ICU: CompareTextNumeric orders exactly as the text
// collator does with ICU's numeric collation, including where it settles a
// difference inside two numbers by itself (after the same text, or after
// ASCII that differs only in case).
#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <random>
#include <string>
#include <vector>

#include "platform/posix/collation.h"
#include "platform/text.h"

namespace {

// The text collator with digits by value, as ICU itself compares.
const UCollator* Reference() {
  // Built once, on first use, and kept until the process ends. The attribute is set on a clone
  // because TextCollator() is what the code under test shares; setting it there would change the
  // collator being tested. ICU calls do nothing once status holds a failure, so one check at the
  // end covers both calls. A failure gives nullptr, which each test asserts against before
  // comparing.
  static UCollator* reference = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* clone = ucol_clone(TextCollator(), &status);
    ucol_setAttribute(clone, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    return U_SUCCESS(status) ? clone : nullptr;
  }();
  return reference;
}

int ReferenceOrder(const std::u16string& a, const std::u16string& b) {
  // A length of -1 makes ICU read up to the terminating zero, as CompareTextNumeric must with its
  // bare pointers, so both sides see the same text.
  const UCollationResult r = ucol_strcoll(Reference(), reinterpret_cast<const UChar*>(a.c_str()), -1,
                                          reinterpret_cast<const UChar*>(b.c_str()), -1);
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

// Reduces a result to -1, 0 or 1, since only the sign of CompareTextNumeric is compared, not its
// size.
int Sign(int value) { return (value > 0) - (value < 0); }

std::u16string Digits(int count, char16_t digit) { return std::u16string(count, digit); }

TEST(CompareTextNumeric, TrickyPairs) {
  ASSERT_NE(Reference(), nullptr);
  struct Case {
    std::u16string a;
    std::u16string b;
    int sign;
    const char* why;
  };
  // One more than the largest 64-bit value, so a comparison that gathered digits in a 64-bit
  // integer would wrap to 0 here.
  const std::u16string huge = u"18446744073709551616";  // 2^64
  const Case cases[] = {
      {u"Track 00123 - Song.mp3", u"Track 00456 - Song.mp3", -1, "same length, same zeros"},
      {u"Track 9 z", u"Track 10 a", -1, "the number decides before the rest"},
      {u"1 a", u"01 a", 1, "equal values: fewer zeros after more"},
      {u"01 b", u"1 a", 1, "equal values: the rest decides"},
      {u"001", u"01", -1, "equal values: the zeros break the tie"},
      {u"0", u"000", -1, "zeros alone are 0: the shorter first"},
      {u"000", u"1", -1, "zeros alone before 1"},
      {u"10", u"9", 1, "digits at the start"},
      {u"a10", u"a9", 1, "digits at the end"},
      {u"a 0010", u"a 9", 1, "leading zeros do not shorten a number"},
      {u"x18446744073709551615", u"x" + huge, -1, "past 64 bits"},
      {u"x" + huge, u"x18446744073709551617", -1, "past 64 bits, last digit"},
      {u"x0000" + huge, u"x" + huge + u"0", -1, "past 64 bits, zeros against length"},
      {u"x" + Digits(254, u'9'), u"x1" + Digits(254, u'0'), 1, "past 254 digits, 254 at a time"},
      {u"x" + Digits(255, u'1'), u"x" + Digits(254, u'1') + u"2", -1, "two pieces, the second decides"},
      {u"Track 2", u"track 10", -1, "case after the numbers"},
      {u"track 2", u"Track 2", -1, "case alone: lower first"},
      {u"TRACK 10", u"track 9", 1, "case before the numbers, the numbers decide"},
      {u"Track 01", u"track 1", 1, "case before equal values"},
      {u"Tr\u00E2ck 10", u"Track 9", 1, "accent after the numbers"},
      {u"Tr\u00E2ck 9", u"Track 9", 1, "accent alone"},
      {u"Track 1\u0301", u"Track 2", -1, "a mark after a digit"},
      {u"第2話", u"第10話", -1, "Japanese around the numbers"},
      {u"第２話", u"第１０話", -1, "full-width digits"},
      {u"第2話", u"第１０話", -1, "full-width against plain digits"},
      {u"第1２話", u"第10話", 1, "plain and full-width digits in one number"},
      {u"Disc 1٣", u"Disc 12", 1, "Arabic-Indic digit in one number"},
      {u"Disc 1\U0001D7D7", u"Disc 12", 1, "mathematical digit in one number"},
      {u"co-op 10", u"coop 9", 1, "the word-sort rule, then the number"},
      {u"v2.10", u"v2.9", 1, "runs on both sides of a period"},
      {u"1-2-10.mp3", u"1-10-2.mp3", -1, "the second run decides"},
      {u"a1", u"a", 1, "a number after the end"},
      {u"a1", u"ab", -1, "a number before a letter"},
      {u"", u"0", -1, "empty first"},
  };
  // Each pair is checked three ways: forward, swapped with the sign turned round, and against ICU.
  // The last check tests the table itself, so a sign written wrongly by hand shows up there and is
  // not mistaken for a fault in the comparison.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Sign(CompareTextNumeric(c.a.c_str(), c.b.c_str())), c.sign);
    EXPECT_EQ(Sign(CompareTextNumeric(c.b.c_str(), c.a.c_str())), -c.sign);
    EXPECT_EQ(ReferenceOrder(c.a, c.b), c.sign);
  }
}

// Every pair of names built from pieces that meet at numbers in all ways.
TEST(CompareTextNumeric, OrdersAsIcuNumericCollation) {
  ASSERT_NE(Reference(), nullptr);
  // The heads "1" and "１" run on into the number after them, so "1" with "０" makes one number of
  // mixed digits. Likewise the tails "-2" and "x10" bring a second number into the name.
  const std::u16string heads[] = {u"",      u"Track ", u"track ", u"TRACK ", u"trAck-", u"Tr\u00E2ck ", u"第",
                                  u"co-op", u"1",      u"１",     u"a\u0301", u"x\uFDD1"};
  const std::u16string numbers[] = {u"",   u"0",    u"00",  u"1",     u"01",      u"001",  u"2",
                                    u"10", u"010",  u"99",  u"100",   u"１",      u"１０", u"1０",
                                    u"٣",  u"1\u0301", u"18446744073709551616", u"0018446744073709551615",
                                    u"4",  u"40", Digits(255, u'7')};
  const std::u16string tails[] = {u"", u".mp3", u" a", u" B", u"話", u"-2", u"x10", u"\u00E9"};
  // 12 heads, 21 numbers and 8 tails make 2016 names, hence about four million ordered pairs. Some
  // names occur twice, such as "1" from the head or from the number, so equality is covered as
  // well.
  std::vector<std::u16string> names;
  for (const std::u16string& head : heads)
    for (const std::u16string& number : numbers)
      for (const std::u16string& tail : tails) names.push_back(head + number + tail);
  int mismatches = 0;
  // Both loops run over the full list, so each pair is met in both orders and each name meets
  // itself.
  for (const std::u16string& a : names)
    for (const std::u16string& b : names) {
      const int expected = ReferenceOrder(a, b);
      // The count goes up only on a difference, because && skips the increment otherwise. The
      // first ten are reported one by one and the rest only counted, which keeps the log short
      // when a rule breaks everywhere.
      if (Sign(CompareTextNumeric(a.c_str(), b.c_str())) != expected && ++mismatches <= 10)
        ADD_FAILURE() << "differs from ICU on names of " << a.size() << " and " << b.size() << " units";
    }
  EXPECT_EQ(mismatches, 0);
}

// A random name of pieces that sit next to numbers: digits of several
// scripts, runs of zeros and long runs, letters of both cases, accents and
// marks, ignorables, a contraction's noncharacter, punctuation.
std::u16string RandomName(std::mt19937& random) {
  static const std::u16string pieces[] = {
      u"0",      u"1",       u"2",      u"5",      u"9",      u"00",          u"000",    u"a",
      u"A",      u"z",       u"Z",      u"k",      u" ",      u"-",           u".",      u"'",
      u"_",      u"\u00E2",  u"\u00C2", u"\u0301", u"第",     u"話",          u"か",     u"ー",
      u"ｶ",      u"１",      u"０",     u"٣",      u"①",      u"\U0001D7D7", u"\uFDD1", u"\u00AD",
      u"\u200B", u"ß",       u"ı",      u"Ω",      u"\u00E9", u"e\u0301",    u"ch",     u"Ch",
      u"l\u00B7l", u"L\u00B7"};
  std::u16string name;
  // Zero pieces is allowed and gives the empty name.
  const int count = std::uniform_int_distribution<int>(0, 8)(random);
  for (int i = 0; i < count; ++i) {
    if (random() % 16 == 0) {  // a long run: past 64 bits, past 254 digits
      // 15 to 300 digits fall on both sides of the two limits: 2^64 has 20 digits, and a piece
      // holds 254. The digits are drawn freely, so a run may also begin with zeros.
      const int length = std::uniform_int_distribution<int>(15, 300)(random);
      for (int k = 0; k < length; ++k) name += static_cast<char16_t>(u'0' + random() % 10);
    } else {
      name += pieces[random() % std::size(pieces)];
    }
  }
  return name;
}

// b made from a by one small edit, most of them in or next to a number, so
// that the first difference often lies inside two numbers.
std::u16string Edited(std::u16string a, std::mt19937& random) {
  // The position may equal the size, which appends on insertion; the cases that overwrite or erase
  // must therefore test it first. It counts UTF-16 units, so an edit can split the surrogate pair
  // of \U0001D7D7, and the order must match ICU's on such broken text too.
  const size_t at = a.empty() ? 0 : random() % (a.size() + 1);
  const char16_t digit = static_cast<char16_t>(u'0' + random() % 10);
  switch (random() % 7) {
    case 0: a.insert(at, 1, digit); break;
    // At the front of a number this changes the zeros but not the value: "5" becomes "05", so only
    // the tie-break is left to decide.
    case 1: a.insert(at, 1, u'0'); break;
    case 2:
      if (at < a.size()) a[at] = digit;
      break;
    case 3:
      if (at < a.size()) a.erase(at, 1);
      break;
    case 4:  // the case of every ASCII letter before the edit, then a digit
      // With "ab1", position 2 and digit 7 the result is "AB71": the text before the numbers
      // differs only in case, and the numbers themselves differ.
      for (size_t k = 0; k < at && k < a.size(); ++k)
        if (a[k] >= u'a' && a[k] <= u'z') a[k] = static_cast<char16_t>(a[k] - u'a' + u'A');
      a.insert(at, 1, digit);
      break;
    case 5: a.insert(at, RandomName(random)); break;
    // An unrelated name, so that some pairs part early or have nothing in common.
    default: a = RandomName(random); break;
  }
  return a;
}

TEST(CompareTextNumeric, OrdersAsIcuOnRandomPairs) {
  ASSERT_NE(Reference(), nullptr);
  // The fixed seed repeats the same pairs on each run with the same standard library.
  // Distributions may draw differently in another library, so a failing pair is best kept from the
  // printed units, not from its position.
  std::mt19937 random(20270101);
  int mismatches = 0;
  for (int n = 0; n < 300000; ++n) {
    const std::u16string a = RandomName(random);
    // b is drawn after a in a statement of its own, which fixes the order in which the two use the
    // generator.
    const std::u16string b = Edited(a, random);
    const int expected = ReferenceOrder(a, b);
    const bool forward = Sign(CompareTextNumeric(a.c_str(), b.c_str())) == expected;
    const bool backward = Sign(CompareTextNumeric(b.c_str(), a.c_str())) == -expected;
    // A pair counts once even when both directions are wrong.
    if ((!forward || !backward) && ++mismatches <= 10) {
      std::string units;
      // Units are printed as decimal numbers, because the names can hold invisible characters and
      // lone surrogates that would not survive as text. The slash separates a from b.
      for (char16_t c : a) units += std::to_string(static_cast<int>(c)) + " ";
      units += "/ ";
      for (char16_t c : b) units += std::to_string(static_cast<int>(c)) + " ";
      ADD_FAILURE() << "differs from ICU on " << units;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
