// The content list's columns after the name and the year.
#pragma once
#include <cstdint>

// The third column, "#": a file's place among its folder's files, a
// folder's number in the player's traversal.
constexpr int32_t kPlayIndexColumn = 2;
constexpr int32_t kPlayIndexColumnWidth = 40;
// The fourth column, where the list has it: a file's track number from its tags.
constexpr int32_t kTrackColumn = 3;
constexpr int32_t kTrackColumnWidth = 60;
