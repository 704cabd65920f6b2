// Tree item handles as numbers handed out in order and never reused: the
// handles from before the last TreeDeleteAll are stale and find nothing.
// The caller serialises the calls on one set of handles.
#pragma once
#include <cstdint>

struct TreeHandles {
  uintptr_t next = 1;       // the handle handed out next
  uintptr_t firstLive = 1;  // handles below it are stale
};

uintptr_t NewTreeHandle(TreeHandles& handles);
// TreeDeleteAll: every handle handed out so far becomes stale.
void StaleAllTreeHandles(TreeHandles& handles);
bool IsLiveTreeHandle(const TreeHandles& handles, uintptr_t handle);
// The live handle's place among those handed out since the last
// TreeDeleteAll (0 for the first), -1 for a stale or unknown one.
int32_t TreeHandleIndex(const TreeHandles& handles, uintptr_t handle);
uintptr_t TreeHandleAt(const TreeHandles& handles, int32_t index);
