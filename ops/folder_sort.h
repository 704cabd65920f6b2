// Sorting the children of one folder, each with its whole subtree, by name,
// year, track number, modification time, chance or playlist, in place in the
// entry table.
#pragma once
#include <cstdint>
#include <vector>

#include "ops/progress.h"
#include "ops/sort_keys.h"

// The key of a folder's name: the first of the prefixes to ignore (by
// default "the ", then "a ") that it starts with, case ignored, dropped when
// something follows it. out holds kMaxName units.
void NameSortKey(const char16_t* name, char16_t* out);
// Files compare as the text comparison does, a name like "1-a" as "01-a".
int32_t CompareFileNames(const char16_t* a, const char16_t* b);

// The heads of folder's child blocks, in table order.
std::vector<int32_t> ChildrenOf(int32_t folder);
// The number of comparisons a sort of that many children makes.
int64_t SortComparisons(int32_t children);
// A progress bar's range for such a sort: its comparisons, as many as a
// 32-bit range holds (past 65,536 children a sort makes more; the bar is
// full then and goes on from its start).
int32_t SortBarRange(int32_t children);

// Sorts folder's children, whose heads are given in table order (the array
// is kept listing them): the direction follows the folder's sortState,
// which is updated (again by the same key reverses; chance and playlist
// have none); exactly SortComparisons steps unless aborted (asked
// before each comparison), when the previous sortState comes back and the
// exchanges made stay.
void SortChildren(int32_t folder, std::vector<int32_t>& children, int32_t key,
                  const Progress& progress);
