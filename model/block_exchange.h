// Exchange of two neighbouring sibling blocks of the entry table.
#pragma once
#include <cstdint>

// first: head a of the first block; second: on entry the head b of the next
// sibling block, on return a + n (n = records of the second block), the new
// position of the entry that was at a. Parent links inside both blocks follow.
void SwapBlocks(const int32_t& first, int32_t& second);
