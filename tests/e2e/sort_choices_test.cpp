// The sort choices on real exFAT drives: the program sorts and saves through
// qelvo-script, and the order is read back from the unmounted image by a
// reader that is not ours.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fat_image.h"
#include "tests/support/id3_bytes.h"
#include "tests/support/require_images.h"
#include "tests/support/script_run.h"

namespace qelvo::test {
namespace {

using Names = std::vector<std::string>;

using id3::operator+;

std::string Str(const id3::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// An MP3 file whose ID3v2.3 tag holds the given text frames, then some audio.
std::string Mp3V23(const std::vector<std::pair<std::string, std::string>>& frames) {
  id3::Bytes body;
  for (const auto& [id, text] : frames) body = body + id3::Frame(3, id, id3::Ansi(text));
  return Str(id3::Tag(3, 0, body)) + std::string(300, '\x55');
}

std::string Mp3V22Track(const std::string& track) {
  return Str(id3::Tag(2, 0, id3::Frame(2, "TRK", id3::Ansi(track)))) + std::string(300, '\x55');
}

// No ID3v2 tag; an ID3v1.1 tag with the track byte.
std::string Mp3V11Track(uint8_t track) {
  return std::string(300, '\x55') + "TAG" + std::string(122, ' ') + std::string(1, '\0') +
         std::string(1, static_cast<char>(track)) + std::string(1, '\x0C');
}

class SortChoicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_IMAGES();
  }

  void Fill(const std::vector<FillEntry>& entries) {
    image_.emplace(FatImage::makeExfat(16));
    image_->mount();
    image_->fill(entries);
    image_->unmount();
  }

  // Loads the drive, runs the script, saves the whole drive quickly and
  // returns the order read back from the image, which fsck finds clean.
  DiskOrder SortAndSave(const std::string& script, ScriptResult* shown = nullptr) {
    image_->mount();
    const std::string root = image_->mountPoint().string();
    ScriptResult run = runScript("launch " + root + "\nwait\n" + script + "select .\ncommand 101\nwait\nstatus\n");
    image_->unmount();
    EXPECT_EQ(run.exitCode(), 0) << run.describe();
    EXPECT_TRUE(run.records("message").empty()) << run.describe();
    EXPECT_EQ(statusText(run, 0).value_or("").rfind("保存しました", 0), 0u) << "the save ran: " << run.describe();
    const CheckResult check = image_->check();
    EXPECT_TRUE(check.clean) << check.output;
    if (shown) *shown = run;
    return image_->readOrder();
  }

  std::optional<FatImage> image_;
};

// ---- Orders of one or more folders, read back after the save

struct ChoiceCase {
  const char* name;
  std::vector<FillEntry> fill;
  const char* script;                      // after the load
  std::map<std::string, Names> expected;   // folder ("/F/") -> its order on disk
};

std::ostream& operator<<(std::ostream& os, const ChoiceCase& c) { return os << c.name; }

const std::vector<FillEntry> kNumberedNames = {
    {"F/"}, {"F/Disc 10/"}, {"F/10 Song.mp3"}, {"F/Live 2 Part 10.mp3"}, {"F/7 Bond.mp3"}, {"F/2 Song.mp3"},
    {"F/Disc 9/"}, {"F/\xEF\xBC\x98 Song.mp3"},  // a full-width 8
    {"F/Live 10 Part 1.mp3"}, {"F/007 Bond.mp3"}, {"F/1 Song.mp3"}, {"F/Live 2 Part 9.mp3"}};

const ChoiceCase kChoiceCases[] = {
    // Digits one by one, as the name sort always has.
    {"names_by_default", kNumberedNames, "select F\ncommand 108\nwait\n",
     {{"/F/",
       {"007 Bond.mp3", "1 Song.mp3", "10 Song.mp3", "2 Song.mp3", "7 Bond.mp3", "\xEF\xBC\x98 Song.mp3",
        "Live 10 Part 1.mp3", "Live 2 Part 10.mp3", "Live 2 Part 9.mp3", "Disc 10", "Disc 9"}}}},
    // Numbers at the front, in the middle, several runs, leading zeros (equal
    // value: the zeros first), full-width digits; folders too.
    {"numbers_as_numbers", kNumberedNames, "set numbers on\nselect F\ncommand 108\nwait\n",
     {{"/F/",
       {"1 Song.mp3", "2 Song.mp3", "007 Bond.mp3", "7 Bond.mp3", "\xEF\xBC\x98 Song.mp3", "10 Song.mp3",
        "Live 2 Part 9.mp3", "Live 2 Part 10.mp3", "Live 10 Part 1.mp3", "Disc 9", "Disc 10"}}}},
    // The column click sorts by name with the same option, and again reverses.
    {"numbers_by_column_click_twice", kNumberedNames,
     "set numbers on\nselect F\nclick-column 0\nwait\nclick-column 0\nwait\n",
     {{"/F/",
       {"Live 10 Part 1.mp3", "Live 2 Part 10.mp3", "Live 2 Part 9.mp3", "10 Song.mp3", "\xEF\xBC\x98 Song.mp3",
        "7 Bond.mp3", "007 Bond.mp3", "2 Song.mp3", "1 Song.mp3", "Disc 10", "Disc 9"}}}},
    // Disc first (none counts before disc 1), then track; v2.3 "3/12",
    // v2.2, ID3v1.1; untagged files after them by name; the folder last.
    {"by_track_number",
     {{"F/"}, {"F/Sub/"}, {"F/b.mp3", "no tag"}, {"F/e.mp3", Mp3V23({{"TRCK", "1/2"}, {"TPOS", "2/2"}})},
      {"F/a.mp3", Mp3V23({{"TALB", "x"}, {"TRCK", "3/12"}})}, {"F/cover.jpg", "jpeg"},
      {"F/c.mp3", Mp3V22Track("1")}, {"F/f.mp3", Mp3V23({{"TPOS", "2"}, {"TRCK", "2"}})},
      {"F/d.mp3", Mp3V11Track(2)}, {"F/Sub/s.mp3"}},
     "select F\ncommand 124\nwait\n",
     {{"/F/", {"c.mp3", "d.mp3", "a.mp3", "e.mp3", "f.mp3", "b.mp3", "cover.jpg", "Sub"}}}},
    // Untagged files follow as the name sort would order them, numbers by value when chosen.
    {"by_track_number_untagged_by_name_with_numbers",
     {{"F/"}, {"F/10 x.mp3"}, {"F/t.mp3", Mp3V23({{"TRCK", "1"}})}, {"F/2 x.mp3"}, {"F/1-b.mp3"}},
     "set numbers on\nselect F\ncommand 124\nwait\n", {{"/F/", {"t.mp3", "1-b.mp3", "2 x.mp3", "10 x.mp3"}}}},
    {"by_track_number_again_reverses",
     {{"F/"}, {"F/b.mp3", Mp3V23({{"TRCK", "2"}})}, {"F/x.txt"}, {"F/a.mp3", Mp3V23({{"TRCK", "1"}})},
      {"F/c.mp3", Mp3V23({{"TRCK", "3"}})}},
     "select F\ncommand 124\nwait\ncommand 124\nwait\n", {{"/F/", {"c.mp3", "b.mp3", "a.mp3", "x.txt"}}}},
    // Every folder of the subtree by track; a batch is always ascending.
    {"batch_by_track_number",
     {{"A/"}, {"A/2.mp3", Mp3V23({{"TRCK", "1"}})}, {"A/1.mp3", Mp3V23({{"TRCK", "2"}})}, {"A/B/"},
      {"A/B/y.mp3", Mp3V11Track(9)}, {"A/B/x.mp3", Mp3V11Track(4)}, {"Z/"}, {"Z/2.mp3", Mp3V23({{"TRCK", "2"}})},
      {"Z/1.mp3", Mp3V23({{"TRCK", "1"}})}},
     "select A\ncommand 127\nwait\n",
     {{"/A/", {"2.mp3", "1.mp3", "B"}}, {"/A/B/", {"x.mp3", "y.mp3"}}, {"/Z/", {"2.mp3", "1.mp3"}}}},
    // Folders first, then a list of the user's own prefixes: "The " is no
    // longer one of them.
    {"folders_first_with_own_prefixes",
     {{"F/"}, {"F/b.mp3"}, {"F/Die Zebra/"}, {"F/a.mp3"}, {"F/Le Arbre/"}, {"F/The Cat/"}, {"F/Bar/"}},
     "set placement folders\nset prefixes die |le \nselect F\ncommand 108\nwait\n",
     {{"/F/", {"Le Arbre", "Bar", "The Cat", "Die Zebra", "a.mp3", "b.mp3"}}}},
    {"folders_first_descending_keeps_folders_first",
     {{"F/"}, {"F/b.mp3"}, {"F/Y/"}, {"F/a.mp3"}, {"F/X/"}},
     "set placement folders\nselect F\ncommand 108\nwait\ncommand 108\nwait\n",
     {{"/F/", {"Y", "X", "b.mp3", "a.mp3"}}}},
    {"mixed", {{"F/"}, {"F/b.mp3"}, {"F/The Cat/"}, {"F/a.mp3"}, {"F/Bar/"}, {"F/A Arbre/"}},
     "set placement mixed\nselect F\ncommand 108\nwait\n",
     {{"/F/", {"a.mp3", "A Arbre", "b.mp3", "Bar", "The Cat"}}}},
    // The batch leaves out the folders named in the skip list, with what is below them.
    {"batch_skips_names_and_wildcards",
     {{"z.mp3"}, {"y.mp3"}, {"Keep/"}, {"Keep/b.mp3"}, {"Keep/a.mp3"}, {"MCD/"}, {"MCD/b.mp3"}, {"MCD/a.mp3"},
      {"Live 1/"}, {"Live 1/b.mp3"}, {"Live 1/a.mp3"}, {"Live 1/In/"}, {"Live 1/In/b.mp3"}, {"Live 1/In/a.mp3"},
      {"Disc 1/"}, {"Disc 1/b.mp3"}, {"Disc 1/a.mp3"}},
     "set skip mcd|live *\ncommand 110\nwait\n",
     {{"/", {"y.mp3", "z.mp3", "Disc 1", "Keep", "Live 1", "MCD"}},
      {"/Keep/", {"a.mp3", "b.mp3"}},
      {"/Disc 1/", {"a.mp3", "b.mp3"}},
      {"/MCD/", {"b.mp3", "a.mp3"}},
      {"/Live 1/", {"b.mp3", "a.mp3", "In"}},
      {"/Live 1/In/", {"b.mp3", "a.mp3"}}}},
    {"batch_with_an_empty_skip_list_sorts_mcd_too",
     {{"mcd/"}, {"mcd/b.mp3"}, {"mcd/a.mp3"}}, "set skip \ncommand 110\nwait\n", {{"/mcd/", {"a.mp3", "b.mp3"}}}},
    // The playlist's order, with #EXTINF lines, Japanese names in UTF-8, a
    // name in other case, a line naming a missing file; unlisted files
    // follow as they stood, the folder last.
    {"by_utf8_playlist",
     {{"F/"}, {"F/Sub/"}, {"F/b.mp3"}, {"F/a.mp3"},
      {"F/list.m3u8",
       "#EXTM3U\r\n#EXTINF:200,Two\r\n曲二.mp3\r\n#EXTINF:100,C\r\n.\\c.mp3\r\nmissing.mp3\r\n曲一.mp3\r\nA.MP3\r\n"},
      {"F/c.mp3"}, {"F/曲一.mp3"}, {"F/曲二.mp3"}},
     "select F\ncommand 129\nwait\n",
     {{"/F/", {"曲二.mp3", "c.mp3", "曲一.mp3", "a.mp3", "b.mp3", "list.m3u8", "Sub"}}}},
    // An .m3u in code page 932; of two playlists the first in the folder's order counts.
    {"by_cp932_playlist",
     {{"G/"}, {"G/x.mp3"}, {"G/曲一.mp3"}, {"G/曲二.mp3"}, {"G/first.m3u", "\x8B\xC8\x93\xF1.mp3\r\nx.mp3\r\n\x8B\xC8\x88\xEA.mp3\r\n"},
      {"G/second.m3u", "\x8B\xC8\x88\xEA.mp3\r\n"}},
     "select G\ncommand 129\nwait\n",
     {{"/G/", {"曲二.mp3", "x.mp3", "曲一.mp3", "first.m3u", "second.m3u"}}}},
};

class SortChoiceOrderTest : public SortChoicesTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(SortChoiceOrderTest, TheSavedOrderFollowsTheChoice) {
  const ChoiceCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Fill(c.fill));
  const DiskOrder order = SortAndSave(c.script);
  for (const auto& [folder, names] : c.expected) {
    ASSERT_TRUE(order.count(folder)) << folder;
    EXPECT_EQ(order.at(folder), names) << folder;
  }
}

INSTANTIATE_TEST_SUITE_P(Drives, SortChoiceOrderTest, ::testing::ValuesIn(kChoiceCases),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

TEST_F(SortChoicesTest, WithoutAPlaylistTheUserIsToldAndNothingMoves) {
  ASSERT_NO_FATAL_FAILURE(Fill({{"G/"}, {"G/b.mp3"}, {"G/Sub/"}, {"G/a.mp3"}, {"G/list.txt"}}));
  image_->mount();
  const ScriptResult run =
      runScript("launch " + image_->mountPoint().string() + "\nwait\nselect G\ncommand 129\nwait\nrows\nmenu\n");
  image_->unmount();
  const auto messages = run.records("message");
  ASSERT_EQ(messages.size(), 1u) << run.describe();
  EXPECT_EQ(messages[0][1], "warning");
  EXPECT_EQ(messages[0][2], "このフォルダにはプレイリスト（.m3u、.m3u8）がありません　");
  Names rows;
  for (const ListRow& row : listRows(run)) rows.push_back(row.col0);
  EXPECT_EQ(rows, (Names{"b.mp3", "< Sub >", "a.mp3", "list.txt"}));
  bool idle = false;
  for (const Record& record : run.records("menu"))
    if (record.size() == 3 && record[1] == "129") idle = record[2] == "enabled";
  EXPECT_TRUE(idle) << run.describe();
}

// The script's set lasts for its run; the dialog's OK keeps the options for
// the next run, which sorts by them.
TEST_F(SortChoicesTest, OptionsKeptByTheDialogServeTheNextRun) {
  ASSERT_NO_FATAL_FAILURE(Fill({{"F/"}, {"F/10 a.mp3"}, {"F/2 a.mp3"}, {"F/1 a.mp3"}}));
  const std::string config = image_->folder().string() + "/config/qelvo.conf";
  ScriptOptions options;
  options.env = {"QELVO_CONFIG=" + config};
  const ScriptResult setOnly = runScript("set numbers on\nset placement mixed\n", options);
  EXPECT_FALSE(std::filesystem::exists(config)) << "set changes nothing kept";
  const ScriptResult kept = runScript("set numbers on\nset prefixes die |le \nanswer ok\ncommand 131\n", options);
  const auto dialogs = kept.records("dialog");
  ASSERT_EQ(dialogs.size(), 1u) << kept.describe();
  EXPECT_EQ(dialogs[0], (Record{"dialog", "sort options", "on", "files", "die |le ", "mcd", "off"}));

  image_->mount();
  const ScriptResult sorted =
      runScript("launch " + image_->mountPoint().string() + "\nwait\nselect F\ncommand 108\nwait\nrows\n", options);
  image_->unmount();
  Names rows;
  for (const ListRow& row : listRows(sorted)) rows.push_back(row.col0);
  EXPECT_EQ(rows, (Names{"1 a.mp3", "2 a.mp3", "10 a.mp3"})) << sorted.describe();
}

// ---- Modification time

TEST_F(SortChoicesTest, ByModificationTimeOldestFirstThenReversedEqualTimesKeepTheirOrder) {
  ASSERT_NO_FATAL_FAILURE(Fill({{"F/"}, {"F/new.mp3"}, {"F/Mid/"}, {"F/old.mp3"}, {"F/same1.mp3"},
                                {"F/same2.mp3"}, {"F/oldest/"}}));
  image_->mount();
  const std::map<std::string, int> minutes = {{"new.mp3", 500}, {"Mid", 300},   {"old.mp3", 100},
                                              {"same1.mp3", 200}, {"same2.mp3", 200}, {"oldest", 10}};
  // Both times given: exfat-fuse drops a change that leaves the access time alone.
  for (const auto& [name, minute] : minutes) {
    const timespec times[2] = {{1600000000 + minute * 60, 0}, {1600000000 + minute * 60, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (image_->mountPoint() / "F" / name).c_str(), times, 0), 0) << name;
  }
  image_->unmount();

  ScriptResult run;
  const DiskOrder order = SortAndSave("select F\ncommand 125\nwait\nrows\ncommand 125\nwait\n", &run);
  Names firstSort;
  for (const ListRow& row : listRows(run)) firstSort.push_back(row.col0);
  EXPECT_EQ(firstSort, (Names{"< oldest >", "old.mp3", "same1.mp3", "same2.mp3", "< Mid >", "new.mp3"}));
  EXPECT_EQ(order.at("/F/"), (Names{"new.mp3", "Mid", "same1.mp3", "same2.mp3", "old.mp3", "oldest"}));
}

// ---- Random order

const int kShuffled = 20;

std::vector<FillEntry> TwentyFilesAndFolders() {
  // Folders stand at places 0, 7 and 15 of the folder's 23 children.
  std::vector<FillEntry> fill = {{"F/"}};
  int file = 0;
  for (int place = 0; place < kShuffled + 3; ++place) {
    if (place == 0 || place == 7 || place == 15) {
      fill.push_back({"F/Dir" + std::to_string(place) + "/"});
    } else {
      fill.push_back({"F/t" + std::to_string(file++) + ".mp3"});
    }
  }
  return fill;
}

std::vector<bool> Kinds(const Names& names) {
  std::vector<bool> kinds;
  for (const std::string& name : names) kinds.push_back(name.rfind("Dir", 0) == 0);
  return kinds;
}

TEST_F(SortChoicesTest, RandomOrderIsAFreshPermutationEachTimeFilesAmongFiles) {
  const std::vector<FillEntry> fill = TwentyFilesAndFolders();
  ASSERT_NO_FATAL_FAILURE(Fill(fill));
  const Names before = image_->readOrder().at("/F/");
  const Names first = SortAndSave("select F\ncommand 126\nwait\n").at("/F/");
  const Names second = SortAndSave("select F\ncommand 126\nwait\n").at("/F/");
  for (const Names* shuffled : {&first, &second}) {
    Names sorted = *shuffled, expected = before;
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected) << "a permutation of the same children";
    EXPECT_EQ(Kinds(*shuffled), Kinds(before)) << "files stay among files, folders among folders";
  }
  EXPECT_NE(first, second) << "two runs give two orders";
  EXPECT_NE(first, before);
}

TEST_F(SortChoicesTest, BatchInRandomOrderShufflesEveryFolderOfTheSubtree) {
  std::vector<FillEntry> fill = {{"S/"}, {"S/A/"}, {"S/B/"}, {"S/B/C/"}, {"Out/"}};
  for (const char* folder : {"S/A/", "S/B/C/", "Out/"})
    for (int i = 0; i < 12; ++i) fill.push_back({std::string(folder) + "f" + std::to_string(i)});
  ASSERT_NO_FATAL_FAILURE(Fill(fill));
  const DiskOrder before = image_->readOrder();
  const DiskOrder after = SortAndSave("select S\ncommand 128\nwait\n");
  for (const char* folder : {"/S/A/", "/S/B/C/"}) {
    EXPECT_NE(after.at(folder), before.at(folder)) << folder;
    Names sorted = after.at(folder), expected = before.at(folder);
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected) << folder;
  }
  EXPECT_EQ(after.at("/Out/"), before.at("/Out/")) << "outside the subtree";
}

}  // namespace
}  // namespace qelvo::test
