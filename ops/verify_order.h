// Reading back what a save or copy wrote.
#pragma once
#include <cstdint>
#include <vector>

#include "ops/progress.h"
#include "ops/save_passes.h"

// Lists every folder the run wrote and compares its names, in order, with
// the table's children of that folder; names the table does not hold (left
// out by the scan, made by someone else) are passed over, and so is a folder
// on a drive that keeps the order but whose listing cannot show it there.
// Returns the number of folders compared; the folders whose listing differs, or that cannot be
// listed, go into differing (entry indices, in table order). One progress
// step per folder compared.
int32_t VerifyWrittenOrder(const SaveRun& run, std::vector<int32_t>* differing,
                           const Progress& progress = kNoProgress);
// The folders VerifyWrittenOrder compares: the run's root and every folder below it.
int32_t WrittenFolderCount(const SaveRun& run);
