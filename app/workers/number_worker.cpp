/*
 * Numbers the files of the selected folder, or takes the numbers off, in two stages. NumberFiles
 * plans the renames, checks that they can be made and asks the user; the agreed plan then passes
 * through plannedNumbering to NumberWorker. The worker renames on disk first, then in the entry
 * table, and last has the table's order saved, so each stage relies on the one before having
 * succeeded.
 */
#include "app/workers/number_worker.h"

#include <string>

#include "app/edit_history.h"
#include "app/menu_state.h"
#include "app/texts.h"
#include "app/user_workers.h"
#include "app/view/layout.h"
#include "app/view/status.h"
#include "app/widgets.h"
#include "app/workers/save_outcome.h"
#include "app/workers/save_worker.h"
#include "app/workers/worker_progress.h"
#include "model/app_state.h"
#include "model/entry_table.h"
#include "ops/number_files.h"
#include "ops/number_room.h"
#include "ops/player_profiles.h"

namespace {
constexpr size_t kRenamesInQuestion = 12;

// The renames the question showed, for the worker.
NumberPlan plannedNumbering;

std::u16string Formatted(const char16_t* format, const char16_t* a, const char16_t* b) {
  // Room for the format and both arguments in full, plus 64 spare units; a failed format gives an
  // empty string.
  std::u16string out(TextLength(format) + TextLength(a) + TextLength(b) + 64, u'\0');
  const int length = FormatText(out.data(), static_cast<int>(out.size()), format, a, b);
  out.resize(length > 0 ? length : 0);
  return out;
}

std::u16string Question(const NumberPlan& plan) {
  std::u16string lines;
  // At most twelve renames are listed, so that the question stays readable: with 15 in the plan,
  // 12 lines appear and the line after them counts the other 3.
  for (size_t k = 0; k < plan.renames.size() && k < kRenamesInQuestion; ++k) {
    const NumberRename& rename = plan.renames[k];
    const std::u16string from = rename.folder.empty() ? rename.oldName : rename.folder + u"/" + rename.oldName;
    lines += (lines.empty() ? u"" : u"\n") + Formatted(UiText(kTextNumberRenameLine), from.c_str(), rename.newName.c_str());
  }
  if (plan.renames.size() > kRenamesInQuestion) {
    char16_t more[64];
    FormatText(more, 64, UiText(kTextCheckPlayerMore), static_cast<int32_t>(plan.renames.size() - kRenamesInQuestion));
    lines += u"\n";
    lines += more;
  }
  // The 32 spare units leave room for the digits of the count.
  std::u16string text(TextLength(UiText(kTextAskNumberFiles)) + lines.size() + 32, u'\0');
  const int length = FormatText(text.data(), static_cast<int>(text.size()), UiText(kTextAskNumberFiles),
                                static_cast<int32_t>(plan.renames.size()), lines.c_str());
  text.resize(length > 0 ? length : 0);
  return text;
}

void ShowPlanProblem(const NumberPlan& plan) {
  const std::u16string text = Formatted(
      UiText(plan.problem == kPlanNameExists ? kTextNumberNameExists : kTextNumberPathTooLong), plan.problemName.c_str(), u"");
  widgetServices->ShowMessage(text.c_str(), kBoxIconWarning);
}

const char16_t* RootPath() { return EntryTable[0]->name; }

// 1 when the drive can make the renames; else says why not.
int32_t RenamesFit(const NumberPlan& plan) {
  NumberRoomProblem problem;
  if (NumberingFits(RootPath(), JournalOfPlan(plan), &problem)) return 1;
  char16_t text[kMaxPath + 256];
  if (problem.kind == kNumberFolderRenameUnsafe)
    FormatText(text, kMaxPath + 256, UiText(kTextNumberFolderRenameUnsafe), problem.folder.c_str());
  else
    FormatText(text, kMaxPath + 256, UiText(kTextNumberNoRoom), problem.folder.c_str(),
               static_cast<int>(problem.needed), static_cast<int>(problem.available));
  widgetServices->ShowMessage(text, kBoxIconWarning);
  return 0;
}
}  // namespace

void NumberFiles(int32_t remove) {
  if (entryCount <= 0 || selectedFolder < 0 || selectedFolder >= entryCount) return;
  const PlayerLimits limits = PlayerLimitsInForce();
  // The whole tree is numbered only from the root, and only when the limits in force set
  // indexRules.
  const int32_t wholeTree = selectedFolder == 0 && limits.indexRules;
  NumberPlan plan = PlanNumbering(selectedFolder, wholeTree, remove, limits);
  if (plan.problem != kPlanFine) {
    ShowPlanProblem(plan);
    return;
  }
  if (plan.renames.empty()) {
    widgetServices->ShowMessage(UiText(kTextNumberNothingToDo), kBoxOk);
    return;
  }
  // Checked before the question, so the user is never asked to agree to renames that the drive
  // cannot take.
  if (!RenamesFit(plan)) return;
  if (widgetServices->ShowMessage(Question(plan).c_str(), kBoxYesNo | kBoxIconQuestion) != kAnswerYes) return;
  // Must be in place before the worker starts, which reads the plan from here and not from its
  // parameter.
  plannedNumbering = std::move(plan);
  StartUserWorker(NumberWorker, remove);
}

uint32_t NumberWorker(intptr_t) {
  saveRunning = 1;  // closing the window waits for the renames
  abortRequested = 0;
  SetBusy(1);
  // The renames run without kAbortable, so an abort is not offered for them.
  DisableAbortItems();
  ShowStatus(UiText(kTextStatusNumbering));
  const NumberOutcome outcome = RunNumbering(RootPath(), JournalOfPlan(plannedNumbering), WorkerProgress(kTakeMessages));
  // On failure the table keeps its old names and no order is written.
  if (!outcome.done) {
    const std::u16string text =
        Formatted(UiText(kTextNumberFailed), outcome.path.c_str(), ReasonPhrase(outcome.failure, UiText(kTextReasonNotWritten)));
    widgetServices->ShowMessage(text.c_str(), kBoxIconWarning);
    ShowStatus(nullptr);
    SetBusy(0);
    saveRunning = 0;
    return 0;
  }
  // The table takes the new names; the renames may have moved entries in
  // their folders' directories, so the order shown is written again.
  ClearEditHistory();  // renamed entries are records of their own
  // The table follows only after every rename on disk is done, and before the save, which works
  // from the table.
  for (const NumberRename& rename : plannedNumbering.renames)
    RenameEntry(rename.entry, rename.newName.c_str());
  plannedNumbering = NumberPlan{};
  SetBusy(0);
  // Called directly on this thread, so saveRunning is cleared below only once the save has
  // returned.
  SaveWorker(Quick | kSaveWholeTable);
  saveRunning = 0;
  return 0;
}
