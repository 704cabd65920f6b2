#include "app/workers/recovery.h"

#include <string>
#include <vector>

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
  ShowMessage(text.data(), kBoxIconWarning);
}

const char16_t* ProblemText(JournalProblem problem) {
  switch (problem) {
    case JournalProblem::Truncated: return u"途中で切れています";
    case JournalProblem::Damaged: return u"壊れています";
    case JournalProblem::Unreadable: return u"読み込めません";
    default: return u"このプログラムの記録ではありません";
  }
}

// A journal that cannot be followed is named, and nothing it speaks of moves.
void TellUnfollowable(const FoundJournal& found) {
  if (found.problem != JournalProblem::None) {
    ShowWarning(u"保存の記録 %s は%s　\n\nファイルには手を付けず、そのままにします　", found.path.c_str(),
                ProblemText(found.problem));
    return;
  }
  const bool savedThere = !found.savedFolder.empty() &&
                          fileServices->GetAttributes(found.savedFolder.c_str()) != kInvalidFileAttributes;
  ShowWarning(u"保存の記録 %s が書き込み先として記している %s が見つかりません　\n\n"
              u"そのドライブをつないでから、もう一度読み込んでください　ファイルには手を付けていません　",
              found.path.c_str(), savedThere ? found.workFolder.c_str() : found.savedFolder.c_str());
}

// One line a journal: what was being written, and where.
std::u16string DescribeRun(const FoundJournal& found) {
  switch (found.journal.mode) {
    case Quick: return u"クイック保存　" + found.savedFolder;
    case Complete: return u"完全保存　" + found.savedFolder + u"（テンポラリフォルダ " + found.workFolder + u"）";
    default: return u"コピー　" + found.savedFolder + u" → " + found.workFolder;
  }
}

void DescribeOutcome(const FoundJournal& found, const RecoveryResult& result, char16_t* outcome) {
  if (found.journal.mode == Copy) {
    CopyText(outcome, kMaxPath,
             result.newOrder ? u"前回のコピーは終わっていました　残っていた記録を片付けました"
                             : u"前回の途中で止まったコピーを取り消しました　コピー先は元のままです");
  } else if (!result.newOrder) {
    CopyText(outcome, kMaxPath, u"前回の途中で止まった保存を取り消しました　元の並び順のままです");
  } else if (!result.checkable) {
    CopyText(outcome, kMaxPath,
             u"前回の途中で止まった保存を最後まで書き込みました（このドライブでは並び順を読み戻して確かめられません）");
  } else if (result.differing == 0) {
    FormatText(outcome, kMaxPath, u"前回の途中で止まった保存を最後まで書き込みました：%i 個のフォルダの並び順を読み戻して確かめました",
               result.checked);
  } else {
    FormatText(outcome, kMaxPath,
               u"前回の途中で止まった保存を最後まで書き込みました。ただし %i 個のフォルダの並び順がディスク上で違います　もう一度保存してください",
               result.differing);
  }
}

// The work folders of saves that left no journal (or one that was found),
// one full path a line, in reverse table order (a deeper one before the
// folder that holds it).
std::u16string WorkFoldersWithoutJournal(const std::vector<FoundJournal>& journals, std::vector<int32_t>* found) {
  std::u16string lines;
  for (int32_t i = entryCount - 1; i > 0; --i) {
    char16_t path[kMaxPath];
    if (!IsWorkFolder(i) || !BuildEntryPath(i, path) || HasJournal(journals, path)) continue;
    found->push_back(i);
    if (!lines.empty()) lines += u'\n';
    lines += path;
  }
  return lines;
}

int32_t Ask(const std::u16string& lines) {
  std::vector<char16_t> question(lines.size() + 128);
  FormatText(question.data(), static_cast<int>(question.size()),
             u"前回の保存が途中で止まったままです　次の作業フォルダの中身を元の場所に戻しますか？　\n\n%s",
             lines.c_str());
  return ShowMessage(question.data(), kBoxYesNoCancel | kBoxIconQuestion) == kAnswerYes;
}

void FollowJournals(const std::vector<const FoundJournal*>& followable, char16_t* outcome) {
  for (const FoundJournal* found : followable) {
    RecoveryResult result;
    RecoverFromJournal(*found, &result);
    DescribeOutcome(*found, result, outcome);
    if (result.leftBehind > 0 || !result.workFolderGone) {
      char16_t count[16];
      FormatText(count, 16, u"%i", result.leftBehind);
      ShowWarning(u"作業フォルダ %s に、元の場所へ戻せなかったファイルが %s 個残っています（同じ名前の項目が元の場所にあります）　",
                  found->workFolder.c_str(), count);
    }
  }
}

void PutBackBlind(const std::vector<int32_t>& workFolders, char16_t* outcome) {
  int32_t allBack = 1;
  for (int32_t i : workFolders) {
    char16_t work[kMaxPath];
    char16_t folder[kMaxPath];
    int32_t leftBehind = 0;
    if (!BuildEntryPath(i, work) || !BuildEntryPath(EntryTable[i]->parent, folder)) continue;
    if (!PutBackWorkFolder(work, folder, &leftBehind)) {
      allBack = 0;
      ShowWarning(u"作業フォルダ %s に、元の場所へ戻せなかった項目が残っています（同じ名前の項目が元の場所にあります）　", work);
    }
  }
  CopyText(outcome, kMaxPath,
           allBack ? u"前回の保存で止まっていた項目を元の場所に戻しました　並び順を確かめて、もう一度保存してください"
                   : u"前回の保存で止まっていた項目を、戻せるものだけ元の場所に戻しました");
}
}  // namespace

int32_t OfferRecovery(char16_t* outcome) {
  outcome[0] = 0;
  const std::vector<FoundJournal> journals = FindJournals();
  std::vector<const FoundJournal*> followable, unstarted;
  std::u16string lines;
  for (const FoundJournal& found : journals) {
    if (IsUnstartedRun(found)) {
      unstarted.push_back(&found);
      if (!lines.empty()) lines += u'\n';
      lines += u"書きかけの保存の記録（ファイルは動いていません）　" + found.path;
      continue;
    }
    if (found.problem != JournalProblem::None || !found.reachable) {
      TellUnfollowable(found);
      continue;
    }
    followable.push_back(&found);
    if (!lines.empty()) lines += u'\n';
    lines += DescribeRun(found);
  }
  std::vector<int32_t> workFolders;
  const std::u16string blind = WorkFoldersWithoutJournal(journals, &workFolders);
  if (!blind.empty()) lines += (lines.empty() ? u"" : u"\n") + blind;
  if (lines.empty() || !Ask(lines)) return 0;
  // A journal knows the order; a work folder alone only where its entries belong.
  for (const FoundJournal* found : unstarted) RemoveUnstartedRun(*found);
  if (!unstarted.empty()) CopyText(outcome, kMaxPath, u"前回の保存は何も動かす前に止まっていました　残っていた記録を片付けました");
  if (!workFolders.empty()) PutBackBlind(workFolders, outcome);
  FollowJournals(followable, outcome);
  return 1;
}
