// Undo and redo (commands 138 and 139) of every kind of edit through
// qelvo-script on a real exFAT drive: each edit taken back to the loaded
// order and made again, the order saved after the redo read back from the
// unmounted image by fatsort -l; a save and a reload forget the steps.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fat_image.h"
#include "tests/support/id3_bytes.h"
#include "tests/support/require_images.h"
#include "tests/support/script_run.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using Lists = std::map<std::string, Names>;  // folder as the script selects it -> its rows' names
using id3::operator+;

// Every folder of the drive, as the script selects it.
const std::vector<std::string> kFolders = {".", "Music", "Music/Gamma", "Music/Alpha", "Music/Beta", "Songs", "Many"};

std::string DiskKey(const std::string& folder) { return folder == "." ? "/" : "/" + folder + "/"; }

std::string Mp3(const std::string& year, const std::string& track) {
  const id3::Bytes tag =
      id3::Tag(3, 0, id3::Frame(3, "TYER", id3::Ansi(year)) + id3::Frame(3, "TRCK", id3::Ansi(track)));
  return std::string(tag.begin(), tag.end()) + std::string(300, '\x55');
}

// Filled so that every sort changes a folder: Songs out of name, track,
// time and playlist order, Music's albums out of year order, Many (twelve
// files) shuffled by any chance but a tiny one back into its own order.
std::vector<FillEntry> DriveEntries() {
  std::vector<FillEntry> entries = {
      {"Music/"},
      {"Music/Gamma/"}, {"Music/Gamma/01 g.mp3", Mp3("2010", "1")},
      {"Music/Alpha/"}, {"Music/Alpha/01 a.mp3", Mp3("2005", "1")},
      {"Music/Beta/"}, {"Music/Beta/01 b.mp3", Mp3("1999", "1")},
      {"Songs/"},
      {"Songs/c.mp3", Mp3("2001", "2")}, {"Songs/a.mp3", Mp3("2001", "3")}, {"Songs/b.mp3", Mp3("2001", "1")},
      {"Songs/list.m3u", "b.mp3\na.mp3\nc.mp3\n"},
      {"Many/"},
  };
  for (const char* name : {"k", "e", "a", "j", "c", "l", "b", "h", "d", "g", "i", "f"})
    entries.push_back({std::string("Many/") + name + ".txt", name});
  entries.push_back({"y.txt", "y"});
  entries.push_back({"x.txt", "x"});
  return entries;
}

// Songs' times, oldest a, then b, list.m3u, c: the sort by time moves them.
void SetSongTimes(const fs::path& root) {
  const std::map<std::string, time_t> times = {
      {"a.mp3", 946684800}, {"b.mp3", 1262304000}, {"list.m3u", 1420070400}, {"c.mp3", 1577836800}};
  for (const auto& [name, seconds] : times) {
    const timespec both[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root / "Songs" / name).c_str(), both, 0), 0) << name;
  }
}

// Selects and prints every folder's rows.
std::string PrintAll() {
  std::string script;
  for (const std::string& folder : kFolders) script += "select " + folder + "\nrows\nstatus\n";
  return script;
}

// Each list the run printed, ended by the status that follows it: its
// rows' names ("< X >" as X) and flags.
struct Printed {
  Names names;
  std::vector<std::string> flags;
};
std::vector<Printed> PrintedLists(const ScriptResult& run) {
  std::vector<Printed> printed;
  Printed current;
  for (const std::string& line : run.lines) {
    const Record r = splitTabs(line);
    if (r[0] == "row" && r.size() == 5) {
      std::string name = r[2];
      if (name.size() > 4 && name.rfind("< ", 0) == 0) name = name.substr(2, name.size() - 4);
      current.names.push_back(name);
      current.flags.push_back(r[4]);
    }
    if (r[0] == "status" && r.size() >= 2 && r[1] == "1") {
      printed.push_back(current);
      current = {};
    }
  }
  return printed;
}

// The lists of the PrintAll whose first list is printed[at].
Lists ListsAt(const std::vector<Printed>& printed, size_t at) {
  Lists lists;
  for (size_t k = 0; k < kFolders.size() && at + k < printed.size(); ++k) lists[kFolders[k]] = printed[at + k].names;
  return lists;
}

Lists ListsOnDisk(const DiskOrder& order) {
  Lists lists;
  for (const std::string& folder : kFolders) lists[folder] = order.count(DiskKey(folder)) ? order.at(DiskKey(folder)) : Names{};
  return lists;
}

// The states of 138 and 139 in the menu the run printed as its which-th (0 first).
std::map<std::string, std::string> MenuStates(const ScriptResult& run, size_t which) {
  std::map<std::string, std::string> states;
  size_t seen = 0;
  for (const Record& r : run.records("menu")) {
    if (r.size() != 3) continue;
    if (r[1] == "100") ++seen;
    if (seen == which + 1 && (r[1] == "138" || r[1] == "139")) states[r[1]] = r[2];
  }
  return states;
}

class UndoDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_IMAGES();
    image_ = std::make_unique<FatImage>(FatImage::makeExfat(16));
    image_->mount();
    image_->fill(DriveEntries());
    ASSERT_NO_FATAL_FAILURE(SetSongTimes(image_->mountPoint()));
    image_->unmount();
    loaded_ = ListsOnDisk(image_->readOrder());
    orderFile_ = image_->folder() / "order.txt";
    // Many and Songs first in the root, b before a in Songs; the rest as it is.
    std::ofstream(orderFile_) << "# Qelvo order file 1\nMany/\nSongs/\nSongs/b.mp3\nSongs/a.mp3\n# end\n";
  }

  ScriptResult Run(const std::string& script) {
    image_->mount();
    const ScriptResult run = runScript("launch " + image_->mountPoint().string() + "\nwait\n" + script);
    image_->unmount();
    return run;
  }

  std::string WithOrderFile(std::string edit) const {
    const std::string mark = "{order}";
    const size_t at = edit.find(mark);
    if (at != std::string::npos) edit.replace(at, mark.size(), orderFile_.string());
    return edit;
  }

  std::unique_ptr<FatImage> image_;
  Lists loaded_;
  fs::path orderFile_;
};

struct EditCase {
  const char* name;
  const char* edit;              // the script lines of one edit
  std::vector<std::string> changes;  // folders it must reorder
};

const EditCase kEdits[] = {
    {"MoveDown", "select Songs\npick 0\ncommand 107\n", {"Songs"}},
    {"MoveUp", "select Songs\npick 2 3\ncommand 106\n", {"Songs"}},
    {"AltUpKey", "select Songs\nfocus list\npick 2\nkey up alt\n", {"Songs"}},
    {"AltDownKey", "select .\nfocus list\npick 0\nkey down alt\n", {"."}},
    {"SortByName", "select Songs\ncommand 108\nwait\n", {"Songs"}},
    {"NameColumn", "select Songs\nclick-column 0\nwait\n", {"Songs"}},
    {"SortByYear", "select Music\ncommand 109\nwait\n", {"Music"}},
    {"SortByTrack", "select Songs\ncommand 124\nwait\n", {"Songs"}},
    {"SortByTime", "select Songs\ncommand 125\nwait\n", {"Songs"}},
    {"SortRandom", "select Many\ncommand 126\nwait\n", {"Many"}},
    {"SortByPlaylist", "select Songs\ncommand 129\nwait\n", {"Songs"}},
    {"BatchByName", "select .\ncommand 110\nwait\n", {"Songs", "Many"}},
    {"BatchByYear", "select .\ncommand 111\nwait\n", {"Music"}},
    {"BatchBoth", "select .\ncommand 112\nwait\n", {"Music", "Songs", "Many"}},
    {"BatchByTrack", "select .\ncommand 127\nwait\n", {"Songs"}},
    {"BatchRandom", "select .\ncommand 128\nwait\n", {"Many"}},
    {"ImportedOrder", "choose {order}\ncommand 137\n", {".", "Songs"}},
};

class UndoEachEdit : public UndoDrive, public ::testing::WithParamInterface<EditCase> {};

// Edit, undo: every folder as loaded and nothing unsaved; redo: the edited
// order again (a random one too: the step keeps it); a save then writes it,
// and leaves nothing to undo.
TEST_P(UndoEachEdit, BackToTheLoadedOrderAndForwardToTheSavedOne) {
  const EditCase& c = GetParam();
  const ScriptResult run = Run(PrintAll() + WithOrderFile(c.edit) + PrintAll() + "title\n" +
                               "command 138\n" + PrintAll() + "title\nmenu\n" +
                               "command 139\n" + PrintAll() + "title\nmenu\n" +
                               "select .\ncommand 101\nwait\ntitle\ncommand 138\ncommand 139\n");
  ASSERT_EQ(run.exitCode(), 0) << run.describe();
  const std::vector<Printed> printed = PrintedLists(run);
  const size_t all = kFolders.size();
  ASSERT_EQ(printed.size(), 4 * all) << run.describe();
  const Lists shown = ListsAt(printed, 0);
  const Lists edited = ListsAt(printed, all);
  const Lists undone = ListsAt(printed, 2 * all);
  const Lists redone = ListsAt(printed, 3 * all);
  EXPECT_EQ(shown, loaded_) << "the rows are the disk's order as loaded";
  for (const std::string& folder : c.changes) EXPECT_NE(edited.at(folder), loaded_.at(folder)) << folder << run.describe();
  EXPECT_EQ(undone, loaded_) << run.describe();
  EXPECT_EQ(redone, edited) << run.describe();

  const auto titles = run.records("title");
  ASSERT_EQ(titles.size(), 4u) << run.describe();
  EXPECT_EQ(titles[0].at(1), "*Qelvo");
  EXPECT_EQ(titles[1].at(1), "Qelvo") << "back to the loaded order is not unsaved";
  EXPECT_EQ(titles[2].at(1), "*Qelvo");
  EXPECT_EQ(titles[3].at(1), "Qelvo") << run.describe();
  EXPECT_EQ(MenuStates(run, 0), (std::map<std::string, std::string>{{"138", "greyed"}, {"139", "enabled"}}));
  EXPECT_EQ(MenuStates(run, 1), (std::map<std::string, std::string>{{"138", "enabled"}, {"139", "greyed"}}));
  const auto greyed = run.records("greyed");
  ASSERT_EQ(greyed.size(), 2u) << "after the save neither steps: " << run.describe();
  EXPECT_EQ(greyed[0].at(1), "138");
  EXPECT_EQ(greyed[1].at(1), "139");

  EXPECT_EQ(ListsOnDisk(image_->readOrder()), redone) << "fatsort -l reads the redone order";
  const CheckResult check = image_->check();
  EXPECT_TRUE(check.clean) << check.output;
}

INSTANTIATE_TEST_SUITE_P(Edits, UndoEachEdit, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

// Steps go back one at a time, newest first, each showing the folder it
// was made in with its moved rows selected; a new edit ends what could be
// redone; a quick save of one folder and a reload each forget every step.
TEST_F(UndoDrive, StepsGoOneAtATimeAndASaveOrAReloadForgetsThem) {
  const ScriptResult run = Run(PrintAll() +
                               "select Songs\npick 0\ncommand 107\n"  // 1: c.mp3 down
                               "select Music\ncommand 109\nwait\n"    // 2: by year
                               "select Many\npick 1\ncommand 106\n" +  // 3: e.txt up
                               PrintAll() +
                               "command 138\ntree\nrows\nstatus\n"    // 3 undone: Many shown, e.txt picked
                               "command 138\ncommand 138\nrows\nstatus\n" +  // 1 undone: Songs, c.mp3 picked
                               PrintAll() + "title\n" +
                               "command 139\n" + PrintAll() + "title\n"  // 1 again
                               "select Many\npick 0\ncommand 107\nmenu\n"   // a new edit: nothing to redo
                               "select Songs\ncommand 101\nwait\ncommand 138\n"  // saved: nothing to undo
                               "select Many\npick 0\ncommand 107\nanswer no\ncommand 102\nwait\ncommand 138\ntitle\n");
  ASSERT_EQ(run.exitCode(), 0) << run.describe();
  const std::vector<Printed> printed = PrintedLists(run);
  const size_t all = kFolders.size();
  ASSERT_EQ(printed.size(), 4 * all + 2) << run.describe();
  EXPECT_EQ(ListsAt(printed, 0), loaded_);
  const Lists edited = ListsAt(printed, all);
  for (const char* folder : {"Songs", "Music", "Many"}) ASSERT_NE(edited.at(folder), loaded_.at(folder)) << folder;
  EXPECT_EQ(ListsAt(printed, 2 * all + 2), loaded_) << "three undos, three edits: " << run.describe();
  Lists firstEdit = loaded_;
  firstEdit["Songs"] = edited.at("Songs");
  EXPECT_EQ(ListsAt(printed, 3 * all + 2), firstEdit) << "one redo: the first edit alone";

  // Each undo shows its folder, the moved row selected where it stood before.
  const Printed& many = printed[2 * all];
  EXPECT_EQ(many.names, loaded_.at("Many"));
  EXPECT_EQ(many.flags.at(1), "sf") << run.describe();
  const std::vector<TreeNode> nodes = treeNodes(run);
  ASSERT_EQ(nodes.size(), kFolders.size());
  for (const TreeNode& node : nodes) EXPECT_EQ(node.selected(), node.text == "Many") << node.text;
  const Printed& songs = printed[2 * all + 1];
  EXPECT_EQ(songs.names, loaded_.at("Songs"));
  EXPECT_EQ(songs.flags, (std::vector<std::string>{"sf", "-", "-", "-"})) << run.describe();

  const auto titles = run.records("title");
  ASSERT_EQ(titles.size(), 3u);
  EXPECT_EQ(titles[0].at(1), "Qelvo");
  EXPECT_EQ(titles[1].at(1), "*Qelvo");
  EXPECT_EQ(titles[2].at(1), "Qelvo") << "reloaded";
  EXPECT_EQ(MenuStates(run, 0), (std::map<std::string, std::string>{{"138", "enabled"}, {"139", "greyed"}}));
  const auto greyed = run.records("greyed");
  ASSERT_EQ(greyed.size(), 2u) << run.describe();
  EXPECT_EQ(greyed[0].at(1), "138") << "after the save of Songs";
  EXPECT_EQ(greyed[1].at(1), "138") << "after the reload";
}

}  // namespace
}  // namespace qelvo::test
