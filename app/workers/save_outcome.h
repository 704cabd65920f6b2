// What a save or copy tells the user: the question before writing to a drive
// that keeps no order, why a move or copy failed, and what reading the
// written folders back showed.
#pragma once
#include <cstdint>

#include "ops/save_passes.h"

// 1 when the drive that the run writes keeps entries in the order they are
// written, or the user wants to go on all the same.
int32_t ConfirmOrderKeepingDrive(const char16_t* drive);
// The message of a failed out pass, by its reason.
void ShowOutPassFailure(const SaveRun& run, const OutPassResult& out);

// The cause of a failure in a few words, for the status bar; otherwise when
// neither the reason nor the system says more.
const char16_t* ReasonPhrase(const FsFailure& failure, const char16_t* otherwise);

// The status text of a run that ended in its out pass, aborted or failed:
// what happened and the cause (kMaxPath + 64 units).
void DescribeUnwrittenRun(const SaveRun& run, const OutPassResult& out, char16_t* outcome);

constexpr int32_t kOrderDone = 0;
constexpr int32_t kWriteAgain = 1;
// Reads back every folder the run wrote, where the drive's listing shows
// the order; a difference is shown, and for a save the user is asked
// whether to write again (kWriteAgain). The text for status part 0 goes to
// outcome (kMaxPath + 64 units).
int32_t CheckWrittenOrder(const SaveRun& run, char16_t* outcome);

// What the last save's read-back showed, for a front end that reports it
// apart from the status bar (qelvo-sort).
enum SaveCheckState : int32_t {
  kSaveNotWritten,   // ended before its order was written (refused, aborted, failed)
  kSaveVerified,     // read back: every written folder as written
  kSaveNotReadBack,  // written; the drive's listing cannot show the order
  kSaveDiffers,      // read back: some folders differ
};
struct SaveCheck {
  SaveCheckState state;
  int32_t comparedFolders;   // kSaveVerified: how many were read back
  int32_t differingFolders;  // kSaveDiffers: how many differ
};
extern SaveCheck lastSaveCheck;
