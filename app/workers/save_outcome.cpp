#include "app/workers/save_outcome.h"

#include <string>
#include <vector>

#include "app/widgets.h"
#include "model/entry_table.h"
#include "ops/verify_order.h"
#include "platform/fs.h"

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
}  // namespace

int32_t ConfirmOrderKeepingDrive(const char16_t* drive) {
  if (fileServices->KeepsWriteOrder(drive)) return 1;
  return ShowFormatted(kBoxYesNoCancel | kBoxIconQuestion,
                       u"%s のファイルシステムは、書き込んだ順に項目を保ちません（FAT・exFAT ではありません）　"
                       u"\n\n書き込んでも並び順は変わりません　それでも続けますか？　",
                       drive) == kAnswerYes;
}

void ShowOutPassFailure(const SaveRun& run, const OutPassResult& out) {
  const char16_t* path = out.failedPath[0] ? out.failedPath : run.location;
  switch (out.failure.reason) {
    case FsError::Exists:
      ShowFormatted(kBoxIconError, u"%s は既にあります　そのファイルには手を付けていません　", path);
      break;
    case FsError::ReadOnly:
      ShowFormatted(kBoxIconError, u"%s に書き込めません（読み取り専用か、アクセスが拒否されました）　", path);
      break;
    case FsError::Gone:
      ShowFormatted(kBoxIconError, u"ドライブ %s が見つかりません　取り外されていないか確かめてください　",
                    run.location);
      break;
    case FsError::PathTooLong:
      ShowFormatted(kBoxIconError, u"パスが長すぎて書き込めません　%s　", path);
      break;
    case FsError::NotFound:
      ShowFormatted(kBoxIconError, u"%s が見つかりません　", path);
      break;
    case FsError::Other:
    case FsError::None:
      ShowFormatted(kBoxIconError, u"%s に書き込めませんでした　\n\n%s", path, out.failure.systemText);
      break;
    case FsError::NoSpace:
      ShowFormatted(kBoxIconError, u"コピー先ドライブ %s の空き容量が不足です　", run.location);
      break;
  }
}

int32_t CheckWrittenOrder(const SaveRun& run, char16_t* outcome) {
  const bool copy = run.mode == Copy;
  const char16_t* done = copy ? u"コピーしました" : u"保存しました";
  if (!fileServices->ListsWriteOrder(copy ? run.location : run.rootPath)) {
    FormatText(outcome, kOutcomeUnits, u"%s（このドライブでは並び順を読み戻して確かめられません）", done);
    return kOrderDone;
  }
  std::vector<int32_t> differing;
  const int32_t compared = VerifyWrittenOrder(run, &differing);
  if (differing.empty()) {
    FormatText(outcome, kOutcomeUnits, u"%s：%i 個のフォルダの並び順を読み戻して確かめました", done, compared);
    return kOrderDone;
  }
  FormatText(outcome, kOutcomeUnits, u"%s。ただし %i 個のフォルダの並び順がディスク上で違います", done,
             static_cast<int32_t>(differing.size()));
  const std::u16string folders = FolderLines(run, differing);
  if (copy) {
    ShowFormatted(kBoxIconError, u"次のフォルダの並び順が、コピー先で表のとおりになっていません　\n\n%s%s",
                  folders.c_str());
    return kOrderDone;
  }
  const int32_t answer =
      ShowFormatted(kBoxYesNoCancel | kBoxIconError,
                    u"次のフォルダの並び順が、ディスク上で表のとおりになっていません　\n\n%s\n\nもう一度書き込みますか？　",
                    folders.c_str());
  return answer == kAnswerYes ? kWriteAgain : kOrderDone;
}
