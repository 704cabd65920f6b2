/*
 * Writes the table's order to a file the user picks and reads such a file back as one edit. Both
 * directions do nothing when the table holds at most one entry or the file dialog is cancelled,
 * and report a failed read or write with its reason. An import parses the whole file before
 * applying any of it, so a refused file leaves the order as it was. The new order then reaches the
 * edit history, menu, tree, list and title in turn.
 */
#include "app/order_files.h"

#include <string>
#include <vector>

#include "app/menu_state.h"
#include "app/edit_history.h"
#include "app/order_state.h"
#include "app/texts.h"
#include "app/view/content_list.h"
#include "app/view/folder_tree.h"
#include "app/view/status.h"
#include "app/widgets.h"
#include "app/workers/save_outcome.h"
#include "model/app_state.h"
#include "model/entry_table.h"
#include "ops/order_file.h"
#include "ops/whole_file.h"
#include "platform/name_codec.h"

namespace {
constexpr int kTextUnits = 2 * kMaxPath + 160;
constexpr int kListUnits = 12 * kMaxPath;
constexpr size_t kUnmatchedShown = 10;

void ShowFormatted(TextId format, const char16_t* path, uint32_t style) {
  char16_t text[kTextUnits];
  FormatText(text, kTextUnits, UiText(format), path);
  widgetServices->ShowMessage(text, style);
}

void ShowReason(TextId format, const char16_t* path, const FsFailure& failure, TextId otherwise) {
  char16_t text[kTextUnits];
  FormatText(text, kTextUnits, UiText(format), path, ReasonPhrase(failure, UiText(otherwise)));
  widgetServices->ShowMessage(text, kBoxIconError);
}

// A file in the chosen place is replaced only when the user says so.
bool MayWrite(const char16_t* path) {
  const uint32_t attributes = fileServices->GetAttributes(path);
  if (attributes == kInvalidFileAttributes) return true;
  if (attributes & kFileAttributeDirectory) {
    // No replacing is offered for a folder. The failure is made up here, as Exists, because no
    // write has been tried.
    ShowReason(kTextFailWriteFile, path, FsFailure{FsError::Exists, u""}, kTextReasonNotWritten);
    return false;
  }
  char16_t text[kTextUnits];
  FormatText(text, kTextUnits, UiText(kTextAskReplaceFile), path);
  return widgetServices->ShowMessage(text, kBoxYesNo | kBoxIconQuestion) == kAnswerYes;
}

// The lines that matched nothing, the first few of them named.
void WarnUnmatched(const std::vector<std::u16string>& unmatched) {
  std::u16string lines;
  // With 12 unmatched lines the first 10 are named, then comes "...", and the count in the message
  // is still 12.
  for (size_t i = 0; i < unmatched.size() && i < kUnmatchedShown; ++i) lines += (i ? u"\n" : u"") + unmatched[i];
  if (unmatched.size() > kUnmatchedShown) lines += u"\n...";
  char16_t text[kListUnits];
  // The cut leaves 160 of the buffer's units for the message's own words, the count and the
  // closing null, however long the named paths are.
  std::u16string shown = lines.substr(0, kListUnits - 160);
  FormatText(text, kListUnits, UiText(kTextOrderLinesUnmatched), static_cast<int>(unmatched.size()), shown.c_str());
  widgetServices->ShowMessage(text, kBoxIconWarning);
}
}  // namespace

void ExportOrder() {
  if (entryCount <= 1) return;
  char16_t path[kMaxPath];
  if (!widgetServices->BrowseForSaveFile(path, UiText(kTextPickOrderFileToWrite), u"order.txt")) return;
  if (!MayWrite(path)) return;
  FsFailure failure{};
  if (!WriteWholeFile(path, OrderFileText(), &failure)) {
    ShowReason(kTextFailWriteFile, path, failure, kTextReasonNotWritten);
    return;
  }
  char16_t status[kTextUnits];
  FormatText(status, kTextUnits, UiText(kTextStatusOrderExported), path);
  ShowStatus(status);
}

void ImportOrder() {
  if (entryCount <= 1) return;
  char16_t path[kMaxPath];
  if (!widgetServices->BrowseForOpenFile(path, UiText(kTextPickOrderFileToRead))) return;
  std::string bytes;
  FsFailure failure{};
  if (!ReadFileBytes(path, &bytes, &failure)) {
    ShowReason(kTextFailReadFile, path, failure, kTextReasonNotFound);
    return;
  }
  std::vector<std::u16string> paths;
  int32_t badLine = 0;
  switch (ReadOrderFile(bytes, &paths, &badLine)) {
    case OrderFileState::NotAnOrderFile:
      ShowFormatted(kTextOrderFileNotOrderFile, path, kBoxIconWarning);
      return;
    case OrderFileState::Damaged: {
      char16_t text[kTextUnits];
      FormatText(text, kTextUnits, UiText(kTextOrderFileDamaged), path, badLine);
      widgetServices->ShowMessage(text, kBoxIconWarning);
      return;
    }
    case OrderFileState::Read:
      break;
  }
  std::vector<std::u16string> unmatched;
  // Entry 0 stands in for a selectedFolder outside the table. ApplyOrderPaths gets the address of
  // shown, so the calls after it must use shown and not selectedFolder.
  int32_t shown = selectedFolder >= 0 && selectedFolder < entryCount ? selectedFolder : 0;
  BeginOrderEdit();
  // The old order has to be noted while the table still holds it, so this comes before
  // ApplyOrderPaths. The file's paths may lie in more than one folder.
  NoteEveryFolderBeforeEdit();
  ApplyOrderPaths(paths, &unmatched, &shown);
  EndOrderEdit(shown);
  UpdateMenuState();
  RebuildTree(shown, 0);
  FillList(shown);
  NoteOrderEdited();
  // The item is taken from the table only after RebuildTree, since one read earlier might belong
  // to the tree before the rebuild.
  widgetServices->TreeSelect(EntryTable[shown]->treeItem);
  ShowStatus(UiText(kTextStatusOrderImported));
  if (!unmatched.empty()) WarnUnmatched(unmatched);
}
