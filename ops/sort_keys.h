// The sort keys a folder sort takes, and the sortState values a sort leaves.
#pragma once
#include <cstdint>

constexpr int32_t kSortByName = 1;
constexpr int32_t kSortByYear = 2;
constexpr int32_t kSortByTrack = 3;
constexpr int32_t kSortByTime = 4;
constexpr int32_t kSortRandom = 5;
constexpr int32_t kSortByPlaylist = 6;
// sortState: the last sort of a folder and its direction.
constexpr int32_t kSortNameAscending = 4;
constexpr int32_t kSortNameDescending = 5;
constexpr int32_t kSortYearAscending = 6;
constexpr int32_t kSortYearDescending = 7;
constexpr int32_t kSortTrackAscending = 8;
constexpr int32_t kSortTrackDescending = 9;
constexpr int32_t kSortTimeAscending = 10;
constexpr int32_t kSortTimeDescending = 11;
constexpr int32_t kSortShuffled = 12;
constexpr int32_t kSortPlaylisted = 13;
