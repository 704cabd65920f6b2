// What the core tells the window, as the recording double behind the
// widgets port sees it: the menu's states, the status bar's parts, the
// folder tree's items.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/command_guards.h"
#include "app/command_table.h"
#include "app/main_window.h"
#include "app/menu_state.h"
#include "app/workers/sort_outcome.h"
#include "frontends/script/script_state.h"
#include "model/app_state.h"
#include "model/entry_table.h"
#include "ops/sort_keys.h"
#include "platform/name_codec.h"
#include "support/in_process.h"
#include "support/recording_widgets.h"

namespace fs = std::filesystem;

namespace {

// Every row's ENABLED column, read from the rows themselves.
struct RowGuard {
  int32_t id;
  bool (*enabled)();
};
const RowGuard kRowGuards[] = {
#define COMMAND(id, name, text, key, enabled, ...) {id, enabled},
#include "app/command_rows.inc"
#undef COMMAND
};

std::string Quoted(const char16_t* text) { return "\"" + EncodeName(std::u16string_view(text)) + "\""; }

// The window as the script front end starts it, then recorded.
class MenuCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetApplicationState();
    ResetScriptWindow();
    window.clientWidth = 800;
    window.clientHeight = 600;
    OnCreateMainWindow();
    OnShowMainWindow();
  }
  void TearDown() override {
    SetBusy(0);
    ResetApplicationState();
  }
  // What the menu should be told now: each row once, by its own guard, then a redraw.
  static std::vector<std::string> Expected() {
    std::vector<std::string> lines;
    for (const RowGuard& row : kRowGuards)
      lines.push_back("MenuSetEnabled " + std::to_string(row.id) + (row.enabled() ? " 1" : " 0"));
    std::sort(lines.begin(), lines.end());
    lines.push_back("MenuRedraw");
    return lines;
  }
  // The calls since the last look, the menu's sorted, the redraw last.
  static std::vector<std::string> Told() {
    std::vector<std::string> calls = RecordedCalls();
    ClearRecordedCalls();
    std::vector<std::string> menu;
    for (const std::string& line : calls) {
      if (line.rfind("MenuSetEnabled ", 0) == 0) menu.push_back(line);
      else if (line != "MenuRedraw") ADD_FAILURE() << "not a menu call: " << line;
    }
    std::sort(menu.begin(), menu.end());
    if (!calls.empty() && calls.back() == "MenuRedraw") menu.push_back("MenuRedraw");
    else ADD_FAILURE() << "the menu is not redrawn last";
    return menu;
  }
};

TEST_F(MenuCalls, EveryRowIsToldOnceByItsOwnGuardIdleBusyAndPastTheAbort) {
  RecordingWidgets recording;
  struct Step {
    const char* what;
    void (*run)();
  } const steps[] = {
      {"idle", [] { UpdateMenuState(); }},
      {"busy", [] { SetBusy(1); }},
      {"busy, past the point of abort", [] { DisableAbortItems(); }},
      {"idle again", [] { SetBusy(0); }},
  };
  std::map<std::string, std::vector<std::string>> told;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run();
    told[step.what] = Told();
    EXPECT_EQ(told[step.what], Expected());
  }
  // The states differ where they should: Open greys while busy, Abort only while it can stop.
  const auto has = [&](const char* step, const std::string& line) {
    const auto& lines = told[step];
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  const std::string open = std::to_string(kCommandOpen), abort = std::to_string(kCommandAbort);
  EXPECT_TRUE(has("idle", "MenuSetEnabled " + open + " 1"));
  EXPECT_TRUE(has("busy", "MenuSetEnabled " + open + " 0"));
  EXPECT_TRUE(has("idle", "MenuSetEnabled " + abort + " 0"));
  EXPECT_TRUE(has("busy", "MenuSetEnabled " + abort + " 1"));
  EXPECT_TRUE(has("busy, past the point of abort", "MenuSetEnabled " + abort + " 0"));
}

// A tree on the machine's own disk, loaded and sorted through the script front end.
class WindowCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qelvo-calls-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    // Siblings out of order and folders at three depths, so that pre-order
    // differs from the order of depths and from the order of names.
    for (const char* folder : {"c", "a/z", "a/y/deep", "a/x", "b", "b/only"}) fs::create_directories(root / folder);
    for (const char* file : {"c/2.mp3", "c/1.mp3", "a/x/t.mp3", "top.mp3"}) {
      const int fd = ::open((root / file).c_str(), O_CREAT | O_WRONLY, 0644);
      ASSERT_GE(fd, 0);
      ::close(fd);
    }
  }
  void TearDown() override { fs::remove_all(root); }
  InProcessRun Run(const std::string& more) {
    return RunScriptInProcess("launch " + root.string() + "\nwait\n" + more);
  }
  fs::path root;
};

TEST_F(WindowCalls, TheLoadInsertsEveryFolderOfTheTableInPreOrderUnderItsParent) {
  RecordingWidgets recording;
  const InProcessRun run = Run("");
  ASSERT_EQ(run.status, 0) << run.Text();
  ASSERT_GT(entryCount, 0);
  // The last rebuild: the inserts after the last TreeDeleteAll.
  const std::vector<std::string> calls = RecordedCalls();
  const auto cleared = std::find(calls.rbegin(), calls.rend(), "TreeDeleteAll");
  ASSERT_NE(cleared, calls.rend()) << "the tree was never emptied before it was filled";
  std::vector<std::string> inserts;
  for (auto at = cleared.base(); at != calls.end(); ++at)
    if (at->rfind("TreeInsert ", 0) == 0) inserts.push_back(*at);

  std::vector<std::string> expected;
  std::map<int32_t, int32_t> itemOf;  // entry -> its item's number in the order of insertion
  for (int32_t i = 0; i < entryCount; ++i) {
    const Entry* entry = EntryTable[i];
    if (!entry->isFolder) continue;
    const int32_t item = static_cast<int32_t>(itemOf.size()) + 1;
    itemOf[i] = item;
    const std::string parent = entry->parent < 0 ? "null" : "t" + std::to_string(itemOf.at(entry->parent));
    expected.push_back("TreeInsert " + parent + " " + Quoted(entry->name) + " " + std::to_string(i) + " -> t" +
                       std::to_string(item));
  }
  EXPECT_EQ(itemOf.size(), 9u);  // the root and its eight folders
  EXPECT_EQ(inserts, expected);
}

// A sort changes only the order of the folders: the tree's items are put in
// the table's order, none made again, each folder keeping the state the tree
// showed before. The second sort by name reverses the first; the batch sort
// comes last.
TEST_F(WindowCalls, SortsArrangeTheItemsThereAreInTheTablesOrder) {
  RecordingWidgets recording;
  const InProcessRun run = Run("tree\ncommand 108\nwait\ntree\ncommand 108\nwait\ntree\ncommand 110\nwait\ntree\n");
  ASSERT_EQ(run.status, 0) << run.Text();
  const std::vector<std::string> calls = RecordedCalls();
  const auto lastInsert = std::find_if(calls.rbegin(), calls.rend(),
                                       [](const std::string& call) { return call.rfind("TreeInsert ", 0) == 0; });
  ASSERT_NE(lastInsert, calls.rend());
  std::vector<std::string> arranged;
  for (auto at = lastInsert.base(); at != calls.end(); ++at) {
    EXPECT_NE(*at, "TreeDeleteAll") << "the tree was emptied after the load";
    if (at->rfind("TreeArrange ", 0) == 0) arranged.push_back(*at);
  }
  ASSERT_GE(arranged.size(), 2u);
  std::string params;
  std::vector<std::pair<int32_t, std::string>> folders;  // depth and name, in the table's order
  for (int32_t i = 0; i < entryCount; ++i) {
    if (!EntryTable[i]->isFolder) continue;
    params += (params.empty() ? "" : " ") + std::to_string(i);
    int32_t depth = 0;
    for (int32_t up = EntryTable[i]->parent; up >= 0; up = EntryTable[up]->parent) ++depth;
    folders.push_back({depth, i == 0 ? root.string() : EncodeName(std::u16string_view(EntryTable[i]->name))});
  }
  const std::string& last = arranged.back();
  EXPECT_EQ(last.substr(last.rfind('[')), "[" + params + "]");
  for (const std::string& each : arranged) {
    const std::string items = each.substr(each.find('[') + 1, each.find(']') - each.find('[') - 1);
    EXPECT_EQ(std::count(items.begin(), items.end(), ' ') + 1, static_cast<long>(folders.size())) << each;
    EXPECT_EQ(each.find("t?"), std::string::npos) << "an item the tree never gave: " << each;
  }

  const std::vector<std::vector<std::string>> nodes = run.Records("node");
  ASSERT_EQ(nodes.size(), 4 * folders.size());
  std::map<std::string, std::string> before;  // flags by name
  for (size_t n = 0; n < folders.size(); ++n) before[nodes[n][2]] = nodes[n][3];
  for (size_t n = 0; n < folders.size(); ++n) {
    const std::vector<std::string>& node = nodes[3 * folders.size() + n];
    EXPECT_EQ(node[1], std::to_string(folders[n].first)) << node[2];
    EXPECT_EQ(node[2], folders[n].second);
    EXPECT_EQ(node[3], before[node[2]]) << node[2];
  }
  const auto tree = [&](size_t k) {
    return std::vector<std::vector<std::string>>(nodes.begin() + k * folders.size(),
                                                 nodes.begin() + (k + 1) * folders.size());
  };
  EXPECT_NE(tree(1), tree(2)) << "the sorts changed no order: the fixture shows nothing";
}

// The double passes every call on with its arguments: what the script's
// window shows is the same through it, and the calls are there.
TEST_F(WindowCalls, TheRecorderChangesNothingTheWindowShows) {
  const std::string script =
      "tree\nrows\nstatus\nmenu\nlayout\nselect a\nrows\ncommand 108\nwait\nresize 640 480\nlayout\n"
      "pick 0\ncommand 107\nrows\ntree\nstatus\nmenu\n";
  const WidgetServices* before = widgetServices;
  const InProcessRun plain = Run(script);
  ASSERT_EQ(plain.status, 0) << plain.Text();
  InProcessRun recorded;
  std::vector<std::string> calls;
  {
    RecordingWidgets recording;
    recorded = Run(script);
    calls = RecordedCalls();
  }
  ASSERT_EQ(recorded.status, 0) << recorded.Text();
  // Only the temporary folder's name may differ between the runs: the same folder here.
  EXPECT_EQ(recorded.lines, plain.lines);
  std::set<std::string> names;
  for (const std::string& line : calls) names.insert(line.substr(0, line.find(' ')));
  for (const char* name : {"CreateStatusBar", "TreeInsert", "TreeSelect", "ListInsertRow", "ListSetText",
                           "StatusSetText", "StatusSetParts", "MoveTree", "MoveList", "ProgressCreate",
                           "ProgressDestroy", "MenuSetEnabled", "StartDetachedWorker", "PostLoadMessage"})
    EXPECT_EQ(names.count(name), 1u) << name;
  EXPECT_EQ(widgetServices, before) << "the table wrapped is not back";
}

TEST(WidgetTable, ANullTableIsRefused) {
  EXPECT_DEATH(InstallWidgets(nullptr), "no table");
}

TEST_F(WindowCalls, AFolderSortsOutcomeStaysInTheFirstStatusPart) {
  struct Case {
    int32_t command, key;
  } const cases[] = {{kCommandSortByName, kSortByName}, {kCommandSortByYear, kSortByYear}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    RecordingWidgets recording;
    const InProcessRun run = Run("command " + std::to_string(c.command) + "\nwait\n");
    ASSERT_EQ(run.status, 0) << run.Text();
    ASSERT_GT(entryCount, 0);
    int32_t children = 0;
    for (int32_t i = 1; i < entryCount; ++i) children += EntryTable[i]->parent == 0;
    ASSERT_EQ(children, 4);  // a, b, c and top.mp3
    char16_t outcome[kMaxPath];
    DescribeFolderSort(c.key, EntryTable[0]->sortState, children, 0, outcome);
    const std::string shown = Quoted(outcome);

    const std::vector<std::string> first = RecordedCalls("StatusSetText 0");
    const std::vector<std::string> second = RecordedCalls("StatusSetText 1");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), "StatusSetText 0 " + shown) << "the outcome is not what the first part shows last";
    EXPECT_EQ(std::count(first.begin(), first.end(), "StatusSetText 0 " + shown), 1);
    for (const std::string& line : second) EXPECT_NE(line, "StatusSetText 1 " + shown);
    // The sort's own status came first, while the menu was greyed.
    const std::vector<std::string> calls = RecordedCalls();
    const auto told = std::find(calls.begin(), calls.end(), "StatusSetText 0 " + shown);
    const auto idle = std::find(told, calls.end(), "MenuSetEnabled " + std::to_string(kCommandOpen) + " 1");
    EXPECT_NE(idle, calls.end()) << "the window is not idle after the outcome";
  }
}

}  // namespace
