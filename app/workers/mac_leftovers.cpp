#include "app/workers/mac_leftovers.h"

#include "app/edit_history.h"
#include "app/menu_state.h"
#include "app/texts.h"
#include "app/view/content_list.h"
#include "app/view/folder_tree.h"
#include "app/view/layout.h"
#include "app/view/status.h"
#include "app/widgets.h"
#include "app/workers/worker_progress.h"
#include "model/app_state.h"
#include "model/entry_table.h"
#include "ops/mac_leftovers.h"

namespace {
constexpr int kTextUnits = kMaxPath + 160;

// "512 bytes", "12 KB", "3.4 MB", "1.2 GB", in the interface's words for bytes.
void FormatSize(char16_t* out, int units, uint64_t bytes) {
  constexpr uint64_t kKilo = 1024;
  if (bytes < kKilo) {
    FormatText(out, units, UiText(kTextSizeBytes), static_cast<int>(bytes));
  } else if (bytes < kKilo * kKilo) {
    // Rounded up, so 1025 bytes read as 2 KB and the size is not understated.
    FormatText(out, units, u"%i KB", static_cast<int>((bytes + kKilo - 1) / kKilo));
  } else {
    const bool giga = bytes >= kKilo * kKilo * kKilo;
    const uint64_t unit = giga ? kKilo * kKilo * kKilo : kKilo * kKilo;
    // Tenths of the unit, also rounded up: 3,500,000 bytes give 34, shown as 3.4 MB.
    const uint64_t tenths = (bytes * 10 + unit - 1) / unit;
    FormatText(out, units, giga ? u"%i.%i GB" : u"%i.%i MB", static_cast<int>(tenths / 10),
               static_cast<int>(tenths % 10));
  }
}

// Why a delete failed, in the words the user reads.
void FormatReason(char16_t* out, int units, const FsFailure& failure) {
  switch (failure.reason) {
    case FsError::ReadOnly:
      CopyText(out, units, UiText(kTextMacReasonReadOnly));
      break;
    case FsError::Gone:
      CopyText(out, units, UiText(kTextMacReasonGone));
      break;
    case FsError::PathTooLong:
      CopyText(out, units, UiText(kTextMacReasonPathTooLong));
      break;
    case FsError::NotFound:
      CopyText(out, units, UiText(kTextMacReasonNotFound));
      break;
    case FsError::Exists:
      CopyText(out, units, UiText(kTextMacReasonNotEmpty));
      break;
    default:
      // The system's text is passed as an argument, not as the format, so a percent sign in it
      // stays as it is.
      FormatText(out, units, u"%s", failure.systemText[0] ? failure.systemText : UiText(kTextMacReasonUnknown));
      break;
  }
}

// An entry that refuses deletion is said so and the others still go; any
// other failure may be the drive's, and nothing more is deleted after it.
bool StopsTheRemoval(const FsFailure& failure) { return failure.reason != FsError::ReadOnly; }

void ShowFailure(const char16_t* path, const FsFailure& failure, int32_t alsoFailed, bool stopped) {
  char16_t reason[kMaxPath];
  FormatReason(reason, kMaxPath, failure);
  char16_t text[kTextUnits + kMaxPath];
  int length = FormatText(text, kTextUnits + kMaxPath, UiText(kTextFailRemoveMacLeftover), path, reason);
  if (length < 0) length = 0;
  if (alsoFailed > 0) {
    const int more = FormatText(text + length, kTextUnits + kMaxPath - length,
                                UiText(kTextFailRemoveMoreMacLeftovers), alsoFailed);
    if (more > 0) length += more;
  }
  if (stopped) FormatText(text + length, kTextUnits + kMaxPath - length, UiText(kTextMacLeftoversRestUntouched));
  widgetServices->ShowMessage(text, kBoxIconError);
}

// The selected folder's index once entries before it have left the table,
// or the root when it went itself.
int32_t IndexOf(const Entry* record) {
  // Addresses are compared and the record is never read, so it may already have left the table.
  for (int32_t i = 0; i < entryCount; ++i)
    if (EntryTable[i] == record) return i;
  return 0;
}
}  // namespace

void DescribeMacLeftovers(char16_t* out, int units) {
  MacLeftoverSummary summary;
  SumMacLeftovers(&summary);
  char16_t size[32];
  FormatSize(size, 32, summary.bytes);
  FormatText(out, units, UiText(kTextMacLeftoversSummary), summary.files,
             summary.folders, size);
}

int32_t RemoveMacLeftovers(const Progress& progress) {
  ClearEditHistory();  // what leaves the table may stand in a step
  const Entry* selected = selectedFolder >= 0 && selectedFolder < entryCount ? EntryTable[selectedFolder] : nullptr;
  int32_t removedFiles = 0;
  int32_t removedFolders = 0;
  int32_t kept = 0;
  int32_t failed = 0;
  bool stopped = false;
  char16_t firstFailedPath[kMaxPath] = u"";
  FsFailure firstFailure{};
  // From the end, so that what leaves the table never moves an entry still to come.
  for (int32_t i = entryCount - 1; i > 0 && !stopped; --i) {
    if (i >= entryCount || EntryTable[i]->macLeftover == kNoMacLeftover) continue;
    BeforeStep(progress);
    char16_t path[kMaxPath];
    if (!BuildEntryPath(i, path)) path[0] = 0;
    const bool folder = EntryTable[i]->isFolder != 0;
    FsFailure failure;
    switch (RemoveMacLeftover(i, &failure)) {
      case kLeftoverRemoved:
        ++(folder ? removedFolders : removedFiles);
        break;
      case kLeftoverKept:
        ++kept;
        break;
      default:
        if (failed++ == 0) {
          CopyText(firstFailedPath, kMaxPath, path[0] ? path : EntryTable[i]->name);
          firstFailure = failure;
        }
        stopped = StopsTheRemoval(failure);
        break;
    }
    StepDone(progress);
  }
  RebuildTree(selected != nullptr ? IndexOf(selected) : 0, 0);
  UpdateMenuState();
  const int32_t left = CountMacLeftovers();
  char16_t status[kTextUnits];
  int length = removedFolders > 0
                   ? FormatText(status, kTextUnits, UiText(kTextMacLeftoversRemovedWithFolders),
                                removedFiles, removedFolders)
                   : FormatText(status, kTextUnits, UiText(kTextMacLeftoversRemoved), removedFiles);
  if (length < 0) length = 0;
  if (left > 0)
    FormatText(status + length, kTextUnits - length, UiText(kTextMacLeftoversLeft), left);
  else if (kept > 0)
    FormatText(status + length, kTextUnits - length, UiText(kTextMacLeftoversKept), kept);
  ShowStatus(status);
  if (failed > 0) ShowFailure(firstFailedPath, firstFailure, failed - 1, stopped);
  return failed == 0;
}

// Command 130's worker: asks once, then removes them, with a bar as long
// as there are leftovers to delete.
uint32_t MacLeftoversWorker(intptr_t) {
  const int32_t count = CountMacLeftovers();
  if (count == 0) return 0;
  char16_t what[kTextUnits];
  DescribeMacLeftovers(what, kTextUnits);
  char16_t question[kTextUnits + 160];
  FormatText(question, kTextUnits + 160, UiText(kTextAskRemoveMacLeftovers), what);
  if (widgetServices->ShowMessage(question, kBoxYesNo | kBoxIconQuestion) != kAnswerYes) return 0;
  const Entry* selected = selectedFolder >= 0 && selectedFolder < entryCount ? EntryTable[selectedFolder] : nullptr;
  SetBusy(1);
  ShowStatus(UiText(kTextStatusRemovingMacLeftovers));
  CreateProgressBar();
  widgetServices->ProgressSetRange(progressBar, 0, count);
  widgetServices->ProgressSetPos(progressBar, 0);
  RemoveMacLeftovers(WorkerProgress(kTakeMessages));
  widgetServices->ProgressDestroy(progressBar);
  // The folder shown before, or the root when it went itself, shown again.
  const int32_t shown = selected != nullptr ? IndexOf(selected) : 0;
  FillList(shown);
  SetBusy(0);
  if (shown < entryCount) widgetServices->TreeSelect(EntryTable[shown]->treeItem);
  return 0;
}
