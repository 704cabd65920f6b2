#include "frontends/script/script_runner.h"

#include <charconv>
#include <functional>
#include <map>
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
#include "frontends/script/script_state.h"

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;
using Words = std::vector<std::string>;

constexpr int32_t kInitialClientWidth = 800;
constexpr int32_t kInitialClientHeight = 600;

struct ParseError {
  std::string what;
};

int32_t ParseInteger(const std::string& word, int32_t minimum, int32_t maximum) {
  int32_t value = 0;
  const char* end = word.data() + word.size();
  auto [stop, failure] = std::from_chars(word.data(), end, value);
  if (failure != std::errc() || stop != end || value < minimum || value > maximum)
    throw ParseError{"not a number in range: " + word};
  return value;
}

std::string EscapeText(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string Number(int64_t value) { return std::to_string(value); }

// ---- printing
void PrintTree() {
  std::function<void(int32_t, int32_t)> print = [&](int32_t node, int32_t depth) {
    const ScriptTreeNode& item = window.nodes[node];
    std::string flags;
    if (item.expanded) flags += 'e';
    if (node == window.selectedNode) flags += 's';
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
  for (int32_t command = kFirstCommand; command <= kLastCommand; ++command)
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
  for (const ScriptProgressBar& bar : window.bars)
    if (bar.id == progressBar) PrintRectangle("progress", bar.place);
  PrintRecord({"layout", "column", "0", Number(window.columnWidth[0])});
  PrintRecord({"layout", "column", "1", Number(window.columnWidth[1])});
}

// ---- user actions
void Resize(int32_t width, int32_t height) {
  window.clientWidth = width;
  window.clientHeight = height;
  LayoutWindow(0, (static_cast<uint32_t>(height) << 16) | static_cast<uint32_t>(width));
}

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
  TreeSelect(reinterpret_cast<TreeItem>(window.nodeIdBase + static_cast<uintptr_t>(node) + 1));
}

void ClearRowStates() {
  for (auto& row : window.rows) row.state = 0;
  window.selectionMark = -1;
}

void MarkRow(int32_t row) {
  for (auto& each : window.rows) each.state &= ~kRowFocused;
  window.rows[row].state |= kRowSelected | kRowFocused;
  window.selectionMark = row;
}

bool ValidRow(int32_t row) { return row >= 0 && row < static_cast<int32_t>(window.rows.size()); }

void PickRows(const Words& words) {
  std::vector<int32_t> picked;
  for (size_t i = 1; i < words.size(); ++i) picked.push_back(ParseInteger(words[i], -1, 1 << 30));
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

uint32_t KeyCode(const std::string& name) {
  static const std::map<std::string, uint32_t> codes = {
      {"back", kKeyBack}, {"tab", kKeyTab}, {"return", kKeyReturn}, {"up", kKeyUp}, {"down", kKeyDown}};
  auto found = codes.find(name);
  return found != codes.end() ? found->second : 0x41;  // any other key
}

// The list's own handling of a plain arrow key: the focus moves one row and
// becomes the only selection.
void MoveListSelection(int32_t delta) {
  if (window.rows.empty()) return;
  int32_t focused = -1;
  for (size_t i = 0; i < window.rows.size(); ++i)
    if (window.rows[i].state & kRowFocused) focused = static_cast<int32_t>(i);
  const int32_t last = static_cast<int32_t>(window.rows.size()) - 1;
  const int32_t target = focused < 0 ? 0 : std::clamp(focused + delta, 0, last);
  ClearRowStates();
  MarkRow(target);
}

void PressKey(const Words& words) {
  if (words.size() < 2 || words.size() > 3 || (words.size() == 3 && words[2] != "alt"))
    throw ParseError{"usage: key NAME [alt]"};
  const uint32_t key = KeyCode(words[1]);
  window.altDown = words.size() == 3;
  OnListNotify({kListKeyDown, key, -1, 0});
  if (!window.altDown && (key == kKeyUp || key == kKeyDown)) MoveListSelection(key == kKeyUp ? -1 : 1);
  window.altDown = false;
}

void DoubleClick(int32_t row) {
  ClearRowStates();
  if (ValidRow(row)) MarkRow(row);
  OnListNotify({kListClick, 0, -1, 0});
  OnListNotify({kListDoubleClick, 0, ValidRow(row) ? row : -1, 0});
}

int32_t ParseAnswer(const std::string& word) {
  static const std::map<std::string, int32_t> answers = {
      {"yes", kAnswerYes}, {"no", kAnswerNo}, {"cancel", kAnswerCancel}, {"ok", kAnswerOk}};
  auto found = answers.find(word);
  if (found == answers.end()) throw ParseError{"usage: answer yes|no|cancel|ok"};
  return found->second;
}

// Carries out what the message loop would: the posted load messages.
void RunPostedMessages() {
  while (window.postedLoads > 0) {
    --window.postedLoads;
    OnLoadMessage();
  }
}

Words SplitWords(const std::string& line) {
  Words words;
  std::stringstream stream(line);
  std::string word;
  while (stream >> word) words.push_back(word);
  return words;
}

void RequireCount(const Words& words, size_t count, const char* usage) {
  if (words.size() != count) throw ParseError{std::string("usage: ") + usage};
}

enum class Flow { Next, Stop };

// Runs one line; the lock is held only while the window is touched.
Flow RunLine(const std::string& line) {
  const Words words = SplitWords(line);
  const std::string& verb = words[0];
  // The text after the verb and one blank, verbatim.
  const size_t verbEnd = line.find(verb) + verb.size();
  const std::string rest = verbEnd < line.size() ? line.substr(verbEnd + 1) : std::string();
  if (verb == "wait") {
    RequireCount(words, 1, "wait");
    WaitForAllWorkers();
    return Flow::Next;
  }
  if (verb == "close") {
    RequireCount(words, 1, "close");
    {
      Lock lock(uiMutex);
      OnCloseRequested();
    }
    WaitForAllWorkers();
    Lock lock(uiMutex);
    PrintRecord({"closed"});
    return Flow::Stop;
  }
  Lock lock(uiMutex);
  if (verb == "launch") {
    TakeCommandLine(DecodeName(rest).c_str());
  } else if (verb == "command") {
    RequireCount(words, 2, "command N");
    ChooseMenuCommand(ParseInteger(words[1], kFirstCommand, kLastCommand));
  } else if (verb == "select") {
    if (words.size() < 2) throw ParseError{"usage: select PATH"};
    SelectFolder(rest);
  } else if (verb == "pick") {
    PickRows(words);
  } else if (verb == "key") {
    PressKey(words);
  } else if (verb == "click-column") {
    RequireCount(words, 2, "click-column C");
    OnListNotify({kListColumnClick, 0, -1, ParseInteger(words[1], 0, 1 << 30)});
  } else if (verb == "double-click") {
    RequireCount(words, 2, "double-click R");
    DoubleClick(ParseInteger(words[1], -1, 1 << 30));
  } else if (verb == "focus") {
    RequireCount(words, 2, "focus list|tree");
    if (words[1] == "list") {
      FocusList();
    } else if (words[1] == "tree") {
      FocusTree();
    } else {
      throw ParseError{"usage: focus list|tree"};
    }
  } else if (verb == "answer") {
    RequireCount(words, 2, "answer yes|no|cancel|ok");
    window.answers.push_back(ParseAnswer(words[1]));
  } else if (verb == "choose") {
    if (words.size() < 2) throw ParseError{"usage: choose PATH|cancel"};
    window.choices.push_back(rest == "cancel" ? std::string() : rest);
  } else if (verb == "abort-after") {
    RequireCount(words, 2, "abort-after N");
    window.abortAfterSteps = ParseInteger(words[1], 1, 1 << 30);
    abortAfterArmed = 1;
  } else if (verb == "resize") {
    RequireCount(words, 3, "resize W H");
    Resize(ParseInteger(words[1], 0, 0xFFFF), ParseInteger(words[2], 0, 0xFFFF));
  } else if (verb == "tree") {
    PrintTree();
  } else if (verb == "rows") {
    PrintRows();
  } else if (verb == "status") {
    PrintStatus();
  } else if (verb == "menu") {
    PrintMenu();
  } else if (verb == "layout") {
    PrintLayout();
  } else {
    throw ParseError{"unknown command: " + verb};
  }
  RunPostedMessages();
  if (window.quitPosted) {
    PrintRecord({"closed"});
    return Flow::Stop;
  }
  return Flow::Next;
}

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
  WaitForAllWorkers();
  Lock lock(uiMutex);
  window.quitPosted = false;
}
}  // namespace

std::string ToUtf8(const std::u16string& text) { return EncodeName(text); }
std::string ToUtf8(const char16_t* text) { return EncodeName(std::u16string_view(text)); }

void PrintRecord(const std::vector<std::string>& fields) {
  Lock lock(uiMutex);
  if (scriptOutput == nullptr) return;
  std::string record;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) record += '\t';
    record += EscapeText(fields[i]);
  }
  record += '\n';
  *scriptOutput << record << std::flush;
}

void ChooseMenuCommand(int32_t command) {
  Lock lock(uiMutex);
  if (!window.menuEnabled[command - kFirstCommand]) {
    PrintRecord({"greyed", Number(command)});
    return;
  }
  DispatchCommand(command);
}

int RunScript(std::istream& input, std::ostream& output, std::ostream& errors) {
  scriptOutput = &output;
  StartProgram();
  std::string line;
  int lineNumber = 0;
  int status = 0;
  while (std::getline(input, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    try {
      if (RunLine(line) == Flow::Stop) break;
    } catch (const ParseError& error) {
      errors << "qelvo-script: line " << lineNumber << ": " << error.what << '\n';
      status = 2;
      break;
    }
  }
  EndProgram();
  scriptOutput = nullptr;
  return status;
}
