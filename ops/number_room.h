// Whether a numbering's renames can be made without harm, known before the
// first: the driver must rename folders whole (one that empties a renamed
// folder would lose what it holds), and every folder whose entries are
// renamed must have the directory slots for the longer names.
#pragma once
#include <cstdint>
#include <string>

#include "ops/number_files.h"

enum NumberRoomKind : int32_t {
  kNumberRoomFine = 0,
  kNumberFolderRenameUnsafe,  // folder: the one the driver cannot rename whole
  kNumberNoRoom,              // folder: the one whose directory cannot take the names
};

struct NumberRoomProblem {
  int32_t kind = kNumberRoomFine;
  std::u16string folder;
  int64_t needed = 0;     // slots at the renames' peak
  int64_t available = 0;  // slots the folder can hold
};

// 1 when journal's renames in root fit; else 0 with *problem saying why.
// Folders whose geometry is not known are not held against it.
int32_t NumberingFits(const char16_t* root, const NumberJournal& journal, NumberRoomProblem* problem);
