// The in-memory model of the loaded tree: one record per file or folder, in
// pre-order, in a fixed table.
#pragma once
#include <cstdint>
#include "platform/text.h"

using TreeItem = void*;  // a folder's node in the folder tree; null for none

struct Entry {
  char16_t name[kMaxPath];
  int32_t isFolder;
  int32_t parent;
  TreeItem treeItem;
  int32_t yearLoaded;
  char16_t year[5];
  int32_t sortState;
  int32_t macLeftover;  // what the scan recognised it as (MacLeftoverKind); 0 for none
};

constexpr int32_t kEntryTableSize = 50000;

struct EntryHeap;  // arena holding every record of one load

extern Entry* EntryTable[kEntryTableSize];
extern int32_t entryCount;
extern EntryHeap* entryHeap;

// Adds a zeroed record at slot entryCount and returns its index; -1 when no
// record could be allocated (nothing is added). The caller keeps entryCount
// below kEntryTableSize.
int32_t AddEntry(const char16_t* name, int32_t parent, int32_t isFolder);
// One past the last descendant of the entry at index.
int32_t SubtreeEnd(int32_t index);
// Full path of the entry into out (kMaxPath units). Returns 0 and leaves out
// empty when the path does not fit: a path is never cut short.
int32_t BuildEntryPath(int32_t index, char16_t* out);
// Takes the block headed by index (the entry and its descendants) out of
// the table; the entries after it move up and their parent links follow.
void RemoveBlock(int32_t index);
// Replaces the record heap and clears every slot.
void ResetEntryStorage();
