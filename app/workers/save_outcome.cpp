/*
 * Turns the results of a save or copy into words: message boxes while the run goes on and one
 * status text at its end. ShowSaveNotice picks the message by the notice's kind and hands failed
 * writes on to ShowOutPassFailure. DescribeSaveOutcome goes by the phase first and by the
 * read-back after that. ReasonPhrase gives both paths a short cause. Single paths mostly go
 * through fixed buffers, lists of folders through Formatted, which sizes its own.
 */
#include "app/workers/save_outcome.h"

#include "app/texts.h"
#include "app/widgets.h"
#include "model/entry_table.h"

namespace {
constexpr int kOutcomeUnits = kMaxPath + 64;
constexpr int kMessageUnits = kMaxPath + 128;
constexpr size_t kFoldersNamed = 8;

// Formats into a buffer as long as the texts need: a list of folders can
// be longer than a path buffer.
std::vector<char16_t> Formatted(const char16_t* format, const char16_t* first, const char16_t* second = u"") {
  // An upper bound: the %s marks are counted as well as what replaces them, and the 1 is for the
  // terminator. It holds while the format uses each argument once.
  std::vector<char16_t> text(TextLength(format) + TextLength(first) + TextLength(second) + 1);
  FormatText(text.data(), static_cast<int>(text.size()), format, first, second);
  return text;
}

int32_t ShowFormatted(uint32_t style, const char16_t* format, const char16_t* first, const char16_t* second = u"") {
  return widgetServices->ShowMessage(Formatted(format, first, second).data(), style);
}

void ShowWithPath(const char16_t* format, const char16_t* path, uint32_t style) {
  char16_t text[kMessageUnits];
  FormatText(text, kMessageUnits, format, path);
  widgetServices->ShowMessage(text, style);
}

// The written folders, one a line, the first few of them.
std::u16string FolderLines(const std::vector<std::u16string>& folders) {
  std::u16string lines;
  for (size_t k = 0; k < folders.size() && k < kFoldersNamed; ++k) {
    // An empty path is skipped but still uses up one of the eight places.
    if (folders[k].empty()) continue;
    if (!lines.empty()) lines += u'\n';
    lines += folders[k];
  }
  // Judged by the full number: 8 folders give no mark, 9 give the first eight and the mark.
  if (folders.size() > kFoldersNamed) lines += u"\n…";
  return lines;
}

// A byte count with a comma between each group of three digits.
void FormatByteCount(uint64_t value, char16_t* out) {
  // Room for the largest 64-bit value, which takes 20 digits and 6 commas.
  char16_t digits[32];
  int length = 0;
  // Runs once even for 0, which gives the digit 0 and not an empty text.
  do {
    // The digits come last one first, so a comma is due at lengths 3, 7, 11 and so on, the earlier
    // commas being counted in. 1234567 is stored as 765,432,1 and turned round below into
    // 1,234,567.
    if (length > 0 && length % 4 == 3) digits[length++] = u',';
    digits[length++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = 0; i < length; ++i) out[i] = digits[length - 1 - i];
  out[length] = 0;
}

// How many entries and folders the run wrote, the saved folder itself not counted.
void WrittenCounts(const SaveRun& run, char16_t* counts) {
  int32_t folders = 0;
  // Starts after the root: root 4 and end 10 cover the entries 5 to 9, so the text gets 5, folders
  // included, and then the number of folders among them.
  for (int32_t i = run.root + 1; i < run.end; ++i) folders += EntryTable[i]->isFolder ? 1 : 0;
  FormatText(counts, kOutcomeUnits, UiText(kTextOutcomeCounts), run.end - run.root - 1, folders);
}

// Why an entry could not go back: a folder whose directory cannot grow
// said "no space" for want of slots.
const char16_t* NotBackReason(const FsFailure& failure, int32_t folderFull) {
  if (folderFull) return UiText(kTextReasonNoRoomInFolder);
  return ReasonPhrase(failure, UiText(kTextReasonNotWritten));
}
}  // namespace

// SaveWorker sets this back at the start of each save, so a save that never began reads as not
// written.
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
  // Reached for Other and None: the system's own words are used first, the caller's fallback only
  // when they are empty.
  return failure.systemText[0] != 0 ? failure.systemText : otherwise;
}

int32_t AskWriteUnordered(const char16_t* drive) {
  return ShowFormatted(kBoxYesNo | kBoxIconQuestion, UiText(kTextAskOrderNotKept), drive) == kAnswerYes;
}

int32_t AskWriteAgain(const std::vector<std::u16string>& folders) {
  const std::u16string lines = FolderLines(folders);
  return ShowFormatted(kBoxYesNo | kBoxIconError, UiText(kTextAskWriteAgain), lines.c_str()) == kAnswerYes;
}

void ShowOutPassFailure(const SaveRun& run, const FsFailure& failure, const char16_t* failedPath) {
  // A failure may come without a path of its own; the run's location then stands in for it.
  const char16_t* path = failedPath[0] ? failedPath : run.location;
  switch (failure.reason) {
    case FsError::Exists:
      ShowFormatted(kBoxIconError, UiText(kTextFailExists), path);
      break;
    case FsError::ReadOnly:
      ShowFormatted(kBoxIconError, UiText(kTextFailReadOnly), path);
      break;
    case FsError::Gone:
      // A lost drive, like a full one below, concerns the whole place, so the location is named
      // and not the entry.
      ShowFormatted(kBoxIconError, UiText(kTextFailDriveGone), run.location);
      break;
    case FsError::PathTooLong:
      ShowFormatted(kBoxIconError, UiText(kTextFailPathTooLong), path);
      break;
    case FsError::NotFound:
      ShowFormatted(kBoxIconError, UiText(kTextFailNotFound), path);
      break;
    case FsError::Other:
    case FsError::None:
      ShowFormatted(kBoxIconError, UiText(kTextFailOther), path, failure.systemText);
      break;
    case FsError::NoSpace:
      ShowFormatted(kBoxIconError, UiText(kTextFailCopyNoSpace), run.location);
      break;
  }
}

// The meaning of count depends on the kind: bytes for WorkFolderRoom, what is needed against
// available for RefillRoom, the number still waiting for NotBack. path points into notice, so it
// holds for the length of the call.
void ShowSaveNotice(const SaveRun& run, const SaveNotice& notice) {
  const char16_t* path = notice.path.c_str();
  switch (notice.kind) {
    case SaveNoticeKind::NoFreeSpace: {
      char16_t text[kMaxPath + 64];
      FormatText(text, kMaxPath + 64, UiText(kTextFailDiskNoSpace), path);
      widgetServices->ShowMessage(text, kBoxIconWarning);
      break;
    }
    case SaveNoticeKind::Unsavable:
      ShowWithPath(UiText(notice.leftOver ? kTextSaveHoldsUnfinishedRun : kTextSaveNameUnwritable), path,
                   kBoxIconWarning);
      break;
    case SaveNoticeKind::WorkFolderRoom: {
      char16_t bytes[32];
      FormatByteCount(static_cast<uint64_t>(notice.count), bytes);
      char16_t text[kMessageUnits];
      FormatText(text, kMessageUnits, UiText(kTextFailWorkFolderSpace), path, bytes);
      widgetServices->ShowMessage(text, kBoxIconWarning);
      break;
    }
    case SaveNoticeKind::RefillRoom: {
      char16_t text[kMessageUnits];
      FormatText(text, kMessageUnits, UiText(kTextFailRefillRoom), path, static_cast<int>(notice.count),
                 static_cast<int>(notice.available));
      widgetServices->ShowMessage(text, kBoxIconWarning);
      break;
    }
    case SaveNoticeKind::WorkFolderTaken:
      ShowWithPath(UiText(kTextFailWorkFolderTaken), path, kBoxIconError);
      break;
    case SaveNoticeKind::JournalTaken:
      ShowWithPath(UiText(kTextFailJournalTaken), path, kBoxIconError);
      break;
    case SaveNoticeKind::WorkFolderNotMade:
      widgetServices->ShowMessage(UiText(kTextFailTempFolder), kBoxOk);
      break;
    case SaveNoticeKind::WriteFailed:
      // The path may be empty here; ShowOutPassFailure then falls back on the run's location.
      ShowOutPassFailure(run, notice.failure, path);
      break;
    case SaveNoticeKind::PlaceholdersLeft:
      ShowWithPath(UiText(kTextFailPlaceholdersLeft), path, kBoxIconWarning);
      break;
    case SaveNoticeKind::WorkFolderLeft:
      // A complete save's work folder holds the good copies of whatever did
      // not get back: the message says so.
      ShowWithPath(UiText(run.mode == Complete ? kTextFailTempFolderKept : kTextFailTempFolderLeft), path,
                   kBoxIconError);
      break;
    case SaveNoticeKind::CopyPartLeft:
      ShowWithPath(UiText(kTextFailCopyPartLeft), path, kBoxIconError);
      break;
    case SaveNoticeKind::NotBack: {
      // The entry, why, and where the rest wait.
      char16_t text[kMessageUnits * 2];
      FormatText(text, kMessageUnits * 2, UiText(kTextFailNotBack), path,
                 NotBackReason(notice.failure, notice.folderFull), static_cast<int32_t>(notice.count),
                 run.workFolder);
      widgetServices->ShowMessage(text, kBoxIconError);
      break;
    }
    case SaveNoticeKind::CopyOrderDiffers:
      ShowFormatted(kBoxIconError, UiText(kTextCopyOrderDiffers), FolderLines(notice.folders).c_str());
      break;
    case SaveNoticeKind::TimesNotSet: {
      char16_t text[2 * kMaxPath + 160];
      FormatText(text, 2 * kMaxPath + 160, UiText(kTextFailSetTimes), path,
                 ReasonPhrase(notice.failure, UiText(kTextReasonNotWritten)));
      widgetServices->ShowMessage(text, kBoxIconWarning);
      break;
    }
  }
}

void DescribeSaveOutcome(const SaveRun& run, const SaveOutcome& outcome, char16_t* text) {
  const bool copy = run.mode == Copy;
  // Stays empty when a written run has no read-back result; EndWriting then shows no status text.
  text[0] = 0;
  // An abort also ends in the out phase, so it must be tested before the plain failure below,
  // which would report it with a reason for failing.
  if (outcome.phase == SavePhase::Out && outcome.aborted) {
    CopyText(text, kOutcomeUnits, UiText(copy ? kTextOutcomeCopyAborted : kTextOutcomeSaveAborted));
    return;
  }
  if (outcome.phase == SavePhase::Out) {
    FormatText(text, kOutcomeUnits, UiText(copy ? kTextOutcomeCopyFailed : kTextOutcomeSaveFailed),
               ReasonPhrase(outcome.failure, UiText(kTextReasonNotWritten)));
    return;
  }
  if (outcome.phase == SavePhase::Back) {
    // Some entries are still in the work folder, so the text gives the cause, their number and
    // where they are.
    FormatText(text, kOutcomeUnits, UiText(kTextOutcomeSaveNotBack), NotBackReason(outcome.failure, outcome.folderFull),
               outcome.notBack, run.workFolder);
    return;
  }
  if (outcome.readBack == SaveReadBack::None) return;
  const char16_t* done = UiText(copy ? kTextOutcomeCopied : kTextOutcomeSaved);
  char16_t counts[kOutcomeUnits];
  WrittenCounts(run, counts);
  // The texts share done and counts; Verified adds how much was compared, Differs how much
  // differed, NotShown no number.
  switch (outcome.readBack) {
    case SaveReadBack::NotShown:
      FormatText(text, kOutcomeUnits, UiText(kTextOutcomeNotReadBack), done, counts);
      break;
    case SaveReadBack::Verified:
      FormatText(text, kOutcomeUnits, UiText(kTextOutcomeVerified), done, counts, outcome.compared);
      break;
    case SaveReadBack::Differs:
      FormatText(text, kOutcomeUnits, UiText(kTextOutcomeDiffers), done, counts, outcome.differing);
      break;
    case SaveReadBack::None:
      break;
  }
}
