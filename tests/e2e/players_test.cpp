// The player's numbers and limits on real exFAT and FAT32 drives, through
// qelvo-script: the "#" column and the tree's numbers after moves and sorts
// (held against the order read back from the saved image by a reader that is
// not ours), each profile's check on a tree that breaks it and on one that
// keeps it, and the question before a save.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fat_image.h"
#include "tests/support/require_images.h"
#include "tests/support/script_run.h"

namespace qelvo::test {
namespace {

using Names = std::vector<std::string>;

// index records: ("node", depth, text, number) and ("row", n, text, number).
std::map<std::string, std::string> RowNumbers(const ScriptResult& run, size_t from = 0) {
  std::map<std::string, std::string> numbers;
  const auto records = run.records("index");
  for (size_t k = from; k < records.size(); ++k)
    if (records[k].size() == 5 && records[k][1] == "row") numbers[records[k][3]] = records[k][4];
  return numbers;
}

// The tree's numbers of the last index command, by folder name.
std::map<std::string, std::string> FolderNumbers(const ScriptResult& run) {
  std::map<std::string, std::string> numbers;
  for (const Record& record : run.records("index"))
    if (record.size() == 5 && record[1] == "node") numbers[record[3]] = record[4];
  return numbers;
}

// The place of each file among the files of folder, as the image holds them.
std::map<std::string, std::string> FilePlacesOnDisk(const DiskOrder& order, const std::string& folder) {
  std::map<std::string, std::string> places;
  int place = 0;
  for (const std::string& name : order.at(folder)) {
    if (order.count(folder + name + "/")) continue;  // a folder
    places[name] = std::to_string(++place);
  }
  return places;
}

class PlayersTest : public ::testing::TestWithParam<FsKind> {
 protected:
  void SetUp() override {
    REQUIRE_IMAGES();
  }

  void Fill(const std::vector<FillEntry>& entries) {
    image_.emplace(FatImage::make(GetParam(), GetParam() == FsKind::exfat ? 16 : 0));
    image_->mount();
    image_->fill(entries);
    image_->unmount();
  }

  // Loads the drive, runs script, unmounts; the image stays clean.
  ScriptResult Run(const std::string& script) {
    image_->mount();
    const std::string root = image_->mountPoint().string();
    ScriptResult run =
        runScript("launch " + root + "\nwait\n" + script, ScriptOptions{{}, {"QELVO_LANG=en"}});
    image_->unmount();
    EXPECT_EQ(run.exitCode(), 0) << run.describe();
    const CheckResult check = image_->check();
    EXPECT_TRUE(check.clean) << check.output;
    return run;
  }

  std::optional<FatImage> image_;
};

// Moves and a sort renumber the list and the tree at once; the numbers shown
// before the save are the places on disk after it.
TEST_P(PlayersTest, NumbersFollowMovesAndSortsAndMatchTheDiskAfterTheSave) {
  Fill({{"c.mp3", "c"}, {"a.mp3", "a"}, {"b.txt", "b"}, {"Zed/"}, {"Zed/z2.mp3", "2"}, {"Zed/z1.mp3", "1"},
        {"Alpha/"}, {"Alpha/Inner/"}});
  const ScriptResult run = Run(
      "index\n"
      // c.mp3 down one place: a.mp3 becomes 1.
      "pick 0\ncommand 107\nindex\n"
      // Zed's folder row down below Alpha: the tree renumbers the folders.
      "pick 4\ncommand 106\nindex\n"
      // The root by name: a.mp3 b.txt c.mp3, the folders after them.
      "command 108\nwait\nindex\n"
      "select Zed\ncommand 108\nwait\nindex\n"
      "select .\ncommand 101\nwait\nstatus\n");
  EXPECT_TRUE(run.records("message").empty()) << run.describe();
  const auto records = run.records("index");
  // Split the printed blocks: each index command starts with the root's node.
  std::vector<size_t> starts;
  for (size_t k = 0; k < records.size(); ++k)
    if (records[k][1] == "node" && records[k][2] == "0") starts.push_back(k);
  ASSERT_EQ(starts.size(), 5u) << run.describe();
  auto block = [&](size_t b, const std::string& kind) {
    std::map<std::string, std::string> numbers;
    const size_t end = b + 1 < starts.size() ? starts[b + 1] : records.size();
    for (size_t k = starts[b]; k < end; ++k)
      if (records[k][1] == kind) numbers[records[k][3]] = records[k][4];
    return numbers;
  };
  using Numbers = std::map<std::string, std::string>;
  EXPECT_EQ(block(0, "row"), (Numbers{{"c.mp3", "1"}, {"a.mp3", "2"}, {"b.txt", "3"}, {"< Zed >", "1"},
                                     {"< Alpha >", "2"}}));
  EXPECT_EQ(block(0, "node"), (Numbers{{image_->mountPoint().string(), "0"}, {"Zed", "1"}, {"Alpha", "2"},
                                      {"Inner", "3"}}));
  EXPECT_EQ(block(1, "row")["a.mp3"], "1");
  EXPECT_EQ(block(1, "row")["c.mp3"], "2");
  EXPECT_EQ(block(2, "node"), (Numbers{{image_->mountPoint().string(), "0"}, {"Alpha", "1"}, {"Inner", "2"},
                                      {"Zed", "3"}}));
  EXPECT_EQ(block(2, "row")["< Zed >"], "3");
  EXPECT_EQ(block(3, "row"), (Numbers{{"a.mp3", "1"}, {"b.txt", "2"}, {"c.mp3", "3"}, {"< Alpha >", "1"},
                                     {"< Zed >", "3"}}));
  EXPECT_EQ(block(4, "row"), (Numbers{{"z1.mp3", "1"}, {"z2.mp3", "2"}}));
  EXPECT_EQ(statusText(run, 0).value_or("").rfind("Saved", 0), 0u) << run.describe();

  const DiskOrder order = image_->readOrder();
  Numbers rootRows = block(3, "row");
  Numbers rootFiles;
  for (const auto& [text, number] : rootRows)
    if (text[0] != '<') rootFiles[text] = number;
  EXPECT_EQ(FilePlacesOnDisk(order, "/"), rootFiles);
  EXPECT_EQ(FilePlacesOnDisk(order, "/Zed/"), block(4, "row"));
  EXPECT_EQ(folderPreorder(order), (std::vector<std::pair<int, std::string>>{
                                       {0, ""}, {1, "Alpha"}, {2, "Inner"}, {1, "Zed"}}));
}

// ---- Each profile on a tree that breaks it and on one that keeps it

struct ProfileCase {
  const char* name;
  const char* settings;  // set lines
  std::vector<FillEntry> fill;
  std::vector<std::string> found;  // lines of the check's message, in order; none: nothing breaks
};

std::ostream& operator<<(std::ostream& os, const ProfileCase& c) { return os << c.name; }

std::vector<FillEntry> ManyFiles(const std::string& folder, int count) {
  std::vector<FillEntry> entries{{folder + "/"}};
  for (int i = 1; i <= count; ++i) entries.push_back({folder + "/t" + std::to_string(i) + ".mp3"});
  return entries;
}

std::vector<FillEntry> Chain(int levels) {
  std::vector<FillEntry> entries;
  std::string path;
  for (int i = 1; i <= levels; ++i) {
    path += "L" + std::to_string(i) + "/";
    entries.push_back({path});
  }
  return entries;
}

std::vector<FillEntry> Joined(std::vector<FillEntry> a, const std::vector<FillEntry>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string kLongName = std::string(61, 'n') + ".mp3";  // 65 characters
const std::string kLongestName = std::string(60, 'n') + ".mp3";  // 64

std::vector<ProfileCase> ProfileCases() {
  return {
      {"generic_takes_everything", "set player generic\n",
       Joined(Joined(ManyFiles("Big", 30), Chain(10)), {{kLongName}}), {}},
      {"car_keeps", "set player car\n", Joined(Joined(ManyFiles("Big", 30), Chain(7)), {{kLongestName}}), {}},
      // 8 levels with the root: L1 to L7 below it; L8 is too deep.
      {"car_breaks", "set player car\n", Joined(Chain(8), {{kLongName}}),
       {"/L1/L2/L3/L4/L5/L6/L7/L8: level 9 (limit 8)", "/" + kLongName + ": a name of 65 characters (limit 64)"}},
      {"custom_keeps", "set player custom\nset player-files 3\nset player-folders 3\nset player-depth 3\n",
       Joined(ManyFiles("A", 3), {{"A/B/"}}), {}},
      {"custom_breaks", "set player custom\nset player-files 3\nset player-folders 2\nset player-depth 2\n",
       Joined(ManyFiles("A", 4), {{"A/B/"}, {"C/"}}),
       {"/A: 4 files (limit 3)", "/A/B: level 3 (limit 2)", "/C: 3 folders in all (limit 2); from here on they are not read"}},
      {"index_keeps", "set player index\n",
       {{"001 Hello.mp3"}, {"01 Songs/"}, {"01 Songs/001 One.mp3"}, {"01 Songs/002 Two.flac"}, {"02/"},
        {"02/001.ogg"}},
       {}},
      {"index_breaks", "set player index\n",
       {{"cover.jpg"}, {"01 Songs/"}, {"01 Songs/002 One.mp3"}, {"01 Songs/Deep/"}, {"03/"}, {"03/001.wav"}},
       {"/cover.jpg: not an audio file", "/01 Songs/002 One.mp3: the name does not start with its number 001",
        "/01 Songs/Deep: level 3 (limit 2)", "/03: the name does not start with its number 02"}},
  };
}

TEST_P(PlayersTest, EachProfileNamesWhatBreaksItAndTheStatusBarCountsIt) {
  for (const ProfileCase& c : ProfileCases()) {
    SCOPED_TRACE(c.name);
    Fill(c.fill);
    const ScriptResult run = Run(std::string(c.settings) + "status\ncommand 132\n");
    const auto messages = run.records("message");
    ASSERT_EQ(messages.size(), 1u) << run.describe();
    const std::string text = unescapeText(messages[0][2]);
    const std::string status = statusText(run, 0).value_or("");
    if (c.found.empty()) {
      EXPECT_EQ(messages[0][1], "ok");
      EXPECT_EQ(text.find("Nothing breaks the limits"), 0u) << text;
      EXPECT_EQ(status.find("Over the player's limits"), std::string::npos) << status;
      continue;
    }
    EXPECT_EQ(messages[0][1], "warning");
    const std::string root = image_->mountPoint().string();
    std::string lines;
    for (const std::string& line : c.found) lines += "\n" + root + line;
    EXPECT_NE(text.find(": " + std::to_string(c.found.size()) + " entries break the player's limits:\n" + lines),
              std::string::npos)
        << text;
    EXPECT_NE(status.find("Over the player's limits: " + std::to_string(c.found.size())), std::string::npos)
        << status;
  }
}

// A save whose result breaks the profile asks first: no leaves the disk as
// it was, yes saves anyway.
TEST_P(PlayersTest, SaveThatBreaksTheProfileAsksFirst) {
  Fill({{"002 b.mp3", "b"}, {"001 a.mp3", "a"}});
  // In disk order both names are off by one; sorted by name they keep the rules.
  const ScriptResult refused = Run("set player index\ncommand 108\nwait\npick 0\ncommand 107\nanswer no\ncommand 101\nwait\n");
  auto questions = refused.records("message");
  ASSERT_EQ(questions.size(), 1u) << refused.describe();
  EXPECT_EQ(questions[0][1], "question");
  EXPECT_EQ(unescapeText(questions[0][2]).find("After this save the stick breaks the limits of the player"), 0u);
  EXPECT_NE(unescapeText(questions[0][2]).find("002 b.mp3: the name does not start with its number 001"),
            std::string::npos);
  EXPECT_EQ(image_->readOrder().at("/"), (Names{"002 b.mp3", "001 a.mp3"})) << "no saves nothing";

  const ScriptResult kept = Run("set player index\ncommand 108\nwait\ncommand 101\nwait\n");
  EXPECT_TRUE(kept.records("message").empty()) << "an order that keeps the rules asks nothing: " << kept.describe();
  EXPECT_EQ(image_->readOrder().at("/"), (Names{"001 a.mp3", "002 b.mp3"}));

  const ScriptResult anyway = Run("set player index\npick 0\ncommand 107\nanswer yes\ncommand 101\nwait\n");
  questions = anyway.records("message");
  ASSERT_GE(questions.size(), 1u) << anyway.describe();
  EXPECT_EQ(questions[0][1], "question");
  EXPECT_EQ(image_->readOrder().at("/"), (Names{"002 b.mp3", "001 a.mp3"})) << "yes saves anyway";
}

// A copy's result is the copied folder on the other drive: it is that
// folder that is checked, not the rest of the loaded drive.
TEST_P(PlayersTest, CopyIsCheckedAsTheFolderItCopies) {
  Fill({{"cover.jpg", "jpeg"}, {"Keeps/"}, {"Keeps/001 a.mp3", "a"}, {"Breaks/"}, {"Breaks/a.mp3", "a"}});
  FatImage other = FatImage::make(GetParam(), GetParam() == FsKind::exfat ? 16 : 0);
  image_->mount();
  other.mount();
  const std::string root = image_->mountPoint().string(), destination = other.mountPoint().string();
  const std::string script = "set player index\nlaunch " + root + "\nwait\nselect Keeps\nchoose " + destination +
                             "\ncommand 104\nwait\nselect Breaks\nanswer no\nchoose " + destination +
                             "\ncommand 104\nwait\n";
  const ScriptResult run = runScript(script, ScriptOptions{{}, {"QELVO_LANG=en"}});
  image_->unmount();
  other.unmount();
  const auto messages = run.records("message");
  ASSERT_EQ(messages.size(), 1u) << "only the folder that breaks the rules asks: " << run.describe();
  EXPECT_NE(unescapeText(messages[0][2]).find("Breaks/a.mp3: the name does not start with its number 001"),
            std::string::npos)
      << messages[0][2];
  const DiskOrder copied = other.readOrder();
  // A copy writes the folder's entries into the destination folder.
  EXPECT_EQ(copied.at("/"), (Names{"001 a.mp3"})) << "the first copy went, the refused one did not";
  EXPECT_TRUE(other.check().clean);
}

INSTANTIATE_TEST_SUITE_P(Drives, PlayersTest, ::testing::Values(FsKind::exfat, FsKind::fat32),
                         [](const auto& info) { return std::string(fsName(info.param)); });

}  // namespace
}  // namespace qelvo::test
