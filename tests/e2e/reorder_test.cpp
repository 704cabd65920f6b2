// Moving and sorting through qelvo-script on real exFAT drives whose folders
// hold their entries in a known order: the order they were created in, which
// a fresh mount lists. Reordering writes nothing, so the disk keeps that
// order throughout; the tree and the list show the edited one.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fat_image.h"
#include "tests/support/require_images.h"
#include "tests/support/script_run.h"

namespace qelvo::test {
namespace {

using Names = std::vector<std::string>;

// An MP3 file with an ID3v2.3 tag holding a year frame, then some audio.
std::string Mp3WithYear(const std::string& year) {
  const std::string data = std::string(1, '\0') + year;
  const std::string frame = "TYER" + std::string{0, 0, 0, static_cast<char>(data.size())} +
                            std::string(2, '\0') + data;
  return "ID3" + std::string{3, 0, 0, 0, 0, 0, static_cast<char>(frame.size())} + frame +
         std::string(200, '\x55');
}

// Each folder's names in creation order: what the disk must list after the fill.
DiskOrder CreationOrder(const std::vector<FillEntry>& entries) {
  DiskOrder order{{"/", {}}};
  for (const FillEntry& entry : entries) {
    std::string path = entry.path;
    const bool folder = path.back() == '/';
    if (folder) path.pop_back();
    const size_t slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? "/" : "/" + path.substr(0, slash + 1);
    order[parent].push_back(path.substr(slash == std::string::npos ? 0 : slash + 1));
    if (folder) order["/" + path + "/"];
  }
  return order;
}

// The lists printed by a script, one per "rows" (each starts again at row 0).
// A row is "TEXT" or, with flags, "TEXT FLAGS".
std::vector<Names> PrintedLists(const ScriptResult& run, bool withFlags) {
  std::vector<Names> lists;
  for (const ListRow& row : listRows(run)) {
    if (row.index == 0) lists.emplace_back();
    if (lists.empty()) break;
    lists.back().push_back(withFlags ? row.col0 + " " + row.flags : row.col0);
  }
  return lists;
}

std::string MenuState(const ScriptResult& run, int command) {
  std::string state;
  for (const Record& record : run.records("menu"))
    if (record.size() == 3 && record[1] == std::to_string(command)) state = record[2];
  return state;
}

std::string SelectedNode(const ScriptResult& run) {
  std::string selected;
  for (const TreeNode& node : treeNodes(run))
    if (node.selected()) selected += (selected.empty() ? "" : ",") + node.text;
  return selected;
}

class ReorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_IMAGES();
  }

  // Makes the drive and proves that its folders list the entries in creation order.
  void Fill(const std::vector<FillEntry>& entries) {
    image_.emplace(FatImage::makeExfat(16));
    image_->mount();
    image_->fill(entries);
    image_->unmount();
    filled_ = image_->readOrder();
    ASSERT_EQ(filled_, CreationOrder(entries));
  }

  // Loads the drive from a fresh mount, runs the script and checks that the
  // disk still holds the filled order.
  ScriptResult Run(const std::string& script) {
    image_->mount();
    ScriptResult run = runScript("launch " + image_->mountPoint().string() + "\nwait\n" + script);
    image_->unmount();
    EXPECT_EQ(run.exitCode(), 0) << run.describe();
    EXPECT_TRUE(run.records("message").empty()) << run.describe();
    EXPECT_EQ(image_->readOrder(), filled_) << "reordering must leave the disk alone";
    return run;
  }

  std::string Root() const { return image_->mountPoint().string(); }

  std::optional<FatImage> image_;
  DiskOrder filled_;
};

// ---- Folder sort

struct SortCase {
  const char* name;
  std::vector<FillEntry> root;  // the entries of the sorted folder, in disk order
  // Each step sorts once; the rows it must leave.
  std::vector<std::pair<const char*, Names>> steps;
};

std::ostream& operator<<(std::ostream& os, const SortCase& c) { return os << c.name; }

const SortCase kSortCases[] = {
    {"articles_and_files_first",
     {{"The Zoo/"}, {"b.mp3"}, {"Apple/"}, {"a.mp3"}},
     {{"command 108", {"a.mp3", "b.mp3", "< Apple >", "< The Zoo >"}},
      {"click-column 0", {"b.mp3", "a.mp3", "< The Zoo >", "< Apple >"}},
      {"command 108", {"a.mp3", "b.mp3", "< Apple >", "< The Zoo >"}}}},
    // Keys: Theater (no article), "the " and "a " alone (nothing follows),
    // A Tribe -> Tribe, The End -> End, Bridge.
    {"folder_keys",
     {{"Theater/"}, {"the /"}, {"A Tribe/"}, {"The End/"}, {"a /"}, {"Bridge/"}},
     {{"command 108", {"< a  >", "< Bridge >", "< The End >", "< the  >", "< Theater >", "< A Tribe >"}},
      {"command 108", {"< A Tribe >", "< Theater >", "< the  >", "< The End >", "< Bridge >", "< a  >"}}}},
    // 1-a.mp3 and 2-c.mp3 compare as 01-a.mp3 and 02-c.mp3; "1-" is too short for a "0".
    {"numbered_files",
     {{"10-b.mp3"}, {"1-"}, {"2-c.mp3"}, {"1-a.mp3"}},
     {{"command 108", {"1-a.mp3", "2-c.mp3", "1-", "10-b.mp3"}},
      {"command 108", {"10-b.mp3", "1-", "2-c.mp3", "1-a.mp3"}}}},
    // Years: Alpha 2005, Gamma and Delta 1999, Beta and Epsilon none. Files
    // keep their order, equal years keep theirs, no year comes last.
    {"by_year",
     {{"Alpha/"}, {"Alpha/t.mp3", Mp3WithYear("2005")}, {"f2.mp3"}, {"Beta/"}, {"Beta/t.mp3", "no tag"},
      {"Gamma/"}, {"Gamma/t.mp3", Mp3WithYear("1999")}, {"f1.mp3"}, {"Delta/"},
      {"Delta/t.mp3", Mp3WithYear("1999")}, {"Epsilon/"}},
     {{"command 109",
       {"f2.mp3", "f1.mp3", "< Gamma >", "< Delta >", "< Alpha >", "< Beta >", "< Epsilon >"}},
      {"click-column 1",
       {"f2.mp3", "f1.mp3", "< Alpha >", "< Gamma >", "< Delta >", "< Beta >", "< Epsilon >"}},
      // By name after by year, then by year after by name: both ascending.
      {"command 108",
       {"f1.mp3", "f2.mp3", "< Alpha >", "< Beta >", "< Delta >", "< Epsilon >", "< Gamma >"}},
      {"command 109",
       {"f1.mp3", "f2.mp3", "< Delta >", "< Gamma >", "< Alpha >", "< Beta >", "< Epsilon >"}}}},
    // Listing Sub in the root read the year of its first file, b.mp3: by
    // year the files still keep their order.
    {"by_year_files_keep_their_order_whatever_their_tags",
     {{"Sub/"}, {"Sub/b.mp3", Mp3WithYear("2000")}, {"Sub/a.mp3"}, {"Sub/Old/"},
      {"Sub/Old/t.mp3", Mp3WithYear("1990")}},
     {{"select Sub\ncommand 109", {"b.mp3", "a.mp3", "< Old >"}}}},
};

class FolderSortTest : public ReorderTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(FolderSortTest, RowsFollowTheRules) {
  const SortCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Fill(c.root));
  std::string script;
  for (const auto& step : c.steps) script += std::string(step.first) + "\nwait\nrows\n";
  const ScriptResult run = Run(script + "status\n");
  const std::vector<Names> lists = PrintedLists(run, false);
  ASSERT_EQ(lists.size(), c.steps.size()) << run.describe();
  for (size_t i = 0; i < lists.size(); ++i)
    EXPECT_EQ(lists[i], c.steps[i].second) << "after step " << i << ": " << c.steps[i].first;
  // The end of a sort puts what it did in place of "ソート中": the sort and
  // the number of rows it sorted.
  const std::string shown = statusText(run, 0).value_or("");
  const std::string count = "ソートしました：" + std::to_string(lists.back().size()) + " 項目";
  EXPECT_NE(shown.find(count), std::string::npos) << shown;
  EXPECT_EQ(shown.size() - shown.find(count), count.size()) << shown;
}

INSTANTIATE_TEST_SUITE_P(Drives, FolderSortTest, ::testing::ValuesIn(kSortCases),
                         [](const ::testing::TestParamInfo<SortCase>& info) { return info.param.name; });

// ---- Move up and down

// Seven files, rows 0 to 6 in this order.
const std::vector<FillEntry> kSevenFiles = {{"g"}, {"c"}, {"e"}, {"a"}, {"f"}, {"b"}, {"d"}};

struct MoveCase {
  const char* name;
  const char* pick;
  const char* action;
  Names rows;  // "TEXT FLAGS" afterwards
};

TEST_F(ReorderTest, MovesRunsOfSelectedRows) {
  const MoveCase cases[] = {
      {"row 0 up: nothing moves", "pick 0", "command 106",
       {"g sf", "c -", "e -", "a -", "f -", "b -", "d -"}},
      {"rows 0 and 2 up: row 2 moves, row 0 stays", "pick 0 2", "command 106",
       {"g s", "e sf", "c -", "a -", "f -", "b -", "d -"}},
      {"rows 3 to 5 up", "pick 3 4 5", "command 106",
       {"g -", "c -", "a s", "f s", "b sf", "e -", "d -"}},
      {"rows 3 to 5 down", "pick 3 4 5", "command 107",
       {"g -", "c -", "e -", "d -", "a s", "f s", "b sf"}},
      {"the last two rows down: nothing moves", "pick 5 6", "command 120",
       {"g -", "c -", "e -", "a -", "f -", "b s", "d sf"}},
      {"a run at the top stays, a separate row moves", "pick 0 1 3", "command 119",
       {"g s", "c s", "a sf", "e -", "f -", "b -", "d -"}},
      {"separate runs move each by one", "pick 1 2 5", "command 106",
       {"c s", "e s", "g -", "a -", "b sf", "f -", "d -"}},
      {"Alt+Up", "pick 3 4 5", "key up alt", {"g -", "c -", "a s", "f s", "b sf", "e -", "d -"}},
      {"Alt+Down", "pick 1 2", "key down alt", {"g -", "a -", "c s", "e sf", "f -", "b -", "d -"}},
      // Without Alt the list only moves its own selection.
      {"plain up", "pick 3 4 5", "key up", {"g -", "c -", "e -", "a -", "f sf", "b -", "d -"}},
      {"plain down", "pick 2", "key down", {"g -", "c -", "e -", "a sf", "f -", "b -", "d -"}},
  };
  ASSERT_NO_FATAL_FAILURE(Fill(kSevenFiles));
  // Each case starts from a fresh load, so from the disk order.
  std::string script;
  for (const MoveCase& c : cases)
    script += std::string("launch ") + Root() + "\nwait\n" + c.pick + "\n" + c.action + "\nrows\nstatus\n";
  const ScriptResult run = Run(script);
  const std::vector<Names> lists = PrintedLists(run, true);
  std::vector<std::string> counts;
  for (const Record& record : run.records("status"))
    if (record.size() == 3 && record[1] == "1") counts.push_back(record[2]);
  ASSERT_EQ(lists.size(), std::size(cases)) << run.describe();
  ASSERT_EQ(counts.size(), std::size(cases)) << run.describe();
  for (size_t i = 0; i < lists.size(); ++i) {
    EXPECT_EQ(lists[i], cases[i].rows) << cases[i].name;
    // A move, by command or by Alt+Up and Alt+Down, ends by showing the list's
    // counts, the rows still selected included.
    const std::string action = cases[i].action;
    if (action.rfind("command ", 0) == 0 || action.ends_with(" alt")) {
      const auto selected = std::count_if(cases[i].rows.begin(), cases[i].rows.end(),
                                          [](const std::string& row) { return row.back() != '-'; });
      EXPECT_EQ(counts[i], " アイテム数 : 7   選択アイテム数 : " + std::to_string(selected)) << cases[i].name;
    }
  }
}

TEST_F(ReorderTest, FolderMovesWithItsSubtree) {
  ASSERT_NO_FATAL_FAILURE(Fill({{"a.txt"},
                                {"Box/"},
                                {"Box/in.mp3"},
                                {"Box/Sub/"},
                                {"Box/Sub/deep.mp3"},
                                {"z.txt"},
                                {"Other/"},
                                {"Other/o.mp3"}}));
  const ScriptResult run = Run(
      // Box and z.txt up past a.txt, Box first: the tree keeps its order (no
      // folder passed).
      "pick 1 2\ncommand 106\nrows\ntree\n"
      // Box down past z.txt, a.txt and Other: now Other comes first in the tree.
      "pick 0\ncommand 107\ncommand 107\ncommand 107\nrows\ntree\n"
      "select Box\nrows\nselect Box/Sub\nrows\nselect Other\nrows\n");
  const std::vector<Names> lists = PrintedLists(run, true);
  ASSERT_EQ(lists.size(), 5u) << run.describe();
  EXPECT_EQ(lists[0], (Names{"< Box > s", "z.txt sf", "a.txt -", "< Other > -"}));
  EXPECT_EQ(lists[1], (Names{"z.txt -", "a.txt -", "< Other > -", "< Box > sf"}));
  EXPECT_EQ(lists[2], (Names{"in.mp3 -", "< Sub > -"}));
  EXPECT_EQ(lists[3], (Names{"deep.mp3 -"}));
  EXPECT_EQ(lists[4], (Names{"o.mp3 -"}));

  std::vector<std::pair<int, std::string>> shown;
  for (const TreeNode& node : treeNodes(run)) shown.emplace_back(node.depth, node.text);
  const std::vector<std::pair<int, std::string>> expected = {
      {0, Root()}, {1, "Box"}, {2, "Sub"}, {1, "Other"},   // after the first move
      {0, Root()}, {1, "Other"}, {1, "Box"}, {2, "Sub"}};  // after the last
  EXPECT_EQ(shown, expected) << run.describe();
}

// ---- Batch sort

struct BatchCase {
  const char* name;
  std::vector<FillEntry> fill;
  const char* before;  // script run before the batch
  Names beforeRows;    // the rows it prints, if any
  const char* start;   // the folder selected when the batch starts
  const char* command;
  // Rows of each folder afterwards, the start folder first.
  std::vector<std::pair<const char*, Names>> folders;
};

std::ostream& operator<<(std::ostream& os, const BatchCase& c) { return os << c.name; }

const BatchCase kBatchCases[] = {
    // By name only where the first entry is a file: S begins with a subfolder.
    {"name_mode_skips_folder_with_subfolder_first",
     {{"S/"}, {"S/First/"}, {"S/First/y.mp3"}, {"S/First/x.mp3"}, {"S/b.mp3"}, {"S/a.mp3"}},
     "", {}, "S", "command 110",
     {{"S", {"< First >", "b.mp3", "a.mp3"}}, {"S/First", {"x.mp3", "y.mp3"}}}},
    // Both: files by name first, then folders by year (Older 1999, Newer
    // 2001). Z, after A, lies outside the walk.
    {"both_modes_files_then_years",
     {{"A/"}, {"A/a2.mp3"}, {"A/Newer/"}, {"A/Newer/n.mp3", Mp3WithYear("2001")}, {"A/a1.mp3"},
      {"A/Older/"}, {"A/Older/o.mp3", Mp3WithYear("1999")}, {"Z/"}, {"Z/2.mp3"}, {"Z/1.mp3"}},
     "", {}, "A", "command 112",
     {{"A", {"a1.mp3", "a2.mp3", "< Older >", "< Newer >"}}, {"Z", {"2.mp3", "1.mp3"}}}},
    {"mcd_as_start_folder_sorts_nothing",
     {{"MCD/"}, {"MCD/b.mp3"}, {"MCD/a.mp3"}, {"MCD/Sub/"}, {"MCD/Sub/d.mp3"}, {"MCD/Sub/c.mp3"}},
     "", {}, "MCD", "command 112",
     {{"MCD", {"b.mp3", "a.mp3", "< Sub >"}}, {"MCD/Sub", {"d.mp3", "c.mp3"}}}},
    // Mcd sorts before Zulu in S; the walk skips Mcd's subtree and goes on
    // with Zulu, where a file named mcd is just a file.
    {"mcd_inside_is_skipped_and_the_walk_goes_on",
     {{"S/"}, {"S/b.mp3"}, {"S/a.mp3"}, {"S/Zulu/"}, {"S/Zulu/d.mp3"}, {"S/Zulu/mcd"}, {"S/Zulu/c.mp3"},
      {"S/Mcd/"}, {"S/Mcd/z.mp3"}, {"S/Mcd/y.mp3"}, {"S/Mcd/Deep/"}, {"S/Mcd/Deep/q.mp3"},
      {"S/Mcd/Deep/p.mp3"}},
     "", {}, "S", "command 110",
     {{"S", {"a.mp3", "b.mp3", "< Mcd >", "< Zulu >"}},
      {"S/Zulu", {"c.mp3", "d.mp3", "mcd"}},
      {"S/Mcd", {"z.mp3", "y.mp3", "< Deep >"}},
      {"S/Mcd/Deep", {"q.mp3", "p.mp3"}}}},
    // mcd ends S2's subtree: the walk stops there and T, outside, stays.
    {"mcd_at_the_end_of_the_subtree_ends_the_walk",
     {{"S2/"}, {"S2/f2.mp3"}, {"S2/f1.mp3"}, {"S2/mcd/"}, {"S2/mcd/y.mp3"}, {"S2/mcd/x.mp3"}, {"T/"},
      {"T/k.mp3"}, {"T/j.mp3"}},
     "", {}, "S2", "command 110",
     {{"S2", {"f1.mp3", "f2.mp3", "< mcd >"}}, {"S2/mcd", {"y.mp3", "x.mp3"}}, {"T", {"k.mp3", "j.mp3"}}}},
    // The walk ends on Last, an empty folder and the table's last entry.
    {"root_as_start_folder_covers_everything",
     {{"z.mp3"}, {"Inner/"}, {"Inner/b.mp3"}, {"Inner/a.mp3"}, {"Inner/Deeper/"}, {"Inner/Deeper/d.mp3"},
      {"Inner/Deeper/c.mp3"}, {"Inner/Deeper/Last/"}, {"y.mp3"}},
     "", {}, ".", "command 110",
     {{".", {"y.mp3", "z.mp3", "< Inner >"}}, {"Inner", {"a.mp3", "b.mp3", "< Deeper >"}},
      {"Inner/Deeper", {"c.mp3", "d.mp3", "< Last >"}}}},
    // F was last sorted by name ascending, then a row moved: the batch sorts
    // it ascending again, not descending.
    {"last_sort_ascending_by_name_still_ascending",
     {{"F/"}, {"F/c.mp3"}, {"F/a.mp3"}, {"F/b.mp3"}},
     "select F\ncommand 108\nwait\npick 0\ncommand 107\nrows\n", {"b.mp3", "a.mp3", "c.mp3"}, "F",
     "command 110",
     {{"F", {"a.mp3", "b.mp3", "c.mp3"}}}},
};

class BatchSortTest : public ReorderTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchSortTest, FoldersFollowTheRules) {
  const BatchCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Fill(c.fill));
  std::string script = std::string(c.before) + "select " + c.start + "\n" + c.command + "\nwait\ntree\nrows\nmenu\n";
  for (const auto& folder : c.folders) script += std::string("select ") + folder.first + "\nrows\n";
  const ScriptResult run = Run(script);

  std::vector<Names> lists = PrintedLists(run, false);
  if (!c.beforeRows.empty()) {
    ASSERT_FALSE(lists.empty()) << run.describe();
    ASSERT_EQ(lists.front(), c.beforeRows);
    lists.erase(lists.begin());
  }
  ASSERT_EQ(lists.size(), c.folders.size() + 1) << run.describe();
  // At the end the start folder is selected and listed, and the program idle.
  const std::string start = c.start;
  EXPECT_EQ(SelectedNode(run), start == "." ? Root() : start.substr(start.rfind('/') + 1));
  EXPECT_EQ(lists[0], c.folders.front().second) << "the start folder's list";
  EXPECT_EQ(MenuState(run, 100), "enabled");
  EXPECT_EQ(MenuState(run, 122), "greyed");
  for (size_t i = 0; i < c.folders.size(); ++i) EXPECT_EQ(lists[i + 1], c.folders[i].second) << c.folders[i].first;
}

INSTANTIATE_TEST_SUITE_P(Drives, BatchSortTest, ::testing::ValuesIn(kBatchCases),
                         [](const ::testing::TestParamInfo<BatchCase>& info) { return info.param.name; });

// ---- Abort

TEST_F(ReorderTest, AbortedSortKeepsItsExchangesAndEndsIdle) {
  ASSERT_NO_FATAL_FAILURE(Fill({{"e"}, {"d"}, {"c"}, {"b"}, {"a"}}));
  const ScriptResult run = Run(
      "abort-after 3\ncommand 108\nwait\nrows\nmenu\n"
      // The abort is over: a batch sorts the folder whole.
      "command 110\nwait\nrows\n");
  const std::vector<Names> lists = PrintedLists(run, false);
  ASSERT_EQ(lists.size(), 2u) << run.describe();
  // The first pass compares from the end: (b, a), (c, a), (d, a), each an
  // exchange; it stops before the fourth comparison, which would move a first.
  EXPECT_EQ(lists[0], (Names{"e", "a", "d", "c", "b"}));
  EXPECT_EQ(lists[1], (Names{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(MenuState(run, 122), "greyed");
  EXPECT_EQ(MenuState(run, 100), "enabled");
  EXPECT_EQ(MenuState(run, 108), "enabled");
}

// Batch by name leaves a folder whose first entry is a folder as the user
// ordered it (its albums are still sorted); the option sorts it too.
TEST_F(ReorderTest, BatchByNameSortsFoldersOfFoldersOnlyWhenAsked) {
  ASSERT_NO_FATAL_FAILURE(Fill({{"Albums/"}, {"Albums/Zed/"}, {"Albums/Zed/b.mp3"}, {"Albums/Zed/a.mp3"},
                                {"Albums/Abba/"}, {"Albums/Abba/y.mp3"}, {"Albums/Abba/x.mp3"}}));
  const struct {
    const char* option;
    Names albums;
  } cases[] = {
      {"", {"< Zed >", "< Abba >"}},
      {"set folders-of-folders off\n", {"< Zed >", "< Abba >"}},
      {"set folders-of-folders on\n", {"< Abba >", "< Zed >"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    const ScriptResult run =
        Run(std::string(c.option) + "select Albums\ncommand 110\nwait\nrows\nselect Albums/Zed\nrows\nstatus\n");
    const std::vector<Names> lists = PrintedLists(run, false);
    ASSERT_EQ(lists.size(), 2u) << run.describe();
    EXPECT_EQ(lists[0], c.albums) << run.describe();
    EXPECT_EQ(lists[1], (Names{"a.mp3", "b.mp3"})) << "the albums are sorted either way";
  }
}

TEST_F(ReorderTest, AbortedBatchSortsNoLaterFolder) {
  // S (3 rows, 3 comparisons) is sorted whole; A (4 rows) is stopped after
  // 2 comparisons; B and C, after A, are neither sorted nor made current.
  ASSERT_NO_FATAL_FAILURE(Fill({{"S/"}, {"S/x.mp3"}, {"S/B/"}, {"S/B/z.mp3"}, {"S/B/y.mp3"}, {"S/B/C/"},
                                {"S/B/C/2.mp3"}, {"S/B/C/1.mp3"}, {"S/A/"}, {"S/A/d.mp3"}, {"S/A/c.mp3"},
                                {"S/A/b.mp3"}, {"S/A/a.mp3"}}));
  const ScriptResult run = Run(
      "select S\nabort-after 5\ncommand 110\nwait\ntree\nrows\nmenu\n"
      "select S/A\nrows\nselect S/B\nrows\nselect S/B/C\nrows\n"
      // The abort is over: a sort runs whole.
      "select S/B\ncommand 108\nwait\nrows\n");
  const std::vector<Names> lists = PrintedLists(run, false);
  ASSERT_EQ(lists.size(), 5u) << run.describe();
  EXPECT_EQ(lists[4], (Names{"y.mp3", "z.mp3", "< C >"}));
  EXPECT_EQ(lists[0], (Names{"x.mp3", "< A >", "< B >"}));
  EXPECT_EQ(lists[1], (Names{"d.mp3", "a.mp3", "c.mp3", "b.mp3"}));
  EXPECT_EQ(lists[2], (Names{"z.mp3", "y.mp3", "< C >"}));
  EXPECT_EQ(lists[3], (Names{"2.mp3", "1.mp3"}));
  // The tree as the user left it: S selected again and still closed, A
  // not opened by its sort; selecting C would have opened B.
  std::vector<std::string> shown;
  for (const TreeNode& node : treeNodes(run)) {
    shown.push_back(std::to_string(node.depth) + " " + node.text + " " + node.flags);
    if (shown.size() == 5) break;
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"0 " + Root() + " e", "1 S s", "2 A -", "2 B -", "3 C -"}));
  EXPECT_EQ(MenuState(run, 122), "greyed");
  EXPECT_EQ(MenuState(run, 110), "enabled");
}

}  // namespace
}  // namespace qelvo::test
