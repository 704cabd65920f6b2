// The sort options: their lists, the batch's skip list, and their round
// trip through the user's settings (an INI file on Linux, the registry on
// Windows), damaged values falling back to the defaults.
#include "ops/play_order_times.h"
#include "ops/playlist_options.h"
#include "ops/sort_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/settings.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using List = std::vector<std::u16string>;

// An item keeps its trailing space: "the |a " gives "the " and "a ". JoinList puts a bar between
// items and none after the last, so its result splits back into the same list.
TEST(SortOptions, ListsSplitAtBarsAndJoinBack) {
  EXPECT_EQ(SplitList(u"the |a "), (List{u"the ", u"a "}));
  // The three bars cut this into "die ", "", "le " and ""; the two empty parts go.
  EXPECT_EQ(SplitList(u"die ||le |"), (List{u"die ", u"le "})) << "empty parts dropped";
  EXPECT_EQ(SplitList(u""), List{});
  EXPECT_EQ(JoinList({u"the ", u"a "}), u"the |a ");
  EXPECT_EQ(JoinList({}), u"");
}

TEST(SortOptions, DefaultsAreTheProgramsOwnRules) {
  const SortOptions defaults = DefaultSortOptions();
  EXPECT_EQ(defaults.numbers, 0);
  EXPECT_EQ(defaults.placement, kPlaceFilesFirst);
  EXPECT_EQ(defaults.prefixes, (List{u"the ", u"a "}));
  EXPECT_EQ(defaults.skip, List{u"mcd"});
}

// A pattern has to cover the whole name, so "mcd" skips neither "mcd2" nor "xmcd". A star also
// stands for nothing ("Live" fits "Live*"), while a question mark takes exactly one character:
// "Disc 1" fits "Disc ?", "Disc 10" and "Disc " do not.
TEST(SortOptions, TheSkipListTakesNamesAndWildcardsCaseIgnored) {
  // SkippedByBatch reads the global options, and this test has no fixture to put them back, so it
  // does so itself at the end.
  const SortOptions saved = sortOptions;
  sortOptions.skip = {u"mcd", u"Live*", u"Disc ?", u"*(bonus)"};
  const struct {
    const char16_t* name;
    int32_t skipped;
  } cases[] = {
      {u"mcd", 1},        {u"MCD", 1},          {u"mcd2", 0},           {u"xmcd", 0},
      {u"Live", 1},       {u"live in Tokyo", 1}, {u"Alive", 0},          {u"Disc 1", 1},
      {u"disc 2", 1},     {u"Disc 10", 0},      {u"Disc ", 0},          {u"Rare (Bonus)", 1},
      {u"(bonus) x", 0},  {u"", 0},
  };
  // The name is narrowed unit by unit for the failure message only; that is readable because the
  // names in the table are plain ASCII.
  for (const auto& c : cases) EXPECT_EQ(SkippedByBatch(c.name), c.skipped) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  sortOptions.skip = {};
  EXPECT_EQ(SkippedByBatch(u"mcd"), 0) << "an empty list skips nothing";
  sortOptions = saved;
}

TEST(SortOptions, PlacementNamesReadBack) {
  for (int32_t placement : {kPlaceFilesFirst, kPlaceFoldersFirst, kPlaceMixed}) {
    // Declared inside the loop, so a value read for one placement cannot pass for the next.
    int32_t read = -1;
    EXPECT_EQ(ParsePlacement(PlacementName(placement), &read), 1);
    EXPECT_EQ(read, placement);
  }
  // An unknown name returns 0 and leaves the caller's value as it was.
  int32_t untouched = kPlaceMixed;
  EXPECT_EQ(ParsePlacement(u"sideways", &untouched), 0);
  EXPECT_EQ(untouched, kPlaceMixed);
}

// Settings in a scratch place: a file of its own on Linux; on Windows the
// registry of the (scratch) prefix the tests run in.
class SortSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = sortOptions;
#ifndef _WIN32
    std::random_device random;
    // The random part keeps tests running at the same time out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() / ("sort_settings_" + std::to_string(random()));
    // Neither folder is created here, so a first save succeeds only if it makes the missing
    // parents itself.
    file_ = folder_ / "deeper" / "qelvo.conf";
    setenv("QELVO_CONFIG", file_.c_str(), 1);
#else
    // The tests run side by side under one registry: one at a time here.
    turn_ = CreateMutexW(nullptr, FALSE, L"Local\\QelvoSortSettingsTest");
    // Held from here until TearDown, so no other test using this fixture can change the key in
    // between.
    WaitForSingleObject(turn_, INFINITE);
    // Clears what a run that ended before its TearDown may have left; tests that expect nothing
    // stored depend on it.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Qelvo");
#endif
  }
  void TearDown() override {
    sortOptions = saved_;
#ifndef _WIN32
    unsetenv("QELVO_CONFIG");
    // Also fine for a test that wrote nothing: removing a missing folder is no error.
    std::filesystem::remove_all(folder_);
#else
    // The key goes before the mutex does; the other way round, this could wipe the settings of the
    // next test already running.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Qelvo");
    ReleaseMutex(turn_);
    CloseHandle(turn_);
#endif
  }

  SortOptions saved_;
#ifdef _WIN32
  HANDLE turn_ = nullptr;
#endif
  std::filesystem::path folder_, file_;
};

TEST_F(SortSettingsTest, ChosenOptionsComeBackAtTheNextStart) {
  // Each value differs from its default, so none can come back by falling back. The lists also
  // carry non-ASCII text and the comma and semicolon, which can have a meaning of their own in INI
  // files.
  sortOptions = {1, kPlaceMixed, {u"die ", u"le ", u"el ", u"ザ・"}, {u"mcd", u"Live*", u"a,b;c"}, 1};
  ASSERT_EQ(SaveSortOptions(), 1);
  // Back to the defaults first, so the values checked below can only come from the store.
  sortOptions = DefaultSortOptions();
  LoadSortOptions();
  EXPECT_EQ(sortOptions.numbers, 1);
  EXPECT_EQ(sortOptions.foldersOfFolders, 1);
  EXPECT_EQ(sortOptions.placement, kPlaceMixed);
  EXPECT_EQ(sortOptions.prefixes, (List{u"die ", u"le ", u"el ", u"ザ・"}));
  EXPECT_EQ(sortOptions.skip, (List{u"mcd", u"Live*", u"a,b;c"}));

  // Emptied lists stay empty: no prefix to drop, nothing skipped.
  sortOptions.prefixes = {};
  sortOptions.skip = {};
  ASSERT_EQ(SaveSortOptions(), 1);
  // A missing list would load as its default, so these stay empty only if an empty value is stored
  // and told apart from no value.
  LoadSortOptions();
  EXPECT_EQ(sortOptions.prefixes, List{});
  EXPECT_EQ(sortOptions.skip, List{});
}

// The playlist choices and the save's times option are kept beside the sort options.
TEST_F(SortSettingsTest, PlaylistAndTimesOptionsComeBackAtTheNextStart) {
  // The fixture restores only the sort options, so these two globals are kept and put back here.
  const PlaylistOptions savedPlaylist = playlistOptions;
  const int32_t savedTimes = timesInOrder;
  LoadPlaylistOptions();
  LoadTimesOption();
  EXPECT_EQ(playlistOptions.format, kPlaylistM3u8) << "nothing stored: the defaults";
  EXPECT_EQ(playlistOptions.separator, kSeparatorSlash);
  EXPECT_EQ(playlistOptions.extinf, 1);
  EXPECT_EQ(playlistOptions.perFolder, 0);
  EXPECT_EQ(timesInOrder, 0);
  playlistOptions = {kPlaylistM3u, kSeparatorBackslash, 0, 1};
  timesInOrder = 1;
  ASSERT_EQ(SavePlaylistOptions(), 1);
  ASSERT_EQ(SaveTimesOption(), 1);
  playlistOptions = DefaultPlaylistOptions();
  timesInOrder = 0;
  LoadPlaylistOptions();
  LoadTimesOption();
  EXPECT_EQ(playlistOptions.format, kPlaylistM3u);
  EXPECT_EQ(playlistOptions.separator, kSeparatorBackslash);
  EXPECT_EQ(playlistOptions.extinf, 0);
  EXPECT_EQ(playlistOptions.perFolder, 1);
  EXPECT_EQ(timesInOrder, 1);
  playlistOptions = savedPlaylist;
  timesInOrder = savedTimes;
}

TEST_F(SortSettingsTest, NothingStoredGivesTheDefaults) {
  // Starts away from the defaults to show that a load resets what is not stored instead of leaving
  // it alone.
  sortOptions = {1, kPlaceMixed, {}, {}, 0};
  LoadSortOptions();
  EXPECT_EQ(sortOptions.numbers, 0);
  EXPECT_EQ(sortOptions.placement, kPlaceFilesFirst);
  EXPECT_EQ(sortOptions.prefixes, (List{u"the ", u"a "}));
  EXPECT_EQ(sortOptions.skip, List{u"mcd"});
}

TEST_F(SortSettingsTest, DamagedValuesFallBackOneByOne) {
  // The part before the slash is the INI section, the rest the key: this is numbers under [Sort].
  ASSERT_EQ(WriteSetting(u"Sort/numbers", u"maybe"), 1);
  ASSERT_EQ(WriteSetting(u"Sort/placement", u"sideways"), 1);
  ASSERT_EQ(WriteSetting(u"Sort/prefixes", u"le "), 1);
  LoadSortOptions();
  EXPECT_EQ(sortOptions.numbers, 0);
  EXPECT_EQ(sortOptions.placement, kPlaceFilesFirst);
  EXPECT_EQ(sortOptions.prefixes, List{u"le "}) << "a good value beside damaged ones is kept";
  EXPECT_EQ(sortOptions.skip, List{u"mcd"});
}

#ifndef _WIN32
// Replaces the whole file, so keys from an earlier write are gone.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as empty text, so a search in it finds nothing and the check
// fails.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(SortSettingsTest, TheFileIsQSettingsIniAndKeepsOtherKeys) {
  WriteFile(file_, "[General]\nwindow=3\n\n[Sort]\nnumbers=true\nplacement=folders\n");
  LoadSortOptions();
  EXPECT_EQ(sortOptions.numbers, 1);
  EXPECT_EQ(sortOptions.placement, kPlaceFoldersFirst);
  EXPECT_EQ(sortOptions.foldersOfFolders, 0) << "not in the file: off";
  ASSERT_EQ(SaveSortOptions(), 1);
  // The foreign [General] key survives and the missing [Sort] keys are added in alphabetical
  // order. A list is one string joined by bars, quoted here where it ends in a space that must not
  // be lost.
  EXPECT_EQ(ReadFile(file_), "[General]\nwindow=3\n\n[Sort]\nfoldersOfFolders=false\nnumbers=true\nplacement=folders\nprefixes="
                             "\"the |a \"\nskip=mcd\n");
  WriteFile(file_, "[Sort]\nfoldersOfFolders=true\n");
  LoadSortOptions();
  EXPECT_EQ(sortOptions.foldersOfFolders, 1);
}

TEST_F(SortSettingsTest, AFileThatIsNotIniOrCannotBeReadGivesTheDefaults) {
  // The length is passed because the text starts with a NUL, where a plain C string would end.
  WriteFile(file_, std::string("\0\xFF\xFE garbage [Sort\nnumbers\n=true\n", 30));
  sortOptions = {1, kPlaceMixed, {}, {}, 0};
  LoadSortOptions();
  EXPECT_EQ(sortOptions.numbers, 0);
  EXPECT_EQ(sortOptions.placement, kPlaceFilesFirst);
  // A folder where the file should be: nothing read, nothing written.
  std::filesystem::remove(file_);
  std::filesystem::create_directories(file_);
  LoadSortOptions();
  EXPECT_EQ(sortOptions.skip, List{u"mcd"});
  EXPECT_EQ(SaveSortOptions(), 0);
}

TEST_F(SortSettingsTest, WithoutQelvoConfigTheFileIsInTheUsersConfigFolder) {
  // Drops the path SetUp set, which would otherwise decide where the file goes.
  unsetenv("QELVO_CONFIG");
  // Copied, since the setenv calls below may invalidate what getenv returned.
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string savedXdg = xdg ? xdg : "";
  setenv("XDG_CONFIG_HOME", (folder_ / "xdg").c_str(), 1);
  sortOptions.numbers = 1;
  ASSERT_EQ(SaveSortOptions(), 1);
  EXPECT_NE(ReadFile(folder_ / "xdg" / "qelvo" / "qelvo.conf").find("numbers=true"), std::string::npos);

  // With this variable gone, the path is built from HOME and .config instead.
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", (folder_ / "home").c_str(), 1);
  sortOptions.placement = kPlaceMixed;
  ASSERT_EQ(SaveSortOptions(), 1);
  EXPECT_NE(ReadFile(folder_ / "home" / ".config" / "qelvo" / "qelvo.conf").find("placement=mixed"),
            std::string::npos);
  setenv("HOME", home.c_str(), 1);
  // Restored only if it was set before; an unset variable stays unset rather than becoming empty.
  if (xdg) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
}
#endif

}  // namespace
