/*
 * Plays the user of the application: RunScript starts the program, reads the script line by line
 * and turns each command into calls of the application's handlers or into printed records. The
 * window is the shared global state, touched by worker threads too and guarded by uiMutex; that
 * mutex is recursive because helpers such as PrintRecord lock it again under a caller that holds
 * it. Waiting for workers is done without the lock, which they need for their progress bars.
 * EndProgram runs however the script ended.
 */
#include "frontends/script/script_runner.h"

#include <algorithm>
#include <functional>
#include <sstream>

#include "model/app_state.h"
#include "platform/name_codec.h"
#include "app/commands.h"
#include "app/input.h"
#include "app/view/content_list.h"
#include "app/view/folder_tree.h"
#include "app/view/layout.h"
#include "app/main_window.h"
#include "app/notifications.h"
#include "frontends/common/worker_registry.h"
#include "frontends/script/script_reader.h"
#include "frontends/script/script_record.h"
#include "frontends/script/script_state.h"
#include "ops/sort_options.h"

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int32_t kInitialClientWidth = 800;
constexpr int32_t kInitialClientHeight = 600;

std::string Number(int64_t value) { return std::to_string(value); }

// ---- printing
void PrintTree() {
  // A std::function, since the lambda has to call itself by name. A node is printed before its
  // children, with depth 0 for the top nodes, so the order and depth together give back the tree.
  std::function<void(int32_t, int32_t)> print = [&](int32_t node, int32_t depth) {
    const ScriptTreeNode& item = window.nodes[node];
    std::string flags;
    if (item.expanded) flags += 'e';
    if (node == window.selectedNode) flags += 's';
    // The dash keeps the flags field from being empty; an expanded and selected node shows "es".
    if (flags.empty()) flags = "-";
    PrintRecord({"node", Number(depth), ToUtf8(item.text), flags});
    for (int32_t child : item.children) print(child, depth + 1);
  };
  for (int32_t node : window.topNodes) print(node, 0);
}

void PrintRows() {
  for (size_t i = 0; i < window.rows.size(); ++i) {
    const ScriptListRow& row = window.rows[i];
    std::string flags;
    if (row.state & kRowSelected) flags += 's';
    if (row.state & kRowFocused) flags += 'f';
    if (flags.empty()) flags = "-";
    PrintRecord({"row", Number(static_cast<int64_t>(i)), ToUtf8(row.text[0]), ToUtf8(row.text[1]),
                 flags});
  }
}

void PrintStatus() {
  PrintRecord({"status", "0", ToUtf8(window.statusText[0])});
  PrintRecord({"status", "1", ToUtf8(window.statusText[1])});
}

void PrintMenu() {
  // The ids between the two bounds may have gaps, so each is checked before it is printed.
  for (int32_t command = kFirstCommand; command <= kLastCommand; ++command)
    if (IsCommandId(command))
      PrintRecord({"menu", Number(command),
                   window.menuEnabled[command - kFirstCommand] ? "enabled" : "greyed"});
}

void PrintRectangle(const char* name, const ScriptRectangle& place) {
  PrintRecord({"layout", name, Number(place.x), Number(place.y), Number(place.width),
               Number(place.height)});
}

void PrintLayout() {
  PrintRectangle("tree", window.tree);
  PrintRectangle("list", window.list);
  PrintRectangle("status", window.status);
  // Of the bars in the window, just the one whose id is in progressBar is printed; without it the
  // record is left out.
  for (const ScriptProgressBar& bar : window.bars)
    if (bar.id == progressBar) PrintRectangle("progress", bar.place);
  PrintRecord({"layout", "column", "0", Number(window.columnWidth[0])});
  PrintRecord({"layout", "column", "1", Number(window.columnWidth[1])});
}

// ---- user actions
void Resize(int32_t width, int32_t height) {
  window.clientWidth = width;
  window.clientHeight = height;
  // Height goes in the upper 16 bits and width in the lower: 800 by 600 becomes 0x02580320. A
  // width above 0xFFFF would spill into the height.
  LayoutWindow(0, (static_cast<uint32_t>(height) << 16) | static_cast<uint32_t>(width));
}

// Walks down from the first top node, whose own name is not part of the path: "a/b" is child b of
// its child a. Empty parts and "." are skipped, so "a//b" finds the same node and an empty path
// gives the top node. The result is -1 when the tree is empty or a part has no match.
int32_t FindFolderNode(const std::string& path) {
  if (window.topNodes.empty()) return -1;
  int32_t node = window.topNodes.front();
  if (path == ".") return node;
  std::stringstream parts(path);
  std::string part;
  while (std::getline(parts, part, '/')) {
    if (part.empty() || part == ".") continue;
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
  TreeSelect(ScriptTreeItem(node));
}

void ClearRowStates() {
  for (auto& row : window.rows) row.state = 0;
  window.selectionMark = -1;
}

// row must be valid. The focus leaves the other rows but their selection stays, so marking 2 and
// then 5 selects both, with focus and selection mark on 5.
void MarkRow(int32_t row) {
  for (auto& each : window.rows) each.state &= ~kRowFocused;
  window.rows[row].state |= kRowSelected | kRowFocused;
  window.selectionMark = row;
}

bool ValidRow(int32_t row) { return row >= 0 && row < static_cast<int32_t>(window.rows.size()); }

// Replaces the former selection. A row that does not exist is reported and passed over, and the
// click is notified once after the last row, even when nothing was picked.
void PickRows(const std::vector<int32_t>& picked) {
  ClearRowStates();
  for (int32_t row : picked) {
    if (ValidRow(row)) {
      MarkRow(row);
    } else {
      PrintRecord({"error", "no such row", Number(row)});
    }
  }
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
  // Without a focused row either arrow goes to row 0. With five rows and the focus on row 4, down
  // gives 5, clamped back to 4.
  const int32_t target = focused < 0 ? 0 : std::clamp(focused + delta, 0, last);
  ClearRowStates();
  MarkRow(target);
}

// The application hears of the key before the list moves its selection, and with Alt down the list
// does not move it at all. altDown is cleared at the end so that it does not last into the next
// command.
void PressKey(uint32_t key, bool alt) {
  window.altDown = alt;
  OnListNotify({kListKeyDown, key, -1, 0});
  if (!window.altDown && (key == kKeyUp || key == kKeyDown)) MoveListSelection(key == kKeyUp ? -1 : 1);
  window.altDown = false;
}

// A double click arrives as a click followed by the double click, with the selection already
// changed; a row that does not exist clears the selection and is reported as -1.
void DoubleClick(int32_t row) {
  ClearRowStates();
  if (ValidRow(row)) MarkRow(row);
  OnListNotify({kListClick, 0, -1, 0});
  OnListNotify({kListDoubleClick, 0, ValidRow(row) ? row : -1, 0});
}

// Carries out what the message loop would: the posted load messages.
void RunPostedMessages() {
  // The count drops before the handler runs, so a load posted by the handler itself is counted
  // afresh and served by this same loop.
  while (window.postedLoads > 0) {
    --window.postedLoads;
    OnLoadMessage();
  }
}

// A sort option for this run only; the user's settings stay as they are.
void SetSortOption(const std::string& option, const std::string& value) {
  const std::u16string text = DecodeName(value);
  // The reader lets through on and off alone, so anything but "on" here means off.
  if (option == "numbers") sortOptions.numbers = value == "on";
  if (option == "placement") ParsePlacement(text.c_str(), &sortOptions.placement);
  if (option == "prefixes") sortOptions.prefixes = SplitList(text.c_str());
  if (option == "skip") sortOptions.skip = SplitList(text.c_str());
}

// Stop means that the program has closed and the rest of the script is not read.
enum class Flow { Next, Stop };

// Runs one command; the lock is held only while the window is touched.
Flow RunCommand(const ScriptCommand& command) {
  const std::vector<int32_t>& numbers = command.numbers;
  // Handled ahead of the common lock below: a worker stepping its progress bar needs uiMutex, and
  // waiting for it with the mutex held would never end.
  if (command.verb == ScriptVerb::Wait) {
    // Also for what the workers posted: the load or close that follows a save.
    for (;;) {
      // The lock is taken after the wait and released at the end of each turn. A load run in this
      // turn may start new workers or post more, so the loop ends only when a wait is followed by
      // nothing posted.
      WaitForNoWorkers();
      Lock lock(uiMutex);
      if (window.postedLoads == 0 && !window.quitPosted) return Flow::Next;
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
    return Flow::Next;
  }
  if (command.verb == ScriptVerb::Close) {
    {
      Lock lock(uiMutex);
      // A refused close is not an error; the script goes on with its next line.
      if (!MayCloseWindow()) return Flow::Next;
      OnCloseRequested();
    }
    // The block above has released the lock by now, so the workers can finish.
    WaitForNoWorkers();
    Lock lock(uiMutex);
    PrintRecord({"closed"});
    return Flow::Stop;
  }
  Lock lock(uiMutex);
  switch (command.verb) {
    case ScriptVerb::Launch: TakeCommandLine(DecodeName(command.text).c_str()); break;
    case ScriptVerb::StartAgain: OnSecondStart(DecodeName(command.text).c_str()); break;
    case ScriptVerb::Title: PrintRecord({"title", ToUtf8(window.title)}); break;
    case ScriptVerb::Command: ChooseMenuCommand(numbers[0]); break;
    case ScriptVerb::Select: SelectFolder(command.text); break;
    case ScriptVerb::Pick: PickRows(numbers); break;
    case ScriptVerb::Key: PressKey(static_cast<uint32_t>(numbers[0]), command.alt); break;
    case ScriptVerb::ClickColumn: OnListNotify({kListColumnClick, 0, -1, numbers[0]}); break;
    case ScriptVerb::DoubleClick: DoubleClick(numbers[0]); break;
    case ScriptVerb::FocusList: FocusList(); break;
    case ScriptVerb::FocusTree: FocusTree(); break;
    // Answers and choices are just queued here, so a script gives them ahead of the command that
    // will ask.
    case ScriptVerb::Answer: window.answers.push_back(numbers[0]); break;
    case ScriptVerb::Choose: window.choices.push_back(command.text); break;
    case ScriptVerb::AbortAfter:
      // The count is set before the flag that ProgressStep tests without the lock. Once armed,
      // steps are counted singly: with 3, the third step chooses the abort command and disarms
      // both.
      window.abortAfterSteps = numbers[0];
      abortAfterArmed = 1;
      break;
    case ScriptVerb::Resize: Resize(numbers[0], numbers[1]); break;
    case ScriptVerb::Tree: PrintTree(); break;
    case ScriptVerb::Rows: PrintRows(); break;
    case ScriptVerb::Status: PrintStatus(); break;
    case ScriptVerb::Menu: PrintMenu(); break;
    case ScriptVerb::Layout: PrintLayout(); break;
    // Dealt with above; named here so that the switch covers each verb.
    case ScriptVerb::Set:
    case ScriptVerb::Wait:
    case ScriptVerb::Close: break;
  }
  // Still under the lock, so loads posted by this command are done before the next line is read.
  RunPostedMessages();
  if (window.quitPosted) {
    PrintRecord({"closed"});
    return Flow::Stop;
  }
  return Flow::Next;
}

// The state is reset before the window is created, and the layout comes last, when creation and
// showing are done.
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
    // Closing is requested here without asking MayCloseWindow, and also after a script that has
    // closed the program itself. The lock ends with the block, before the wait.
    Lock lock(uiMutex);
    OnCloseRequested();
  }
  WaitForNoWorkers();
  Lock lock(uiMutex);
  window.quitPosted = false;
}
}  // namespace

std::string ToUtf8(const std::u16string& text) { return EncodeName(text); }
// text must not be null: the view finds its length by looking for the terminating zero.
std::string ToUtf8(const char16_t* text) { return EncodeName(std::u16string_view(text)); }

void PrintRecord(const std::vector<std::string>& fields) {
  // Workers can print as well, through ChooseMenuCommand; the lock keeps their records whole.
  // Outside RunScript there is no output and the record is dropped.
  Lock lock(uiMutex);
  if (scriptOutput == nullptr) return;
  *scriptOutput << FormatRecord(fields) << std::flush;
}

// Called for the script's command verb and by ProgressStep when abort-after runs out, then on the
// stepping thread with the mutex already held. command must lie between kFirstCommand and
// kLastCommand, as it indexes menuEnabled.
void ChooseMenuCommand(int32_t command) {
  Lock lock(uiMutex);
  if (!window.menuEnabled[command - kFirstCommand]) {
    PrintRecord({"greyed", Number(command)});
    return;
  }
  DispatchCommand(command);
}

// Returns 0, or 2 when a line could not be read. Error records printed by commands, such as one
// for a missing folder, do not change the status.
int RunScript(std::istream& input, std::ostream& output, std::ostream& errors) {
  scriptOutput = &output;
  StartProgram();
  std::string line;
  int lineNumber = 0;
  int status = 0;
  while (std::getline(input, line)) {
    ++lineNumber;
    const ScriptLine read = ReadScriptLine(line);
    if (read.kind == ScriptLineKind::Blank) continue;
    if (read.kind == ScriptLineKind::Error) {
      errors << "qelvo-script: line " << lineNumber << ": " << read.error << '\n';
      status = 2;
      // The first bad line ends the script, but the program is still closed in order below.
      break;
    }
    if (RunCommand(read.command) == Flow::Stop) break;
  }
  EndProgram();
  // Cleared after EndProgram has waited for the workers, since output belongs to the caller and
  // they may print until then.
  scriptOutput = nullptr;
  return status;
}
