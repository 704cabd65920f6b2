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
  // A chain of folders of 255-unit names (the longest a name can be), deeper
  // than a path buffer holds; each level's path is built whole or not at all.
  const std::u16string longName(kMaxName - 1, u'n');
  std::vector<TableRow> rows = {{u"/r", 1, -1}};
  for (int32_t level = 1; level <= kMaxPath / kMaxName + 1; ++level) rows.push_back({longName, 1, level - 1});
  FillTable(rows);
  const std::u16string separator(1, fileServices->Separator());
  std::u16string expected = u"/r";
  int32_t built = 0;
  for (int32_t i = 1; i < entryCount; ++i) {
    expected += separator + longName;
    char16_t path[kMaxPath];
    path[0] = u'?';
    const int32_t fits = expected.size() < static_cast<size_t>(kMaxPath);
    ASSERT_EQ(BuildEntryPath(i, path), fits) << i;
    EXPECT_EQ(std::u16string(path), fits ? expected : u"") << i;
    built += fits;
  }
  EXPECT_GT(built, 0);
  EXPECT_LT(built, entryCount - 1);  // the deepest did not fit
}

TEST(EntryTable, NewRecordsAreZeroAndResetClearsSlots) {
  FillTable({{u"/r", 1, -1}, {u"f", 0, 0}});
  EXPECT_EQ(EntryTable[1]->treeItem, nullptr);
  EXPECT_EQ(EntryTable[1]->yearLoaded, 0);
  EXPECT_EQ(EntryTable[1]->year[0], 0);
  EXPECT_EQ(EntryTable[1]->sortState, 0);
  entryCount = 0;
  ResetEntryStorage();
  EXPECT_EQ(entryCount, 0);
  ASSERT_GT(entryCapacity, 0);
  for (int32_t i = 0; i < entryCapacity; ++i) ASSERT_EQ(EntryTable[i], nullptr);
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

// The table grows past the old fixed 50,000 slots; every name is kept by its
// length, whole, whatever its length, and the records stay a sound pre-order.
TEST(EntryTable, GrowsAsTheTreeNeedsWithNamesByTheirLength) {
  std::vector<TableRow> rows = {{u"/r", 1, -1}};
  for (int32_t folder = 0; folder < 12; ++folder) {
    const int32_t head = static_cast<int32_t>(rows.size());
    rows.push_back({u"folder " + std::u16string(1, static_cast<char16_t>(u'a' + folder)), 1, 0});
    for (int32_t file = 0; file < 10000; ++file)
      rows.push_back({std::u16string(1 + (file * 7 + folder) % (kMaxName - 1), static_cast<char16_t>(u'A' + file % 26)), 0, head});
  }
  rows.push_back({std::u16string(300000, u'x'), 0, 0});  // longer than any chunk of the name store
  FillTable(rows);
  ASSERT_EQ(entryCount, static_cast<int32_t>(rows.size()));
  EXPECT_GE(entryCapacity, entryCount);
  const std::vector<TableRow> read = ReadTable();
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(read[i].name, rows[i].name) << i;
    ASSERT_EQ(read[i].isFolder, rows[i].isFolder) << i;
    ASSERT_EQ(read[i].parent, rows[i].parent) << i;
  }
  EXPECT_EQ(CheckTableInvariants(), "");
  // Names by their length: far below the old fixed 512 bytes a name.
  int64_t nameBytes = 0;
  for (const TableRow& row : rows) nameBytes += 2 * static_cast<int64_t>(row.name.size() + 1);
  const int64_t records = static_cast<int64_t>(rows.size()) * static_cast<int64_t>(sizeof(Entry) + sizeof(Entry*));
  EXPECT_GE(EntryStorageBytes(), records + nameBytes);
  EXPECT_LE(EntryStorageBytes(), records * 2 + nameBytes + 2 * 1024 * 1024);
  // A second load reuses the storage and starts empty.
  FillTable({{u"/s", 1, -1}, {u"g", 0, 0}});
  ASSERT_EQ(entryCount, 2);
  EXPECT_EQ(std::u16string(EntryTable[0]->name), u"/s");
  EXPECT_EQ(std::u16string(EntryTable[1]->name), u"g");
  EXPECT_EQ(EntryTable[1]->parent, 0);
  for (int32_t i = entryCount; i < entryCapacity; ++i) ASSERT_EQ(EntryTable[i], nullptr) << i;
}

}  // namespace
