#include "app/main_window.h"

#include <vector>

#include "app/workers/list_years.h"
#include "app/workers/load_worker.h"
#include "model/app_state.h"
#include "app/view/folder_tree.h"
#include "app/view/status.h"
#include "app/menu_state.h"
#include "app/unsaved_edits.h"
#include "app/user_workers.h"
#include "app/widgets.h"
#include "app/texts.h"
#include "ops/play_order_times.h"
#include "ops/playlist_options.h"
#include "ops/player_profiles.h"
#include "ops/sort_options.h"

void OnCreateMainWindow() {
  LoadSortOptions();
  LoadPlaylistOptions();
  LoadTimesOption();
  LoadPlayerSetting();
  widgetServices->CreateStatusBar();
  widgetServices->CreateFolderTree();
  widgetServices->CreateContentList();
  ForgetTreeState();  // a new window remembers no folder of an earlier one
  RebuildTree(0, 1);
  widgetServices->FocusTree();
}

void OnShowMainWindow() { SetBusy(0); }

void OnLoadMessage() { StartUserWorker(LoadWorker, 0); }

namespace {
// The path of a command-line text into path (kMaxPath units); 0 when there
// is none or it does not fit (then the user has been told).
int32_t CommandLinePath(const char16_t* commandLine, char16_t* path) {
  const int length = TextLength(commandLine);
  if (length == 0) return 0;
  const char16_t* start = commandLine;
  int pathLength = length;
  if (commandLine[0] == u'"') {
    start = commandLine + 1;
    pathLength = length - 2;  // the last character goes, whatever it is
    if (pathLength < 0) pathLength = 0;
  }
  std::vector<char16_t> given(start, start + pathLength);
  given.push_back(0);
  if (pathLength >= kMaxPath) {
    std::vector<char16_t> text(pathLength + 32);
    FormatText(text.data(), static_cast<int>(text.size()), UiText(kTextFolderNotFound),
               given.data());
    widgetServices->ShowMessage(text.data(), kBoxIconWarning);
    return 0;
  }
  CopyText(path, kMaxPath, given.data());
  return 1;
}
}  // namespace

void TakeCommandLine(const char16_t* commandLine) {
  char16_t path[kMaxPath];
  if (!CommandLinePath(commandLine, path)) return;
  CopyText(targetPath, kMaxPath, path);
  widgetServices->PostLoadMessage();
}

void OnSecondStart(const char16_t* commandLine) {
  char16_t path[kMaxPath];
  if (!CommandLinePath(commandLine, path)) return;
  if (UserWorkerRunning()) {
    char16_t text[kMaxPath + 64];
    FormatText(text, kMaxPath + 64, UiText(kTextLaterStartWhileBusy), path);
    ShowStatus(text);
    return;
  }
  if (!AskBeforeDroppingEdits(kDropByLoading, path)) return;
  CopyText(targetPath, kMaxPath, path);
  widgetServices->PostLoadMessage();
}

int32_t MayCloseWindow() {
  if (UserWorkerRunning()) return 1;
  return AskBeforeDroppingEdits(kDropByClosing, nullptr);
}

void OnCloseRequested() {
  StopListYears();
  if (saveRunning) {
    // A save is never cut off: the window closes once it has ended.
    ShowStatus(UiText(kTextStatusWaitForSave));
    return;
  }
  abortRequested = 1;
}
