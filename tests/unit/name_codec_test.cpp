/*
 * Checks that file names survive the trip from bytes to UTF-16 and back, even when they are not
 * valid UTF-8. Valid sequences become their normal code units, and each byte that belongs to none
 * becomes one low surrogate, 0xDC00 plus the byte. Fixed cases and random bytes test both
 * directions, while text that decoding cannot produce is only encoded. The version that fills a
 * caller's buffer is held to the result of DecodeName.
 */
#include "platform/name_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>

namespace {

struct DecodeCase {
  const char* label;
  std::string bytes;
  std::u16string text;
};

// A broken sequence is escaped byte by byte: E6 9B without its third byte gives DCE6 DC9B.
// Overlong forms and encoded surrogates are treated the same way, as accepting them would lose the
// original bytes.
const DecodeCase kDecodeCases[] = {
    {"empty", "", u""},
    {"ascii", "Track 01.mp3", u"Track 01.mp3"},
    {"two-byte", "caf\xC3\xA9", u"caf\u00E9"},
    {"japanese", "\xE6\x9B\xB2.mp3", u"\u66F2.mp3"},
    {"astral", "\xF0\x9F\x8E\xB5", u"\U0001F3B5"},
    {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"stray continuation", "a\x80z", u"a\xDC80z"},
    {"byte FF", "\xFF", u"\xDCFF"},
    {"truncated at end", "x\xE6\x9B", u"x\xDCE6\xDC9B"},
    {"truncated before ascii", "\xE6\x9B" "a", u"\xDCE6\xDC9B" "a"},
    {"overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF"},
    {"overlong three-byte", "\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},
    {"overlong four-byte", "\xF0\x8F\xBF\xBF", u"\xDCF0\xDC8F\xDCBF\xDCBF"},
    {"encoded surrogate", "\xED\xB2\x80", u"\xDCED\xDCB2\xDC80"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
    {"lead F5", "\xF5\x80", u"\xDCF5\xDC80"},
    {"valid after stray", "\xFF\xC3\xA9", u"\xDCFF\u00E9"},
};

TEST(NameCodec, DecodesAndEncodesBack) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(DecodeName(c.bytes), c.text);
    EXPECT_EQ(EncodeName(c.text), c.bytes);
  }
}

TEST(NameCodec, RandomBytesRoundTrip) {
  // The fixed seed gives the same sequence on each run, so a reported round can be repeated.
  std::mt19937 random(20240611);
  // Bytes biased towards UTF-8 lead and continuation values, so valid and
  // broken sequences both occur often.
  const unsigned char kPool[] = {'a', '.', 0x80, 0x8F, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2,
                                 0xDF, 0xE0, 0xE6, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  // The range is twice the pool's 18 values: 0 to 17 pick from the pool, 18 to 35 take a random
  // byte, about half each.
  std::uniform_int_distribution<int> pick(0, 2 * sizeof kPool - 1);
  std::uniform_int_distribution<int> length(0, 40);
  for (int round = 0; round < 5000; ++round) {
    std::string bytes;
    for (int n = length(random); n > 0; --n) {
      int p = pick(random);
      bytes += p < int(sizeof kPool) ? char(kPool[p]) : char(random() & 0xFF);
    }
    std::u16string text = DecodeName(bytes);
    ASSERT_EQ(EncodeName(text), bytes) << "round " << round;
    // Every low surrogate outside a pair is an escaped byte.
    for (std::size_t i = 0; i < text.size(); ++i) {
      // A low surrogate after a high one belongs to a character above U+FFFF. Others must lie in
      // DC80 to DCFF, as bytes below 0x80 are ASCII and need no escape.
      bool paired = i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF;
      if (text[i] >= 0xDC00 && text[i] <= 0xDFFF && !paired) {
        ASSERT_TRUE(text[i] >= 0xDC80 && text[i] <= 0xDCFF) << "round " << round;
      }
    }
  }
}

TEST(NameCodec, LoneSurrogatesNotFromDiskBecomeReplacement) {
  struct Case {
    std::u16string text;
    std::string bytes;
  };
  const Case cases[] = {
      {u"a\xD800" "b", "a\xEF\xBF\xBD" "b"},  // high without low
      {u"\xDC7F", "\xEF\xBF\xBD"},            // low below the byte range
      {u"\xDD00", "\xEF\xBF\xBD"},            // low above it
      {u"\xDBFF", "\xEF\xBF\xBD"},            // high at the end
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeName(c.text), c.bytes);
}

TEST(NameCodec, DecodeIntoRespectsTheBuffer) {
  const std::string bytes = "\xE6\x9B\xB2\xF0\x9F\x8E\xB5\xFF";
  const std::u16string text = DecodeName(bytes);
  // The 8 bytes become 4 units: one, a surrogate pair and one escaped byte. With the terminator 5
  // are needed, so sizes 1 to 4 must fail and 5 and 6 succeed.
  const int needed = int(text.size()) + 1;

  char16_t buffer[16];
  ASSERT_LT(needed, 16);
  for (int units = 1; units <= needed + 1; ++units) {
    SCOPED_TRACE(units);
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    int written = DecodeNameInto(bytes.data(), bytes.size(), buffer, units);
    if (units < needed) {
      EXPECT_EQ(written, 0);
      EXPECT_EQ(buffer[0], 0);
    } else {
      EXPECT_EQ(written, needed);
      EXPECT_EQ(std::u16string(buffer), text);
    }
    for (int i = units; i < 16; ++i) ASSERT_EQ(buffer[i], u'#') << "wrote past the bound";
  }

  buffer[0] = u'#';
  // The count includes the terminator, so an empty name returns 1 and stays distinct from 0, the
  // result when the text does not fit.
  EXPECT_EQ(DecodeNameInto("", 0, buffer, 1), 1);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(DecodeNameInto("a", 1, buffer, 0), 0);
}

}  // namespace
