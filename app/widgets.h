// Widgets port: every window, list, tree, bar, menu, box, picker, thread and
// process operation the program uses. Each front end fills one table of
// them and installs it at its start, before the first call.
//
// Rules every implementation keeps:
// - a call made from a worker thread is carried out on the user-interface
//   thread while the worker waits; calls are serialised as on one thread;
// - a call that changes a selection raises the notification (OnTreeNotify,
//   OnListNotify) before it returns.
#pragma once
#include <cstdint>

#include "model/entry_table.h"  // TreeItem

using ProgressBar = int32_t;  // 0: none. Calls on a bar that is gone do nothing.
using WorkerHandle = void*;
using WorkerEntry = uint32_t (*)(intptr_t parameter);

// List row states.
constexpr uint32_t kRowFocused = 0x1;   // LVIS_FOCUSED
constexpr uint32_t kRowSelected = 0x2;  // LVIS_SELECTED

// How a list row looks, apart from its texts.
constexpr int32_t kRowLookPlain = 0;
constexpr int32_t kRowLookMacLeftover = 1;  // greyed, with a tip that says what it is

// Message box styles and answers.
constexpr uint32_t kBoxOk = 0x0;
constexpr uint32_t kBoxYesNoCancel = 0x3;
constexpr uint32_t kBoxYesNo = 0x4;  // where no and cancel would do the same
constexpr uint32_t kBoxIconError = 0x10;
constexpr uint32_t kBoxIconQuestion = 0x20;
constexpr uint32_t kBoxIconWarning = 0x30;
constexpr int32_t kAnswerOk = 1;
constexpr int32_t kAnswerCancel = 2;
constexpr int32_t kAnswerYes = 6;
constexpr int32_t kAnswerNo = 7;

struct SortOptionsForm;
struct PlaylistForm;

struct WidgetServices {
  // Child windows of the main window, created on its creation.
  void (*CreateStatusBar)();    // two parts, right edges 10 and 20, docked at the bottom
  void (*CreateFolderTree)();   // 100 x 100 at 0, 0 until laid out
  void (*CreateContentList)();  // report list, the name, year and "#" columns, width 50 each

  // Folder tree.
  void (*TreeDeleteAll)();
  TreeItem (*TreeInsert)(TreeItem parent, const char16_t* text, int32_t param);  // parent null: top level; appended last
  // The folder's number in the player's traversal, shown beside its name (the text stays the name).
  void (*TreeSetNumber)(TreeItem item, int32_t number);
  // Marks the item as a folder whose order has edits not on disk yet (0: not).
  void (*TreeSetEdited)(TreeItem item, int32_t edited);
  void (*TreeExpand)(TreeItem item);
  int32_t (*TreeIsExpanded)(TreeItem item);  // 1 when its children show (the user may have opened or closed it)
  void (*TreeSelect)(TreeItem item);  // as the caret; OnTreeNotify runs inside when it changes
  int32_t (*TreeItemParam)(TreeItem item);
  int32_t (*TreeCount)();
  // The tree's items put in a new order: items holds every item of the tree
  // in pre-order, params their new item data, and each item keeps its parent.
  // It stands for TreeDeleteAll and the TreeInserts of the same folders: the
  // selection is cleared as TreeDeleteAll clears it (OnTreeNotify runs inside
  // when there was one), while the items keep their handles, texts, numbers,
  // edited marks and expanded state.
  void (*TreeArrange)(const TreeItem* items, const int32_t* params, int32_t count);

  // Content list.
  int32_t (*ListRowCount)();
  int32_t (*ListSelectedCount)();
  int32_t (*ListSelectionMark)();  // -1: none
  uint32_t (*ListRowState)(int32_t row, uint32_t mask);
  void (*ListSetRowState)(int32_t row, uint32_t state, uint32_t mask);
  int32_t (*ListRowParam)(int32_t row);
  void (*ListSetRowParam)(int32_t row, int32_t param);
  void (*ListDeleteAll)();
  int32_t (*ListInsertRow)(int32_t row, const char16_t* text, int32_t param);  // returns the row, -1 on failure
  void (*ListSetText)(int32_t row, int32_t column, const char16_t* text);
  void (*ListEnsureVisible)(int32_t row);
  int32_t (*ListTopRow)();       // the first row in view (LVM_GETTOPINDEX)
  int32_t (*ListRowsPerPage)();  // how many rows the list shows whole (LVM_GETCOUNTPERPAGE)
  int32_t (*ListClientWidth)();
  void (*ListSetColumnWidth)(int32_t column, int32_t width);
  // The list's columns: 3 (name, year, "#"), or 4 where the track column stands beside them.
  int32_t (*ListColumnCount)();
  void (*ListSetRowLook)(int32_t row, int32_t look);  // kRowLook...; an inserted row is plain

  // Status bar.
  void (*StatusSetParts)(int32_t count, const int32_t* rightEdges);
  void (*StatusSetText)(int32_t part, const char16_t* text);
  // The width a status-bar part needs to show text whole, its borders included.
  int32_t (*StatusTextWidth)(const char16_t* text);
  int32_t (*StatusBarHeight)();
  void (*StatusDock)(uint32_t width, uint32_t height);  // WM_SIZE to the status bar
  void (*StatusShow)();

  // The main window's title bar.
  void (*SetWindowTitle)(const char16_t* text);

  // Geometry of the main window.
  void (*ClientSize)(int32_t* width, int32_t* height);
  int32_t (*EdgeHeight)();  // SM_CYEDGE
  void (*MoveTree)(int32_t x, int32_t y, int32_t width, int32_t height);
  void (*MoveList)(int32_t x, int32_t y, int32_t width, int32_t height);

  // Progress bars. A bar that a worker created goes away with that worker.
  ProgressBar (*ProgressCreate)(int32_t x, int32_t y, int32_t width, int32_t height);
  void (*ProgressMove)(ProgressBar bar, int32_t x, int32_t y, int32_t width, int32_t height);
  void (*ProgressSetStep)(ProgressBar bar, int32_t step);
  void (*ProgressSetRange)(ProgressBar bar, int32_t minimum, int32_t maximum);
  void (*ProgressSetPos)(ProgressBar bar, int32_t position);
  void (*ProgressStep)(ProgressBar bar);
  void (*ProgressDestroy)(ProgressBar bar);

  // Menu.
  void (*MenuSetEnabled)(int32_t command, int32_t enabled);
  void (*MenuRedraw)();

  // Boxes, picker, focus, keys.
  int32_t (*ShowMessage)(const char16_t* text, uint32_t style);  // captioned "Qelvo", owned by the main window
  int32_t (*BrowseForFolder)(char16_t* result, const char16_t* title);  // nonzero: a folder's path in result
  // The modal sort-options dialog, showing form; nonzero (OK): form holds what the user set.
  int32_t (*ShowSortOptionsDialog)(SortOptionsForm* form);
  // The modal playlist dialog, showing form; nonzero (OK): form holds what the user set.
  int32_t (*ShowPlaylistDialog)(PlaylistForm* form);
  // File pickers with a title: nonzero and a file's path in result (kMaxPath
  // units). The save picker starts with suggestedName and never asks about a
  // file that exists (the caller does); the open picker takes existing files only.
  int32_t (*BrowseForSaveFile)(char16_t* result, const char16_t* title, const char16_t* suggestedName);
  int32_t (*BrowseForOpenFile)(char16_t* result, const char16_t* title);
  void (*FocusTree)();
  void (*FocusList)();
  int32_t (*IsAltDown)();

  // Threads: a worker runs on a thread of its own. A handle that is not
  // waited for must be released.
  WorkerHandle (*StartWorker)(WorkerEntry entry, intptr_t parameter);
  void (*WaitForWorker)(WorkerHandle worker);  // also releases the handle
  void (*ReleaseWorker)(WorkerHandle worker);
  void (*StartDetachedWorker)(WorkerEntry entry, intptr_t parameter);
  // Runs call(context) on the user-interface thread while the caller waits;
  // at once when called there.
  void (*CallOnUiThread)(void (*call)(void* context), void* context);
  // 1 on the user-interface thread of a window on screen, where waiting for
  // a drive holds up the painting; 0 elsewhere, and always for a window kept
  // in memory (whose records must not depend on timing).
  int32_t (*IsPaintingThread)();
  void (*WorkerTakeOneMessage)();  // a worker's look at its own message queue

  // Main window messages.
  void (*PostLoadMessage)();  // WM_USER + 1: OnLoadMessage runs from the message loop
  void (*PostQuit)();

  // Processes: the arguments, program first. Returns nonzero when started.
  int32_t (*StartProcess)(const char16_t* const* arguments, int32_t count);
};

// The table in use: null until the front end installs its own, which it does
// before any call (a call through a null table is a programming error).
// Tests may wrap it.
extern const WidgetServices* widgetServices;
void InstallWidgets(const WidgetServices* services);
