// The player's numbers and the profiles' check over hand-made tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/entry_table.h"
#include "ops/audio_files.h"
#include "ops/play_index.h"
#include "ops/player_check.h"
#include "ops/player_profiles.h"
#include "tests/support/table_check.h"

namespace {

TEST(PlayIndex, FoldersInTraversalOrderFilesByTheirPlaceAmongFiles) {
  FillTable({{u"/r", 1, -1}, {u"b.mp3", 0, 0}, {u"A", 1, 0}, {u"A1.mp3", 0, 2}, {u"AA", 1, 2},
             {u"x.txt", 0, 4}, {u"A2.mp3", 0, 2}, {u"a.mp3", 0, 0}, {u"B", 1, 0}});
  // One number per row, the root's being 0. Folders count on through the whole tree: A is 1, AA
  // inside it 2, B 3. Files count within their own folder and step over folders: A2.mp3 is 2
  // although AA stands before it. x.txt gets a number too, though it is not audio.
  EXPECT_EQ(PlayNumbers(), (std::vector<int32_t>{0, 1, 1, 1, 2, 1, 2, 2, 3}));
}

TEST(AudioNames, TheFormatsWithTagsCountCaseIgnored) {
  const struct {
    const char16_t* name;
    int32_t audio;
  } cases[] = {{u"a.mp3", 1}, {u"A.MP3", 1}, {u"b.m4a", 1}, {u"c.aac", 1}, {u"d.WMA", 1}, {u"e.flac", 1},
               {u"f.ogg", 1}, {u"g.opus", 1}, {u"h.wav", 1}, {u"cover.jpg", 0}, {u".mp3", 0},
               {u"mp3", 0}, {u"list.m3u", 0}, {u"a.mp3.txt", 0}, {u"曲.flac", 1}};
  // The last extension decides, and something must stand before its dot: a.mp3.txt and .mp3 both
  // give 0.
  for (const auto& c : cases) EXPECT_EQ(IsAudioFileName(c.name), c.audio) << std::u16string(c.name).size();
}

TEST(PlayerProfiles, BuiltInNumbers) {
  // The three numbers after the profile are files per folder, folders and depth. The car and index
  // profiles must ignore them, so no 1 shows through; the custom profile below takes them as
  // given.
  const PlayerLimits car = LimitsOf({kPlayerCar, 1, 1, 1});
  EXPECT_EQ(car.filesPerFolder, 255);
  EXPECT_EQ(car.folders, 255);
  EXPECT_EQ(car.depth, 8);
  EXPECT_EQ(car.nameLength, 64);
  const PlayerLimits index = LimitsOf({kPlayerIndex, 1, 1, 1});
  EXPECT_EQ(index.filesPerFolder, 255);
  EXPECT_EQ(index.folders, 99);
  EXPECT_EQ(index.depth, 2);
  EXPECT_EQ(index.indexRules, 1);
  const PlayerLimits custom = LimitsOf({kPlayerCustom, 31, 99, 4});
  EXPECT_EQ(custom.filesPerFolder, 31);
  EXPECT_EQ(custom.folders, 99);
  EXPECT_EQ(custom.depth, 4);
  EXPECT_FALSE(HasPlayerLimits(LimitsOf({kPlayerGeneric, 1, 1, 1})));
  // In a custom setting 0 means no limit, so three zeros leave nothing to check.
  EXPECT_FALSE(HasPlayerLimits(LimitsOf({kPlayerCustom, 0, 0, 0})));
  int32_t profile = -1;
  for (int32_t each = 0; each < kPlayerProfileCount; ++each) {
    ASSERT_TRUE(ParsePlayerProfile(PlayerProfileName(each), &profile));
    EXPECT_EQ(profile, each);
  }
  EXPECT_FALSE(ParsePlayerProfile(u"boombox", &profile));
  int32_t value = 7;
  EXPECT_FALSE(ParseLimit(u"", &value));
  EXPECT_FALSE(ParseLimit(u"65536", &value));
  EXPECT_FALSE(ParseLimit(u"-1", &value));
  // A refused text leaves the value alone, so the 7 from before is still there.
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(ParseLimit(u"0", &value));
  EXPECT_EQ(value, 0);
}

TEST(PlayerCheck, NumberPrefixes) {
  EXPECT_TRUE(StartsWithNumber(u"001 Intro.mp3", 1, 3));
  EXPECT_TRUE(StartsWithNumber(u"012.mp3", 12, 3));
  EXPECT_TRUE(StartsWithNumber(u"07", 7, 2));
  EXPECT_FALSE(StartsWithNumber(u"0012 x.mp3", 12, 3)) << "a fourth digit";
  EXPECT_FALSE(StartsWithNumber(u"1 Intro.mp3", 1, 3));
  EXPECT_FALSE(StartsWithNumber(u"002 Intro.mp3", 1, 3));
  EXPECT_FALSE(StartsWithNumber(u"", 1, 2));
}

struct BreakCase {
  const char* name;
  PlayerSetting setting;
  std::vector<TableRow> table;
  // Each is the kind, the table index of the entry, the number found and the limit, in the order
  // the check must report them.
  std::vector<PlayerBreak> breaks;
};

TEST(PlayerCheck, EachRuleNamesItsEntryAndLimit) {
  // Depth counts the root as 1, so with limit 2 the folder B below A is at 3 and is named, while C
  // under it is not. Too many folders is named once, at C, the third, with the total of 4. For the
  // index numbers, the number found is the one the name should carry: 003.mp3 is second among its
  // files, and folder 3 second among the root's folders, with Inner not counted.
  const BreakCase cases[] = {
      {"custom_files_per_folder", {kPlayerCustom, 2, 0, 0},
       {{u"/r", 1, -1}, {u"A", 1, 0}, {u"1", 0, 1}, {u"2", 0, 1}, {u"3", 0, 1}, {u"x", 0, 0}},
       {{kBreakTooManyFiles, 1, 3, 2}}},
      {"custom_folders_named_once_at_the_first_past_the_limit", {kPlayerCustom, 0, 2, 0},
       {{u"/r", 1, -1}, {u"A", 1, 0}, {u"B", 1, 1}, {u"C", 1, 0}, {u"D", 1, 0}},
       {{kBreakTooManyFolders, 3, 4, 2}}},
      {"custom_depth_names_the_topmost_folder_too_deep", {kPlayerCustom, 0, 0, 2},
       {{u"/r", 1, -1}, {u"A", 1, 0}, {u"B", 1, 1}, {u"C", 1, 2}, {u"D", 1, 0}},
       {{kBreakTooDeep, 2, 3, 2}}},
      {"car_name_length", {kPlayerCar, 0, 0, 0},
       {{u"/r", 1, -1}, {std::u16string(64, u'n'), 0, 0}, {std::u16string(65, u'長'), 0, 0}},
       {{kBreakNameTooLong, 2, 65, 64}}},
      {"index_rules", {kPlayerIndex, 0, 0, 0},
       {{u"/r", 1, -1}, {u"001 a.mp3", 0, 0}, {u"readme.txt", 0, 0}, {u"01 X", 1, 0}, {u"001.mp3", 0, 3},
        {u"003.mp3", 0, 3}, {u"Inner", 1, 3}, {u"3", 1, 0}},
       {{kBreakNotAudio, 2, 2, 0}, {kBreakFileNumber, 5, 2, 255}, {kBreakTooDeep, 6, 3, 2},
        {kBreakFolderNumber, 7, 2, 99}}},
      {"generic_none", {kPlayerGeneric, 1, 1, 1},
       {{u"/r", 1, -1}, {u"A", 1, 0}, {u"B", 1, 1}, {u"1", 0, 2}, {u"2", 0, 2}}, {}},
  };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.name);
    FillTable(c.table);
    const std::vector<PlayerBreak> found = CheckPlayerLimits(LimitsOf(c.setting), 0);
    // The loop reads both lists by the same index, so unequal sizes must stop the test here.
    ASSERT_EQ(found.size(), c.breaks.size());
    for (size_t k = 0; k < found.size(); ++k) {
      EXPECT_EQ(found[k].kind, c.breaks[k].kind) << k;
      EXPECT_EQ(found[k].entry, c.breaks[k].entry) << k;
      EXPECT_EQ(found[k].found, c.breaks[k].found) << k;
      EXPECT_EQ(found[k].limit, c.breaks[k].limit) << k;
    }
  }
}

}  // namespace
