// What a save or copy tells the user: its questions, the message of each
// notice the save gives on its way, and the status text of its outcome.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ops/save_sequence.h"

// The question before writing to a drive that keeps no order: 1 for yes.
int32_t AskWriteUnordered(const char16_t* drive);
// The question after a read-back that found folders differing: 1 for yes.
int32_t AskWriteAgain(const std::vector<std::u16string>& folders);

// The message of a notice of the run's sequence.
void ShowSaveNotice(const SaveRun& run, const SaveNotice& notice);

// The message of a failed write (a journal or the out pass), by its reason;
// path empty: the run's location.
void ShowOutPassFailure(const SaveRun& run, const FsFailure& failure, const char16_t* path);

// The cause of a failure in a few words, for the status bar; otherwise when
// neither the reason nor the system says more.
const char16_t* ReasonPhrase(const FsFailure& failure, const char16_t* otherwise);

// The text for status part 0 after a save that began writing (kMaxPath + 64
// units): what its last write did and what its read-back showed.
void DescribeSaveOutcome(const SaveRun& run, const SaveOutcome& outcome, char16_t* text);

// What the last save's read-back showed, for a front end that reports it
// apart from the status bar (qelvo-sort).
extern SaveCheck lastSaveCheck;
