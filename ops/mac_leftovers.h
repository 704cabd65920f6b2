// What a Mac leaves on a drive it wrote to: files that players list as broken
// tracks and folders they stumble on. The scan marks them in the table (they
// stay there until removed); these functions recognise, count and remove them.
#pragma once
#include <cstdint>

#include "platform/fs.h"

// An entry's macLeftover.
enum MacLeftoverKind : int32_t {
  kNoMacLeftover = 0,
  kAppleDoubleFile = 1,  // "._name": the resource fork and Finder info of "name"
  kFinderStoreFile = 2,  // ".DS_Store": the Finder's view settings of a folder
  kMacRootFolder = 3,    // .Trashes, .fseventsd, .Spotlight-V100, .TemporaryItems
};

// The kind of the file at path, by its name and the first bytes it holds; a
// file that only has such a name is none. Reads at most 8 bytes.
int32_t MacLeftoverFileKind(const char16_t* name, const char16_t* path);
// Whether a folder of this name directly in a drive's root is one of the
// system's own folders that a Mac makes there.
int32_t IsMacRootFolderName(const char16_t* name);
// Whether the entry at index lies inside a marked folder (what that folder
// holds goes with it and is not marked on its own).
int32_t InsideMacLeftover(int32_t index);

struct MacLeftoverSummary {
  int32_t files;    // marked files, and files inside marked folders not counted
  int32_t folders;  // marked folders
  uint64_t bytes;   // on disk now: the marked files and everything inside the marked folders
};
int32_t CountMacLeftovers();  // marked entries in the table
void SumMacLeftovers(MacLeftoverSummary* summary);

constexpr int32_t kLeftoverRemoved = 1;  // deleted (or already gone) and out of the table
constexpr int32_t kLeftoverKept = 2;     // no longer what was found there: left alone, unmarked
constexpr int32_t kLeftoverFailed = 0;   // the delete failed: *failure says why

// Removes the marked entry at index from the disk (a folder with everything
// in it) and takes it out of the table, after checking that it still is what
// the scan found. On a failure what was deleted leaves the table, the rest
// stays marked. Entries after index move up in the table.
int32_t RemoveMacLeftover(int32_t index, FsFailure* failure);
