// Building entry tables by hand and checking their invariants.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TableRow {
  std::u16string name;
  int32_t isFolder;
  int32_t parent;
};

// Empties the table and fills it with rows (root first).
void FillTable(const std::vector<TableRow>& rows);
std::vector<TableRow> ReadTable();
// Empty when the table is in pre-order with sound parent links; otherwise
// a description of the first fault.
std::string CheckTableInvariants();
// The full path of every entry, as a multiset key: proves every entry is
// still there once after a reordering.
std::vector<std::u16string> SortedEntryPaths();
