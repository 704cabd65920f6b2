// The portable window logic on the script widgets: layout, menu states,
// tree, list and status bar.
#include <gtest/gtest.h>

#include "model/app_state.h"
#include "model/entry_table.h"
#include "support/in_process.h"
#include "support/table_check.h"
#include "app/commands.h"
#include "app/input.h"
#include "app/view/content_list.h"
#include "app/view/folder_tree.h"
#include "app/view/layout.h"
#include "app/view/status.h"
#include "app/main_window.h"
#include "app/menu_state.h"
#include "frontends/script/script_state.h"

namespace {

// Calls ComputeLayout directly, so no window is needed. With a 22-high status bar the panes get
// 600 - 22 = 578. The widths 0 and 1 pin the degenerate end: the signed results go down to -1 and
// are expected as they come, not clamped to 0.
TEST(Layout, FormulasOnTheWorkedExamples) {
  struct Case {
    uint32_t width, height;
    PaneRect tree, list, progress;
    // Right edges of the two status parts. The second is the full client width in each case; at
    // 800 the first ends at 320, just left of the list's start at 321.
    int32_t edges[2];
  };
  const Case cases[] = {
      {800, 600, {0, 0, 318, 578}, {321, 0, 478, 578}, {189, 582, 126, 18}, {320, 800}},
      {0, 600, {0, 0, -1, 578}, {2, 0, -1, 578}, {-2, 582, -1, 18}, {0, 0}},
      {1, 600, {0, 0, 0, 578}, {3, 0, -1, 578}, {-2, 582, -1, 18}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const WindowLayout layout = ComputeLayout(c.width, c.height, 22, 2);
    // Both arrays hold the panes in the same order, so the index printed on a failure means 0
    // tree, 1 list, 2 progress.
    const PaneRect* got[] = {&layout.tree, &layout.list, &layout.progress};
    const PaneRect* want[] = {&c.tree, &c.list, &c.progress};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(got[i]->x, want[i]->x) << i;
      EXPECT_EQ(got[i]->y, want[i]->y) << i;
      EXPECT_EQ(got[i]->width, want[i]->width) << i;
      EXPECT_EQ(got[i]->height, want[i]->height) << i;
    }
    EXPECT_EQ(layout.statusRightEdges[0], c.edges[0]);
    EXPECT_EQ(layout.statusRightEdges[1], c.edges[1]);
  }
}

TEST(Layout, ResizeMovesThePanesAndColumns) {
  // A list 402 wide has a client area of 400: the name column gets 310, beside
  // the year's 50 and the player's number's 40.
  InProcessRun run = RunScriptInProcess("resize 673 400\nlayout\n");
  std::map<std::string, std::vector<std::string>> layout;
  for (const auto& record : run.Records("layout")) {
    const bool column = record[1] == "column";
    const std::string key = column ? "column" + record[2] : record[1];
    layout[key] = std::vector<std::string>(record.begin() + (column ? 3 : 2), record.end());
  }
  EXPECT_EQ(layout["tree"], (std::vector<std::string>{"0", "0", "268", "378"}));
  EXPECT_EQ(layout["list"], (std::vector<std::string>{"271", "0", "402", "378"}));
  EXPECT_EQ(layout["status"], (std::vector<std::string>{"0", "378", "673", "22"}));
  EXPECT_EQ(layout["column0"], (std::vector<std::string>{"310"}));
  EXPECT_EQ(layout["column1"], (std::vector<std::string>{"50"}));
  EXPECT_EQ(layout["column2"], (std::vector<std::string>{"40"}));
  EXPECT_EQ(layout.count("progress"), 0u);  // no worker, no bar
}

// The status bar's first part is as wide as the tree at least and grows to
// its text, leaving the second part the room its own text needs, or a
// fifth of the width where both do not fit.
TEST(Layout, TheFirstStatusPartFitsItsText) {
  struct Case {
    int32_t width, firstText, secondText;
    int32_t edge;
  } const cases[] = {
      {800, 0, 0, 320},       // nothing measured yet: two fifths, as before
      {800, 200, 150, 320},   // a short text: the part stays as wide as the tree
      {800, 540, 150, 540},   // a long one: the part grows to it
      {800, 700, 150, 650},   // too long for both: the second part keeps its room
      {800, 700, 600, 640},   // neither fits: the counts give way, down to a fifth
      {800, 900, 100, 700},   // the outcome longer than the bar: the counts keep theirs
      {800, 200, 700, 320},   // long counts never make the first part narrower than the tree
      {0, 100, 100, 0},
  };
  for (const Case& c : cases) {
    int32_t edges[2] = {-1, -1};
    ComputeStatusEdges(c.width, c.firstText, c.secondText, edges);
    EXPECT_EQ(edges[0], c.edge) << c.width << " " << c.firstText << " " << c.secondText;
    EXPECT_EQ(edges[1], c.width);
    const WindowLayout layout = ComputeLayout(static_cast<uint32_t>(c.width), 600, 22, 2, c.firstText, c.secondText);
    EXPECT_EQ(layout.statusRightEdges[0], c.edge);
  }
}

// The script window, started as the program starts it, over a hand-made table.
class WindowLogic : public ::testing::Test {
 protected:
  // The application state and the script window are globals that outlive a test, so both are reset
  // before the size is set and the window is created. The tests then call the handlers directly
  // and read the result from `window`.
  void SetUp() override {
    ResetApplicationState();
    ResetScriptWindow();
    window.clientWidth = 800;
    window.clientHeight = 600;
    OnCreateMainWindow();
    OnShowMainWindow();
  }
  // menuEnabled is indexed by the distance from kFirstCommand, so the command has to lie between
  // kFirstCommand and kLastCommand.
  bool Enabled(int32_t command) const { return window.menuEnabled[command - kFirstCommand]; }
  // Joins the two columns with a bar: a folder row whose second column is empty reads "< A >|".
  std::vector<std::string> RowTexts() const {
    std::vector<std::string> texts;
    for (const auto& row : window.rows) texts.push_back(ToUtf8(row.text[0]) + "|" + ToUtf8(row.text[1]));
    return texts;
  }
  // The entry must be a folder that has a node in the tree, since the search result is used as an
  // index unchecked.
  bool Expanded(int32_t entry) const {
    return window.nodes[TreeItemParamNode(entry)].expanded;
  }
  // A node's param is the index of its table entry, while its place in `nodes` is the tree's own
  // order. Returns -1 when no node stands for the entry, as for a file.
  int32_t TreeItemParamNode(int32_t entry) const {
    for (size_t i = 0; i < window.nodes.size(); ++i)
      if (window.nodes[i].param == entry) return static_cast<int32_t>(i);
    return -1;
  }
};

TEST_F(WindowLogic, MenuStatesIdleAndBusy) {
  for (int32_t command = kFirstCommand; command <= kLastCommand; ++command) {
    if (!IsCommandId(command)) continue;
    const bool greyedWhenIdle = command == kCommandSaveComplete || command == kCommandRemoveFolders ||
                                command == kCommandRemoveMacLeftovers || command == kCommandAbort ||
                                command == kCommandAbortButton || command == kCommandUndo ||
                                command == kCommandRedo;  // nothing to undo or redo yet
    EXPECT_EQ(Enabled(command), !greyedWhenIdle) << command;
  }
  SetBusy(1);
  EXPECT_EQ(busy, 1);
  for (int32_t command = kFirstCommand; command <= kLastCommand; ++command) {
    if (!IsCommandId(command)) continue;
    // Only the blank and the two aborts; the added sorts grey as the others do.
    const bool enabledWhenBusy = command >= kCommandSpacerNarrow && command <= kCommandAbortButton;
    EXPECT_EQ(Enabled(command), enabledWhenBusy) << command;
  }
  DisableAbortItems();
  EXPECT_FALSE(Enabled(kCommandAbort));
  EXPECT_FALSE(Enabled(kCommandAbortButton));
  EXPECT_TRUE(Enabled(kCommandSpacerNarrow));
  fullSaveAllowed = 1;
  hasRecycled = 1;
  SetBusy(0);
  EXPECT_EQ(busy, 0);
  EXPECT_TRUE(Enabled(kCommandSaveComplete));
  EXPECT_TRUE(Enabled(kCommandRemoveFolders));
  EXPECT_FALSE(Enabled(kCommandAbort));
}

TEST_F(WindowLogic, EmptyTableGivesEmptyTreeAndZeroCounts) {
  EXPECT_TRUE(window.nodes.empty());
  EXPECT_EQ(selectedFolder, -1);
  EXPECT_EQ(ToUtf8(window.statusText[0]), " フォルダ数 : 0   ファイル数 : 0");
  EXPECT_EQ(window.focus, MemoryFocus::Tree);
}

TEST_F(WindowLogic, RebuildOpensDownToTheEntryAndCountsFolders) {
  // A row is name, folder flag and parent index. E: is 0, A 1, A1 2 and B 3; the 40 files after
  // them are 4 to 43, all in B.
  std::vector<TableRow> rows = {{u"E:", 1, -1}, {u"A", 1, 0}, {u"A1", 1, 1}, {u"B", 1, 0}};
  for (int i = 0; i < 40; ++i) rows.push_back({u"f", 0, 3});
  FillTable(rows);
  // Opens entry 2 and its ancestors 1 and 0. B lies off that path and stays closed.
  RebuildTree(2, 0);
  EXPECT_EQ(selectedFolder, 2);
  EXPECT_TRUE(Expanded(0));
  EXPECT_TRUE(Expanded(1));
  EXPECT_TRUE(Expanded(2));
  EXPECT_FALSE(Expanded(3));
  EXPECT_EQ(window.nodes[window.selectedNode].param, 2);
  EXPECT_EQ(ToUtf8(window.statusText[0]), " フォルダ数 : 4   ファイル数 : 40");
  // An index that is not a folder's: the tree is built, nothing selected.
  RebuildTree(5, 0);
  EXPECT_EQ(selectedFolder, -1);
  // Four folders, four nodes: files never get a node in the tree.
  EXPECT_EQ(window.nodes.size(), 4u);
}

TEST_F(WindowLogic, DeepFolderIsSelectedAndRevealed) {
  std::vector<TableRow> rows = {{u"r", 1, -1}};
  // Each folder's parent is the one before it, so entry 35 sits below 35 ancestors, all of which
  // must be expanded for it to show.
  for (int level = 1; level <= 35; ++level) rows.push_back({u"d", 1, level - 1});
  FillTable(rows);
  RebuildTree(35, 0);
  EXPECT_EQ(selectedFolder, 35);
  for (int32_t entry = 0; entry < 35; ++entry) EXPECT_TRUE(Expanded(entry)) << entry;
}

TEST_F(WindowLogic, ListNavigationThroughTheTree) {
  // root: A (holding A1 and a file), b.mp3
  FillTable({{u"E:", 1, -1}, {u"A", 1, 0}, {u"A1", 1, 1}, {u"x", 0, 2}, {u"a.mp3", 0, 1}, {u"b.mp3", 0, 0}});
  RebuildTree(0, 1);
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"< A >|", "b.mp3|"}));
  EXPECT_EQ(ToUtf8(window.statusText[1]), " アイテム数 : 2   選択アイテム数 : 0");

  OpenFolderRow(1);  // a file: nothing
  EXPECT_EQ(selectedFolder, 0);
  OpenFolderRow(-1);
  OpenFolderRow(2);
  EXPECT_EQ(selectedFolder, 0);
  OpenFolderRow(0);
  EXPECT_EQ(selectedFolder, 1);
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"< A1 >|", "a.mp3|"}));
  EXPECT_EQ(window.rows[0].state, kRowSelected | kRowFocused);

  // Enter with two rows selected does nothing.
  widgetServices->ListSetRowState(1, kRowSelected, kRowSelected);
  OnListNotify({kListKeyDown, kKeyReturn, -1, 0});
  EXPECT_EQ(selectedFolder, 1);

  widgetServices->TreeSelect(EntryTable[2]->treeItem);  // into A1
  OnListNotify({kListKeyDown, kKeyBack, -1, 0});
  EXPECT_EQ(selectedFolder, 1);
  EXPECT_EQ(window.rows[0].state, kRowSelected | kRowFocused);  // the row of A1
  EXPECT_EQ(ToUtf8(window.statusText[1]), " アイテム数 : 2   選択アイテム数 : 1");

  widgetServices->TreeSelect(EntryTable[0]->treeItem);
  OnListNotify({kListKeyDown, kKeyBack, -1, 0});  // at the root: nothing
  EXPECT_EQ(selectedFolder, 0);
}

TEST_F(WindowLogic, HandlersIgnoreTheUserWhileBusy) {
  FillTable({{u"E:", 1, -1}, {u"A", 1, 0}, {u"f", 0, 1}, {u"g", 0, 0}});
  RebuildTree(0, 0);
  SetBusy(1);
  widgetServices->TreeSelect(EntryTable[1]->treeItem);
  EXPECT_EQ(selectedFolder, 1);  // the selection is recorded
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"< A >|", "g|"}));  // the list stays
  OnListNotify({kListDoubleClick, 0, 0, 0});
  EXPECT_EQ(selectedFolder, 1);
  // Tab in the tree still moves the focus.
  widgetServices->FocusTree();
  OnTreeNotify({kTreeKeyDown, nullptr, kKeyTab});
  EXPECT_EQ(window.focus, MemoryFocus::List);
  SetBusy(0);
}

TEST_F(WindowLogic, ListGainingTheFocusSelectsTheFirstRow) {
  FillTable({{u"E:", 1, -1}, {u"f", 0, 0}, {u"g", 0, 0}});
  RebuildTree(0, 1);
  widgetServices->FocusList();
  EXPECT_EQ(window.rows[0].state, kRowSelected | kRowFocused);
  EXPECT_EQ(window.rows[1].state, 0u);
  EXPECT_EQ(ToUtf8(window.statusText[1]), " アイテム数 : 2   選択アイテム数 : 1");
}

TEST_F(WindowLogic, LongFolderNameIsCutInItsRowOnly) {
  char16_t text[kMaxPath];
  const std::u16string name(kMaxPath - 2, u'n');  // the root's row holds a path
  FormatFolderRowText(text, name.c_str());
  const std::u16string row(text);
  EXPECT_EQ(row.size(), static_cast<size_t>(kMaxPath - 1));
  EXPECT_EQ(row.substr(0, 2), u"< ");
  EXPECT_EQ(row.substr(row.size() - 2), u" >");
}

// A leading quote is dropped together with the last character, whatever that is. A lone quote thus
// gives an empty path but still posts a load, while an empty command line posts none.
TEST(CommandLine, QuoteRuleAndLimits) {
  struct Case {
    std::u16string text;
    std::u16string path;
    bool posted;
  };
  // kMaxPath units leave no room for the terminator in a buffer of that size.
  const std::u16string tooLong(kMaxPath, u'x');
  const Case cases[] = {
      {u"\"E:\\Music\"", u"E:\\Music", true},
      {u"E:\\Music", u"E:\\Music", true},
      {u"\"E:\\Music\" -x", u"E:\\Music\" -", true},  // only the last character goes
      {u"\"", u"", true},
      {u"", u"", false},
      {tooLong, u"", false},  // refused, never cut
  };
  for (const Case& c : cases) {
    // Reset for each case, so that postedLoads and targetPath show only this command line's
    // effect.
    ResetApplicationState();
    ResetScriptWindow();
    TakeCommandLine(c.text.c_str());
    EXPECT_EQ(std::u16string(targetPath), c.path);
    EXPECT_EQ(window.postedLoads, c.posted ? 1 : 0);
  }
}

}  // namespace

namespace {

TEST_F(WindowLogic, ProgressStepsWrapPastTheMaximum) {
  // The load's bar: range 0 to 100, a step an entry. A step past 100 wraps as
  // the Win32 control's step does (101 becomes 1), so it fills every 100 steps.
  CreateProgressBar();
  widgetServices->ProgressSetRange(progressBar, 0, 100);
  widgetServices->ProgressSetPos(progressBar, 0);
  for (int i = 0; i < 250; ++i) widgetServices->ProgressStep(progressBar);
  HandOverPendingSteps();
  ASSERT_EQ(window.bars.size(), 1u);
  EXPECT_EQ(window.bars[0].position, 250 - 2 * 100);
  widgetServices->ProgressDestroy(progressBar);
  EXPECT_TRUE(window.bars.empty());
}

}  // namespace
