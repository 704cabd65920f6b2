// The in-memory window of the script front end, shared by its widgets and
// its command runner. Every access holds uiMutex.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/command_ids.h"
#include "app/widgets.h"
#include "frontends/common/progress_model.h"
#include "frontends/common/tree_handles.h"

struct ScriptTreeNode {
  std::u16string text;
  int32_t param;
  int32_t parent;  // index into nodes, -1 at the top level
  std::vector<int32_t> children;
  bool expanded;
};

struct ScriptListRow {
  std::u16string text[2];
  int32_t param;
  uint32_t state;
};

struct ScriptRectangle {
  int32_t x, y, width, height;
};

struct ScriptProgressBar : ProgressModel {
  ProgressBar id;
  std::thread::id owner;
  ScriptRectangle place;
};

enum class ScriptFocus { None, Tree, List };

struct ScriptWindow {
  // Tree: the nodes since the last TreeDeleteAll, in the order of their
  // handles. Handles are never reused, so a stale one finds nothing.
  std::vector<ScriptTreeNode> nodes;
  TreeHandles treeHandles;
  int32_t selectedNode = -1;
  std::vector<int32_t> topNodes;
  // List.
  std::vector<ScriptListRow> rows;
  int32_t selectionMark = -1;
  int32_t columnWidth[2] = {50, 50};
  std::u16string title = u"Qelvo";
  // Status bar.
  std::u16string statusText[2];
  std::vector<int32_t> statusEdges;
  // Geometry.
  int32_t clientWidth = 0, clientHeight = 0;
  ScriptRectangle tree{0, 0, 100, 100}, list{0, 0, 100, 100}, status{0, 0, 0, 0};
  std::vector<ScriptProgressBar> bars;
  ProgressBar lastBarId = 0;
  // Menu: commands 100..131.
  bool menuEnabled[kLastCommand - kFirstCommand + 1];
  ScriptFocus focus = ScriptFocus::None;
  bool altDown = false;
  // Queued answers and posted messages.
  std::deque<int32_t> answers;
  std::deque<std::string> choices;  // "" means cancel
  int32_t postedLoads = 0;
  bool quitPosted = false;
  int32_t abortAfterSteps = -1;
};

extern std::recursive_mutex uiMutex;
extern ScriptWindow window;
extern std::ostream* scriptOutput;

constexpr int32_t kScriptStatusBarHeight = 22;
constexpr int32_t kScriptEdgeHeight = 2;

void ResetScriptWindow();
// Writes one record (FormatRecord) to the script's output.
void PrintRecord(const std::vector<std::string>& fields);
TreeItem ScriptTreeItem(int32_t node);
std::string ToUtf8(const std::u16string& text);
std::string ToUtf8(const char16_t* text);
// Chooses a menu command as a user would: a greyed one prints "greyed N".
void ChooseMenuCommand(int32_t command);
// Nonzero while abort-after counts the workers' progress steps one by one.
extern std::atomic<int32_t> abortAfterArmed;
// A worker's progress steps not yet applied to its bar, applied now.
void HandOverPendingSteps();
// The bars the calling thread created go (a worker's bars go with it).
void DestroyBarsOfThisThread();
