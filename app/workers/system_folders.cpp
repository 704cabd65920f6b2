/*
 * Deletes the flagged system folders at a drive's root and, on the confirming path, the Mac
 * leftovers too, once the user agrees. Each asking function puts one question together from what
 * is present, then hands over to the removal loop, which shows a message for each folder that
 * stays and sums up the outcome in the status at the end. A result of 1 also stands for nothing to
 * do or an answer of No.
 */
#include "app/workers/system_folders.h"

#include <string>

#include "app/menu_state.h"
#include "app/view/status.h"
#include "app/workers/save_outcome.h"
#include "platform/fs.h"
#include "app/workers/mac_leftovers.h"
#include "app/widgets.h"
#include "ops/mac_leftovers.h"
#include "ops/system_folders.h"
#include "platform/text.h"
#include "app/texts.h"

namespace {
struct FailureMessage {
  TextId text;
  uint32_t style;
};

// Indexed by the same folder number that SystemFolderFlag and SystemFolderName take, so the rows
// must keep that order.
const FailureMessage kFailures[kSystemFolderCount] = {
    {kTextFailRemoveRecycler, kBoxOk},
    {kTextFailRemoveRecycled, kBoxOk},
    {kTextFailRemoveSystemVolumeInformation, kBoxIconWarning},
};

// Status part 0 after a removal: what went, and what did not, with the cause.
void ShowRemovalOutcome(const std::u16string& removed, const std::u16string& failed) {
  // The names fit: three of at most 25 units, each with a short reason.
  char16_t went[kMaxPath * 2] = u"", stayed[kMaxPath * 2] = u"", both[kMaxPath * 4];
  if (!removed.empty()) FormatText(went, kMaxPath * 2, UiText(kTextOutcomeRemoved), removed.c_str());
  if (!failed.empty()) FormatText(stayed, kMaxPath * 2, UiText(kTextOutcomeNotRemoved), failed.c_str());
  // Each text is filled only from a non-empty list, so a first unit of 0 means that side has
  // nothing to tell. With both empty the status stays as it was.
  if (went[0] != 0 && stayed[0] != 0) {
    FormatText(both, kMaxPath * 4, UiText(kTextOutcomesApart), went, stayed);
    ShowStatus(both);
  } else if (went[0] != 0 || stayed[0] != 0) {
    ShowStatus(went[0] != 0 ? went : stayed);
  }
}
}  // namespace

int32_t RemoveSystemFolders() {
  if (!IsDriveTarget()) return 1;
  int32_t result = 1;
  std::u16string removed, failed;
  for (int32_t which = 0; which < kSystemFolderCount; ++which) {
    if (!*SystemFolderFlag(which)) continue;
    result = RemoveSystemFolder(which);
    std::u16string& list = result ? removed : failed;
    // The separator goes in only when the list already holds a name, so neither list starts with
    // one.
    if (!list.empty()) list += UiText(kTextListSeparator);
    if (result) {
      list += SystemFolderName(which);
      continue;
    }
    // The cause is fetched before the message box and the other calls below, which could replace
    // the last failure.
    FsFailure failure{};
    fileServices->LastFailure(&failure);
    char16_t named[kMaxPath];
    FormatText(named, kMaxPath, UiText(kTextReasonInBrackets), SystemFolderName(which),
               ReasonPhrase(failure, UiText(kTextReasonNotDeleted)));
    list += named;
    widgetServices->ShowMessage(UiText(kFailures[which].text), kFailures[which].style);
  }
  UpdateMenuState();
  ShowRemovalOutcome(removed, failed);
  return result;
}

int32_t AskAndRemoveSystemFolders() {
  if (!IsDriveTarget() || !AnySystemFolderFlagged()) return 1;
  // The flagged names, one a line; 3 names of at most 25 units fit.
  char16_t names[kMaxPath] = u"";
  for (int32_t which = 0; which < kSystemFolderCount; ++which) {
    if (!*SystemFolderFlag(which)) continue;
    char16_t line[kMaxPath];
    // The longer text is built in line and copied back because names is itself an input here. For
    // the first folder names is still empty, so the second pattern adds no line break.
    FormatText(line, kMaxPath, names[0] ? u"%s\n%s" : u"%s%s", names, SystemFolderName(which));
    CopyText(names, kMaxPath, line);
  }
  char16_t question[kMaxPath + 64];
  FormatText(question, kMaxPath + 64, UiText(kTextAskRemoveFolders), names);
  if (widgetServices->ShowMessage(question, kBoxYesNo | kBoxIconQuestion) != kAnswerYes) return 1;
  return RemoveSystemFolders();
}

int32_t ConfirmSystemFolderRemoval() {
  if (!IsDriveTarget()) return 1;
  const int32_t systemFolders = AnySystemFolderFlagged();
  const int32_t macLeftovers = CountMacLeftovers() > 0;
  if (!systemFolders && !macLeftovers) return 1;
  char16_t question[kMaxPath + 160];
  // This wording is for system folders alone; it is replaced below when there are Mac leftovers.
  CopyText(question, kMaxPath + 160, UiText(kTextAskRemoveSystemFolders));
  if (macLeftovers) {
    char16_t what[kMaxPath + 96];
    DescribeMacLeftovers(what, kMaxPath + 96);
    FormatText(question, kMaxPath + 160,
               UiText(systemFolders ? kTextAskRemoveSystemFoldersAndMacLeftovers : kTextAskRemoveMacLeftoversOnly),
               what);
  }
  const int32_t answer = widgetServices->ShowMessage(question, kBoxYesNoCancel | kBoxIconQuestion);
  // No keeps everything and still gives 1; any answer other than Yes or No gives 0.
  if (answer == kAnswerNo) return 1;
  if (answer != kAnswerYes) return 0;
  // A failed folder does not hold back the removal of the leftovers below.
  const int32_t result = systemFolders ? RemoveSystemFolders() : 1;
  // The user was told of a failed delete: nothing is saved before they look.
  if (macLeftovers && !RemoveMacLeftovers(kNoProgress)) return 0;
  return result;
}
