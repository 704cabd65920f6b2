// What of the loaded tree a player would not take: every folder and file
// that breaks the limits of a profile, in table order.
#pragma once
#include <cstdint>
#include <vector>

#include "ops/player_profiles.h"

enum PlayerBreakKind : int32_t {
  kBreakTooManyFiles,    // a folder: found files, limit
  kBreakTooManyFolders,  // the first folder past the limit: found folders in all, limit
  kBreakTooDeep,         // a folder below the deepest level: found its level, limit
  kBreakNameTooLong,     // an entry: found units, limit
  kBreakNotAudio,        // a file the index rules do not take
  kBreakFolderNumber,    // a folder whose name does not start with its number (found)
  kBreakFileNumber,      // a file whose name does not start with its number (found)
};

struct PlayerBreak {
  int32_t kind;
  int32_t entry;  // table index
  int32_t found;
  int32_t limit;
};

// The breaks of the subtree of the entry at root (0: the whole table).
std::vector<PlayerBreak> CheckPlayerLimits(const PlayerLimits& limits, int32_t root);

// Whether name starts with number, written in digits units wide and not
// followed by another digit.
int32_t StartsWithNumber(const char16_t* name, int32_t number, int32_t digits);
