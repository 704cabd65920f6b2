// The progress model against what the Win32 progress control does (the
// positions below are the control's own, read back under Wine).
#include <gtest/gtest.h>

#include <vector>

#include "frontends/common/progress_model.h"

namespace {

ProgressModel Bar(int32_t minimum, int32_t maximum, int32_t position, int32_t step) {
  ProgressModel bar;
  SetRange(bar, minimum, maximum);
  SetPos(bar, position);
  bar.step = step;
  return bar;
}

TEST(ProgressModel, EachStepWrapsAroundTheRangeAsTheControlDoes) {
  struct Case {
    int32_t minimum, maximum, start, step;
    std::vector<int32_t> positions;  // after each step
  };
  const Case cases[] = {
      {0, 10, 0, 4, {4, 8, 2, 6, 10, 4, 8, 2}},        // past the maximum: on from the minimum
      {0, 10, 0, 5, {5, 10, 5, 10, 5}},                // the maximum itself is kept
      {0, 10, 10, 10, {0, 10, 0, 10}},
      {0, 10, 0, 25, {5, 0, 5, 0, 5}},                 // a step longer than the range
      {7, 107, 107, 3, {10, 13, 16, 19, 22, 25}},
      {-5, 5, -5, 3, {-2, 1, 4, -3, 0, 3, -4, -1}},
      {0, 10, 5, -3, {2, 9, 6, 3, 0, 7, 4, 1}},        // below the minimum: on from the maximum
      {0, 3, 0, -5, {1, 2, 3, 1, 2, 3}},
      {0, 10, 3, 0, {3, 3}},
      {5, 5, 5, 1, {5, 5, 5}},                         // an empty range
      {10, 0, 3, 1, {-9, -8, -7, -6}},                 // a range upside down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " from " << c.start << " by "
                                    << c.step);
    ProgressModel bar = Bar(c.minimum, c.maximum, c.start, c.step);
    std::vector<int32_t> positions;
    for (size_t i = 0; i < c.positions.size(); ++i) {
      Step(bar);
      positions.push_back(bar.position);
    }
    EXPECT_EQ(positions, c.positions);
  }
}

TEST(ProgressModel, PositionsAreKeptInsideTheRange) {
  struct Case {
    int32_t before;  // the position in 0..1000
    int32_t minimum, maximum;
    int32_t position;  // SetPos after the range; INT32_MIN: none
    int32_t expected;
  };
  const Case cases[] = {
      {500, 0, 10, INT32_MIN, 10}, {500, 600, 700, INT32_MIN, 600}, {500, 10, 0, INT32_MIN, 0},
      {0, 0, 10, 25, 10},          {0, 0, 10, -5, 0},               {0, 0, 10, 10, 10},
      {0, 10, 0, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " set " << c.position);
    ProgressModel bar = Bar(0, 1000, c.before, 1);
    SetRange(bar, c.minimum, c.maximum);
    if (c.position != INT32_MIN) SetPos(bar, c.position);
    EXPECT_EQ(bar.position, c.expected);
  }
}

// The load's bar: 0 to 100, a step per entry. Step 101 wraps to 1, so the
// bar fills once every 100 steps from then on.
TEST(ProgressModel, LoadBarAfterManySteps) {
  ProgressModel bar = Bar(0, 100, 0, 1);
  Step(bar, 250);
  EXPECT_EQ(bar.position, 50);
}

TEST(ProgressModel, StepsTakenAtOnceLandWhereTheyLandOneByOne) {
  for (int32_t minimum : {-7, 0, 3}) {
    for (int32_t span : {0, 1, 10, 97}) {
      for (int32_t step : {-13, -1, 0, 1, 3, 10, 50, 200}) {
        for (int64_t count : {1, 2, 9, 1023, 1024, 5000}) {
          SCOPED_TRACE(testing::Message() << minimum << ".." << minimum + span << " by " << step << " x "
                                          << count);
          ProgressModel batched = Bar(minimum, minimum + span, minimum + span / 3, step);
          ProgressModel single = batched;
          Step(batched, count);
          for (int64_t i = 0; i < count; ++i) Step(single);
          ASSERT_EQ(batched.position, single.position);
        }
      }
    }
  }
}

TEST(ProgressModel, ShownPartOfABar) {
  struct Case {
    int32_t minimum, maximum, position, width;
    int64_t shown;
  };
  const Case cases[] = {
      {0, 100, 50, 200, 100},
      {0, 3000000, 3000000, 200, 200},  // beyond 16 bits
      {0, 2000000000, 1999999999, 1000, 999},  // a product beyond 32 bits
      {-50, 50, 0, 10, 5},
      {5, 5, 5, 100, 0},    // an empty range shows nothing
      {0, 100, 100, 0, 1},  // a bar not laid out yet still shows that it is full
      {0, 100, 99, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " at " << c.position << ", "
                                    << c.width << " wide");
    EXPECT_EQ(ShownPart(Bar(c.minimum, c.maximum, c.position, 1), c.width), c.shown);
  }
}

}  // namespace
