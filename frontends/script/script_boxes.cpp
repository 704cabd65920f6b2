// The script front end's message boxes, sort-options dialog, folder picker
// and started processes: each printed as a record, answered from the queue;
// with the window in memory they make the script's widgets table.
#include "platform/name_codec.h"
#include "app/playlist_dialog.h"
#include "app/sort_options_dialog.h"
#include "app/widgets.h"
#include "ops/player_profiles.h"
#include "ops/playlist_options.h"
#include "ops/sort_options.h"
#include "frontends/common/message_boxes.h"
#include "frontends/script/script_state.h"

ScriptAnswers scriptAnswers;
std::ostream* scriptOutput = nullptr;

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;

int32_t ShowMessage(const char16_t* text, uint32_t style) {
  Lock lock(uiMutex);
  PrintRecord({"message", BoxKindName(IconOf(style)), ToUtf8(text)});
  // The queued answer when the box offers it; unanswered, OK if it has
  // that button, else what closing the box answers (Cancel, or No when the
  // box has no Cancel).
  const BoxButtons& buttons = ButtonsOf(style);
  int32_t answer = Offers(buttons, kAnswerOk) ? kAnswerOk : buttons.dismissed;
  if (!scriptAnswers.answers.empty()) {
    const int32_t queued = scriptAnswers.answers.front();
    scriptAnswers.answers.pop_front();
    if (Offers(buttons, queued)) answer = queued;
  }
  PrintRecord({"answer", AnswerName(answer)});
  return answer;
}

// Printed with the values it shows; the queued answer ok accepts them as
// they are, anything else (or none) cancels.
int32_t ShowSortOptionsDialog(SortOptionsForm* form) {
  Lock lock(uiMutex);
  PrintRecord({"dialog", "sort options", form->numbers ? "on" : "off", ToUtf8(PlacementName(form->placement)),
               ToUtf8(form->prefixes), ToUtf8(form->skip), form->timesInOrder ? "on" : "off"});
  PrintRecord({"dialog-player", ToUtf8(PlayerProfileName(form->player)), ToUtf8(form->playerFiles),
               ToUtf8(form->playerFolders), ToUtf8(form->playerDepth)});
  int32_t answer = kAnswerCancel;
  if (!scriptAnswers.answers.empty()) {
    answer = scriptAnswers.answers.front() == kAnswerOk ? kAnswerOk : kAnswerCancel;
    scriptAnswers.answers.pop_front();
  }
  PrintRecord({"answer", AnswerName(answer)});
  return answer == kAnswerOk;
}

// Printed with the choices it shows; ok accepts them, anything else cancels.
int32_t ShowPlaylistDialog(PlaylistForm* form) {
  Lock lock(uiMutex);
  PrintRecord({"dialog", "playlist", ToUtf8(PlaylistFormatName(form->format)), ToUtf8(SeparatorName(form->separator)),
               form->extinf ? "on" : "off", form->perFolder ? "on" : "off"});
  int32_t answer = kAnswerCancel;
  if (!scriptAnswers.answers.empty()) {
    answer = scriptAnswers.answers.front() == kAnswerOk ? kAnswerOk : kAnswerCancel;
    scriptAnswers.answers.pop_front();
  }
  PrintRecord({"answer", AnswerName(answer)});
  return answer == kAnswerOk;
}

// Every picker takes the next queued choice: a folder's or a file's path.
int32_t BrowseForFolder(char16_t* result, const char16_t* title) {
  Lock lock(uiMutex);
  result[0] = 0;
  PrintRecord({"picker", ToUtf8(title)});
  std::string chosen;
  if (!scriptAnswers.choices.empty()) {
    chosen = scriptAnswers.choices.front();
    scriptAnswers.choices.pop_front();
  }
  if (chosen.empty() || !DecodeNameInto(chosen.data(), chosen.size(), result, kMaxPath)) {
    result[0] = 0;
    PrintRecord({"cancelled"});
    return 0;
  }
  PrintRecord({"chosen", chosen});
  return 1;
}

int32_t BrowseForSaveFile(char16_t* result, const char16_t* title, const char16_t*) {
  return BrowseForFolder(result, title);
}

int32_t BrowseForOpenFile(char16_t* result, const char16_t* title) { return BrowseForFolder(result, title); }

int32_t StartProcess(const char16_t* const* arguments, int32_t count) {
  Lock lock(uiMutex);
  std::string line;
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) line += ' ';
    line += ToUtf8(arguments[i]);
  }
  PrintRecord({"spawn", line});
  return 1;
}

// The window in memory with the script's boxes, pickers and processes.
const WidgetServices scriptWidgets = [] {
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

void InstallScriptWidgets() {
  InstallWidgets(&scriptWidgets);
  InstallWorkerHooks(&memoryWorkerHooks);
}
