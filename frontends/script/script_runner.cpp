/*
 * Plays a script against the application with its window held in memory. RunScript starts the
 * program, reads line after line, passes each command to RunCommand and closes the program at the
 * end. A command changes the window's data and calls the handlers a real event would reach, then
 * the posted load messages are run, and printing verbs write the window's contents as records. The
 * window, the queued answers and the output pointer are shared with worker threads under the
 * recursive uiMutex, which must be released before waiting for workers.
 */
#include "frontends/script/script_runner.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sstream>

#include "model/app_state.h"
#include "platform/name_codec.h"
#include "app/commands.h"
#include "app/texts.h"
#include "app/input.h"
#include "app/view/content_list.h"
#include "app/view/folder_tree.h"
#include "app/view/layout.h"
#include "app/view/status.h"
#include "model/entry_table.h"
#include "app/main_window.h"
#include "app/notifications.h"
#include "frontends/common/worker_registry.h"
#include "frontends/script/script_reader.h"
#include "frontends/script/script_record.h"
#include "frontends/script/script_state.h"
#include "ops/play_order_times.h"
#include "ops/playlist_options.h"
#include "ops/player_profiles.h"
#include "ops/sort_options.h"

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int32_t kInitialClientWidth = 800;
constexpr int32_t kInitialClientHeight = 600;

std::string Number(int64_t value) { return std::to_string(value); }

// ---- printing
void PrintTree() {
  // A std::function, since the lambda has to call itself by name. Parents come before their
  // children, and the children of a collapsed node are printed as well; only the missing e flag
  // shows that it is closed.
  std::function<void(int32_t, int32_t)> print = [&](int32_t node, int32_t depth) {
    const MemoryTreeNode& item = window.nodes[node];
    std::string flags;
    if (item.expanded) flags += 'e';
    if (node == window.selectedNode) flags += 's';
    // A dash keeps the last field from being empty. An expanded and selected node gives "es".
    if (flags.empty()) flags = "-";
    PrintRecord({"node", Number(depth), ToUtf8(item.text), flags});
    for (int32_t child : item.children) print(child, depth + 1);
  };
  for (int32_t node : window.topNodes) print(node, 0);
}

void PrintRows() {
  for (size_t i = 0; i < window.rows.size(); ++i) {
    const MemoryListRow& row = window.rows[i];
    std::string flags;
    if (row.state & kRowSelected) flags += 's';
    if (row.state & kRowFocused) flags += 'f';
    if (flags.empty()) flags = "-";
    PrintRecord({"row", Number(static_cast<int64_t>(i)), ToUtf8(row.text[0]), ToUtf8(row.text[1]),
                 flags});
  }
}

// The player's numbers, apart from the tree and rows records whose fields
// stay as they are: each tree node's number in display order, then each
// row's "#" column.
void PrintPlayIndex() {
  std::function<void(int32_t, int32_t)> print = [&](int32_t node, int32_t depth) {
    const MemoryTreeNode& item = window.nodes[node];
    PrintRecord({"index", "node", Number(depth), ToUtf8(item.text), Number(item.number)});
    for (int32_t child : item.children) print(child, depth + 1);
  };
  for (int32_t node : window.topNodes) print(node, 0);
  for (size_t i = 0; i < window.rows.size(); ++i)
    PrintRecord({"index", "row", Number(static_cast<int64_t>(i)), ToUtf8(window.rows[i].text[0]),
                 ToUtf8(window.rows[i].text[2])});
}

void PrintStatus() {
  PrintRecord({"status", "0", ToUtf8(window.statusText[0])});
  PrintRecord({"status", "1", ToUtf8(window.statusText[1])});
}

void PrintMenu() {
  // The identifiers need not be contiguous, so numbers that are no command are passed over. The
  // enabled states are indexed from kFirstCommand, not from 0.
  for (int32_t command = kFirstCommand; command <= kLastCommand; ++command)
    if (IsCommandId(command))
      PrintRecord({"menu", Number(command),
                   window.menuEnabled[command - kFirstCommand] ? "enabled" : "greyed"});
}

void PrintRectangle(const char* name, const MemoryRectangle& place) {
  PrintRecord({"layout", name, Number(place.x), Number(place.y), Number(place.width),
               Number(place.height)});
}

void PrintLayout() {
  PrintRectangle("tree", window.tree);
  PrintRectangle("list", window.list);
  PrintRectangle("status", window.status);
  // The progress line appears only while a bar with the current progressBar id exists, so the
  // number of layout records varies.
  for (const MemoryProgressBar& bar : window.bars)
    if (bar.id == progressBar) PrintRectangle("progress", bar.place);
  PrintRecord({"layout", "column", "0", Number(window.columnWidth[0])});
  PrintRecord({"layout", "column", "1", Number(window.columnWidth[1])});
  PrintRecord({"layout", "column", "2", Number(window.columnWidth[2])});
  for (size_t part = 0; part < window.statusEdges.size(); ++part)
    PrintRecord({"layout", "part", Number(static_cast<int32_t>(part)), Number(window.statusEdges[part])});
}

// ---- user actions
void Resize(int32_t width, int32_t height) {
  window.clientWidth = width;
  window.clientHeight = height;
  // Height goes in the upper 16 bits and width in the lower: 800 by 600 becomes 0x02580320. A
  // width above 65535 would spill into the height, which the reader's range for resize prevents.
  LayoutWindow(0, (static_cast<uint32_t>(height) << 16) | static_cast<uint32_t>(width));
}

// Walks down from the first top node, which the path does not name: "." and an empty path both
// give that node. Empty and "." parts are skipped, so "a//b/./c" finds the same node as "a/b/c".
// Names must match exactly, the first matching child wins, and -1 means not found.
int32_t FindFolderNode(const std::string& path) {
  if (window.topNodes.empty()) return -1;
  int32_t node = window.topNodes.front();
  if (path == ".") return node;
  std::stringstream parts(path);
  std::string part;
  while (std::getline(parts, part, '/')) {
    if (part.empty() || part == ".") continue;
    // Each part is decoded on its own, after the split at the slashes, because the nodes hold
    // UTF-16 text.
    const std::u16string name = DecodeName(part);
    int32_t next = -1;
    for (int32_t child : window.nodes[node].children)
      if (window.nodes[child].text == name) {
        next = child;
        break;
      }
    if (next < 0) return -1;
    node = next;
  }
  return node;
}

void SelectFolder(const std::string& path) {
  const int32_t node = FindFolderNode(path);
  if (node < 0) {
    PrintRecord({"error", "no such folder", path});
    return;
  }
  widgetServices->TreeSelect(MemoryTreeItem(node));
}

// A click on the folder's expand button. Closing a folder that holds the
// selection selects the folder, as the Windows tree does.
void SetFolderOpen(const std::string& path, bool open) {
  const int32_t node = FindFolderNode(path);
  if (node < 0) {
    PrintRecord({"error", "no such folder", path});
    return;
  }
  window.nodes[node].expanded = open;
  if (open) return;
  // The climb starts at the parent of the selected node, so closing the selected folder itself
  // changes nothing. Without a selection it starts at -1 and the loop does not run.
  for (int32_t up = window.selectedNode >= 0 ? window.nodes[window.selectedNode].parent : -1; up >= 0;
       up = window.nodes[up].parent)
    if (up == node) {
      widgetServices->TreeSelect(MemoryTreeItem(node));
      return;
    }
}

void ClearRowStates() {
  for (auto& row : window.rows) row.state = 0;
  window.selectionMark = -1;
}

// Adds the row to the selection but moves the focus, since only one row may have it. The caller
// must have checked row with ValidRow.
void MarkRow(int32_t row) {
  for (auto& each : window.rows) each.state &= ~kRowFocused;
  window.rows[row].state |= kRowSelected | kRowFocused;
  window.selectionMark = row;
}

bool ValidRow(int32_t row) { return row >= 0 && row < static_cast<int32_t>(window.rows.size()); }

// Replaces the selection. After picking 1 and 3 both rows are selected, and 3, being last, has the
// focus and the selection mark. A bad row is reported without stopping the others.
void PickRows(const std::vector<int32_t>& picked) {
  ClearRowStates();
  for (int32_t row : picked) {
    if (ValidRow(row)) {
      MarkRow(row);
    } else {
      PrintRecord({"error", "no such row", Number(row)});
    }
  }
  // Sent once after all rows are marked, so the handler sees the finished selection; an empty pick
  // sends it too.
  OnListNotify({kListClick, 0, -1, 0});
}

// The list's own handling of a plain arrow key: the focus moves one row and
// becomes the only selection.
void MoveListSelection(int32_t delta) {
  if (window.rows.empty()) return;
  int32_t focused = -1;
  for (size_t i = 0; i < window.rows.size(); ++i)
    if (window.rows[i].state & kRowFocused) focused = static_cast<int32_t>(i);
  const int32_t last = static_cast<int32_t>(window.rows.size()) - 1;
  // Without a focused row either arrow goes to row 0. At the ends the focus stays put: in a list
  // of three, down from row 2 gives 3, which is clamped back to 2.
  const int32_t target = focused < 0 ? 0 : std::clamp(focused + delta, 0, last);
  ClearRowStates();
  MarkRow(target);
}

void PressKey(uint32_t key, bool alt) {
  window.altDown = alt;
  OnListNotify({kListKeyDown, key, -1, 0});
  // The program's handler gets the key before the list moves its selection, so it still sees the
  // old one. With alt held the list does not move.
  if (!window.altDown && (key == kKeyUp || key == kKeyDown)) MoveListSelection(key == kKeyUp ? -1 : 1);
  window.altDown = false;
}

// A row outside the list counts as a double click on empty space: the selection is cleared and the
// handler gets -1. The single click is sent first, as the first half of the double click.
void DoubleClick(int32_t row) {
  ClearRowStates();
  if (ValidRow(row)) MarkRow(row);
  OnListNotify({kListClick, 0, -1, 0});
  OnListNotify({kListDoubleClick, 0, ValidRow(row) ? row : -1, 0});
}

// Carries out what the message loop would: the posted load messages.
void RunPostedMessages() {
  // The count is lowered before the handler runs, so a load that the handler posts is counted anew
  // and handled by the same loop. The caller holds uiMutex.
  while (window.postedLoads > 0) {
    --window.postedLoads;
    OnLoadMessage();
  }
}

// A sort, playlist or save option for this run only; the user's settings stay as they are.
void SetSortOption(const std::string& option, const std::string& value) {
  const std::u16string text = DecodeName(value);
  if (option == "numbers") sortOptions.numbers = value == "on";
  if (option == "placement") ParsePlacement(text.c_str(), &sortOptions.placement);
  if (option == "prefixes") sortOptions.prefixes = SplitList(text.c_str());
  if (option == "skip") sortOptions.skip = SplitList(text.c_str());
  if (option == "folders-of-folders") sortOptions.foldersOfFolders = value == "on";
  if (option == "playlist-format") ParsePlaylistFormat(text.c_str(), &playlistOptions.format);
  if (option == "playlist-separator") ParseSeparator(text.c_str(), &playlistOptions.separator);
  if (option == "playlist-extinf") playlistOptions.extinf = value == "on";
  if (option == "playlist-per-folder") playlistOptions.perFolder = value == "on";
  if (option == "times-in-order") timesInOrder = value == "on";
  if (option == "player") ParsePlayerProfile(text.c_str(), &playerSetting.profile);
  if (option == "player-files") ParseLimit(text.c_str(), &playerSetting.files);
  if (option == "player-folders") ParseLimit(text.c_str(), &playerSetting.folders);
  if (option == "player-depth") ParseLimit(text.c_str(), &playerSetting.depth);
}

enum class Flow { Next, Stop };

// Runs one command; the lock is held only while the window is touched.
Flow RunCommand(const ScriptCommand& command) {
  const std::vector<int32_t>& numbers = command.numbers;
  if (command.verb == ScriptVerb::Wait) {
    // Also for what the workers posted: the load or close that follows a save.
    for (;;) {
      // Waits without the lock, because a worker that needs uiMutex to finish would otherwise
      // block for good.
      WaitForNoWorkers();
      Lock lock(uiMutex);
      if (window.postedLoads == 0 && !window.quitPosted) return Flow::Next;
      // A load run here may start new workers, so the loop goes round and waits again. Next is
      // returned only when the workers are done, no load is posted and no quit is pending.
      RunPostedMessages();
      if (window.quitPosted) {
        PrintRecord({"closed"});
        return Flow::Stop;
      }
    }
  }
  if (command.verb == ScriptVerb::Set) {
    WaitForNoWorkers();  // a running sort reads the options
    Lock lock(uiMutex);
    SetSortOption(command.option, command.text);
    // The count of what breaks the player's limits follows a new player.
    if (command.option.rfind("player", 0) == 0 && entryCount > 0) ShowStatus(nullptr);
    return Flow::Next;
  }
  if (command.verb == ScriptVerb::Close) {
    {
      Lock lock(uiMutex);
      // When closing is refused, the script goes on with its next line.
      if (!MayCloseWindow()) return Flow::Next;
      OnCloseRequested();
    }
    WaitForNoWorkers();
    Lock lock(uiMutex);
    PrintRecord({"closed"});
    return Flow::Stop;
  }
  Lock lock(uiMutex);
  // Several of these functions take uiMutex again, which works only because it is recursive.
  switch (command.verb) {
    case ScriptVerb::Launch: TakeCommandLine(DecodeName(command.text).c_str()); break;
    case ScriptVerb::StartAgain: OnSecondStart(DecodeName(command.text).c_str()); break;
    case ScriptVerb::Title: PrintRecord({"title", ToUtf8(window.title)}); break;
    case ScriptVerb::Command: ChooseMenuCommand(numbers[0]); break;
    case ScriptVerb::Select: SelectFolder(command.text); break;
    case ScriptVerb::Expand: SetFolderOpen(command.text, true); break;
    case ScriptVerb::Collapse: SetFolderOpen(command.text, false); break;
    case ScriptVerb::Pick: PickRows(numbers); break;
    case ScriptVerb::Key: PressKey(static_cast<uint32_t>(numbers[0]), command.alt); break;
    case ScriptVerb::ClickColumn: OnListNotify({kListColumnClick, 0, -1, numbers[0]}); break;
    case ScriptVerb::DoubleClick: DoubleClick(numbers[0]); break;
    case ScriptVerb::FocusList: widgetServices->FocusList(); break;
    case ScriptVerb::FocusTree: widgetServices->FocusTree(); break;
    // Answers and choices are only put at the end of their queues here; no box is opened by these
    // verbs.
    case ScriptVerb::Answer: scriptAnswers.answers.push_back(numbers[0]); break;
    case ScriptVerb::Choose: scriptAnswers.choices.push_back(command.text); break;
    case ScriptVerb::AbortAfter: ArmAbortAfter(numbers[0]); break;
    case ScriptVerb::Resize: Resize(numbers[0], numbers[1]); break;
    case ScriptVerb::Tree: PrintTree(); break;
    case ScriptVerb::Rows: PrintRows(); break;
    case ScriptVerb::Status: PrintStatus(); break;
    case ScriptVerb::Menu: PrintMenu(); break;
    case ScriptVerb::Layout: PrintLayout(); break;
    case ScriptVerb::PlayIndex: PrintPlayIndex(); break;
    // Handled above with their own locking; listed so that the switch names each verb.
    case ScriptVerb::Set:
    case ScriptVerb::Wait:
    case ScriptVerb::Close: break;
  }
  // Runs after each verb of the switch, so a load posted by the command is handled before the next
  // line is read.
  RunPostedMessages();
  if (window.quitPosted) {
    PrintRecord({"closed"});
    return Flow::Stop;
  }
  return Flow::Next;
}

// Everything left from an earlier run is reset before the window is created, and the size is set
// last, once there is a window to lay out.
void StartProgram() {
  Lock lock(uiMutex);
  ResetApplicationState();
  ResetScriptWindow();
  progressBar = 0;
  window.clientWidth = kInitialClientWidth;
  window.clientHeight = kInitialClientHeight;
  OnCreateMainWindow();
  OnShowMainWindow();
  Resize(kInitialClientWidth, kInitialClientHeight);
}

// At the end of the program no worker may still run.
void EndProgram() {
  {
    Lock lock(uiMutex);
    OnCloseRequested();
  }
  WaitForNoWorkers();
  Lock lock(uiMutex);
  window.quitPosted = false;
}

// Chooses Abort as a user would once the armed count of steps has passed.
void AbortWhenCounted() {
  // With 2 armed, the first step leaves 1 and the second reaches 0 and chooses Abort. A count of
  // -1 means not armed.
  if (scriptAnswers.abortAfterSteps > 0 && --scriptAnswers.abortAfterSteps == 0) {
    // Disarmed before the command is chosen, so that a step reported during the abort cannot
    // trigger it again.
    scriptAnswers.abortAfterSteps = -1;
    watchEachStep = 0;
    ChooseMenuCommand(kCommandAbort);
  }
}
}  // namespace

namespace {
// The system's code for the first record that could not be written; 0 while
// every one was.
std::atomic<int> outputFailure{0};

void NoteOutputFailure(const std::ostream& output) {
  // Only the first failure is kept. Later ones usually follow from it, and their code would hide
  // the cause.
  if (output.good() || outputFailure != 0) return;
  // A stream can fail without setting errno; EIO then stands in, since 0 would read as success.
  // Callers set errno to 0 before writing, or an old code could be reported.
  outputFailure = errno != 0 ? errno : EIO;
}
}  // namespace

void ResetScriptWindow() {
  Lock lock(uiMutex);
  ResetMemoryWindow();
  scriptAnswers = ScriptAnswers{};
  eachStepWatched = AbortWhenCounted;
}

void ArmAbortAfter(int32_t steps) {
  Lock lock(uiMutex);
  scriptAnswers.abortAfterSteps = steps;
  eachStepWatched = AbortWhenCounted;
  // Switched on last, when the count and the function to call are both in place.
  watchEachStep = 1;
}

std::string ToUtf8(const std::u16string& text) { return EncodeName(text); }
std::string ToUtf8(const char16_t* text) { return EncodeName(std::u16string_view(text)); }

void PrintRecord(const std::vector<std::string>& fields) {
  Lock lock(uiMutex);
  // Without an output, before or after a run, records are dropped.
  if (scriptOutput == nullptr) return;
  errno = 0;
  *scriptOutput << FormatRecord(fields) << std::flush;
  NoteOutputFailure(*scriptOutput);
}

std::string OutputFailureText(int code) {
  const std::u16string reason = DecodeName(std::strerror(code));
  // The 32 extra units hold the 12 characters of the program's name and the closing zero, beside
  // the message and the reason.
  std::vector<char16_t> text(TextLength(UiText(kTextOutputUnwritable)) + reason.size() + 32);
  FormatText(text.data(), static_cast<int>(text.size()), UiText(kTextOutputUnwritable), u"qelvo-script",
             reason.c_str());
  return EncodeName(std::u16string_view(text.data()));
}

// The command must lie between kFirstCommand and kLastCommand, because it indexes the enabled
// states unchecked. The reader ensures this for script lines.
void ChooseMenuCommand(int32_t command) {
  Lock lock(uiMutex);
  if (!window.menuEnabled[command - kFirstCommand]) {
    PrintRecord({"greyed", Number(command)});
    return;
  }
  DispatchCommand(command);
}

int RunScript(std::istream& input, std::ostream& output, std::ostream& errors) {
  outputFailure = 0;
  // Set before StartProgram, so that records printed while starting already reach the output.
  scriptOutput = &output;
  StartProgram();
  std::string line;
  int lineNumber = 0;
  int status = 0;
  while (std::getline(input, line)) {
    // Blank lines and comments count too, so the number in an error message matches the script as
    // an editor shows it.
    ++lineNumber;
    const ScriptLine read = ReadScriptLine(line);
    if (read.kind == ScriptLineKind::Blank) continue;
    if (read.kind == ScriptLineKind::Error) {
      errors << "qelvo-script: line " << lineNumber << ": " << read.error << '\n';
      status = 2;
      break;
    }
    // A failed write ends the script just as a closed window does; the difference shows only in
    // the status set below.
    if (RunCommand(read.command) == Flow::Stop || outputFailure != 0) break;
  }
  EndProgram();
  {
    // Cleared only after EndProgram has waited for the workers, whose last records still need it.
    // The stream belongs to the caller and may not outlive this call.
    Lock lock(uiMutex);
    scriptOutput = nullptr;
  }
  errno = 0;
  // A last flush can fail even when each record seemed to be written, so it is checked in the same
  // way.
  output.flush();
  NoteOutputFailure(output);
  if (outputFailure != 0) {
    errors << OutputFailureText(outputFailure) << std::flush;
    // A parse error keeps its status 2 even if the output failed as well; both messages are still
    // written.
    if (status == 0) status = 1;
  }
  return status;
}
