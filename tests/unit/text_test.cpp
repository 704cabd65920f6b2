// Text services: bounded helpers, word-sort collation, the ANSI code page.
#include "platform/text.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
// POSIX leaves this declaration to the program, and RunProbe walks the array to build the
// environment of its child process.
extern char** environ;
#endif

namespace {

// U+FFFF is a noncharacter and appears in none of the expected texts, so a guard unit that has
// been written to can be told apart from one that has not.
constexpr char16_t kSentinel = u'\uFFFF';
// Writes up to eight units outside either end of the buffer are noticed.
constexpr int kGuard = 8;

// Widens each char on its own, so it is right for ASCII only; the digits and minus sign from
// std::to_string qualify.
std::u16string Ascii16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A buffer of `units` units with sentinel-filled guards on both sides.
struct GuardedBuffer {
  // A count of 0 is allowed: the two guards then touch and data() points at the second one, so any
  // write through it shows. The storage size is taken from count, not units, because storage is
  // declared first and so is initialised before units has a value.
  explicit GuardedBuffer(int count) : storage(count + 2 * kGuard, kSentinel), units(count) {}
  char16_t* data() { return storage.data() + kGuard; }
  bool GuardsIntact() const {
    // One index covers both guards. With units = 4 the front guard is storage[0..7] and the back
    // guard is storage[12..19].
    for (int i = 0; i < kGuard; ++i)
      if (storage[i] != kSentinel || storage[kGuard + units + i] != kSentinel) return false;
    return true;
  }
  std::vector<char16_t> storage;
  int units;
};

// ---------------------------------------------------------------- FormatText

struct FormatCase {
  const char* name;
  int units;
  // A lambda without captures converts to this plain pointer, which lets each row carry its own
  // argument list for FormatText and still sit in one table.
  int (*call)(char16_t* out, int units);
  std::u16string expected;  // empty together with fits == false: -1 expected
  bool fits;
};

TEST(FormatText, ConversionsAndBounds) {
  // The expected digits come from std::to_string. INT_MIN is the row that catches a formatter
  // which negates first and prints after, since 2147483648 does not fit in an int.
  const std::u16string intMin = Ascii16(std::to_string(INT_MIN));
  const std::u16string intMax = Ascii16(std::to_string(INT_MAX));
  const FormatCase cases[] = {
      {"string", 32, [](char16_t* o, int u) { return FormatText(o, u, u"<%s>", u"abc"); }, u"<abc>", true},
      {"null string prints nothing", 32,
       [](char16_t* o, int u) { return FormatText(o, u, u"[%s]", static_cast<const char16_t*>(nullptr)); },
       u"[]", true},
      {"i and d", 32, [](char16_t* o, int u) { return FormatText(o, u, u"%i/%d", 0, 1999); }, u"0/1999", true},
      {"negative", 32, [](char16_t* o, int u) { return FormatText(o, u, u"%i", -42); }, u"-42", true},
      {"INT_MIN", 32, [](char16_t* o, int u) { return FormatText(o, u, u"%d", INT_MIN); }, intMin, true},
      {"INT_MAX", 32, [](char16_t* o, int u) { return FormatText(o, u, u"%i", INT_MAX); }, intMax, true},
      {"percent", 32, [](char16_t* o, int u) { return FormatText(o, u, u"%i%%", 50); }, u"50%", true},
      {"unknown sequence is literal", 32,
       [](char16_t* o, int u) { return FormatText(o, u, u"%x%s%", u"y"); }, u"%xy%", true},
      {"Japanese with U+3000", 32,
       [](char16_t* o, int u) { return FormatText(o, u, u"フォルダ「%s」\u3000%i 件", u"音楽", 12); },
       u"フォルダ「音楽」\u300012 件", true},
      {"exact fit", 6, [](char16_t* o, int u) { return FormatText(o, u, u"%s-%i", u"ab", 12); }, u"ab-12", true},
      {"one unit short", 5, [](char16_t* o, int u) { return FormatText(o, u, u"%s-%i", u"ab", 12); }, u"", false},
      {"short in a literal", 3, [](char16_t* o, int u) { return FormatText(o, u, u"abc"); }, u"", false},
      {"short in a number", 3, [](char16_t* o, int u) { return FormatText(o, u, u"%i", -100); }, u"", false},
      {"one unit holds only the empty string", 1, [](char16_t* o, int u) { return FormatText(o, u, u""); },
       u"", true},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh sentinel-filled buffer, so nothing left by an earlier case can pass
    // for output of this one.
    GuardedBuffer buffer(c.units);
    const int result = c.call(buffer.data(), c.units);
    EXPECT_TRUE(buffer.GuardsIntact());
    if (c.fits) {
      // The result counts units without the terminator, while the bound includes it: "ab-12"
      // returns 5 and needs 6 units, so 5 units give -1.
      EXPECT_EQ(result, static_cast<int>(c.expected.size()));
      // Reading up to the first zero also checks that the terminator directly follows the text;
      // without it, sentinels would be picked up and the strings would differ.
      EXPECT_EQ(std::u16string(buffer.data()), c.expected);
    } else {
      EXPECT_EQ(result, -1);
      // Failure must leave an empty string, even where the text ran out of room only after part of
      // it had been produced, as with "abc" in 3 units.
      EXPECT_EQ(buffer.data()[0], u'\0');
    }
  }
}

TEST(FormatText, NoRoomWritesNothing) {
  for (int units : {0, -1}) {
    // With no units between the guards, even a lone terminator written at data() would change a
    // guard, so a bound of 0 or -1 has to be noticed before the first write.
    GuardedBuffer buffer(0);
    EXPECT_EQ(FormatText(buffer.data(), units, u"x"), -1);
    EXPECT_TRUE(buffer.GuardsIntact());
  }
}

// ---------------------------------------------------------------- plain helpers

TEST(CopyText, CutsAtTheBoundAndReportsIt) {
  struct Case {
    int units;
    const char16_t* src;
    const char16_t* expected;
    // 1 when the source and its terminator both fitted, 0 when the text was cut. "abc" needs 4
    // units; with 3 the copy is "ab" and the result 0. The copy is terminated either way.
    int whole;
  };
  const Case cases[] = {
      {8, u"abc", u"abc", 1}, {4, u"abc", u"abc", 1}, {3, u"abc", u"ab", 0},
      {1, u"abc", u"", 0},    {1, u"", u"", 1},       {3, u"日本語", u"日本", 0},
  };
  for (const Case& c : cases) {
    // Output streams cannot print char16_t strings, so the message names a case by its bound and
    // source length.
    SCOPED_TRACE(testing::Message() << "units " << c.units << ", src length " << TextLength(c.src));
    GuardedBuffer buffer(c.units);
    EXPECT_EQ(CopyText(buffer.data(), c.units, c.src), c.whole);
    EXPECT_EQ(std::u16string(buffer.data()), c.expected);
    EXPECT_TRUE(buffer.GuardsIntact());
  }
}

TEST(TextLengthAndEqual, CountAndCompareUnits) {
  EXPECT_EQ(TextLength(u""), 0);
  EXPECT_EQ(TextLength(u"日本"), 2);
  EXPECT_EQ(TextLength(u"\U0001D11E"), 2);  // surrogate pair

  struct Case {
    const char16_t* a;
    const char16_t* b;
    // Compared exactly, so TextEqual has to return 1 for a match and not just some nonzero value.
    int equal;
  };
  const Case cases[] = {
      {u"abc", u"abc", 1}, {u"", u"", 1},     {u"abc", u"abd", 0},
      {u"ab", u"abc", 0},  {u"abc", u"ab", 0}, {u"a", u"A", 0},
      {u"\u00E9", u"e\u0301", 0},  // equivalent, but not the same units
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextEqual(c.a, c.b), c.equal) << TextLength(c.a) << " vs " << TextLength(c.b);
  }
}

// ---------------------------------------------------------------- collation

struct OrderCase {
  const char16_t* a;
  const char16_t* b;
  int sign;  // expected sign of compare(a, b)
  const char* why;
};

void ExpectOrder(int (*compare)(const char16_t*, const char16_t*), const OrderCase& c) {
  SCOPED_TRACE(c.why);
  // Asking in both directions catches a comparison that favours its first argument. The results
  // are matched exactly against -1, 0 and 1, so a comparison that returned a difference such as 5
  // would fail even with the right sign.
  const int forward = compare(c.a, c.b);
  const int backward = compare(c.b, c.a);
  EXPECT_EQ(forward, c.sign);
  EXPECT_EQ(backward, -c.sign);
}

TEST(CompareText, WordSortOrder) {
  // Differences are weighed in levels: base letters over the whole string first, then accents,
  // then case. Take "co-op" against "coa": without the hyphen the letters are c-o-o-p and c-o-a,
  // the third letter decides, and the result is 1. "ab" against "Aa" is settled by b after a, so
  // the capital never matters. The last rows give 0 because canonically equivalent spellings count
  // as the same text, whichever way they are composed.
  const OrderCase cases[] = {
      // Hyphen and apostrophe do not count at the first level...
      {u"co-op", u"coa", 1, "co-op sorts as coop, after coa"},
      {u"co-op", u"cooq", -1, "co-op sorts as coop, before cooq"},
      {u"cooo", u"co-op", -1, "co-op sorts as coop, after cooo"},
      {u"it's", u"ita", 1, "it's sorts as its, after ita"},
      {u"it's", u"itt", -1, "it's sorts as its, before itt"},
      {u"1-b.mp3", u"1a.mp3", 1, "1-b sorts as 1b"},
      {u"01-a.mp3", u"1-a.mp3", -1, "0 before 1"},
      // ...other punctuation does, before digits and letters.
      {u"a.c", u"ab", -1, "period counts"},
      {u"a c", u"ab", -1, "space counts"},
      {u"a_c", u"ab", -1, "underscore counts"},
      {u"!", u"0", -1, "symbols before digits"},
      // Letters before case, lower case first.
      {u"a", u"B", -1, "a before B"},
      {u"A", u"b", -1, "A before b"},
      {u"a", u"A", -1, "lower case first"},
      {u"ab", u"Aa", 1, "letters decide before case"},
      {u"10", u"9", -1, "digits compare one by one"},
      {u"9", u"a", -1, "digits before letters"},
      {u"e", u"\u00E9", -1, "accent after the plain letter"},
      {u"\u00E9", u"f", -1, "accent weighs less than the letter"},
      {u"", u"a", -1, "empty first"},
      {u"z", u"あ", -1, "Latin before kana"},
      {u"あ", u"い", -1, "kana order"},
      // Equal only when canonically equivalent.
      {u"abc", u"abc", 0, "same text"},
      {u"", u"", 0, "both empty"},
      {u"\u00E9", u"e\u0301", 0, "precomposed and combining"},
      {u"a\u0301\u0323", u"a\u0323\u0301", 0, "combining marks in either order"},
      {u"\u212B", u"\u00C5", 0, "angstrom sign and A with ring"},
  };
  for (const OrderCase& c : cases) ExpectOrder(CompareText, c);
}

TEST(CompareText, IgnoredCharactersStillBreakTies) {
  struct Pair {
    const char16_t* a;
    const char16_t* b;
  };
  const Pair pairs[] = {{u"co-op", u"coop"}, {u"it's", u"its"}, {u"a-", u"a"}, {u"あ", u"ア"}};
  for (const Pair& p : pairs) {
    // The direction is left open here; what counts is that it is not zero and flips when the
    // arguments swap. A zero would let a sort leave "co-op" and "coop" in whichever order they
    // came.
    const int forward = CompareText(p.a, p.b);
    EXPECT_NE(forward, 0) << TextLength(p.a) << " vs " << TextLength(p.b);
    EXPECT_EQ(CompareText(p.b, p.a), -forward);
    EXPECT_NE(CompareTextIgnoreCase(p.a, p.b), 0);
  }
}

TEST(CompareTextNumeric, RunsOfDigitsCompareByValue) {
  // A hyphen carries no weight but still ends a run of digits. "1-2-10" and "1-10-2" are read as
  // 1, 2, 10 and 1, 10, 2, so the second run decides, 2 before 10. Joined up they would be 1210
  // and 1102 and order the other way. A period separates runs too, so "v2.10" comes after "v2.9",
  // unlike decimal fractions. Runs of equal value are not equal text: "007" goes before "7".
  const OrderCase cases[] = {
      {u"2 Song.mp3", u"10 Song.mp3", -1, "a number at the front"},
      {u"Disc 9", u"Disc 10", -1, "a number at the end"},
      {u"Track 2 b.mp3", u"Track 10 a.mp3", -1, "a number in the middle decides first"},
      {u"1-2-10.mp3", u"1-10-2.mp3", -1, "several runs: the second decides"},
      {u"v2.10", u"v2.9", 1, "runs on both sides of a period"},
      {u"007", u"7", -1, "leading zeros: equal value, the zeros break the tie"},
      {u"007", u"8", -1, "leading zeros do not make a number larger"},
      {u"Disc \uFF12", u"Disc \uFF11\uFF10", -1, "full-width digits"},
      {u"Disc 2", u"Disc \uFF11\uFF10", -1, "full-width and plain digits mixed"},
      {u"9", u"a", -1, "digits still before letters"},
      // The word-sort rule and the case order stay.
      {u"co-op", u"cooq", -1, "co-op still sorts as coop"},
      {u"it's", u"ita", 1, "it's still sorts as its"},
      {u"a", u"A", -1, "lower case first"},
      {u"Song 10", u"Song 10", 0, "same text"},
  };
  for (const OrderCase& c : cases) ExpectOrder(CompareTextNumeric, c);
  // Without the option digits compare one by one: the cases above differ there.
  EXPECT_GT(CompareText(u"2 Song.mp3", u"10 Song.mp3"), 0);
  EXPECT_GT(CompareText(u"Disc 9", u"Disc 10"), 0);
}

TEST(CompareTextIgnoreCase, FoldsCaseAndKeepsOrder) {
  // Zero here means that the texts differ in case or composition at most. Accents and ignored
  // punctuation still tell names apart, so this result is no test for equal base letters.
  const OrderCase cases[] = {
      {u"ABC", u"abc", 0, "case only"},
      {u"Ä", u"ä", 0, "accented case only"},
      {u"ＡＢＣ", u"ａｂｃ", 0, "full-width case only"},
      {u"\u00C9", u"e\u0301", 0, "case and composition"},
      {u"a", u"B", -1, "a before B"},
      {u"B", u"a", 1, "B after a"},
      {u"CO-OP", u"coa", 1, "hyphen still ignored at the first level"},
      {u"ABC", u"abd", -1, "letters still order"},
  };
  for (const OrderCase& c : cases) ExpectOrder(CompareTextIgnoreCase, c);
}

// Folding A to Z is enough as the key for the ignore-case variant, because A and B are the only
// capitals in the alphabet of the random names.
std::u16string AsciiLower(const std::u16string& s) {
  std::u16string r = s;
  for (char16_t& c : r)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return r;
}

// Sorting needs a consistent order: on a sorted sample every pair must agree
// with its position, swap signs when swapped, and be zero only for equal text.
TEST(CompareText, OrderIsConsistentOnRandomNames) {
  // Eleven characters that touch every level: both cases, digits, the ignored hyphen and
  // apostrophe, and the space and period that do count. Names of 0 to 6 of them collide often, so
  // both equal names and near ties turn up.
  const std::u16string alphabet = u"aAbBz09-' .";
  // The seed is fixed and the engine's output is laid down by the standard, so the same names come
  // up on every run and platform. Plain remainders keep it so; the results of the library's
  // distributions may differ between implementations.
  std::mt19937 random(20240607);
  std::vector<std::u16string> names;
  for (int i = 0; i < 300; ++i) {
    std::u16string name;
    for (int n = static_cast<int>(random() % 7); n > 0; --n) name += alphabet[random() % alphabet.size()];
    names.push_back(name);
  }
  struct Variant {
    const char* name;
    int (*compare)(const char16_t*, const char16_t*);
    std::u16string (*key)(const std::u16string&);  // equal keys <=> compare gives zero
  };
  const Variant variants[] = {
      {"CompareText", CompareText, [](const std::u16string& s) { return s; }},
      {"CompareTextIgnoreCase", CompareTextIgnoreCase, AsciiLower},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    std::vector<std::u16string> sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [&](const std::u16string& a, const std::u16string& b) { return v.compare(a.c_str(), b.c_str()) < 0; });
    int failures = 0;
    // Every later position is compared, not just the neighbour, since an order that is not
    // transitive can look right between neighbours. That makes 300 * 299 / 2 = 44850 pairs for a
    // variant; the limit of five failures keeps a broken comparison from flooding the log.
    for (size_t i = 0; i < sorted.size() && failures < 5; ++i) {
      for (size_t j = i + 1; j < sorted.size() && failures < 5; ++j) {
        const int forward = v.compare(sorted[i].c_str(), sorted[j].c_str());
        const int backward = v.compare(sorted[j].c_str(), sorted[i].c_str());
        const bool sameKey = v.key(sorted[i]) == v.key(sorted[j]);
        // The three parts catch a later name that sorts before an earlier one, a result that does
        // not flip when swapped, and a zero that disagrees with the keys. Duplicate names have the
        // same key and must give zero.
        if (forward > 0 || backward != -forward || (forward == 0) != sameKey) {
          ++failures;
          ADD_FAILURE() << "positions " << i << " and " << j << ": " << forward << ", " << backward;
        }
      }
    }
  }
}

#ifndef _WIN32
// ---------------------------------------------------------------- collation locale
// The collator is built once per process, from the environment, so each
// environment is tried in a fresh child running the probe below.

struct ProbePair {
  const char16_t* a;
  const char16_t* b;
};
// a/B: not POSIX order; co-op/coa: the word-sort rule is in force;
// ä/z: Swedish puts ä after z; 亜/一: Japanese orders kanji by reading.
const ProbePair kProbePairs[] = {{u"a", u"B"}, {u"co-op", u"coa"}, {u"ä", u"z"}, {u"亜", u"一"}};
// Carries the expected signs to the child, separated by spaces, in the order of kProbePairs.
// Adding a pair means adding a sign to each expectation string.
constexpr char kProbeExpectVariable[] = "QELVO_TEXT_PROBE_EXPECT";

// Run by LocaleFromEnvironment only, which names the expected signs.
TEST(TextLocaleProbe, DISABLED_OrdersAsExpected) {
  const char* expect = std::getenv(kProbeExpectVariable);
  if (!expect) GTEST_SKIP() << "run through CompareText.LocaleFromEnvironment";
  std::istringstream signs(expect);
  for (const ProbePair& p : kProbePairs) {
    // If the list of signs runs out, the extraction leaves this 2 in place. It matches no result
    // that the tests accept from CompareText, so a short list fails instead of passing unnoticed.
    int sign = 2;
    signs >> sign;
    EXPECT_EQ(CompareText(p.a, p.b), sign) << "pair " << (&p - kProbePairs);
  }
}

struct ProbeRun {
  // Stays -1 when the child could not be started or waited for. WIFEXITED is false for that value,
  // so the callers' checks fail instead of reading it as an exit code.
  int status = -1;
  std::string output;
};

// Starts this same program again with only the probe enabled, and returns its wait status and
// everything it wrote to standard output. The child inherits the environment except for locale and
// GTEST_ variables and those named in assignments.
ProbeRun RunProbe(const std::vector<std::string>& assignments, const std::string& expect) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    // Inherited locale settings would compete with the ones under test, and GTEST_ variables could
    // change which tests the child runs or how it reports them.
    if (entry.starts_with("LC_") || entry.starts_with("LANG=") || entry.starts_with("GTEST_")) continue;
    // Compares the name up to and including the '=', so "XDG_CACHE_HOME=/tmp/x" displaces the
    // inherited XDG_CACHE_HOME whatever its value. The child then sees each assigned name once.
    const auto assigned = [&](const std::string& a) { return entry.starts_with(a.substr(0, a.find('=') + 1)); };
    if (std::any_of(assignments.begin(), assignments.end(), assigned)) continue;
    env.emplace_back(entry);
  }
  env.insert(env.end(), assignments.begin(), assignments.end());
  env.push_back(std::string(kProbeExpectVariable) + "=" + expect);
  std::vector<char*> envp;
  // These pointers lead into the strings of env, so env must not be changed from here until the
  // child has been spawned.
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);

  // The link is followed in the child just before it loads a new image, when it still runs this
  // test program. The strings are mutable locals because argv takes char*.
  std::string exe = "/proc/self/exe";
  std::string filter = "--gtest_filter=TextLocaleProbe.DISABLED_OrdersAsExpected";
  std::string disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {exe.data(), filter.data(), disabled.data(), nullptr};

  ProbeRun run;
  int fds[2];
  // Both ends close by themselves when the child loads its image. The copy that dup2 puts on
  // standard output does not inherit the flag, so it is the child's only hold on the pipe.
  if (pipe2(fds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up its write end before reading; while it is open, the read below would
  // never see the end of the output.
  close(fds[1]);
  // posix_spawn returns an error number and not -1, so 0 is the only success.
  if (spawned == 0) {
    char chunk[4096];
    // The pipe is emptied before the wait. Waiting first could block for good: a child with more
    // output than the pipe holds stops until someone reads.
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) run.output.append(chunk, n);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid) run.status = status;
  }
  close(fds[0]);
  return run;
}

TEST(CompareText, LocaleFromEnvironment) {
  // One sign for each of a/B, co-op/coa, ä/z and 亜/一. The first two are the same in all three
  // lists; the last two identify the locale. Japanese has -1 -1, Swedish 1 1 and the root order -1
  // 1.
  const std::string japanese = "-1 1 -1 -1";
  const std::string swedish = "-1 1 1 1";
  const std::string root = "-1 1 -1 1";
  struct Case {
    std::vector<std::string> environment;
    std::string expect;
  };
  // The variables are taken in the order LC_ALL, LC_COLLATE, LANG, and the first that is not empty
  // decides. C, POSIX and no setting at all mean Japanese here, while a locale that is unknown
  // falls to the root order.
  const Case cases[] = {
      {{"LC_ALL=C"}, japanese},
      {{"LC_ALL=POSIX"}, japanese},
      {{"LANG=C.UTF-8"}, japanese},
      {{}, japanese},
      {{"LC_ALL=sv_SE.UTF-8", "LC_COLLATE=C"}, swedish},          // LC_ALL first
      {{"LC_ALL=", "LC_COLLATE=sv_SE@euro", "LANG=C"}, swedish},  // empty skipped
      {{"LC_COLLATE=C", "LANG=sv_SE.UTF-8"}, japanese},           // LC_COLLATE before LANG
      {{"LANG=xx_XX.UTF-8"}, root},                               // unknown: root order
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& a : c.environment) label += a + " ";
    SCOPED_TRACE(label.empty() ? "no locale variables" : label);
    const ProbeRun run = RunProbe(c.environment, c.expect);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.output;
    // A filter that matched nothing would also exit 0.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
  }
}

// A start keeps the built collator in the cache folder, and a later one
// orders the same from it; a damaged file is replaced, never used.
TEST(CompareText, KeepsTheBuiltCollatorInTheCacheFolder) {
  // mkdtemp replaces the X's in place, so this has to be a writable array. The fresh folder means
  // that the first run finds no stored collator.
  char pattern[] = "/tmp/qelvo-text-cache-XXXXXX";
  const std::filesystem::path cache = mkdtemp(pattern);
  const std::string japanese = "-1 1 -1 -1";
  const std::string swedish = "-1 1 1 1";
  // Until a child has stored something the subfolder may not exist, and iterating over a missing
  // folder would throw; that state reads as no files.
  auto cacheFiles = [&] {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::exists(cache / "qelvo"))
      for (const auto& each : std::filesystem::directory_iterator(cache / "qelvo")) files.push_back(each.path());
    return files;
  };
  auto readAll = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto runWith = [&](const char* locale, const std::string& expect) {
    const ProbeRun run = RunProbe({std::string("LC_ALL=") + locale, "XDG_CACHE_HOME=" + cache.string()}, expect);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
  };

  runWith("C", japanese);
  const std::vector<std::filesystem::path> written = cacheFiles();
  ASSERT_EQ(written.size(), 1u) << "one file for the Japanese collator";
  const std::string good = readAll(written[0]);
  runWith("C", japanese);  // from the file

  std::string damaged = good;
  // Overwrites 64 bytes from the middle on, for example 500 to 563 of 1000, and so relies on a
  // file of at least about 128 bytes. The length does not change, so the damage cannot be seen
  // from the size.
  for (size_t at = damaged.size() / 2; at < damaged.size() / 2 + 64; ++at) damaged[at] = '\xff';
  // The stream is a temporary, closed at the end of the statement, so the damage is on disk before
  // the next child starts.
  std::ofstream(written[0], std::ios::binary | std::ios::trunc) << damaged;
  runWith("C", japanese);
  // Comparing bytes relies on the build being repeatable: the same locale must produce the same
  // file each time.
  EXPECT_EQ(readAll(written[0]), good) << "the damaged file was built anew";

  runWith("sv_SE.UTF-8", swedish);
  EXPECT_EQ(cacheFiles().size(), 2u) << "each locale has a file of its own";
  // Japanese once more after Swedish, to show that storing the second collator did not disturb the
  // first.
  runWith("C", japanese);
  std::filesystem::remove_all(cache);
}

#endif  // _WIN32

// ---------------------------------------------------------------- AnsiToWide

TEST(AnsiToWide, ConvertsCodePage932) {
  struct Case {
    const char* name;
    const char* src;
    int srcBytes;
    int dstUnits;
    std::u16string expected;  // every unit written, terminator included when converted
  };
  // A source length of -1 means up to and including the terminator, which then counts in the
  // result: "1999" gives 4 units when counted and 5 when terminated. A counted source gets no
  // terminator, which is why four bytes of kanji fit in exactly 2 units.
  const Case cases[] = {
      {"ASCII, counted", "1999", 4, 8, u"1999"},
      {"ASCII, terminated", "1999", -1, 8, std::u16string(u"1999", 5)},
      {"kanji", "\x93\xFA\x96\x7B", 4, 8, u"日本"},
      {"kanji, terminated", "\x93\xFA\x96\x7B", -1, 3, std::u16string(u"日本", 3)},
      {"exact fit without terminator", "\x93\xFA\x96\x7B", 4, 2, u"日本"},
      {"half-width katakana", "\xB1\xB2", 2, 8, u"ｱｲ"},
      {"backslash stays a backslash", "a\\b", 3, 8, u"a\\b"},
      {"Windows wave dash", "\x81\x60", 2, 8, u"\uFF5E"},
      {"NEC circled digit", "\x87\x40", 2, 8, u"\u2460"},
      {"counted source may hold a zero", "a\0b", 3, 8, std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuardedBuffer buffer(c.dstUnits);
    const int written = AnsiToWide(c.src, c.srcBytes, buffer.data(), c.dstUnits);
    // Stops the case on a mismatch, because the next line uses the result as a length and a wrong
    // one could read outside the buffer.
    ASSERT_EQ(written, static_cast<int>(c.expected.size()));
    EXPECT_EQ(std::u16string(buffer.data(), written), c.expected);
    EXPECT_TRUE(buffer.GuardsIntact());
  }
}

TEST(AnsiToWide, FailsWhenTheResultDoesNotFit) {
  struct Case {
    const char* name;
    const char* src;
    int srcBytes;
    int dstUnits;
  };
  // 0 is the answer both for a result that does not fit and for an empty source, so a caller
  // cannot tell them apart by it. There is no partial count: two kanji with room for one give 0,
  // not 1. "1999" with its terminator needs 5 units, so 4 fail.
  const Case cases[] = {
      {"terminator does not fit", "1999", -1, 4},
      {"kanji do not fit", "\x93\xFA\x96\x7B", 4, 1},
      {"no room at all", "a", 1, 0},
      {"empty source", "abc", 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuardedBuffer buffer(c.dstUnits);
    EXPECT_EQ(AnsiToWide(c.src, c.srcBytes, buffer.data(), c.dstUnits), 0);
    EXPECT_TRUE(buffer.GuardsIntact());
  }
}

}  // namespace
