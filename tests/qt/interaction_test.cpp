// The user's keys and clicks on the real tree and list of a loaded folder.
#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>

#include "app/command_table.h"
#include "app/commands.h"
#include "model/entry_table.h"
#include "platform/name_codec.h"
#include "model/app_state.h"
#include "qt_fixture.h"
#include "frontends/qt/gui_thread.h"

namespace qelvo_test {
namespace {

// Every test starts with the same small folder loaded: three files and two folders at the top, so
// five rows numbered 0 to 4.
class ListTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    for (const char* file : {"alpha.mp3", "beta.mp3", "gamma.txt", "delta/d1.mp3", "delta/d2.mp3",
                             "epsilon/e1.mp3"}) {
      // A file at the top has an empty parent path, so this asks for the root itself, which
      // already exists.
      MakeFolder(std::filesystem::path(file).parent_path().string());
      MakeFile(file);
    }
    MakeFolder("delta/sub");
    Load(Root());
    // delta/sub and the files inside the two folders are no rows of the root. The tests below rely
    // on exactly five.
    ASSERT_EQ(RowTexts().size(), 5u);
  }

  // The folder rows of the list without their brackets, in list order.
  std::vector<std::string> FolderRows() const {
    std::vector<std::string> folders;
    // The size test keeps the unsigned subtraction from wrapping. "< delta >" has 9 characters, so
    // substr(2, 5) leaves "delta".
    for (const std::string& text : RowTexts())
      if (text.size() > 4 && text.front() == '<') folders.push_back(text.substr(2, text.size() - 4));
    return folders;
  }

  // The whole text is compared, so the blanks count too.
  std::string Counts(int rows, int selected) const {
    return " アイテム数 : " + std::to_string(rows) + "   選択アイテム数 : " + std::to_string(selected);
  }
};

TEST_F(ListTest, AltArrowsMoveTheSelectedRowsAndPlainArrowsMoveTheSelection) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int from, to;
    bool reorders;
  };
  // With Alt the row itself changes places and the selection goes with it. Without Alt the order
  // stays and only the selection moves.
  const Case cases[] = {
      {Qt::Key_Up, Qt::AltModifier, 1, 0, true},
      {Qt::Key_Down, Qt::AltModifier, 1, 2, true},
      {Qt::Key_Down, Qt::AltModifier, 4, 4, false},  // the last row stays
      {Qt::Key_Up, Qt::NoModifier, 2, 1, false},
      {Qt::Key_Down, Qt::NoModifier, 2, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + " from row " + std::to_string(c.from));
    // The list is not reloaded between the cases, so each starts from the order the one before it
    // left, and the expected order must be read afresh.
    std::vector<std::string> expected = RowTexts();
    if (c.reorders) std::swap(expected[c.from], expected[c.to]);
    ClickRow(c.from);
    ASSERT_EQ(SelectedRows(), std::vector<int>{c.from});
    KeyInList(c.key, c.modifiers);
    EXPECT_EQ(RowTexts(), expected);
    EXPECT_EQ(SelectedRows(), std::vector<int>{c.to});
    EXPECT_EQ(FocusedRow(), c.to);
    // The tree was rebuilt from the new order.
    EXPECT_EQ(ChildFolders(Root()), FolderRows());
  }
}

TEST_F(ListTest, BackspaceGoesToTheParentFolderAndMarksTheFolderLeft) {
  const int delta = RowOf("< delta >");
  ASSERT_GE(delta, 0);
  DoubleClickRow(delta);
  ASSERT_EQ(CurrentFolder(), "delta");
  KeyInList(Qt::Key_Backspace);
  // The top item of the tree has the full path of the loaded folder as its text. That is why
  // Root() serves both as the expected name here and as the key for ChildFolders.
  EXPECT_EQ(CurrentFolder(), Root());
  EXPECT_EQ(RowTexts().size(), 5u);
  EXPECT_EQ(SelectedRows(), std::vector<int>{RowOf("< delta >")});
  EXPECT_EQ(FocusedRow(), RowOf("< delta >"));
  // At the root there is no parent to go to.
  const std::vector<std::string> rows = RowTexts();
  // The second Backspace must change nothing, so the rows are compared with those read just before
  // it.
  KeyInList(Qt::Key_Backspace);
  EXPECT_EQ(CurrentFolder(), Root());
  EXPECT_EQ(RowTexts(), rows);
}

TEST_F(ListTest, EnterAndDoubleClickOpenAFolderRowOnly) {
  enum class How { Enter, DoubleClick };
  struct Case {
    How how;
    std::string row;  // "" for below the last row
    std::string opened;
  };
  const Case cases[] = {
      {How::Enter, "< epsilon >", "epsilon"},   {How::DoubleClick, "< epsilon >", "epsilon"},
      {How::Enter, "alpha.mp3", ""},            {How::DoubleClick, "alpha.mp3", ""},
      {How::DoubleClick, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.how == How::Enter ? "enter on " : "double-click on ") + c.row);
    // A case that opened epsilon leaves the list there. Backspace brings the next case back to the
    // root, where its row can be found.
    if (CurrentFolder() != Root()) KeyInList(Qt::Key_Backspace);
    ASSERT_EQ(CurrentFolder(), Root());
    // A row of -1 makes DoubleClickRow aim at the empty space under the last row.
    const int row = c.row.empty() ? -1 : RowOf(c.row);
    if (c.how == How::Enter) {
      // Enter acts on the selection, so the click first makes this row the only selected one.
      ClickRow(row);
      KeyInList(Qt::Key_Return);
    } else {
      DoubleClickRow(row);
    }
    if (c.opened.empty()) {
      EXPECT_EQ(CurrentFolder(), Root());
      EXPECT_EQ(RowTexts().size(), 5u);
    } else {
      EXPECT_EQ(CurrentFolder(), c.opened);
      EXPECT_EQ(RowTexts(), std::vector<std::string>{"e1.mp3"});
      // An opened folder has its first row selected and focused, so the keyboard can go on from
      // there.
      EXPECT_EQ(SelectedRows(), std::vector<int>{0});
      EXPECT_EQ(FocusedRow(), 0);
    }
  }
}

TEST_F(ListTest, EnterWithTwoRowsSelectedOpensNothing) {
  ClickRow(RowOf("< delta >"));
  // Ctrl adds the second folder to the selection instead of replacing the first. Each of the two
  // would open if it were selected alone.
  ClickRow(RowOf("< epsilon >"), Qt::ControlModifier);
  ASSERT_EQ(SelectedRows().size(), 2u);
  KeyInList(Qt::Key_Return);
  EXPECT_EQ(CurrentFolder(), Root());
  EXPECT_EQ(StatusText(1), Counts(5, 2));
}

TEST_F(ListTest, HeadingClickSortsTheFolderFilesFirst) {
  const std::vector<std::string> ascending = {"alpha.mp3", "beta.mp3", "gamma.txt", "< delta >",
                                              "< epsilon >"};
  const std::vector<std::string> descending = {"gamma.txt", "beta.mp3", "alpha.mp3", "< epsilon >",
                                               "< delta >"};
  // The order of the two matters: the first click on the heading sorts upwards and the second
  // turns it round. Turning reverses files and folders each within their own group, so the files
  // stay in front.
  for (const auto& expected : {ascending, descending}) {
    ClickHeading(0);
    // The rows are read only after all workers have ended, so a sort still under way cannot be
    // mistaken for the result.
    qelvo_qt::WaitForAllWorkers();
    EXPECT_EQ(RowTexts(), expected);
    EXPECT_EQ(ChildFolders(Root()), FolderRows());
    EXPECT_EQ(CurrentFolder(), Root());
    EXPECT_EQ(QApplication::focusWidget(), window()->List()) << "the focus goes back to the list";
  }
}

TEST_F(ListTest, TabMovesTheFocusBetweenTreeAndList) {
  window()->Tree()->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), window()->Tree());
  QTest::keyClick(window()->Tree(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), window()->List());
  // Gaining the focus with rows and none selected selects the first.
  EXPECT_EQ(SelectedRows(), std::vector<int>{0});
  EXPECT_EQ(FocusedRow(), 0);
  EXPECT_EQ(StatusText(1), Counts(5, 1));

  QTest::keyClick(window()->List(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), window()->Tree());

  // Tab to the window itself gives the tree the focus.
  window()->Tree()->clearFocus();
  // With no focus widget left, the key sent to the window next cannot be taken by the tree or the
  // list first.
  ASSERT_EQ(QApplication::focusWidget(), nullptr);
  QTest::keyClick(window(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), window()->Tree());
}

TEST_F(ListTest, ClicksShowTheSelectionCounts) {
  ClickRow(0);
  EXPECT_EQ(StatusText(1), Counts(5, 1));
  ClickRow(2, Qt::ControlModifier);
  EXPECT_EQ(StatusText(1), Counts(5, 2));
  // Shift extends the selection as Qt's list does; the counts follow what it selected.
  ClickRow(4, Qt::ShiftModifier);
  // Rows 2 to 4 make at least three. Whether row 0 stays selected is up to Qt, so the expected
  // count is taken from the selection itself.
  ASSERT_GE(SelectedRows().size(), 3u);
  EXPECT_EQ(StatusText(1), Counts(5, static_cast<int>(SelectedRows().size())));
}

// Where the list drew the drop position: the height of its line, and
// whether the pixels across the whole row width there are the line's.
struct DropLine {
  int y = -1;
  bool drawnAcross = false;
};

// A drag of the selected rows, as the list meets it: it enters, moves over
// point (the drop position shown there), and drops. Returns the row the
// list offered to put them before (-1: no drop on offer).
int DragSelectionTo(qelvo_qt::ContentList* list, QMimeData* data, QPoint point, bool drop = true,
                    DropLine* line = nullptr) {
  QWidget* viewport = list->viewport();
  QDragEnterEvent enter(point, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  QDragMoveEvent move(point, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  const int offered = list->DropRow();
  if (line != nullptr) {
    line->y = list->DropLineY();
    if (line->y >= 0) {
      const QImage shown = viewport->grab().toImage();
      const QColor drawn = list->palette().color(QPalette::Highlight);
      const int y = std::min(line->y, shown.height() - 1);
      line->drawnAcross = true;
      for (int x : {1, shown.width() / 2, shown.width() - 2})
        line->drawnAcross &= shown.pixelColor(x, y).rgb() == drawn.rgb();
    }
  }
  if (drop) {
    QDropEvent dropped(point, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &dropped);
  } else {
    QDragLeaveEvent leave;
    QApplication::sendEvent(viewport, &leave);
  }
  return offered;
}

TEST_F(ListTest, DraggingSelectedRowsMovesThemWhereTheyAreDropped) {
  enum Where { Above, Below, UpperHalf, LowerHalf, PastTheEnd };
  struct Case {
    std::vector<int> picked;
    int row;  // the row pointed at (PastTheEnd: none)
    Where where;
    int offered;               // the row they go before
    std::vector<int> becomes;  // the old rows in their new order
  };
  const Case cases[] = {
      {{4}, 1, Above, 1, {0, 4, 1, 2, 3}},
      {{0}, 2, Below, 3, {1, 2, 0, 3, 4}},
      {{1}, 0, PastTheEnd, 5, {0, 2, 3, 4, 1}},
      {{3, 4}, 0, Above, 0, {3, 4, 0, 1, 2}},
      {{2}, 2, Below, 3, {0, 1, 2, 3, 4}},  // onto itself: nothing moves
      // Over the middle of a row the rows go to its nearer edge, never onto it.
      {{0}, 3, UpperHalf, 3, {1, 2, 0, 3, 4}},
      {{0}, 3, LowerHalf, 4, {1, 2, 3, 0, 4}},
  };
  qelvo_qt::ContentList* list = window()->List();
  EXPECT_FALSE(list->showDropIndicator()) << "the list draws its own line between rows";
  for (const Case& c : cases) {
    SCOPED_TRACE("rows to " + std::to_string(c.row) + " " + std::to_string(c.where));
    ASSERT_NO_FATAL_FAILURE(Load(Root()));
    const std::vector<std::string> before = RowTexts();
    ClickRow(c.picked[0]);
    for (size_t i = 1; i < c.picked.size(); ++i) ClickRow(c.picked[i], Qt::ControlModifier);
    std::unique_ptr<QMimeData> data(window()->Rows()->mimeData(list->selectionModel()->selectedRows()));
    QPoint point(10, list->viewport()->height() - 5);
    if (c.where != PastTheEnd) {
      const QRect place = list->visualRect(window()->Rows()->index(c.row, 0));
      const int y = c.where == Above       ? place.top() + 1
                    : c.where == Below     ? place.bottom() - 1
                    : c.where == UpperHalf ? place.center().y() - 1
                                           : place.center().y() + 2;
      point = QPoint(place.center().x(), y);
    }
    DropLine line;
    EXPECT_EQ(DragSelectionTo(list, data.get(), point, true, &line), c.offered);
    // The line lies on the boundary above the row they go before (below the last row at the end).
    const int rowCount = static_cast<int>(before.size());
    const int boundary = c.offered < rowCount ? list->visualRect(window()->Rows()->index(c.offered, 0)).top()
                                              : list->visualRect(window()->Rows()->index(rowCount - 1, 0)).bottom() + 1;
    EXPECT_EQ(line.y, boundary);
    EXPECT_TRUE(line.drawnAcross) << "a line across the list at " << line.y;
    std::vector<std::string> expected;
    for (int old : c.becomes) expected.push_back(before[old]);
    EXPECT_EQ(RowTexts(), expected);
    // The moved rows stay selected; folders went with their subtrees.
    std::vector<int> selected;
    for (int old : c.picked)
      selected.push_back(static_cast<int>(std::find(c.becomes.begin(), c.becomes.end(), old) - c.becomes.begin()));
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(SelectedRows(), selected);
    EXPECT_EQ(ChildFolders(Root()), FolderRows());
    EXPECT_EQ(ChildFolders("delta"), (std::vector<std::string>{"sub"}));
    EXPECT_EQ(Utf8(window()->windowTitle()), expected == before ? "Qelvo" : "*Qelvo");
  }
}

// Ctrl+Z and Ctrl+Y after a move, a sort and a drag: each step back and
// forward in turn, the moved rows selected again, the title's marker gone
// back at the loaded order, Undo and Redo enabled only with a step to take.
// An action that changed nothing is no step.
TEST_F(ListTest, CtrlZAndCtrlYTakeBackAndRedoEachEditInTurn) {
  EXPECT_FALSE(Enabled(kCommandUndo));
  EXPECT_FALSE(Enabled(kCommandRedo));
  std::vector<std::vector<std::string>> states = {RowTexts()};
  std::vector<std::vector<int>> picked = {{}};
  auto note = [&] {
    if (RowTexts() == states.back()) return;
    states.push_back(RowTexts());
    picked.push_back(SelectedRows());
  };
  ClickRow(0);
  KeyInList(Qt::Key_Down, Qt::AltModifier);
  note();
  ClickHeading(0);
  qelvo_qt::WaitForAllWorkers();
  note();
  ClickRow(4);
  std::unique_ptr<QMimeData> data(window()->Rows()->mimeData(window()->List()->selectionModel()->selectedRows()));
  const QRect first = window()->List()->visualRect(window()->Rows()->index(0, 0));
  DragSelectionTo(window()->List(), data.get(), QPoint(first.center().x(), first.top() + 1));
  note();
  ASSERT_GE(states.size(), 4u) << "a move and a drag change the order whatever the load gave; so does the sort but by chance";
  EXPECT_EQ(picked.back(), std::vector<int>{0});

  const size_t steps = states.size() - 1;
  for (size_t back = 1; back <= steps; ++back) {
    SCOPED_TRACE("undo " + std::to_string(back));
    EXPECT_TRUE(Enabled(kCommandUndo));
    QTest::keyClick(window()->List(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(RowTexts(), states[steps - back]);
    EXPECT_EQ(CurrentFolder(), Root());
    EXPECT_TRUE(Enabled(kCommandRedo));
  }
  EXPECT_FALSE(Enabled(kCommandUndo));
  EXPECT_EQ(Utf8(window()->windowTitle()), "Qelvo") << "the loaded order again";
  QTest::keyClick(window()->List(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(RowTexts(), states[0]) << "nothing more to undo";

  for (size_t step = 1; step <= steps; ++step) {
    SCOPED_TRACE("redo " + std::to_string(step));
    QTest::keyClick(window()->List(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(RowTexts(), states[step]);
    EXPECT_EQ(Utf8(window()->windowTitle()), "*Qelvo");
  }
  EXPECT_EQ(SelectedRows(), picked.back()) << "the dragged row selected where it went";
  EXPECT_FALSE(Enabled(kCommandRedo));
  EXPECT_TRUE(Enabled(kCommandUndo));

  // Undone, the sort's direction is undone too: the heading sorts ascending
  // again, a new edit that leaves nothing to redo.
  for (size_t back = 1; back <= steps; ++back) QTest::keyClick(window()->List(), Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(RowTexts(), states[0]);
  ClickHeading(0);
  qelvo_qt::WaitForAllWorkers();
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"alpha.mp3", "beta.mp3", "gamma.txt", "< delta >", "< epsilon >"}));
  EXPECT_FALSE(Enabled(kCommandRedo));
  EXPECT_EQ(ChildFolders("delta"), (std::vector<std::string>{"sub"}));
}

TEST_F(ListTest, DropsFromElsewhereAreRefused) {
  qelvo_qt::ContentList* list = window()->List();
  const std::vector<std::string> before = RowTexts();
  ClickRow(0);
  QMimeData foreign;
  foreign.setData("application/x-qelvo-rows", "1");  // another process's rows
  foreign.setText("alpha.mp3");
  const QRect place = list->visualRect(window()->Rows()->index(3, 0));
  // The format name is the one of the list's own rows, yet no row is offered: the name alone does
  // not make a drag acceptable.
  EXPECT_EQ(DragSelectionTo(list, &foreign, place.center()), -1);
  EXPECT_EQ(RowTexts(), before);
}

TEST_F(ListTest, TreeClickFillsTheListAndUserClicksWhileBusyOnlyMoveTheSelection) {
  // The search goes through all levels of the tree, and value(0) gives null when nothing matches.
  QTreeWidgetItem* epsilon =
      window()->Tree()->findItems("epsilon", Qt::MatchExactly | Qt::MatchRecursive).value(0);
  ASSERT_NE(epsilon, nullptr);
  QTreeWidgetItem* delta =
      window()->Tree()->findItems("delta", Qt::MatchExactly | Qt::MatchRecursive).value(0);
  const QRect place = window()->Tree()->visualItemRect(epsilon);
  QTest::mouseClick(window()->Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
  EXPECT_EQ(RowTexts(), std::vector<std::string>{"e1.mp3"});
  // The model must follow the click too: selectedFolder is the index of the clicked folder in
  // EntryTable.
  EXPECT_EQ(EntryTable[selectedFolder]->name, std::u16string(u"epsilon"));

  // Setting busy by hand stands in for a running job. The click still moves selectedFolder to
  // delta, but the list is not filled again and keeps the one file of epsilon.
  busy = 1;
  QTest::mouseClick(window()->Tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    window()->Tree()->visualItemRect(delta).center());
  EXPECT_EQ(EntryTable[selectedFolder]->name, std::u16string(u"delta"));
  EXPECT_EQ(RowTexts(), std::vector<std::string>{"e1.mp3"}) << "the list keeps its rows while busy";
  busy = 0;
}

// A move and the sorts change only the order of the folders: the tree's
// own items are moved into it, each with its item data, the folders the
// user opened stay open, the closed ones closed, the selection where it was.
class TreeOrderTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    for (const char* folder : {"c/y", "c/z", "a", "b/x"}) MakeFolder(folder);
    Load(Root());
  }
  std::vector<std::string> FolderRows() const {
    std::vector<std::string> folders;
    for (const std::string& text : RowTexts())
      if (text.size() > 4 && text.front() == '<') folders.push_back(text.substr(2, text.size() - 4));
    return folders;
  }
  std::map<std::string, QTreeWidgetItem*> ItemsByName() const {
    qelvo_qt::RunPostedCalls();
    std::map<std::string, QTreeWidgetItem*> items;
    for (QTreeWidgetItemIterator it(window()->Tree()); *it != nullptr; ++it) items[Utf8((*it)->text(0))] = *it;
    return items;
  }
  // Every folder of the table is its item, in the table's order, knowing its index.
  void ExpectTheTreeIsTheTable() const {
    qelvo_qt::RunPostedCalls();
    std::vector<std::string> shown, table;
    for (QTreeWidgetItemIterator it(window()->Tree()); *it != nullptr; ++it) shown.push_back(Utf8((*it)->text(0)));
    for (int32_t i = 0; i < entryCount; ++i) {
      if (!EntryTable[i]->isFolder) continue;
      table.push_back(i == 0 ? Root() : EncodeName(std::u16string_view(EntryTable[i]->name)));
      EXPECT_EQ(widgetServices->TreeItemParam(EntryTable[i]->treeItem), i) << table.back();
      EXPECT_EQ(Utf8(window()->ItemOf(reinterpret_cast<uintptr_t>(EntryTable[i]->treeItem))->text(0)), table.back());
    }
    EXPECT_EQ(shown, table);
  }
};

TEST_F(TreeOrderTest, MovesAndSortsMoveTheTreesOwnItemsAndKeepTheirState) {
  const std::map<std::string, QTreeWidgetItem*> loaded = ItemsByName();
  ASSERT_EQ(loaded.size(), 7u);
  loaded.at("c")->setExpanded(true);  // as the user opens it; b stays closed
  ASSERT_EQ(CurrentFolder(), Root());
  // "a" moved to the end: out of the order by name, whatever the disk's.
  for (int move = 0; move < 3; ++move) {
    ClickRow(RowOf("< a >"));
    KeyInList(Qt::Key_Down, Qt::AltModifier);
  }
  const std::vector<std::string> moved = ChildFolders(Root());
  ASSERT_EQ(moved.back(), "a");
  EXPECT_EQ(FolderRows(), moved) << "the list filled again by the selection's notification";
  EXPECT_EQ(ItemsByName(), loaded);
  ExpectTheTreeIsTheTable();

  // The folder's sort by name, then the batch sort of every folder.
  ClickHeading(0);
  qelvo_qt::WaitForAllWorkers();
  EXPECT_EQ(ChildFolders(Root()), (std::vector<std::string>{"a", "b", "c"}));
  for (const int32_t command : {0, kCommandBatchByName}) {
    if (command != 0) {
      DispatchCommand(command);
      qelvo_qt::WaitForAllWorkers();
    }
    EXPECT_EQ(ItemsByName(), loaded) << "the items were made again";
    ExpectTheTreeIsTheTable();
    EXPECT_TRUE(loaded.at("c")->isExpanded());
    EXPECT_FALSE(loaded.at("b")->isExpanded());
    EXPECT_TRUE(loaded.at(Root())->isExpanded());
    EXPECT_EQ(CurrentFolder(), Root());
    EXPECT_TRUE(loaded.at(Root())->isSelected());
    EXPECT_EQ(FolderRows(), ChildFolders(Root()));
  }
}

// The marks of unsaved edits stay on the folders whose children's order is
// not the loaded one while the items are moved in place, and all go when
// every step is taken back.
TEST_F(TreeOrderTest, TheMarksOfUnsavedEditsFollowEachFoldersOrder) {
  const std::vector<std::string> folders = {Root(), "a", "b", "c"};
  std::map<std::string, std::vector<std::string>> loaded;
  for (const std::string& folder : folders) loaded[folder] = ChildFolders(folder);
  const auto expectMarks = [&](const char* after) {
    std::vector<std::string> edited;
    for (const std::string& folder : folders)
      if (ChildFolders(folder) != loaded[folder]) edited.push_back(folder);
    std::vector<std::string> marked = MarkedFolders();
    std::sort(marked.begin(), marked.end());
    std::sort(edited.begin(), edited.end());
    EXPECT_EQ(marked, edited) << after;
  };
  ClickRow(0);
  KeyInList(Qt::Key_Down, Qt::AltModifier);  // the first two folders swapped
  ASSERT_NE(ChildFolders(Root()), loaded[Root()]);
  expectMarks("the move");
  ClickHeading(0);
  qelvo_qt::WaitForAllWorkers();
  expectMarks("the sort by name");
  DispatchCommand(kCommandBatchByName);
  qelvo_qt::WaitForAllWorkers();
  expectMarks("the batch sort");
  for (int step = 0; step < 10 && Enabled(kCommandUndo); ++step) {
    QTest::keyClick(window()->List(), Qt::Key_Z, Qt::ControlModifier);
    qelvo_qt::WaitForAllWorkers();
    expectMarks("an undo");
  }
  for (const std::string& folder : folders) EXPECT_EQ(ChildFolders(folder), loaded[folder]) << folder;
  EXPECT_TRUE(MarkedFolders().empty());
}

}  // namespace
}  // namespace qelvo_test
