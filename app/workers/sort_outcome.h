// What a sort tells the user when it has ended: which sort ran and on how
// many entries or folders, for status part 0.
#pragma once
#include <cstdint>

// A folder sort by key (ops/sort_keys.h) that left sortState; items: the
// rows sorted; aborted: stopped part-way (kMaxPath units into out).
void DescribeFolderSort(int32_t key, int32_t sortState, int32_t items, int32_t aborted, char16_t* out);
// A batch sort in mode (ops/batch_sort.h) that sorted folders.
void DescribeBatchSort(int32_t mode, int32_t folders, int32_t aborted, char16_t* out);
