// The user's sort choices: numbers by value in the name sorts, where files
// and folders go, the prefixes a folder name's key drops, and the folders a
// batch leaves out. The defaults give the program's own order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kPlaceFilesFirst = 0;
constexpr int32_t kPlaceFoldersFirst = 1;
constexpr int32_t kPlaceMixed = 2;

struct SortOptions {
  int32_t numbers;                        // 1: runs of digits compare by value
  int32_t placement;                      // kPlace...
  std::vector<std::u16string> prefixes;   // tried in order, case ignored; at most one goes
  std::vector<std::u16string> skip;       // names, case ignored; '*' and '?' as wildcards
  int32_t foldersOfFolders;               // 1: a batch by name also sorts a folder whose first entry is a folder
};

extern SortOptions sortOptions;

// No numbers, files first, prefixes "the " and "a ", skip "mcd"; a batch
// by name leaves out a folder whose first entry is a folder.
SortOptions DefaultSortOptions();

// A '|'-separated list; empty parts are dropped.
std::vector<std::u16string> SplitList(const char16_t* text);
std::u16string JoinList(const std::vector<std::u16string>& list);
// 1 and the value for "files", "folders", "mixed"; 0 for anything else.
int32_t ParsePlacement(const char16_t* text, int32_t* placement);
const char16_t* PlacementName(int32_t placement);

// Whether a batch leaves the folder named name out.
int32_t SkippedByBatch(const char16_t* name);

// From the user's settings; a value that is missing or cannot be read gives
// its default, silently.
void LoadSortOptions();
// 1 when every value was stored.
int32_t SaveSortOptions();
