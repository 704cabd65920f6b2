#include "app/workers/system_folders.h"

#include "app/menu_state.h"
#include "app/widgets.h"
#include "ops/system_folders.h"
#include "platform/text.h"
#include "app/texts.h"

namespace {
struct FailureMessage {
  TextId text;
  uint32_t style;
};

const FailureMessage kFailures[kSystemFolderCount] = {
    {kTextFailRemoveRecycler, kBoxOk},
    {kTextFailRemoveRecycled, kBoxOk},
    {kTextFailRemoveSystemVolumeInformation, kBoxIconWarning},
};
}  // namespace

int32_t RemoveSystemFolders() {
  if (!IsDriveTarget()) return 1;
  int32_t result = 1;
  for (int32_t which = 0; which < kSystemFolderCount; ++which) {
    if (!*SystemFolderFlag(which)) continue;
    result = RemoveSystemFolder(which);
    if (!result) ShowMessage(UiText(kFailures[which].text), kFailures[which].style);
  }
  UpdateRemoveFoldersItem();
  return result;
}

int32_t AskAndRemoveSystemFolders() {
  if (!IsDriveTarget() || !AnySystemFolderFlagged()) return 1;
  // The flagged names, one a line; 3 names of at most 25 units fit.
  char16_t names[kMaxPath] = u"";
  for (int32_t which = 0; which < kSystemFolderCount; ++which) {
    if (!*SystemFolderFlag(which)) continue;
    char16_t line[kMaxPath];
    FormatText(line, kMaxPath, names[0] ? u"%s\n%s" : u"%s%s", names, SystemFolderName(which));
    CopyText(names, kMaxPath, line);
  }
  char16_t question[kMaxPath + 64];
  FormatText(question, kMaxPath + 64, UiText(kTextAskRemoveFolders), names);
  if (ShowMessage(question, kBoxYesNoCancel | kBoxIconQuestion) != kAnswerYes) return 1;
  return RemoveSystemFolders();
}

int32_t ConfirmSystemFolderRemoval() {
  if (!IsDriveTarget()) return 1;
  if (!AnySystemFolderFlagged()) return 1;
  const int32_t answer =
      ShowMessage(UiText(kTextAskRemoveSystemFolders),
                  kBoxYesNoCancel | kBoxIconQuestion);
  if (answer == kAnswerYes) return RemoveSystemFolders();
  if (answer == kAnswerNo) return 1;
  return 0;
}
