#include <gtest/gtest.h>

#include "model/entry_table.h"
#include "platform/fs.h"
#include "support/table_check.h"

namespace {

std::u16string PathOf(int32_t index) {
  char16_t path[kMaxPath];
  EXPECT_EQ(BuildEntryPath(index, path), 1);
  return path;
}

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
  entryCount = 0;
  ResetEntryStorage();
  EXPECT_EQ(entryCount, 0);
  for (int32_t i = 0; i < kEntryTableSize; ++i) ASSERT_EQ(EntryTable[i], nullptr);
}

}  // namespace
