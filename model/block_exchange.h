// Exchange of two neighbouring sibling blocks of the entry table, and a
// folder's child blocks put in a given order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct Entry;

// first: head a of the first block; second: on entry the head b of the next
// sibling block, on return a + n (n = records of the second block), the new
// position of the entry that was at a. Parent links inside both blocks follow.
void SwapBlocks(const int32_t& first, int32_t& second);

// The records heading the folder's child blocks, in table order.
std::vector<Entry*> ChildRecords(int32_t folder);

// Puts the folder's child blocks in the order of their heads' records in
// order, each block with its contents; parent links inside them follow. 0,
// and the table unchanged, when order does not list every child once.
int32_t PlaceChildren(int32_t folder, const std::vector<Entry*>& order);
// The same with the order as count records from order on.
int32_t PlaceChildren(int32_t folder, Entry* const* order, size_t count);
