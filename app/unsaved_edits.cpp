#include "app/unsaved_edits.h"

#include "app/order_state.h"
#include "app/texts.h"
#include "app/user_workers.h"
#include "app/widgets.h"
#include "app/workers/save_worker.h"
#include "model/app_state.h"
#include "model/entry_table.h"

namespace {
DroppingAction actionAfterSave = kDropByClosing;
char16_t pathAfterSave[kMaxPath] = u"";

// Runs once the save and its reload have ended, on the save's thread.
void GoOnAfterSave() {
  if (orderChanged) return;  // the save did not get everything to disk: the user decides again
  switch (actionAfterSave) {
    case kDropByClosing:
      widgetServices->PostQuit();
      break;
    case kDropByLoading:
      CopyText(targetPath, kMaxPath, pathAfterSave);
      widgetServices->PostLoadMessage();
      break;
    case kDropByReloading:
      break;  // the save has reloaded the target
  }
}
}  // namespace

int32_t AskBeforeDroppingEdits(DroppingAction action, const char16_t* path) {
  if (!orderChanged || entryCount <= 0) return 1;
  char16_t question[kMaxPath + 128];
  FormatText(question, kMaxPath + 128, UiText(kTextAskSaveEdits), EntryTable[0]->name);
  const int32_t answer = widgetServices->ShowMessage(question, kBoxYesNoCancel | kBoxIconQuestion);
  if (answer == kAnswerNo) return 1;
  if (answer != kAnswerYes) return 0;
  actionAfterSave = action;
  CopyText(pathAfterSave, kMaxPath, path != nullptr ? path : u"");
  StartUserWorkerThen(SaveWorker, Quick | kSaveWholeTable, GoOnAfterSave);
  return 0;
}
