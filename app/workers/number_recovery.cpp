/*
 * Checks the root of the freshly scanned table for a numbering journal and, once the user agrees,
 * runs the renames it lists. The result and the outcome text are separate answers: the result
 * tells the load whether to scan again, the text becomes its status line. It needs a filled table,
 * because the root path is the name of entry 0.
 */
#include "app/workers/number_recovery.h"

#include <string>

#include "app/texts.h"
#include "app/widgets.h"
#include "app/workers/save_outcome.h"
#include "app/workers/worker_progress.h"
#include "model/entry_table.h"
#include "ops/number_files.h"

namespace {
const char16_t* RootPath() { return EntryTable[0]->name; }

std::u16string Formatted(const char16_t* format, const char16_t* a, const char16_t* b) {
  std::u16string out(TextLength(format) + TextLength(a) + TextLength(b) + 64, u'\0');
  const int length = FormatText(out.data(), static_cast<int>(out.size()), format, a, b);
  out.resize(length > 0 ? length : 0);
  return out;
}
}  // namespace

int32_t OfferNumberingRecovery(char16_t* outcome) {
  if (entryCount <= 0) return 0;
  NumberJournal journal;
  const int32_t state = FindNumberJournal(RootPath(), &journal);
  // No question and no text here, yet 1 makes the load scan the target again.
  if (state == kNumberJournalCut) return 1;
  if (state == kNumberJournalUnusable) {
    char16_t text[kMaxPath + 128];
    FormatText(text, kMaxPath + 128, UiText(kTextNumberJournalUnusable), kNumberJournalName);
    widgetServices->ShowMessage(text, kBoxIconWarning);
    return 0;
  }
  if (state != kNumberJournalFound) return 0;
  char16_t question[kMaxPath + 160];
  FormatText(question, kMaxPath + 160, UiText(kTextAskFinishNumbering), RootPath(),
             static_cast<int32_t>(journal.renames.size()));
  if (widgetServices->ShowMessage(question, kBoxYesNo | kBoxIconQuestion) != kAnswerYes) return 0;
  const NumberOutcome finished = FinishNumbering(RootPath(), journal, WorkerProgress(kTakeMessages));
  if (finished.done) {
    CopyText(outcome, kMaxPath, UiText(kTextNumberingFinished));
  } else {
    const std::u16string text = Formatted(UiText(kTextNumberingNotFinished), finished.path.c_str(),
                                          ReasonPhrase(finished.failure, UiText(kTextReasonNotWritten)));
    CopyText(outcome, kMaxPath, text.c_str());
  }
  // Also 1 when finishing failed, since some renames may already have been made by then.
  return 1;
}
