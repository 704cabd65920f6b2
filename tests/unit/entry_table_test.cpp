/*
 * Checks the entry table, a flat pre-order list whose records name their parent by index.
 * FillTable loads rows of a name, a flag and a parent index (-1 for the top), and the tests then
 * ask for subtree ends, for paths built along the parent links, and for the table after a removal
 * or a reset. The table and entryCount are globals shared by the tests, so each test fills them
 * before it looks at them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/entry_table.h"
#include "platform/fs.h"
#include "support/table_check.h"

namespace {

// The EXPECT reports a path that could not be built but does not stop the test; the string then
// holds what BuildEntryPath left in the buffer.
std::u16string PathOf(int32_t index) {
  char16_t path[kMaxPath];
  EXPECT_EQ(BuildEntryPath(index, path), 1);
  return path;
}

// SubtreeEnd gives the index one past the last descendant: A at 1 has A1 at 2, so its subtree ends
// at 3, and a leaf ends right after itself.
TEST(EntryTable, SubtreeEndAndPaths) {
  FillTable({{u"E:", 1, -1}, {u"A", 1, 0}, {u"A1", 0, 1}, {u"B", 1, 0}});
  EXPECT_EQ(SubtreeEnd(0), 4);
  EXPECT_EQ(SubtreeEnd(1), 3);
  EXPECT_EQ(SubtreeEnd(2), 3);
  EXPECT_EQ(SubtreeEnd(3), 4);  // the last entry ends at entryCount
  EXPECT_EQ(PathOf(0), u"E:");
  const std::u16string separator(1, fileServices->Separator());
  EXPECT_EQ(PathOf(2), u"E:" + separator + u"A" + separator + u"A1");
}

TEST(EntryTable, EmptyFolderTarget) {
  FillTable({{u"/media/Music", 1, -1}});
  EXPECT_EQ(SubtreeEnd(0), 1);
  EXPECT_EQ(PathOf(0), u"/media/Music");
}

TEST(EntryTable, PathThatDoesNotFitIsNeverCut) {
  const std::u16string longName(200, u'n');
  // Entry 2 needs 2 + 1 + 200 + 1 + 1 = 205 units and fits; entry 3 needs 2 + 1 + 200 + 1 + 200 =
  // 404 and does not. The buffer still holds the first path when the second call fails, so the
  // check for an empty string shows that it was cleared.
  FillTable({{u"/r", 1, -1}, {longName, 1, 0}, {u"x", 0, 1}, {longName, 0, 1}});
  char16_t path[kMaxPath];
  EXPECT_EQ(BuildEntryPath(2, path), 1);
  const std::u16string separator(1, fileServices->Separator());
  EXPECT_EQ(std::u16string(path), u"/r" + separator + longName + separator + u"x");
  EXPECT_EQ(BuildEntryPath(3, path), 0);
  EXPECT_EQ(path[0], 0);
}

TEST(EntryTable, NewRecordsAreZeroAndResetClearsSlots) {
  FillTable({{u"/r", 1, -1}, {u"f", 0, 0}});
  EXPECT_EQ(EntryTable[1]->treeItem, nullptr);
  EXPECT_EQ(EntryTable[1]->yearLoaded, 0);
  EXPECT_EQ(EntryTable[1]->year[0], 0);
  EXPECT_EQ(EntryTable[1]->sortState, 0);
  // With the count already zero, the loop over the whole table shows that the reset does not leave
  // the two old records behind in slots the count no longer covers.
  entryCount = 0;
  ResetEntryStorage();
  EXPECT_EQ(entryCount, 0);
  for (int32_t i = 0; i < kEntryTableSize; ++i) ASSERT_EQ(EntryTable[i], nullptr);
}

// RemoveBlock takes an entry with its descendants out; what follows moves up
// with its parent links, and the table stays a sound pre-order.
TEST(EntryTable, RemoveBlockKeepsTheRestAndItsLinks) {
  // Removing head 3 takes A2 and A2x out, so C moves from 6 to 4 and the parent link of C1 must
  // change from 6 to 4 with it; a stale link would show up as a wrong path.
  const std::vector<TableRow> rows = {{u"E:", 1, -1}, {u"A", 1, 0},  {u"A1", 0, 1}, {u"A2", 1, 1},
                                      {u"A2x", 0, 3}, {u"B", 0, 0},  {u"C", 1, 0},  {u"C1", 0, 6}};
  struct Case {
    int32_t head;
    std::vector<std::u16string> left;  // the paths after the removal, in table order
  };
  const std::u16string s(1, fileServices->Separator());
  const Case cases[] = {
      {1, {u"E:", u"E:" + s + u"B", u"E:" + s + u"C", u"E:" + s + u"C" + s + u"C1"}},
      {3, {u"E:", u"E:" + s + u"A", u"E:" + s + u"A" + s + u"A1", u"E:" + s + u"B", u"E:" + s + u"C",
           u"E:" + s + u"C" + s + u"C1"}},
      {5, {u"E:", u"E:" + s + u"A", u"E:" + s + u"A" + s + u"A1", u"E:" + s + u"A" + s + u"A2",
           u"E:" + s + u"A" + s + u"A2" + s + u"A2x", u"E:" + s + u"C", u"E:" + s + u"C" + s + u"C1"}},
      {7, {u"E:", u"E:" + s + u"A", u"E:" + s + u"A" + s + u"A1", u"E:" + s + u"A" + s + u"A2",
           u"E:" + s + u"A" + s + u"A2" + s + u"A2x", u"E:" + s + u"B", u"E:" + s + u"C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.head));
    // Filled again for each case, because the removal before it changed the table.
    FillTable(rows);
    const int32_t before = entryCount;
    RemoveBlock(c.head);
    EXPECT_EQ(CheckTableInvariants(), "");
    ASSERT_EQ(entryCount, static_cast<int32_t>(c.left.size()));
    std::vector<std::u16string> paths;
    for (int32_t i = 0; i < entryCount; ++i) paths.push_back(PathOf(i));
    EXPECT_EQ(paths, c.left);
    // Slots freed at the end must be null: removing head 1 leaves 4 of 8 entries, so 4 to 7 are
    // checked.
    for (int32_t i = entryCount; i < before; ++i) EXPECT_EQ(EntryTable[i], nullptr) << i;
  }
}

}  // namespace
