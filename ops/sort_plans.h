// Where the sorts by track number, modification time, chance and playlist
// put each of a folder's children: worked out once, then reached by exchanges.
#pragma once
#include <cstdint>
#include <vector>

// Compares two file entries as the name sort does.
using FileNameOrder = int32_t (*)(int32_t a, int32_t b);

// For each child (heads of the folder's child blocks, in table order) its
// place, 0 first, all places distinct; key is kSortByTrack, kSortByTime,
// kSortRandom or kSortByPlaylist. Files without a track number follow by
// byName.
std::vector<int32_t> PlannedPlaces(const std::vector<int32_t>& children, int32_t key, bool ascending,
                                   FileNameOrder byName);
