// Sorting the children of the selected folder by name or by year.
#pragma once
#include <cstdint>

constexpr int32_t kSortByName = 1;
constexpr int32_t kSortByYear = 2;
constexpr int32_t kSortNameAscending = 4;
constexpr int32_t kSortNameDescending = 5;
constexpr int32_t kSortYearAscending = 6;
constexpr int32_t kSortYearDescending = 7;

uint32_t SortWorker(intptr_t key);
// The key of a folder's name: a leading "the " or "a " dropped when
// something follows it. out holds kMaxPath units.
void NameSortKey(const char16_t* name, char16_t* out);
// Files compare as the text comparison does, a name like "1-a" as "01-a".
int32_t CompareFileNames(const char16_t* a, const char16_t* b);
