#include "app/workers/system_folders.h"

#include "app/menu_state.h"
#include "app/widgets.h"
#include "ops/system_folders.h"

namespace {
struct FailureMessage {
  const char16_t* text;
  uint32_t style;
};

const FailureMessage kFailures[kSystemFolderCount] = {
    {u"RECYCLER の削除に失敗しました　", kBoxOk},
    {u"Recycled の削除に失敗しました　", kBoxOk},
    {u"System Volume Infomation の削除に失敗しました　\n\nこのドライブの「システムの復元」を無効にする必要があります　",
     kBoxIconWarning},
};
}  // namespace

int32_t RemoveSystemFolders() {
  if (!IsDriveTarget()) return 1;
  int32_t result = 1;
  for (int32_t which = 0; which < kSystemFolderCount; ++which) {
    if (!*SystemFolderFlag(which)) continue;
    result = RemoveSystemFolder(which);
    if (!result) ShowMessage(kFailures[which].text, kFailures[which].style);
  }
  UpdateRemoveFoldersItem();
  return result;
}

int32_t ConfirmSystemFolderRemoval() {
  if (!IsDriveTarget()) return 1;
  if (!AnySystemFolderFlagged()) return 1;
  const int32_t answer =
      ShowMessage(u"「Recycled」と「System Volume Information」を削除しますか？　",
                  kBoxYesNoCancel | kBoxIconQuestion);
  if (answer == kAnswerYes) return RemoveSystemFolders();
  if (answer == kAnswerNo) return 1;
  return 0;
}
