#include "app/workers/save_outcome.h"

#include <string>
#include <vector>

#include "app/view/layout.h"
#include "app/view/status.h"
#include "app/workers/worker_progress.h"
#include "app/widgets.h"
#include "model/entry_table.h"
#include "ops/verify_order.h"
#include "platform/fs.h"
#include "app/texts.h"

namespace {
constexpr int kOutcomeUnits = kMaxPath + 64;
constexpr size_t kFoldersNamed = 8;

// Formats into a buffer as long as the texts need: a list of folders can
// be longer than a path buffer.
std::vector<char16_t> Formatted(const char16_t* format, const char16_t* first, const char16_t* second = u"") {
  std::vector<char16_t> text(TextLength(format) + TextLength(first) + TextLength(second) + 1);
  FormatText(text.data(), static_cast<int>(text.size()), format, first, second);
  return text;
}

int32_t ShowFormatted(uint32_t style, const char16_t* format, const char16_t* first, const char16_t* second = u"") {
  return ShowMessage(Formatted(format, first, second).data(), style);
}

// The written folders, one a line, the first few of them.
std::u16string FolderLines(const SaveRun& run, const std::vector<int32_t>& folders) {
  std::u16string lines;
  for (size_t k = 0; k < folders.size() && k < kFoldersNamed; ++k) {
    char16_t path[kMaxPath];
    if (!WrittenPath(run, folders[k], path)) continue;
    if (!lines.empty()) lines += u'\n';
    lines += path;
  }
  if (folders.size() > kFoldersNamed) lines += u"\n…";
  return lines;
}

// How many entries and folders the run wrote, the saved folder itself not counted.
void WrittenCounts(const SaveRun& run, char16_t* counts) {
  int32_t folders = 0;
  for (int32_t i = run.root + 1; i < run.end; ++i) folders += EntryTable[i]->isFolder ? 1 : 0;
  FormatText(counts, kOutcomeUnits, UiText(kTextOutcomeCounts), run.end - run.root - 1, folders);
}

}  // namespace

SaveCheck lastSaveCheck{kSaveNotWritten, 0, 0};

const char16_t* ReasonPhrase(const FsFailure& failure, const char16_t* otherwise) {
  switch (failure.reason) {
    case FsError::Exists: return UiText(kTextReasonExists);
    case FsError::NoSpace: return UiText(kTextReasonNoSpace);
    case FsError::ReadOnly: return UiText(kTextReasonReadOnly);
    case FsError::Gone: return UiText(kTextReasonGone);
    case FsError::PathTooLong: return UiText(kTextReasonPathTooLong);
    case FsError::NotFound: return UiText(kTextReasonNotFound);
    case FsError::Other:
    case FsError::None: break;
  }
  return failure.systemText[0] != 0 ? failure.systemText : otherwise;
}

int32_t ConfirmOrderKeepingDrive(const char16_t* drive) {
  if (fileServices->KeepsWriteOrder(drive)) return 1;
  return ShowFormatted(kBoxYesNo | kBoxIconQuestion,
                       UiText(kTextAskOrderNotKept),
                       drive) == kAnswerYes;
}

void ShowOutPassFailure(const SaveRun& run, const OutPassResult& out) {
  const char16_t* path = out.failedPath[0] ? out.failedPath : run.location;
  switch (out.failure.reason) {
    case FsError::Exists:
      ShowFormatted(kBoxIconError, UiText(kTextFailExists), path);
      break;
    case FsError::ReadOnly:
      ShowFormatted(kBoxIconError, UiText(kTextFailReadOnly), path);
      break;
    case FsError::Gone:
      ShowFormatted(kBoxIconError, UiText(kTextFailDriveGone),
                    run.location);
      break;
    case FsError::PathTooLong:
      ShowFormatted(kBoxIconError, UiText(kTextFailPathTooLong), path);
      break;
    case FsError::NotFound:
      ShowFormatted(kBoxIconError, UiText(kTextFailNotFound), path);
      break;
    case FsError::Other:
    case FsError::None:
      ShowFormatted(kBoxIconError, UiText(kTextFailOther), path, out.failure.systemText);
      break;
    case FsError::NoSpace:
      ShowFormatted(kBoxIconError, UiText(kTextFailCopyNoSpace), run.location);
      break;
  }
}

void DescribeUnwrittenRun(const SaveRun& run, const OutPassResult& out, char16_t* outcome) {
  if (out.aborted) {
    CopyText(outcome, kOutcomeUnits,
             UiText(run.mode == Copy ? kTextOutcomeCopyAborted : kTextOutcomeSaveAborted));
    return;
  }
  FormatText(outcome, kOutcomeUnits,
             UiText(run.mode == Copy ? kTextOutcomeCopyFailed : kTextOutcomeSaveFailed),
             ReasonPhrase(out.failure, UiText(kTextReasonNotWritten)));
}

int32_t CheckWrittenOrder(const SaveRun& run, char16_t* outcome) {
  const bool copy = run.mode == Copy;
  const char16_t* done = UiText(copy ? kTextOutcomeCopied : kTextOutcomeSaved);
  char16_t counts[kOutcomeUnits];
  WrittenCounts(run, counts);
  if (!fileServices->ListsWriteOrder(copy ? run.location : run.rootPath)) {
    FormatText(outcome, kOutcomeUnits, UiText(kTextOutcomeNotReadBack), done, counts);
    lastSaveCheck = {kSaveNotReadBack, 0, 0};
    return kOrderDone;
  }
  std::vector<int32_t> differing;
  // The read-back of a large tree takes a while: the bar starts again for it.
  ShowStatus(UiText(kTextStatusReadingBack));
  ProgressSetRange(progressBar, 0, WrittenFolderCount(run));
  ProgressSetPos(progressBar, 0);
  const int32_t compared = VerifyWrittenOrder(run, &differing, WorkerProgress(kTakeMessages));
  if (differing.empty() && compared == 0) {  // no folder's order could be read after all
    FormatText(outcome, kOutcomeUnits, UiText(kTextOutcomeNotReadBack), done, counts);
    return kOrderDone;
  }
  if (differing.empty()) {
    FormatText(outcome, kOutcomeUnits, UiText(kTextOutcomeVerified), done, counts, compared);
    lastSaveCheck = {kSaveVerified, compared, 0};
    return kOrderDone;
  }
  FormatText(outcome, kOutcomeUnits, UiText(kTextOutcomeDiffers), done, counts,
             static_cast<int32_t>(differing.size()));
  lastSaveCheck = {kSaveDiffers, compared, static_cast<int32_t>(differing.size())};
  const std::u16string folders = FolderLines(run, differing);
  if (copy) {
    ShowFormatted(kBoxIconError, UiText(kTextCopyOrderDiffers),
                  folders.c_str());
    return kOrderDone;
  }
  const int32_t answer =
      ShowFormatted(kBoxYesNo | kBoxIconError,
                    UiText(kTextAskWriteAgain),
                    folders.c_str());
  return answer == kAnswerYes ? kWriteAgain : kOrderDone;
}
