/*
 * Runs a quick save, complete save or copy as a worker and keeps the window in step with it. Save
 * fills the one SaveRun and hands it to RunSave, which calls back through kQuestions to ask, tell
 * and report its stages; EndWriting then cleans up, but only when writing began. The callbacks get
 * a null context and read run directly, so two saves must not overlap.
 */
#include "app/workers/save_worker.h"

#include "app/menu_state.h"
#include "app/view/folder_tree.h"
#include "app/view/layout.h"
#include "app/view/status.h"
#include "app/widgets.h"
#include "app/workers/destination.h"
#include "app/workers/load_worker.h"
#include "app/workers/save_outcome.h"
#include "app/workers/worker_progress.h"
#include "model/app_state.h"
#include "ops/save_sequence.h"
#include "app/texts.h"

namespace {
SaveRun run;

int32_t WriteUnordered(void*, const char16_t* drive) { return AskWriteUnordered(drive); }
int32_t PickFolder(void*, int32_t mode, char16_t* folder) { return PickSaveFolder(mode, folder); }
int32_t WriteAgain(void*, const std::vector<std::u16string>& folders) { return AskWriteAgain(folders); }
void Tell(void*, const SaveNotice& notice) { ShowSaveNotice(run, notice); }

void StartPassesBar(int32_t steps) {
  widgetServices->ProgressSetRange(progressBar, 0, steps);
  widgetServices->ProgressSetPos(progressBar, 0);
}

void Enter(void*, SaveStage stage, int32_t steps) {
  switch (stage) {
    case SaveStage::Writing:
      SetBusy(1);
      // A quick save cannot be aborted once it writes; the other modes can until BackPass.
      if (run.mode == Quick) DisableAbortItems();
      ShowStatus(UiText(kTextStatusSaving));
      CreateProgressBar();
      StartPassesBar(steps);
      break;
    case SaveStage::WritingAgain:
      StartPassesBar(steps);
      break;
    case SaveStage::Aborting:
      ShowStatus(UiText(kTextStatusAborting));
      break;
    case SaveStage::BackPass:
      DisableAbortItems();
      break;
    case SaveStage::ReadingBack:
      ShowStatus(UiText(kTextStatusReadingBack));
      StartPassesBar(steps);
      break;
  }
}

constexpr SaveQuestions kQuestions{WriteUnordered, PickFolder, WriteAgain, Tell, Enter, nullptr};

// A save that wrote the order reloads what it saved; one that did not ends
// with the table as it was.
void EndWriting(const SaveOutcome& outcome) {
  char16_t status[kMaxPath + 64];
  DescribeSaveOutcome(run, outcome, status);
  if (outcome.phase != SavePhase::Written || run.mode == Copy) {
    widgetServices->ProgressDestroy(progressBar);
    ShowStatus(nullptr);
    SetBusy(0);
    if (status[0] != 0) ShowStatus(status);
    return;
  }
  if (run.root > 0) {
    // A save below the root renews just that folder; one from entry 0 loads the whole target
    // afresh and waits, so the status text comes after it.
    ReloadSavedFolder(run.root);
    widgetServices->ProgressDestroy(progressBar);
  } else {
    widgetServices->ProgressDestroy(progressBar);
    widgetServices->WaitForWorker(widgetServices->StartWorker(LoadWorker, 0));
  }
  if (status[0] != 0) ShowStatus(status);
  SetBusy(0);
}

void Save(intptr_t parameter) {
  abortRequested = 0;
  lastSaveCheck = {kSaveNotWritten, 0, 0};
  // Returns after the reset above, so lastSaveCheck does not go on showing an earlier save.
  if (selectedFolder < 0) return;
  run = SaveRun{};
  // The flag shares the parameter with the mode: 0x100 added to Quick gives mode Quick and root 0,
  // whichever folder is selected.
  run.mode = static_cast<int32_t>(parameter & ~kSaveWholeTable);
  run.root = (parameter & kSaveWholeTable) ? 0 : selectedFolder;
  const SaveOutcome outcome = RunSave(run, WorkerProgress(kTakeMessages | kAbortable), kQuestions);
  lastSaveCheck = outcome.check;
  if (outcome.began) EndWriting(outcome);
}
}  // namespace

uint32_t SaveWorker(intptr_t parameter) {
  // From the first step on, so that closing the window waits, also while
  // a picker is open.
  saveRunning = 1;
  Save(parameter);
  saveRunning = 0;
  return 0;
}
