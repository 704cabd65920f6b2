/*
 * Takes one TreeHandles value through several rounds of handing out and staling, checking that a
 * live handle maps to its index and back, while a stale one maps to -1 and its value is not issued
 * again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "frontends/common/tree_handles.h"

namespace {

TEST(TreeHandles, HandlesGoStaleAtDeleteAllAndAreNeverHandedOutAgain) {
  TreeHandles handles;
  EXPECT_FALSE(IsLiveTreeHandle(handles, 0)) << "null is no handle";
  std::vector<uintptr_t> first;
  for (int i = 0; i < 3; ++i) first.push_back(NewTreeHandle(handles));
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(IsLiveTreeHandle(handles, first[i]));
    EXPECT_EQ(TreeHandleIndex(handles, first[i]), i);
    EXPECT_EQ(TreeHandleAt(handles, i), first[i]);
    EXPECT_NE(first[i], 0u);
  }
  EXPECT_FALSE(IsLiveTreeHandle(handles, handles.next)) << "not handed out yet";
  EXPECT_EQ(TreeHandleIndex(handles, handles.next), -1);

  StaleAllTreeHandles(handles);
  for (uintptr_t stale : first) {
    EXPECT_FALSE(IsLiveTreeHandle(handles, stale));
    EXPECT_EQ(TreeHandleIndex(handles, stale), -1);
  }
  const uintptr_t next = NewTreeHandle(handles);
  EXPECT_GT(next, first.back());
  EXPECT_EQ(TreeHandleIndex(handles, next), 0) << "counted from the delete-all";
  EXPECT_EQ(TreeHandleAt(handles, 0), next);

  // The second call finds no live handles, so staling an empty set must neither revive next nor
  // let later values fall back to it.
  StaleAllTreeHandles(handles);
  StaleAllTreeHandles(handles);
  EXPECT_FALSE(IsLiveTreeHandle(handles, next));
  EXPECT_GT(NewTreeHandle(handles), next);
}

}  // namespace
