// The in-memory model of the loaded tree: one record per file or folder, in
// pre-order, in a table that grows as the tree needs.
#pragma once
#include <cstdint>
#include "platform/text.h"

using TreeItem = void*;  // a folder's node in the folder tree; null for none

struct Entry {
  // Zero-terminated, in the load's name store, which holds each name by its
  // length; the root's holds the target path. Changed only by RenameEntry.
  const char16_t* name;
  int32_t isFolder;
  int32_t parent;
  TreeItem treeItem;
  int32_t yearLoaded;
  char16_t year[5];
  int32_t sortState;
  int32_t macLeftover;  // what the scan recognised it as (MacLeftoverKind); 0 for none
  int32_t placeOnDisk;  // its index in the table as last loaded or saved
  int32_t treeMarked;   // its tree item shows that its order has unsaved edits
};

// The most records a load holds: indices and the parent arithmetic of block
// moves stay within int32_t.
constexpr int32_t kMaxEntries = 1 << 30;

struct EntryHeap;  // arena holding every record and name of one load

// entryCapacity slots; the table moves when it grows (only AddEntry grows it).
extern Entry** EntryTable;
extern int32_t entryCount;
extern int32_t entryCapacity;
extern EntryHeap* entryHeap;

// Adds a zeroed record holding a copy of name at slot entryCount and returns
// its index; -1 when no record or room for it could be allocated, or the
// table holds kMaxEntries already (nothing is added then).
int32_t AddEntry(const char16_t* name, int32_t parent, int32_t isFolder);
// The entry at index takes a new name (its record is copied with it); 0 when
// no room could be allocated, and the entry keeps its name.
int32_t RenameEntry(int32_t index, const char16_t* name);
// At least count slots (the table may move); 0 when they cannot be had.
int32_t ReserveEntries(int32_t count);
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
// Bytes the table's slots, records and names of the current load take.
int64_t EntryStorageBytes();
