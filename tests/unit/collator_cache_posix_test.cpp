// The built collator kept in the cache folder: used when whole, rebuilt when
// in any doubt, and ordering exactly as the collator built from its rules.
#include "platform/posix/collator_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/collation.h"
#include "tests/support/tree_read.h"

namespace {
namespace fs = std::filesystem;

// Names that tell the rule, case, accents, composition, kana and kanji apart.
const std::vector<std::u16string> kNames = {
    u"co-op", u"coop", u"coa", u"cooq", u"it's", u"its", u"ita", u"a", u"A", u"B", u"b", u"10",
    u"9", u"e", u"\u00E9", u"e\u0301", u"f", u"a.c", u"ab", u"a c", u"あ", u"ア", u"い", u"亜",
    u"一", u"ä", u"z", u"Track 01 - Intro.mp3", u"Track 1-2.mp3", u""};

// Collapses ICU's result to -1, 0 or 1, so that two collators can be compared by plain equality.
// The length -1 makes ICU read up to the terminating zero, which c_str() supplies for the empty
// name too.
int Order(const UCollator* collator, const std::u16string& a, const std::u16string& b) {
  const UCollationResult r = ucol_strcoll(collator, reinterpret_cast<const UChar*>(a.c_str()), -1,
                                          reinterpret_cast<const UChar*>(b.c_str()), -1);
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

// Compares the collators over the ordered pairs of the 30 names, 900 in all, so a name also meets
// itself and a pair is tried both ways round. A null collator ends only this function: ASSERT
// returns from here and the calling test goes on.
void ExpectSameOrder(const UCollator* expected, const UCollator* actual) {
  ASSERT_NE(expected, nullptr);
  ASSERT_NE(actual, nullptr);
  for (const std::u16string& a : kNames)
    for (const std::u16string& b : kNames)
      EXPECT_EQ(Order(actual, a, b), Order(expected, a, b))
          << fs::path(a).string() << " / " << fs::path(b).string();
}

using qelvo::test::ReadBytes;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class CollatorCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique letters into this array, so it has to be writable and not a
    // pointer to a literal.
    char pattern[] = "/tmp/qelvo-collator-cache-XXXXXX";
    folder = mkdtemp(pattern);
    path = CollatorCachePath(folder, "ja", kWordSortRule);
  }
  void TearDown() override { fs::remove_all(folder); }

  CachedCollator Open(const std::string& at) {
    return OpenCachedCollator(at, "ja", kWordSortRule, BuildWordSortCollator);
  }
  // The collator built from its rules, never cached: what every other must match.
  const UCollator* Reference() {
    // Built at the first call and kept for the rest of the test; gtest makes a new fixture object
    // for each one. The empty path keeps the cache out of it, and the pointer stays good as long
    // as the fixture holds `reference`.
    if (reference.collator == nullptr) reference = Open("");
    return reference.collator;
  }

  std::string folder, path;
  CachedCollator reference;
};

TEST_F(CollatorCacheTest, FirstOpenBuildsAndWritesTheNextOpensTheFile) {
  CachedCollator first = Open(path);
  EXPECT_EQ(first.source, CollatorSource::kBuilt);
  ASSERT_TRUE(fs::exists(path));
  EXPECT_GT(fs::file_size(path), 1000u);
  CachedCollator second = Open(path);
  EXPECT_EQ(second.source, CollatorSource::kCache);
  EXPECT_FALSE(second.image.empty());
  ExpectSameOrder(Reference(), first.collator);
  ExpectSameOrder(Reference(), second.collator);
  // Nothing but the cache file is left in the folder: the temporary file was renamed.
  int files = 0;
  // The expected file adds 1 and anything else 100, so a leftover beside the cache file would give
  // 101 and a leftover alone 100.
  for (const auto& each : fs::directory_iterator(folder)) files += each.path().string() == path ? 1 : 100;
  EXPECT_EQ(files, 1);
}

TEST_F(CollatorCacheTest, ACollatorFromTheFileKeepsOrderingAfterTheFileIsGone) {
  Open(path);
  CachedCollator cached = Open(path);
  ASSERT_EQ(cached.source, CollatorSource::kCache);
  fs::remove(path);
  ExpectSameOrder(Reference(), cached.collator);
  CachedCollator moved = std::move(cached);  // the image moves with it
  EXPECT_EQ(cached.collator, nullptr);
  ExpectSameOrder(Reference(), moved.collator);
}

TEST_F(CollatorCacheTest, ADamagedFileIsRebuiltNeverTrusted) {
  Open(path);
  // These bytes are both the source of the damaged variants and the expected result of the
  // rebuild, so building twice from the same rule has to give identical bytes. The size check
  // below keeps the fixed offsets 9, 20 and 33 inside the string.
  const std::string good = ReadBytes(path);
  ASSERT_GT(good.size(), 100u);
  // A whole, undamaged file for "sv" is made under its own name, read and removed, so that its
  // content can be put where the "ja" file belongs. Open() would not do, as it fixes the locale to
  // "ja".
  const std::string otherLocale = [&] {
    const std::string other = CollatorCachePath(folder, "sv", kWordSortRule);
    OpenCachedCollator(other, "sv", kWordSortRule, BuildWordSortCollator);
    std::string bytes = ReadBytes(other);
    fs::remove(other);
    return bytes;
  }();
  ASSERT_FALSE(otherLocale.empty());

  // XOR with a non-zero value changes the byte whatever it was (0x00 becomes 0x5A, 0x5A becomes
  // 0x00) and keeps the length, so a length check cannot be what rejects these cases.
  auto flipped = [&](size_t at) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"cut inside the header", good.substr(0, 20)},
      {"cut inside the image", good.substr(0, good.size() / 2)},
      {"a byte more", good + 'x'},
      {"the magic changed", flipped(0)},
      {"the key changed", flipped(9)},
      {"a probe's sign changed", flipped(33)},
      {"a byte of the image changed", flipped(good.size() / 2)},
      {"the last byte changed", flipped(good.size() - 1)},
      {"another locale's file", otherLocale},
      {"text", "not a collator at all\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(path, c.bytes);
    CachedCollator opened = Open(path);
    EXPECT_EQ(opened.source, CollatorSource::kBuilt);
    ExpectSameOrder(Reference(), opened.collator);
    EXPECT_EQ(ReadBytes(path), good) << "the file is written anew";
    EXPECT_EQ(Open(path).source, CollatorSource::kCache);
  }
}

TEST_F(CollatorCacheTest, AFolderThatCannotBeWrittenOnlyCostsTheBuild) {
  // A regular file stands where a folder is needed, so creating something below it fails even for
  // root, whom permission bits would not stop.
  const std::string blocked = folder + "/file";
  WriteFile(blocked, "a file where the folder would go");
  const std::string inside = CollatorCachePath(blocked, "ja", kWordSortRule);
  CachedCollator opened = Open(inside);
  EXPECT_EQ(opened.source, CollatorSource::kBuilt);
  ExpectSameOrder(Reference(), opened.collator);
  EXPECT_EQ(ReadBytes(blocked), "a file where the folder would go");
  EXPECT_EQ(Open("").source, CollatorSource::kBuilt) << "no path: no cache";
}

TEST_F(CollatorCacheTest, MissingFoldersAreMade) {
  const std::string deep = CollatorCachePath(folder + "/a/b", "ja", kWordSortRule);
  EXPECT_EQ(Open(deep).source, CollatorSource::kBuilt);
  // A failed write is silent, as the test above shows, so it is this second open that proves the
  // missing folders were made and the file landed there.
  EXPECT_EQ(Open(deep).source, CollatorSource::kCache);
}

TEST(CollatorCachePath, NamesLocaleAndRuleApart) {
  const std::string ja = CollatorCachePath("/c", "ja", kWordSortRule);
  EXPECT_EQ(ja.rfind("/c/collator-", 0), 0u) << ja;
  EXPECT_NE(ja.find("-ja-"), std::string::npos) << ja;
  EXPECT_EQ(ja, CollatorCachePath("/c", "ja", kWordSortRule));
  EXPECT_NE(ja, CollatorCachePath("/c", "sv", kWordSortRule));
  EXPECT_NE(ja, CollatorCachePath("/c", "ja", u"&a < b"));
  EXPECT_NE(CollatorCachePath("/c", "", kWordSortRule).find("-root-"), std::string::npos);
  EXPECT_EQ(CollatorCachePath("/c", "../x", kWordSortRule).find("/..", 2), std::string::npos)
      << "a locale cannot leave the folder";
}

// Sets or clears environment variables for one test and puts them back.
class Environment {
 public:
  void Set(const char* name, const char* value) {
    // Only the first Set of a name records the old value; a later one would save the test's own.
    // For the same reason the destructor's calls add nothing to the map while it is being walked.
    if (!saved.count(name)) {
      const char* old = std::getenv(name);
      // Copied into a string, because the pointer from getenv may not survive the setenv below.
      // nullopt means the variable was not set, which differs from one set to "".
      saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~Environment() {
    for (const auto& [name, value] : saved) Set(name.c_str(), value ? value->c_str() : nullptr);
  }

 private:
  std::map<std::string, std::optional<std::string>> saved;
};

TEST(CollatorCacheFolder, FollowsTheCacheHomeOfTheEnvironment) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* folder;
  };
  const Case cases[] = {
      {"/xdg", "/home/u", "/xdg/qelvo"},
      {"relative/xdg", "/home/u", "/home/u/.cache/qelvo"},  // only an absolute one counts
      {"", "/home/u", "/home/u/.cache/qelvo"},
      {nullptr, "/home/u", "/home/u/.cache/qelvo"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(none)") + " " + (c.home ? c.home : "(none)"));
    // Declared inside the loop, so the variables are put back before the next case records them.
    Environment environment;
    environment.Set("XDG_CACHE_HOME", c.xdg);
    environment.Set("HOME", c.home);
    EXPECT_EQ(CollatorCacheFolder(), c.folder);
  }
}
}  // namespace
