// Reordering inside the test process: the name keys and file comparison,
// sortState, aborts and batches, and the table itself after every change
// (pre-order with sound parent links, every entry still there once).
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/app_state.h"
#include "model/entry_table.h"
#include "platform/name_codec.h"
#include "app/workers/sort_worker.h"
#include "support/in_process.h"
#include "support/table_check.h"
#include "app/view/folder_tree.h"
#include "app/view/layout.h"
#include "frontends/script/script_state.h"

namespace fs = std::filesystem;

namespace {

std::string Key(const std::u16string& name) {
  char16_t key[kMaxName];
  NameSortKey(name.c_str(), key);
  return EncodeName(key);
}

TEST(NameSortKey, DropsOneLeadingArticleWhenSomethingFollows) {
  const struct {
    std::u16string name;
    std::string key;
  } cases[] = {
      {u"The End", "End"},       {u"THE END", "END"},  {u"tHe x", "x"},
      {u"A Tribe", "Tribe"},     {u"a b", "b"},        {u"Theater", "Theater"},
      {u"the ", "the "},         {u"a ", "a "},        {u"The", "The"},
      {u"A", "A"},               {u"Then", "Then"},    {u"An Ode", "An Ode"},
      {u"The A Team", "A Team"},  // one article at most
      {u"A The End", "The End"},  {u"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Key(c.name), c.key) << EncodeName(c.name);
}

int Sign(int value) { return (value > 0) - (value < 0); }

TEST(CompareFileNames, SecondCharacterHyphenGetsALeadingZero) {
  const struct {
    std::u16string a, b;
    int sign;
  } cases[] = {
      {u"1-a.mp3", u"10-b.mp3", -1},  // 01-a.mp3 against 10-b.mp3
      {u"1-a.mp3", u"01-a.mp3", 0},   // the same once the "0" is in front
      {u"z-a.mp3", u"1.mp3", -1},     // any first character: 0z-a.mp3
      {u"1-", u"01-", 1},             // two characters: no "0"
      {u"12-a.mp3", u"012-a.mp3", 1}, // the hyphen is third: no "0"
      {u"The a.mp3", u"b.mp3", 1},    // no article is removed from files
      {u"b.mp3", u"b.mp3", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareFileNames(c.a.c_str(), c.b.c_str())), c.sign)
        << EncodeName(c.a) << " / " << EncodeName(c.b);
    EXPECT_EQ(Sign(CompareFileNames(c.b.c_str(), c.a.c_str())), -c.sign)
        << EncodeName(c.b) << " / " << EncodeName(c.a);
  }
}

std::string Mp3WithYear(const std::string& year) {
  const std::string data = std::string(1, '\0') + year;
  const std::string frame = "TYER" + std::string{0, 0, 0, static_cast<char>(data.size())} +
                            std::string(2, '\0') + data;
  return "ID3" + std::string{3, 0, 0, 0, 0, 0, static_cast<char>(frame.size())} + frame +
         std::string(100, '\x55');
}

// A folder under /tmp loaded through the script front end. Its listing order
// is the file system's own, so the tests state what does not depend on it.
class ReorderLogic : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qelvo-reorder-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  // "x/" a folder, "x" an empty file, "x=YEAR" an MP3 with that year.
  void Make(const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
      if (entry.back() == '/') {
        fs::create_directories(root_ / entry);
        continue;
      }
      const size_t equals = entry.find('=');
      std::ofstream file(root_ / entry.substr(0, equals), std::ios::binary);
      if (equals != std::string::npos) file << Mp3WithYear(entry.substr(equals + 1));
    }
  }

  InProcessRun Run(const std::string& script) {
    InProcessRun run = RunScriptInProcess("launch " + root_.string() + "\nwait\n" + script);
    EXPECT_EQ(run.status, 0) << run.Text();
    return run;
  }

  // Loads again for every step and runs the steps up to it, so that the
  // table can be looked at after each one. check gets the step's number.
  void AfterEachStep(const std::string& before, const std::vector<std::string>& steps,
                     const std::function<void(size_t, const InProcessRun&)>& check) {
    Run("");
    const std::vector<std::u16string> loaded = SortedEntryPaths();
    std::string script = before;
    for (size_t k = 0; k < steps.size(); ++k) {
      script += steps[k] + "\nwait\n";
      const InProcessRun run = Run(script + "rows\n");
      SCOPED_TRACE("after step " + std::to_string(k) + ": " + steps[k]);
      EXPECT_EQ(CheckTableInvariants(), "");
      EXPECT_EQ(SortedEntryPaths(), loaded);
      EXPECT_EQ(busy, 0);
      check(k, run);
    }
  }

  fs::path root_;
};

// The entry at a '/'-separated path below the root; "" is the root.
int32_t Find(const std::string& path) {
  int32_t at = 0;
  std::string rest = path;
  while (at >= 0 && !rest.empty()) {
    const size_t slash = rest.find('/');
    const std::u16string name = DecodeName(rest.substr(0, slash));
    rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
    int32_t found = -1;
    for (int32_t i = at + 1; i < SubtreeEnd(at); ++i)
      if (EntryTable[i]->parent == at && name == EntryTable[i]->name) found = i;
    at = found;
  }
  return at;
}

std::vector<std::string> Children(int32_t folder) {
  std::vector<std::string> names;
  for (int32_t i = folder + 1; i < SubtreeEnd(folder); ++i)
    if (EntryTable[i]->parent == folder) names.push_back(EncodeName(EntryTable[i]->name));
  return names;
}

std::vector<std::string> RowTexts(const InProcessRun& run) {
  std::vector<std::string> texts;
  for (const auto& row : run.Records("row")) texts.push_back(row[2]);
  return texts;
}

using Order = std::vector<std::string>;

TEST_F(ReorderLogic, SortStateFollowsTheTransitionTable) {
  // One file and four folders of distinct names and years (Cat has none):
  // every order below is fixed by the rules alone.
  Make({"x.mp3", "Apple/", "Apple/t.mp3=2001", "Bear/", "Bear/t.mp3=1999", "Cat/", "Dog/",
        "Dog/t.mp3=2005"});
  const Order nameUp = {"x.mp3", "< Apple >", "< Bear >", "< Cat >", "< Dog >"};
  const Order nameDown = {"x.mp3", "< Dog >", "< Cat >", "< Bear >", "< Apple >"};
  const Order yearUp = {"x.mp3", "< Bear >", "< Apple >", "< Dog >", "< Cat >"};
  const Order yearDown = {"x.mp3", "< Dog >", "< Apple >", "< Bear >", "< Cat >"};
  struct Step {
    const char* how;
    int32_t state;  // afterwards
    const Order* rows;
  };
  const std::vector<std::vector<Step>> sequences = {
      {{"command 108", 4, &nameUp},      // 0 -> 4
       {"click-column 0", 5, &nameDown}, // 4 -> 5
       {"command 109", 6, &yearUp},      // 5 -> 6
       {"click-column 1", 7, &yearDown}, // 6 -> 7
       {"command 109", 6, &yearUp},      // 7 -> 6
       {"command 109", 7, &yearDown},
       {"command 108", 4, &nameUp},      // 7 -> 4
       {"command 109", 6, &yearUp},      // 4 -> 6
       {"command 108", 4, &nameUp},      // 6 -> 4
       {"command 108", 5, &nameDown},
       {"command 108", 4, &nameUp}},     // 5 -> 4
      {{"click-column 1", 6, &yearUp}},  // 0 -> 6
  };
  for (const std::vector<Step>& steps : sequences) {
    std::vector<std::string> lines;
    for (const Step& step : steps) lines.push_back(step.how);
    AfterEachStep("", lines, [&](size_t k, const InProcessRun& run) {
      EXPECT_EQ(EntryTable[0]->sortState, steps[k].state);
      EXPECT_EQ(RowTexts(run), *steps[k].rows) << run.Text();
    });
  }
}

// Every sort says in status part 0 what it did, until the next action:
// which sort, its direction, and how many items or folders.
TEST_F(ReorderLogic, EverySortSaysWhatItDid) {
  Make({"e", "d", "c", "b", "a", "Y/", "Y/t.mp3=1990", "Y/s.mp3=1990", "Z/", "Z/t.mp3=1980"});
  const struct {
    const char* script;
    const char* outcome;
  } cases[] = {
      {"command 108", "名前順にソートしました：7 項目"},
      {"command 108\nwait\ncommand 108", "名前の逆順にソートしました：7 項目"},
      {"command 109", "年順にソートしました：7 項目"},
      {"command 124", "トラック番号順にソートしました：7 項目"},
      {"command 125", "更新日時順にソートしました：7 項目"},
      {"command 126", "ランダムな順に並べ替えました：7 項目"},
      {"command 111", "2 個のフォルダを年順にソートしました"},   // the root and Y: Z has one file
      {"command 112", "2 個のフォルダを名前順と年順にソートしました"},
      {"select Z\ncommand 111", "ソートしたフォルダはありません"},
      {"abort-after 2\ncommand 108", "ソートを中止しました（並び順は途中までです）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const InProcessRun run = Run(std::string(c.script) + "\nwait\nstatus\n");
    std::string shown;
    for (const auto& record : run.Records("status"))
      if (record[1] == "0") shown = record.size() > 2 ? record[2] : "";
    EXPECT_EQ(shown, c.outcome) << run.Text();
  }
}

TEST_F(ReorderLogic, AbortGivesThePreviousSortStateBack) {
  Make({"e", "d", "c", "b", "a", "Y/", "Y/t.mp3=1990", "Z/", "Z/t.mp3=1980"});
  const struct {
    const char* first;  // a complete sort
    const char* aborted;
    int32_t state;
  } cases[] = {
      {"command 109", "command 108", 6},
      {"command 108", "command 109", 4},
      {"command 108", "command 108", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + ", then " + c.aborted + " aborted");
    AfterEachStep(std::string(c.first) + "\nwait\nabort-after 2\n", {std::string(c.aborted) + "\nwait\nmenu"},
                  [&](size_t, const InProcessRun& run) {
                    EXPECT_EQ(EntryTable[0]->sortState, c.state);
                    std::map<std::string, std::string> menu;
                    for (const auto& record : run.Records("menu")) menu[record[1]] = record[2];
                    EXPECT_EQ(menu["122"], "greyed");
                    EXPECT_EQ(menu["108"], "enabled");
                  });
  }
}

TEST_F(ReorderLogic, FolderWithFewerThanTwoRowsIsLeftAlone) {
  Make({"One/", "One/only.mp3=2000", "Empty/"});
  const InProcessRun run = Run(
      "select One\npick 0\nstatus\ncommand 108\nwait\nclick-column 1\nwait\nrows\nstatus\n"
      "select Empty\ncommand 109\nwait\nclick-column 0\nwait\n");
  // No sort ran: no state, and the selection survives (a refill would clear it).
  EXPECT_EQ(EntryTable[Find("One")]->sortState, 0);
  EXPECT_EQ(EntryTable[Find("Empty")]->sortState, 0);
  const auto rows = run.Records("row");
  ASSERT_EQ(rows.size(), 1u) << run.Text();
  EXPECT_EQ(rows[0][4], "sf");
  const auto status = run.Records("status");
  ASSERT_EQ(status.size(), 4u) << run.Text();
  EXPECT_EQ(status[2], status[0]);
  EXPECT_EQ(status[3], status[1]);
}

TEST_F(ReorderLogic, MovedFolderTakesItsSubtreeYearAndSortState) {
  Make({"a.txt", "b.txt", "c.txt", "Box/", "Box/in.mp3=1999", "Box/2.mp3=1999", "Box/Sub/", "Box/Sub/deep"});
  // Box is sorted (sortState 4), then moved up and down between the files
  // alone and in company.
  const InProcessRun loaded = Run("rows\n");
  const Order rows = RowTexts(loaded);
  const int box = static_cast<int>(std::find(rows.begin(), rows.end(), "< Box >") - rows.begin());
  ASSERT_LT(box, 4) << loaded.Text();
  const std::string at = std::to_string(box);
  std::vector<std::string> steps;
  for (int k = 0; k < 3; ++k) steps.push_back("command 106");
  for (int k = 0; k < 3; ++k) steps.push_back("command 107");
  steps.push_back("pick 0 2 3\ncommand 107");
  steps.push_back("pick 1 2 3\ncommand 106");
  steps.push_back("pick 0 1 2 3\ncommand 107");
  const Order boxChildren = {"2.mp3", "in.mp3", "Sub"};  // files first
  AfterEachStep("select Box\ncommand 108\nwait\nselect .\npick " + at + "\n", steps,
                [&](size_t, const InProcessRun& run) {
                  const int32_t moved = Find("Box");
                  ASSERT_GT(moved, 0) << run.Text();
                  EXPECT_EQ(EntryTable[moved]->sortState, 4);
                  EXPECT_EQ(std::u16string(EntryTable[moved]->year), u"1999");
                  EXPECT_EQ(Children(moved), boxChildren);
                  EXPECT_EQ(Children(Find("Box/Sub")), Order{"deep"});
                  // The list shows the table's order.
                  Order shown;
                  for (const std::string& child : Children(0))
                    shown.push_back(EntryTable[Find(child)]->isFolder ? "< " + child + " >" : child);
                  EXPECT_EQ(RowTexts(run), shown);
                });
}

TEST_F(ReorderLogic, BatchLeavesEachFolderItsSortState) {
  // The root and OnlyFolders begin with a folder whatever the listing order;
  // OnlyFiles, P and Q with a file. OnlyFiles and mcd were sorted by name
  // before the batch.
  Make({"OnlyFiles/", "OnlyFiles/b.mp3", "OnlyFiles/a.mp3", "OnlyFolders/", "OnlyFolders/P/",
        "OnlyFolders/P/2", "OnlyFolders/P/1", "OnlyFolders/Q/", "OnlyFolders/Q/2", "OnlyFolders/Q/1",
        "Single/", "Single/one.mp3", "Empty/", "mcd/", "mcd/y.mp3", "mcd/x.mp3", "mcd/Inner/",
        "mcd/Inner/2", "mcd/Inner/1"});
  const std::vector<std::string> folders = {"",       "OnlyFiles", "OnlyFolders", "OnlyFolders/P",
                                            "OnlyFolders/Q", "Single", "Empty", "mcd", "mcd/Inner"};
  const struct {
    const char* command;
    std::vector<int32_t> states;  // in the order of folders
  } cases[] = {
      {"command 110", {0, 4, 0, 4, 4, 0, 0, 4, 0}},
      {"command 111", {6, 6, 6, 6, 6, 0, 0, 4, 0}},
      {"command 112", {6, 6, 6, 6, 6, 0, 0, 4, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    AfterEachStep("select OnlyFiles\ncommand 108\nwait\nselect mcd\ncommand 108\nwait\nselect .\n",
                  {c.command}, [&](size_t, const InProcessRun& run) {
                    for (size_t i = 0; i < folders.size(); ++i) {
                      const int32_t folder = Find(folders[i]);
                      ASSERT_GE(folder, 0) << folders[i];
                      EXPECT_EQ(EntryTable[folder]->sortState, c.states[i]) << "/" << folders[i];
                    }
                    EXPECT_EQ(selectedFolder, 0);
                    EXPECT_EQ(RowTexts(run).size(), 5u) << "the root is listed again";
                  });
  }
}

TEST_F(ReorderLogic, BatchWithoutASelectedFolderDoesNothing) {
  // Nothing loaded: no folder is selected.
  const InProcessRun run = RunScriptInProcess("command 110\nwait\ncommand 112\nwait\nmenu\n");
  EXPECT_EQ(run.status, 0) << run.Text();
  EXPECT_EQ(entryCount, 0);
  std::map<std::string, std::string> menu;
  for (const auto& record : run.Records("menu")) menu[record[1]] = record[2];
  EXPECT_EQ(menu["110"], "enabled");
  EXPECT_EQ(menu["122"], "greyed");
}

TEST_F(ReorderLogic, LargeFolderSortsWhole) {
  // 400 rows: 79,800 comparisons, more than a 16-bit progress range holds.
  for (int i = 0; i < 400; ++i) {
    const std::string name = root_.string() + "/" + std::to_string(i * 7919 % 400) + "-t.mp3";
    ::close(::open(name.c_str(), O_CREAT | O_WRONLY, 0644));
  }
  AfterEachStep("", {"command 108"}, [&](size_t, const InProcessRun&) {
    EXPECT_EQ(EntryTable[0]->sortState, 4);
    ASSERT_EQ(entryCount, 401);
    for (int32_t i = 2; i < entryCount; ++i)
      EXPECT_LE(CompareFileNames(EntryTable[i - 1]->name, EntryTable[i]->name), 0) << "at " << i;
  });
}

// A folder a sort has just left in order, and sorted again in the other
// direction, then back: each sort starts from a folder in one order, with
// two files whose comparison copies are the same ("01-a.mp3") side by side.
TEST_F(ReorderLogic, FolderInOneOrderSortsBothWays) {
  Make({"2.mp3", "10.mp3", "1-a.mp3", "01-a.mp3", "b 3.mp3", "b 20.mp3", "c.mp3"});
  struct Case {
    const char* numbers;
    Order up;  // "01-a" for either of the two files that compare the same
  };
  const std::vector<Case> cases = {
      {"off", {"01-a", "01-a", "10.mp3", "2.mp3", "b 20.mp3", "b 3.mp3", "c.mp3"}},
      {"on", {"01-a", "01-a", "2.mp3", "10.mp3", "b 3.mp3", "b 20.mp3", "c.mp3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("numbers ") + c.numbers);
    const Order down(c.up.rbegin(), c.up.rend());
    AfterEachStep(std::string("set numbers ") + c.numbers + "\n", {"command 108", "command 108", "command 108", "command 108"},
                  [&](size_t k, const InProcessRun& run) {
                    Order rows = RowTexts(run);
                    for (std::string& row : rows)
                      if (row == "1-a.mp3" || row == "01-a.mp3") row = "01-a";
                    EXPECT_EQ(rows, k % 2 == 0 ? c.up : down) << run.Text();
                    EXPECT_EQ(EntryTable[0]->sortState, k % 2 == 0 ? 4 : 5);
                  });
  }
}

TEST(SortProgress, RangeIsTheComparisonCount) {
  // The sort runs on this thread, so its bar stays to be looked at. From 363
  // rows the count needs more than 16 bits, from 46,342 rows its product
  // more than 31; from 65,537 rows the count itself does, and the range is
  // the largest a bar holds.
  const struct {
    int32_t rows;
    int32_t abortAfter;  // 0: the sort runs whole
  } cases[] = {{2, 0}, {400, 0}, {46342, 1}, {65537, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows");
    RunScriptInProcess("");
    std::vector<TableRow> table = {{u"R", 1, -1}};
    for (int32_t i = 0; i < c.rows; ++i) table.push_back({u"f" + DecodeName(std::to_string(c.rows - i)), 0, 0});
    FillTable(table);
    RebuildTree(0, 0);
    if (c.abortAfter > 0) ArmAbortAfter(c.abortAfter);
    SortWorker(kSortByName);
    HandOverPendingSteps();  // what the bar shows, brought up to date
    const int64_t comparisons = int64_t{c.rows} * (c.rows - 1) / 2;
    const MemoryProgressBar* bar = nullptr;
    for (const MemoryProgressBar& each : window.bars)
      if (each.id == progressBar) bar = &each;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum, 0);
    EXPECT_EQ(bar->maximum, std::min<int64_t>(comparisons, std::numeric_limits<int32_t>::max()));
    EXPECT_EQ(bar->position, c.abortAfter > 0 ? c.abortAfter : comparisons) << "one step a comparison";
    EXPECT_EQ(busy, 0);
    ResetScriptWindow();
  }
}

}  // namespace
