/*
 * Finds what an interrupted run left on disk, asks one question about it and puts it right.
 * OfferRecovery sorts the journals from FindJournals into unstarted, unfollowable and followable
 * ones, adds work folders without a journal, and changes the disk only after a yes. The steps
 * share one outcome text and overwrite it, so the caller reads the words of the last step that
 * ran. Work folders are held as entry table indices, so the table must not be reloaded before they
 * are put back.
 */
#include "app/workers/recovery.h"

#include <string>
#include <vector>

#include "app/texts.h"
#include "app/widgets.h"
#include "model/entry_table.h"
#include "ops/recover_journal.h"
#include "ops/recover_work.h"
#include "ops/save_passes.h"
#include "platform/fs.h"

namespace {
constexpr int kMessageUnits = 2 * kMaxPath + 256;

void ShowWarning(const char16_t* format, const char16_t* first, const char16_t* second = u"") {
  std::vector<char16_t> text(kMessageUnits);
  FormatText(text.data(), kMessageUnits, format, first, second);
  widgetServices->ShowMessage(text.data(), kBoxIconWarning);
}

const char16_t* ProblemText(JournalProblem problem) {
  switch (problem) {
    case JournalProblem::Truncated: return UiText(kTextJournalTruncated);
    case JournalProblem::Damaged: return UiText(kTextJournalDamaged);
    case JournalProblem::Unreadable: return UiText(kTextJournalUnreadable);
    default: return UiText(kTextJournalForeign);
  }
}

// A text of the catalogue with two paths in it, as long as they need.
std::u16string WithPaths(TextId id, const std::u16string& first, const std::u16string& second = u"") {
  const char16_t* format = UiText(id);
  // The format's length counts its %s marks too, so the sum is enough for both paths and the
  // terminator; the returned string ends at the terminator.
  std::vector<char16_t> text(TextLength(format) + first.size() + second.size() + 1);
  FormatText(text.data(), static_cast<int>(text.size()), format, first.c_str(), second.c_str());
  return text.data();
}

// A journal that cannot be followed is named, and nothing it speaks of moves.
void TellUnfollowable(const FoundJournal& found) {
  // The causes are tried in turn and only the first that applies is shown: a bad journal, then a
  // partner that does not match, then a missing place.
  if (found.problem != JournalProblem::None) {
    ShowWarning(UiText(kTextJournalUnfollowable), found.path.c_str(),
                ProblemText(found.problem));
    return;
  }
  if (!found.partnerPath.empty() && !found.partnerMatches) {
    ShowWarning(UiText(kTextJournalPartnerMismatch), found.path.c_str(), found.partnerPath.c_str());
    return;
  }
  const bool savedThere = !found.savedFolder.empty() &&
                          fileServices->GetAttributes(found.savedFolder.c_str()) != kInvalidFileAttributes;
  // When the saved folder still exists, the work folder is named as the missing one; otherwise the
  // saved folder is.
  ShowWarning(UiText(kTextJournalTargetMissing),
              found.path.c_str(), savedThere ? found.workFolder.c_str() : found.savedFolder.c_str());
}

// One line a journal: what was being written, and where.
std::u16string DescribeRun(const FoundJournal& found) {
  switch (found.journal.mode) {
    case Quick: return WithPaths(kTextJournalRunQuick, found.savedFolder);
    case Complete: return WithPaths(kTextJournalRunComplete, found.savedFolder, found.workFolder);
    default: return WithPaths(kTextJournalRunCopy, found.savedFolder, found.workFolder);
  }
}

void DescribeOutcome(const FoundJournal& found, const RecoveryResult& result, char16_t* outcome) {
  // A copy is either done or undone. A save that has the new order goes on to its check: with
  // checked 12 and differing 0 the text gets 12, with differing 3 it gets 3.
  if (found.journal.mode == Copy) {
    CopyText(outcome, kMaxPath,
             UiText(result.newOrder ? kTextRecoveredCopyDone : kTextRecoveredCopyUndone));
  } else if (!result.newOrder) {
    CopyText(outcome, kMaxPath, UiText(kTextRecoveredSaveUndone));
  } else if (!result.checkable) {
    CopyText(outcome, kMaxPath, UiText(kTextRecoveredSaveNotReadBack));
  } else if (result.differing == 0) {
    FormatText(outcome, kMaxPath, UiText(kTextRecoveredSaveVerified), result.checked);
  } else {
    FormatText(outcome, kMaxPath, UiText(kTextRecoveredSaveDiffers), result.differing);
  }
}

// The work folders of saves that left no journal (or one that was found),
// one full path a line, in reverse table order (a deeper one before the
// folder that holds it).
std::u16string WorkFoldersWithoutJournal(const std::vector<FoundJournal>& journals, std::vector<int32_t>* found) {
  std::u16string lines;
  // Entry 0, the loaded root, is not a candidate: PutBackBlind needs a parent entry to put things
  // back into.
  for (int32_t i = entryCount - 1; i > 0; --i) {
    char16_t path[kMaxPath];
    if (!IsWorkFolder(i) || !BuildEntryPath(i, path) || HasJournal(journals, path)) continue;
    // Index and line are added together, so that the question lists just what PutBackBlind is
    // given.
    found->push_back(i);
    if (!lines.empty()) lines += u'\n';
    lines += path;
  }
  return lines;
}

// A run whose folder cannot take its entries back would fail again as the
// save did: it is named with the room it lacks, and nothing moves.
bool FitsAgain(const FoundJournal& found) {
  char16_t folder[kMaxPath];
  int64_t needed = 0, available = 0;
  if (RecoveryFits(found, folder, &needed, &available)) return true;
  // Four paths can meet here: up to two in DescribeRun's line, the folder and the work folder.
  std::vector<char16_t> text(kMessageUnits * 2);
  FormatText(text.data(), kMessageUnits * 2, UiText(kTextRecoveryNoRoom), DescribeRun(found).c_str(), folder,
             static_cast<int>(needed), static_cast<int>(available), found.workFolder.c_str());
  widgetServices->ShowMessage(text.data(), kBoxIconWarning);
  return false;
}

int32_t Ask(const std::u16string& lines) {
  std::vector<char16_t> question(lines.size() + 128);
  FormatText(question.data(), static_cast<int>(question.size()),
             UiText(kTextAskPutBack), lines.c_str());
  return widgetServices->ShowMessage(question.data(), kBoxYesNo | kBoxIconQuestion) == kAnswerYes;
}

void FollowJournals(const std::vector<const FoundJournal*>& followable, char16_t* outcome) {
  for (const FoundJournal* found : followable) {
    RecoveryResult result;
    RecoverFromJournal(*found, &result);
    DescribeOutcome(*found, result, outcome);
    // The folder can stay although leftBehind is 0, so either sign brings the warning; ShowWarning
    // takes only strings, hence the count as text.
    if (result.leftBehind > 0 || !result.workFolderGone) {
      char16_t count[16];
      FormatText(count, 16, u"%i", result.leftBehind);
      ShowWarning(UiText(kTextFilesLeftInWorkFolder), found->workFolder.c_str(), count);
    }
  }
}

// Puts the contents of work folders back into their parent folders. A failure does not stop the
// rest: it is named, and one is enough to turn the final text from all to some.
void PutBackBlind(const std::vector<int32_t>& workFolders, char16_t* outcome) {
  int32_t allBack = 1;
  for (int32_t i : workFolders) {
    char16_t work[kMaxPath];
    char16_t folder[kMaxPath];
    int32_t leftBehind = 0;
    if (!BuildEntryPath(i, work) || !BuildEntryPath(EntryTable[i]->parent, folder)) continue;
    if (!PutBackWorkFolder(work, folder, &leftBehind)) {
      allBack = 0;
      ShowWarning(UiText(kTextLeftInWorkFolder), work);
    }
  }
  CopyText(outcome, kMaxPath,
           UiText(allBack ? kTextStatusPutBackAll : kTextStatusPutBackSome));
}
}  // namespace

int32_t OfferRecovery(char16_t* outcome) {
  outcome[0] = 0;
  const std::vector<FoundJournal> journals = FindJournals();
  std::vector<const FoundJournal*> followable, unstarted;
  std::u16string lines;
  for (const FoundJournal& found : journals) {
    // Tested before the problem, so a run that never started is offered for removal and not
    // reported as unfollowable.
    if (IsUnstartedRun(found)) {
      unstarted.push_back(&found);
      if (!lines.empty()) lines += u'\n';
      lines += WithPaths(kTextJournalUnstarted, found.path);
      continue;
    }
    if (found.problem != JournalProblem::None || !found.reachable) {
      TellUnfollowable(found);
      continue;
    }
    if (!FitsAgain(found)) continue;
    followable.push_back(&found);
    if (!lines.empty()) lines += u'\n';
    lines += DescribeRun(found);
  }
  std::vector<int32_t> workFolders;
  // Gets every journal found, also those that cannot be followed, to be matched against the work
  // folders.
  const std::u16string blind = WorkFoldersWithoutJournal(journals, &workFolders);
  if (!blind.empty()) lines += (lines.empty() ? u"" : u"\n") + blind;
  // With nothing to ask about, or after a no, outcome stays empty and 0 tells the caller that no
  // second scan is needed.
  if (lines.empty() || !Ask(lines)) return 0;
  // A journal knows the order; a work folder alone only where its entries belong.
  for (const FoundJournal* found : unstarted) RemoveUnstartedRun(*found);
  if (!unstarted.empty()) CopyText(outcome, kMaxPath, UiText(kTextRecoveredUnstarted));
  // A journal first: what it accounts for is never put back blind.
  FollowJournals(followable, outcome);
  if (!workFolders.empty()) PutBackBlind(workFolders, outcome);
  return 1;
}
