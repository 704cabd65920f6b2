// Where a player meets each entry of the table: folders numbered in the
// traversal players use (depth-first in table order, the first folder below
// the root is 1, the root itself 0), files by their place among the files of
// their folder (the first is 1). Every file counts, whatever its kind: the
// device meets them all on disk.
#pragma once
#include <cstdint>
#include <vector>

// The number of every entry, indexed like the table.
std::vector<int32_t> PlayNumbers();
