#include "app/main_window.h"

#include <vector>

#include "app/workers/load_worker.h"
#include "model/app_state.h"
#include "app/view/folder_tree.h"
#include "app/view/status.h"
#include "app/menu_state.h"
#include "app/user_workers.h"
#include "app/widgets.h"
#include "app/texts.h"

void OnCreateMainWindow() {
  CreateStatusBar();
  CreateFolderTree();
  CreateContentList();
  RebuildTree(0, 1);
  FocusTree();
}

void OnShowMainWindow() { SetBusy(0); }

void OnLoadMessage() { StartUserWorker(LoadWorker, 0); }

void TakeCommandLine(const char16_t* commandLine) {
  const int length = TextLength(commandLine);
  if (length == 0) return;
  const char16_t* start = commandLine;
  int pathLength = length;
  if (commandLine[0] == u'"') {
    start = commandLine + 1;
    pathLength = length - 2;  // the last character goes, whatever it is
    if (pathLength < 0) pathLength = 0;
  }
  std::vector<char16_t> path(start, start + pathLength);
  path.push_back(0);
  if (pathLength >= kMaxPath) {
    std::vector<char16_t> text(pathLength + 32);
    FormatText(text.data(), static_cast<int>(text.size()), UiText(kTextFolderNotFound),
               path.data());
    ShowMessage(text.data(), kBoxIconWarning);
    return;
  }
  CopyText(targetPath, kMaxPath, path.data());
  PostLoadMessage();
}

void OnCloseRequested() {
  if (saveRunning) {
    // A save is never cut off: the window closes once it has ended.
    ShowStatus(UiText(kTextStatusWaitForSave));
    return;
  }
  abortRequested = 1;
}
