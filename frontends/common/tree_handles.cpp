/*
 * Keeps the live handles as the range from firstLive up to but not including next, so making all
 * stale only moves firstLive. Both start at 1, so 0 is never live.
 */
#include "frontends/common/tree_handles.h"

uintptr_t NewTreeHandle(TreeHandles& handles) { return handles.next++; }

void StaleAllTreeHandles(TreeHandles& handles) { handles.firstLive = handles.next; }

bool IsLiveTreeHandle(const TreeHandles& handles, uintptr_t handle) {
  return handle >= handles.firstLive && handle < handles.next;
}

int32_t TreeHandleIndex(const TreeHandles& handles, uintptr_t handle) {
  return IsLiveTreeHandle(handles, handle) ? static_cast<int32_t>(handle - handles.firstLive) : -1;
}

// The index is not checked against the range.
uintptr_t TreeHandleAt(const TreeHandles& handles, int32_t index) {
  return handles.firstLive + static_cast<uintptr_t>(index);
}
