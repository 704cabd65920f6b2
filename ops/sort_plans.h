// Where the sorts by track number, modification time, chance and playlist
// put each of a folder's children: worked out once, then reached by exchanges.
#pragma once
#include <cstdint>
#include <vector>

// Compares two file entries as the name sort does.
using FileNameOrder = int32_t (*)(int32_t a, int32_t b);

// A sort kind's plan: positions into children (heads of the folder's child
// blocks, in table order) in their new order.
using SortPlan = std::vector<int32_t> (*)(const std::vector<int32_t>& children, bool ascending,
                                          FileNameOrder byName);

// Files by disc and track (a file without a disc number counts as disc 0),
// reversed when descending; then the files without a track in name order
// (byName); then the folders as they stand.
std::vector<int32_t> TrackPlan(const std::vector<int32_t>& children, bool ascending, FileNameOrder byName);
// Oldest first (newest first when descending); equal times keep their
// order, and a child whose time cannot be read goes last.
std::vector<int32_t> TimePlan(const std::vector<int32_t>& children, bool ascending, FileNameOrder byName);
// Files shuffled among the places files hold, folders among those of
// folders, from a fresh seed each time.
std::vector<int32_t> RandomPlan(const std::vector<int32_t>& children, bool ascending, FileNameOrder byName);
// The files the playlist names in its order, the other files as they
// stand, then the folders as they stand.
std::vector<int32_t> PlaylistPlan(const std::vector<int32_t>& children, bool ascending, FileNameOrder byName);

// For each child its place by plan, 0 first, all places distinct.
std::vector<int32_t> PlannedPlaces(const std::vector<int32_t>& children, SortPlan plan, bool ascending,
                                   FileNameOrder byName);
