// The order the list's years are read in: the rows in view, then below
// them, then above them nearest first; a view that moves takes over.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/workers/list_years.h"

namespace {

std::vector<int32_t> ReadOrder(YearReadOrder* order, int reads = -1) {
  std::vector<int32_t> rows;
  for (int32_t next; reads-- != 0 && (next = NextYearRead(order)) >= 0;) rows.push_back(order->rows[next]);
  return rows;
}

struct OrderCase {
  std::vector<int32_t> rows;
  int32_t top, perPage;
  std::vector<int32_t> expected;
};

TEST(ListYears, RowsInViewComeFirstThenBelowThenAboveNearestFirst) {
  const OrderCase cases[] = {
      {{0, 1, 2, 3, 4}, 0, 2, {0, 1, 2, 3, 4}},
      {{0, 1, 2, 3, 4, 5, 6}, 2, 3, {2, 3, 4, 5, 6, 1, 0}},
      // Folder rows among file rows: only they are read.
      {{1, 4, 5, 9, 12, 20}, 5, 5, {5, 9, 12, 20, 4, 1}},
      // Nothing in view (a list not shown yet): from the top down.
      {{3, 7, 8}, 0, 0, {3, 7, 8}},
      // A view past the last row: upwards.
      {{3, 7, 8}, 50, 10, {8, 7, 3}},
      {{}, 0, 10, {}},
  };
  for (const OrderCase& each : cases) {
    YearReadOrder order;
    StartYearReadOrder(&order, each.rows, each.top, each.perPage);
    EXPECT_EQ(ReadOrder(&order), each.expected) << "top " << each.top << ", " << each.perPage << " in view";
    EXPECT_EQ(NextYearRead(&order), -1);
  }
}

TEST(ListYears, AMovedViewIsReadNextAndNoRowTwice) {
  std::vector<int32_t> rows;
  for (int32_t row = 0; row < 40; ++row) rows.push_back(row);
  YearReadOrder order;
  StartYearReadOrder(&order, rows, 0, 5);
  EXPECT_EQ(ReadOrder(&order, 3), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_TRUE(YearsLeftInView(order));
  // Scrolled to rows 20 to 24 while 3 and 4 were left.
  MoveYearReadView(&order, 20, 5);
  EXPECT_EQ(ReadOrder(&order, 6), (std::vector<int32_t>{20, 21, 22, 23, 24, 25}));
  EXPECT_FALSE(YearsLeftInView(order));
  // Back to the top: the two rows left there, then on below the earlier view.
  MoveYearReadView(&order, 0, 5);
  EXPECT_EQ(ReadOrder(&order, 3), (std::vector<int32_t>{3, 4, 5}));
  const std::vector<int32_t> rest = ReadOrder(&order);
  EXPECT_EQ(rest.size(), 40u - 12u);
  std::vector<int32_t> all = {0, 1, 2, 20, 21, 22, 23, 24, 25, 3, 4, 5};
  all.insert(all.end(), rest.begin(), rest.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, rows);  // each row once
}

}  // namespace
