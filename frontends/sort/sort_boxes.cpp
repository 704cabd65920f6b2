// qelvo-sort's message boxes, sort-options dialog, folder picker and
// started processes: there is nobody to ask, so a question is answered yes
// only with --yes, and refused otherwise. With the window in memory they
// make qelvo-sort's widgets table.
#include <iostream>

#include "app/playlist_dialog.h"
#include "app/sort_options_dialog.h"
#include "app/texts.h"
#include "app/widgets.h"
#include "frontends/common/memory_window.h"
#include "frontends/common/message_boxes.h"
#include "frontends/sort/sort_console.h"
#include "frontends/sort/sort_texts.h"

SortConsole sortConsole;

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;

// --yes answers a question asked again in a row this often, then refuses it.
constexpr int32_t kYesToTheSameQuestion = 3;

// The refusal of a question: cancel where it is offered (it changes least), else no.
int32_t Refusal(const BoxButtons& buttons) { return Offers(buttons, kAnswerCancel) ? kAnswerCancel : kAnswerNo; }
}  // namespace

void PrintLine(const std::string& line) {
  Lock lock(uiMutex);
  if (!sortConsole.quiet) std::cout << line << '\n' << std::flush;
}

void PrintError(const std::string& text) {
  Lock lock(uiMutex);
  std::cerr << text << std::flush;
}

namespace {
int32_t ShowMessage(const char16_t* text, uint32_t style) {
  Lock lock(uiMutex);
  const BoxButtons& buttons = ButtonsOf(style);
  if (Offers(buttons, kAnswerYes)) {
    sortConsole.timesAsked = sortConsole.lastQuestion == text ? sortConsole.timesAsked + 1 : 1;
    sortConsole.lastQuestion = text;
    if (sortConsole.answerYes && sortConsole.timesAsked <= kYesToTheSameQuestion) {
      if (!sortConsole.quiet) std::cout << Utf8(text) << '\n' << std::flush;
      return kAnswerYes;
    }
    sortConsole.questionRefused = true;
    PrintError(Told(kTextSortCliQuestionStops, u"qelvo-sort", text));
    return Refusal(buttons);
  }
  const BoxIcon icon = IconOf(style);
  if (icon == BoxIcon::Error || icon == BoxIcon::Warning) {
    sortConsole.failureTold = true;
    PrintError("qelvo-sort: " + Utf8(text) + "\n");
  } else if (!sortConsole.quiet) {
    std::cout << Utf8(text) << '\n' << std::flush;
  }
  return Offers(buttons, kAnswerOk) ? kAnswerOk : buttons.answers[0];
}

// The options come from the command line and the settings: the dialog is
// never open here, and keeps what it shows.
int32_t ShowSortOptionsDialog(SortOptionsForm*) { return 0; }

// Nor are the playlist dialog and the pickers: qelvo-sort never chooses
// the commands that open them.
int32_t ShowPlaylistDialog(PlaylistForm*) { return 0; }

int32_t BrowseForFolder(char16_t* result, const char16_t*) {
  result[0] = 0;
  return 0;
}

int32_t BrowseForSaveFile(char16_t* result, const char16_t*, const char16_t*) {
  result[0] = 0;
  return 0;
}

int32_t BrowseForOpenFile(char16_t* result, const char16_t*) {
  result[0] = 0;
  return 0;
}

// qelvo-sort starts no other program (the launchers are the window's).
int32_t StartProcess(const char16_t* const*, int32_t) { return 0; }

// The window in memory with the console's answers.
const WidgetServices sortWidgets = [] {
  WidgetServices table = MemoryWidgetServices();
  table.ShowMessage = ShowMessage;
  table.BrowseForFolder = BrowseForFolder;
  table.ShowSortOptionsDialog = ShowSortOptionsDialog;
  table.ShowPlaylistDialog = ShowPlaylistDialog;
  table.BrowseForSaveFile = BrowseForSaveFile;
  table.BrowseForOpenFile = BrowseForOpenFile;
  table.StartProcess = StartProcess;
  return table;
}();
}  // namespace

void InstallSortWidgets() {
  InstallWidgets(&sortWidgets);
  InstallWorkerHooks(&memoryWorkerHooks);
}
