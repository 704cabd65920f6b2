/*
 * Tests the two ways of reordering siblings in the entry table, where a folder's block is its own
 * record followed by everything below it. SwapBlocks exchanges two neighbouring blocks, and
 * PlaceChildren puts all of a folder's children in a given order. Small tables written by hand pin
 * exact indices and parent links; random trees then check that the invariants and the set of paths
 * hold and that undoing a move restores the table. The tests share the global EntryTable, which
 * each refills through FillTable before use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "model/block_exchange.h"
#include "model/entry_table.h"
#include "support/table_check.h"

namespace {

struct SwapCase {
  const char* what;
  std::vector<TableRow> before;
  int32_t first;
  int32_t second;
  // Where the first block's head lands: first plus the size of the second block. In the first case
  // D with x and y is 3 records, so F goes from 4 to 4 + 3 = 7.
  int32_t secondAfter;
  std::vector<TableRow> after;
};

// The rows' parents must already be indices into the finished table, since nothing here shifts
// them. With from = 3 the table starts R, pad1, pad2, and rows[0] lands at index 3.
std::vector<TableRow> Padded(std::vector<TableRow> rows, size_t from) {
  // Root and filler folders in front so that indices match the examples.
  std::vector<TableRow> table{{u"R", 1, -1}};
  // The filler name has a single digit, so it stays a digit only while from is at most 10.
  for (size_t i = 1; i < from; ++i) table.push_back({u"pad" + std::u16string(1, u'0' + i), 1, 0});
  table.insert(table.end(), rows.begin(), rows.end());
  return table;
}

// Parent links inside a moved block must shift with it, while links to a folder in front of both
// blocks stay. In the first case D moves from 5 to 4, so x and y change parent from 5 to 4, but F
// and D keep parent 3.
TEST(SwapBlocks, WorkedExamples) {
  const std::vector<SwapCase> cases = {
      {"file before a folder with two children",
       Padded({{u"P", 1, 0}, {u"F", 0, 3}, {u"D", 1, 3}, {u"x", 0, 5}, {u"y", 0, 5}, {u"Q", 1, 0}}, 3),
       4, 5, 7,
       Padded({{u"P", 1, 0}, {u"D", 1, 3}, {u"x", 0, 4}, {u"y", 0, 4}, {u"F", 0, 3}, {u"Q", 1, 0}}, 3)},
      {"folder with one child before a file",
       {{u"R", 1, -1}, {u"D", 1, 0}, {u"x", 0, 1}, {u"F", 0, 0}}, 1, 3, 2,
       {{u"R", 1, -1}, {u"F", 0, 0}, {u"D", 1, 0}, {u"x", 0, 2}}},
      {"two folders, a grandchild in the first",
       {{u"R", 1, -1}, {u"A", 1, 0}, {u"A1", 1, 1}, {u"a", 0, 2}, {u"B", 1, 0}, {u"b", 0, 4}, {u"C", 1, 0}},
       1, 4, 3,
       {{u"R", 1, -1}, {u"B", 1, 0}, {u"b", 0, 1}, {u"A", 1, 0}, {u"A1", 1, 3}, {u"a", 0, 4}, {u"C", 1, 0}}},
      {"an empty folder as the second block is one record",
       {{u"R", 1, -1}, {u"a", 0, 0}, {u"E", 1, 0}, {u"b", 0, 0}}, 1, 2, 2,
       {{u"R", 1, -1}, {u"E", 1, 0}, {u"a", 0, 0}, {u"b", 0, 0}}},
      {"second block runs to the end of the table",
       {{u"R", 1, -1}, {u"a", 0, 0}, {u"D", 1, 0}, {u"d1", 1, 2}, {u"d2", 0, 3}}, 1, 2, 4,
       {{u"R", 1, -1}, {u"D", 1, 0}, {u"d1", 1, 1}, {u"d2", 0, 2}, {u"a", 0, 0}}},
  };
  for (const SwapCase& c : cases) {
    SCOPED_TRACE(c.what);
    FillTable(c.before);
    const int32_t first = c.first;
    // Not const, because SwapBlocks writes the new index of the first block's head back into it.
    int32_t second = c.second;
    SwapBlocks(first, second);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.secondAfter);
    const std::vector<TableRow> after = ReadTable();
    // Fatal on a mismatch, since the loop below indexes both vectors by the same i.
    ASSERT_EQ(after.size(), c.after.size());
    for (size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i].name, c.after[i].name) << "at " << i;
      EXPECT_EQ(after[i].parent, c.after[i].parent) << "at " << i;
      EXPECT_EQ(after[i].isFolder, c.after[i].isFolder) << "at " << i;
    }
    EXPECT_EQ(CheckTableInvariants(), "");
  }
}

// Checks fields that TableRow does not carry, which ReadTable therefore cannot compare. A's block
// is records 1 and 2 and B's is record 3 alone, so A must turn up at 1 + 1 = 2 with its values
// intact.
TEST(SwapBlocks, RecordsTravelWithTheirFields) {
  FillTable({{u"R", 1, -1}, {u"A", 1, 0}, {u"a", 0, 1}, {u"B", 1, 0}});
  EntryTable[1]->sortState = 5;
  CopyText(EntryTable[1]->year, 5, u"1999");
  EntryTable[1]->yearLoaded = 1;
  const int32_t first = 1;
  int32_t second = 3;
  SwapBlocks(first, second);
  ASSERT_EQ(second, 2);
  EXPECT_EQ(std::u16string(EntryTable[2]->name), u"A");
  EXPECT_EQ(EntryTable[2]->sortState, 5);
  EXPECT_EQ(EntryTable[2]->yearLoaded, 1);
  EXPECT_EQ(std::u16string(EntryTable[2]->year), u"1999");
}

// Random trees: exchanging every pair of neighbouring siblings keeps the
// table sound and every entry once, and exchanging back restores it exactly.
std::vector<TableRow> RandomTree(std::mt19937& random, int32_t size) {
  std::vector<TableRow> rows{{u"root", 1, -1}};
  // The chain of folders from the root to the innermost one still open. Adding rows only under its
  // last element is what yields pre-order.
  std::vector<int32_t> openFolders{0};
  while (static_cast<int32_t>(rows.size()) < size) {
    // Close a random number of folders, then add a child to the innermost.
    while (openFolders.size() > 1 && random() % 3 == 0) openFolders.pop_back();
    // The root is never closed, so there is always a parent to take.
    const int32_t parent = openFolders.back();
    const bool folder = random() % 3 == 0;
    // Names repeat every 26 rows: row 1 and row 27 are both "nb". A name alone therefore does not
    // identify an entry.
    rows.push_back({u"n" + std::u16string(1, u'a' + rows.size() % 26), folder, parent});
    if (folder) openFolders.push_back(static_cast<int32_t>(rows.size()) - 1);
  }
  return rows;
}

std::vector<int32_t> ChildrenOf(int32_t folder) {
  std::vector<int32_t> children;
  // Grandchildren lie in the same range, so the parent link decides. SubtreeEnd is one past the
  // folder's last descendant.
  for (int32_t i = folder + 1; i < SubtreeEnd(folder); ++i)
    if (EntryTable[i]->parent == folder) children.push_back(i);
  return children;
}

TEST(SwapBlocks, GeneratedTreesStaySoundAndRestore) {
  // The fixed seed, with plain remainders in RandomTree instead of library distributions, gives
  // the same trees on every run.
  std::mt19937 random(20261222);
  for (int round = 0; round < 40; ++round) {
    FillTable(RandomTree(random, 20 + round * 5));
    ASSERT_EQ(CheckTableInvariants(), "");
    const std::vector<TableRow> original = ReadTable();
    const std::vector<std::u16string> paths = SortedEntryPaths();
    for (int32_t folder = 0; folder < entryCount; ++folder) {
      if (!EntryTable[folder]->isFolder) continue;
      std::vector<int32_t> heads = ChildrenOf(folder);
      // Written as k + 1 < size because size() - 1 would wrap round for a folder without children.
      for (size_t k = 0; k + 1 < heads.size(); ++k) {
        const int32_t a = heads[k];
        const int32_t b = heads[k + 1];
        // Passing the array's own elements lets SwapBlocks update heads[k + 1] in place; a and b
        // above keep the indices from before. With blocks of 3 and 1 records at 4 and 7, the heads
        // become 4 and 5.
        SwapBlocks(heads[k], heads[k + 1]);
        ASSERT_EQ(CheckTableInvariants(), "") << "round " << round;
        ASSERT_EQ(SortedEntryPaths(), paths);
        // The array still lists the heads in table order.
        EXPECT_EQ(heads, ChildrenOf(folder));
        int32_t back = heads[k + 1];
        SwapBlocks(heads[k], back);
        EXPECT_EQ(back, b);
        // The next pair starts from this element, so it must again hold the index that fits the
        // restored table.
        heads[k + 1] = back;
        EXPECT_EQ(heads[k], a);
        const std::vector<TableRow> restored = ReadTable();
        for (size_t i = 0; i < restored.size(); ++i) {
          ASSERT_EQ(restored[i].name, original[i].name);
          ASSERT_EQ(restored[i].parent, original[i].parent);
        }
      }
    }
  }
}

// The records of the block headed by each child, in table order.
std::vector<std::vector<Entry*>> BlocksOf(int32_t folder) {
  std::vector<std::vector<Entry*>> blocks;
  // Holds record pointers, not indices, so a block can be recognised after it has moved. The head
  // is element 0 of its block.
  for (int32_t head : ChildrenOf(folder)) blocks.emplace_back(EntryTable + head, EntryTable + SubtreeEnd(head));
  return blocks;
}

// Random trees: each folder's children put in a random order keep the table
// sound, each block whole behind its head, and put back in their first order
// give the same table record for record.
TEST(PlaceChildren, GeneratedTreesTakeAnyOrderAndComeBack) {
  std::mt19937 random(20270101);
  for (int round = 0; round < 30; ++round) {
    FillTable(RandomTree(random, 20 + round * 7));
    // Copies the pointers, not the records. Parent links change inside the records themselves, so
    // the next lines save them separately.
    const std::vector<Entry*> original(EntryTable, EntryTable + entryCount);
    std::vector<int32_t> parents;
    for (Entry* record : original) parents.push_back(record->parent);
    const std::vector<std::u16string> paths = SortedEntryPaths();
    for (int32_t folder = 0; folder < entryCount; ++folder) {
      if (!EntryTable[folder]->isFolder) continue;
      // Children are named by record because their indices shift with each reordering.
      const std::vector<Entry*> first = ChildRecords(folder);
      ASSERT_EQ(first.size(), ChildrenOf(folder).size());
      std::vector<std::vector<Entry*>> blocks = BlocksOf(folder);
      std::vector<Entry*> order = first;
      std::shuffle(order.begin(), order.end(), random);
      // Childless folders are not skipped, so an empty order must be accepted with 1 as well.
      ASSERT_EQ(PlaceChildren(folder, order), 1);
      ASSERT_EQ(CheckTableInvariants(), "") << "round " << round;
      ASSERT_EQ(SortedEntryPaths(), paths);
      EXPECT_EQ(ChildRecords(folder), order);
      // Each block as it was, in the new order.
      std::sort(blocks.begin(), blocks.end(), [&](const auto& a, const auto& b) {
        // A block ranks by where its head stands in the shuffled order, which gives the
        // arrangement PlaceChildren should have produced.
        return std::find(order.begin(), order.end(), a[0]) < std::find(order.begin(), order.end(), b[0]);
      });
      EXPECT_EQ(BlocksOf(folder), blocks);
      // Later folders in the loop are compared with original too, so each round trip has to end in
      // the starting table.
      ASSERT_EQ(PlaceChildren(folder, first), 1);
      for (int32_t i = 0; i < entryCount; ++i) {
        ASSERT_EQ(EntryTable[i], original[static_cast<size_t>(i)]) << "round " << round << " at " << i;
        ASSERT_EQ(EntryTable[i]->parent, parents[static_cast<size_t>(i)]);
      }
    }
  }
}

// An order that is not the children, each once, changes nothing.
TEST(PlaceChildren, RefusesAnOrderThatIsNotTheChildren) {
  FillTable({{u"R", 1, -1}, {u"A", 1, 0}, {u"a", 0, 1}, {u"b", 0, 1}, {u"B", 1, 0}, {u"c", 0, 0}});
  const std::vector<Entry*> table(EntryTable, EntryTable + entryCount);
  Entry* const A = table[1];
  Entry* const a = table[2];
  Entry* const B = table[4];
  Entry* const c = table[5];
  // The last order has the right length and holds only children, so neither a count nor a parent
  // check would be enough to refuse it.
  const std::vector<std::vector<Entry*>> refused = {
      {c, B},        // one child missing
      {c, B, A, A},  // one twice, one too many
      {c, B, a},     // a grandchild in place of a child
      {c, A, A},     // one twice
  };
  for (const std::vector<Entry*>& order : refused) {
    EXPECT_EQ(PlaceChildren(0, order), 0);
    EXPECT_EQ(std::vector<Entry*>(EntryTable, EntryTable + entryCount), table);
  }
  // The same table takes a valid order after the refusals. A moves from index 1 to 3 and brings a
  // and b along to 4 and 5, though the order names only the heads.
  ASSERT_EQ(PlaceChildren(0, {c, B, A}), 1);
  EXPECT_EQ(std::vector<Entry*>(EntryTable, EntryTable + entryCount),
            (std::vector<Entry*>{table[0], c, B, A, a, table[3]}));
  EXPECT_EQ(CheckTableInvariants(), "");
}

}  // namespace
