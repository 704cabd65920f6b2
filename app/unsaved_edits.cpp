#include "app/unsaved_edits.h"

#include <vector>

#include "app/user_workers.h"
#include "app/widgets.h"
#include "app/workers/save_worker.h"
#include "model/app_state.h"
#include "model/entry_table.h"

int32_t orderChanged = 0;

namespace {
// The table's records in the order last loaded: a reordering moves the
// same records, a load makes new ones.
std::vector<const Entry*> orderOnDisk;

DroppingAction actionAfterSave = kDropByClosing;
char16_t pathAfterSave[kMaxPath] = u"";

void ShowTitle() { SetWindowTitle(orderChanged ? u"*Qelvo" : u"Qelvo"); }

bool SameOrderAsOnDisk() {
  if (static_cast<size_t>(entryCount) != orderOnDisk.size()) return false;
  for (int32_t i = 0; i < entryCount; ++i)
    if (EntryTable[i] != orderOnDisk[i]) return false;
  return true;
}

// Runs once the save and its reload have ended, on the save's thread.
void GoOnAfterSave() {
  if (orderChanged) return;  // the save did not get everything to disk: the user decides again
  switch (actionAfterSave) {
    case kDropByClosing:
      PostQuit();
      break;
    case kDropByLoading:
      CopyText(targetPath, kMaxPath, pathAfterSave);
      PostLoadMessage();
      break;
    case kDropByReloading:
      break;  // the save has reloaded the target
  }
}
}  // namespace

void NoteOrderLoaded() {
  orderOnDisk.assign(EntryTable, EntryTable + (entryCount > 0 ? entryCount : 0));
  orderChanged = 0;
  ShowTitle();
}

void NoteOrderEdited() {
  const int32_t changed = SameOrderAsOnDisk() ? 0 : 1;
  if (changed == orderChanged) return;
  orderChanged = changed;
  ShowTitle();
}

int32_t AskBeforeDroppingEdits(DroppingAction action, const char16_t* path) {
  if (!orderChanged || entryCount <= 0) return 1;
  char16_t question[kMaxPath + 128];
  FormatText(question, kMaxPath + 128,
             u"%s の並び順の変更が保存されていません　\n\n保存しますか？（「いいえ」で変更を捨てます）　",
             EntryTable[0]->name);
  const int32_t answer = ShowMessage(question, kBoxYesNoCancel | kBoxIconQuestion);
  if (answer == kAnswerNo) return 1;
  if (answer != kAnswerYes) return 0;
  actionAfterSave = action;
  CopyText(pathAfterSave, kMaxPath, path != nullptr ? path : u"");
  StartUserWorkerThen(SaveWorker, Quick | kSaveWholeTable, GoOnAfterSave);
  return 0;
}
