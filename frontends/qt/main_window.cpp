// The main window: its menu and keys, its children and their signals, the
// widgets port's calls on them, and closing.
#include "frontends/qt/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QStatusTipEvent>

#include <algorithm>
#include <vector>

#include "app/command_table.h"
#include "app/input.h"
#include "app/main_window.h"
#include "app/move_selection.h"
#include "app/notifications.h"
#include "app/texts.h"
#include "app/view/layout.h"
#include "frontends/common/menu_table.h"
#include "frontends/qt/file_pickers.h"
#include "frontends/qt/gui_thread.h"
#include "frontends/qt/menu_bar.h"
#include "frontends/qt/message_box.h"
#include "frontends/qt/playlist_dialog.h"
#include "frontends/qt/progress.h"
#include "frontends/qt/sort_options_dialog.h"
#include "frontends/qt/virtual_keys.h"

// The icon resource is compiled into the library: its initialiser is called by name.
static void InitialiseIconResource() { Q_INIT_RESOURCE(qelvo); }

namespace qelvo_qt {
namespace {
// Set by CreateMainWindow once the constructor has returned, so Window() still gives null while
// the constructor runs.
MainWindow* theWindow = nullptr;
}  // namespace

// ---- main window
MainWindow::MainWindow() {
  InitialiseIconResource();
  setObjectName("mainWindow");
  setWindowTitle("Qelvo");
  setWindowIcon(QIcon(":/Icon"));
  setMinimumSize(500, 300);
  client = new ClientArea(this);
  connect(client, &ClientArea::resized, this, [](QSize size) {
    // Width and height travel in one 32-bit value, 16 bits each, so both are clamped to 0xFFFF
    // lest a large width spill into the height. A client area of 820 by 640 gives 0x02800334.
    const uint32_t width = static_cast<uint32_t>(std::clamp(size.width(), 0, 0xFFFF));
    const uint32_t height = static_cast<uint32_t>(std::clamp(size.height(), 0, 0xFFFF));
    LayoutWindow(0, width | (height << 16));
  });
  setCentralWidget(client);
  setMenuBar(new MenuBar(this));
  // The actions must exist before BindCommandKeys looks them up; a command without an action would
  // get no shortcut.
  BuildMenu();
  BindCommandKeys();
  resize(820, 640);
}

QAction* MainWindow::AddCommand(QWidget* menu, int32_t command, const QString& caption) {
  auto* action = new QAction(caption, this);
  action->setData(command);
  if (menu != nullptr) menu->addAction(action);
  // The command indexes the array directly, so it must lie between kFirstCommand and kLastCommand.
  actions[command - kFirstCommand] = action;
  connect(action, &QAction::triggered, this, [this, command, action] {
    // What a worker has queued may have greyed the command meanwhile.
    RunPostedCalls();
    // Ends open fills too, so that the command finds tree and list in the state the view shows.
    Settle();
    if (action->isEnabled()) DispatchCommand(command);
  });
  return action;
}

void MainWindow::BuildMenu() {
  QMenuBar* bar = menuBar();
  bar->setNativeMenuBar(false);
  // The popup that the rows of each depth go into; none for the bar itself.
  std::vector<QMenu*> into;
  for (const MenuRow& row : PlatformMenu()) {
    // A row's depth is the number of popups around it. A popup at depth 0 leaves one entry here,
    // and its items at depth 1 keep that entry; a popup among them adds a second for the rows at
    // depth 2. The next row at depth 1 cuts the vector back to one entry, and so returns to the
    // outer popup. A row may go deeper than the one before it only right after a popup row, and
    // then by one level, or resize would add null popups.
    into.resize(static_cast<size_t>(row.depth));
    QMenu* popup = into.empty() ? nullptr : into.back();
    const QString caption = QString::fromUtf16(UiText(row.caption));
    if (row.command == kMenuPopup) {
      into.push_back(popup != nullptr ? popup->addMenu(caption) : bar->addMenu(caption));
    } else if (row.command == kMenuSeparator) {
      // A separator at depth 0 is dropped, as the bar itself gets none.
      if (popup != nullptr) popup->addSeparator();
    } else if (popup != nullptr) {
      QAction* action = AddCommand(popup, row.command, caption);
      if (row.tip != kTextNone) action->setStatusTip(QString::fromUtf16(UiText(row.tip)));
    } else {
      AddCommand(bar, row.command, caption);  // a one-click item on the bar
    }
  }
  // What this platform's menu leaves out stays a command, in no menu.
  for (size_t i = 0; i < kCommandRowCount; ++i)
    if (Action(kCommandRows[i].id) == nullptr)
      AddCommand(nullptr, kCommandRows[i].id, QString::fromUtf16(UiText(kCommandRows[i].text)));
}

// The window's keys of the command table; the list's own (kKeyInList) reach
// the list's key handler instead, and are only shown beside their items.
void MainWindow::BindCommandKeys() {
  for (size_t i = 0; i < kCommandRowCount; ++i) {
    const uint32_t bound = kCommandRows[i].key;
    QAction* action = Action(kCommandRows[i].id);
    // A key of 0 means that the command has no shortcut.
    if (bound == 0 || action == nullptr) continue;
    const uint32_t code = bound & kKeyCodeMask;
    // The table's special keys are translated one by one, and any other code is passed on as it
    // is. The letter S, 0x53, is also Qt::Key_S, so with kKeyControl it becomes Ctrl+S.
    const int key = code == kKeyEscape ? Qt::Key_Escape
                    : code == kKeyF5   ? Qt::Key_F5
                    : code == kKeyUp   ? Qt::Key_Up
                    : code == kKeyDown ? Qt::Key_Down
                                       : static_cast<int>(code);  // a letter: the same code
    const int modifiers = ((bound & kKeyControl) ? static_cast<int>(Qt::CTRL) : 0) |
                          ((bound & kKeyAlt) ? static_cast<int>(Qt::ALT) : 0);
    action->setShortcut(QKeySequence(modifiers | key));
    if (bound & kKeyInList) {
      // Shown in the menu; the action's own widgets alone take the key.
      action->setShortcutContext(Qt::WidgetShortcut);
      continue;
    }
    // Also while no menu is open and whichever child has the focus.
    addAction(action);
  }
}

QAction* MainWindow::Action(int32_t command) const {
  // Null comes back for an id out of range and also for a command whose action is not made yet.
  // BuildMenu relies on the second case to find the commands its menu left out.
  if (!IsCommandId(command)) return nullptr;
  return actions[command - kFirstCommand];
}

void MainWindow::CreateStatusBar() {
  RequireGuiThread("CreateStatusBar");
  // A child of the client area placed by hand, not the status bar that QMainWindow would manage
  // and lay out itself.
  status = new StatusBar(client);
  // The style's hint counts unless the font needs more: with a font height of 16 the bar is at
  // least 24 high.
  const int height = std::max(status->sizeHint().height(), fontMetrics().height() + 8);
  // The top edge stays at 0 when the client area is lower than the bar.
  status->setGeometry(0, std::max(0, client->height() - height), client->width(), height);
  // Works only once status is set, since SetStatusParts does nothing without a bar.
  SetStatusParts({10, 20});
  status->show();
  NoteGuiChange();
}

void MainWindow::CreateFolderTree() {
  RequireGuiThread("CreateFolderTree");
  tree = new FolderTree(client);
  tree->setGeometry(0, 0, 100, 100);
  connect(tree, &FolderTree::keyPressed, this, [](uint32_t key) {
    // The handler may ask about items that a worker's queued calls are about to change, so those
    // calls are carried out first.
    RunPostedCalls();
    OnTreeNotify({kTreeKeyDown, nullptr, key});
  });
  connect(tree, &FolderTree::caretMoved, this, [](uintptr_t handle) {
    RunPostedCalls();
    OnTreeNotify({kTreeSelectionChanged, reinterpret_cast<TreeItem>(handle), 0});
  });
  // Sends the same notification as caretMoved but leaves the queue alone.
  connect(tree, &FolderTree::caretSet, this, [](uintptr_t handle) {
    OnTreeNotify({kTreeSelectionChanged, reinterpret_cast<TreeItem>(handle), 0});
  });
  // Tree and list can be created in either order: whichever comes second makes the link.
  // CreateContentList passes the tree it has, which may be null, and this line makes up for it.
  if (list != nullptr) list->SetFolderTree(tree);
  tree->show();
}

void MainWindow::CreateContentList() {
  RequireGuiThread("CreateContentList");
  list = new ContentList(client);
  // Kept beside the list so that Settle can end a fill without going through the view.
  rows = list->Rows();
  list->setGeometry(0, 0, 100, 100);
  list->SetFolderTree(tree);
  // Brings the rows up to date before input acts on them. The key, click and double-click
  // connections below do not run the queued calls themselves, unlike those for column clicks and
  // focus.
  connect(list, &ContentList::aboutToHandleInput, this, [this] {
    RunPostedCalls();
    Settle();
  });
  // In these notifications -1 stands for no row; only the double click passes a real one.
  connect(list, &ContentList::keyPressed, this, [](uint32_t key) { OnListNotify({kListKeyDown, key, -1, 0}); });
  connect(list, &ContentList::leftClicked, this, [] { OnListNotify({kListClick, 0, -1, 0}); });
  connect(list, &ContentList::leftDoubleClicked, this,
          [](int32_t row) { OnListNotify({kListDoubleClick, 0, row, 0}); });
  connect(list, &ContentList::columnClicked, this, [](int column) {
    RunPostedCalls();
    OnListNotify({kListColumnClick, 0, -1, column});
  });
  connect(list, &ContentList::focusGained, this, [] {
    RunPostedCalls();
    OnListNotify({kListSetFocus, 0, -1, 0});
  });
  connect(list, &ContentList::rowsDropped, this, [](int32_t row) { MoveSelectionTo(row); });
  list->show();
}

// ---- tree
uintptr_t MainWindow::HandleOf(QTreeWidgetItem* item) const { return tree != nullptr ? tree->HandleOf(item) : 0; }

QTreeWidgetItem* MainWindow::ItemOf(uintptr_t handle) const { return tree != nullptr ? tree->ItemOf(handle) : nullptr; }

void MainWindow::TreeDeleteAll() {
  RequireGuiThread("TreeDeleteAll");
  // Before CreateFolderTree has run, the tree calls here do nothing, and those with a result
  // return 0 or null. The list and status bar calls further down treat a missing widget in the
  // same way.
  if (tree != nullptr) tree->DeleteAll();
}

void MainWindow::TreeInsert(uintptr_t parent, uintptr_t handle, const QString& text, int32_t param) {
  RequireGuiThread("TreeInsert");
  if (tree != nullptr) tree->Insert(parent, handle, text, param);
}

void MainWindow::TreeSetNumber(uintptr_t handle, int32_t number) {
  RequireGuiThread("TreeSetNumber");
  if (tree != nullptr) tree->SetNumber(handle, number);
}

void MainWindow::TreeSetEdited(uintptr_t handle, int32_t edited) {
  RequireGuiThread("TreeSetEdited");
  if (tree != nullptr) tree->SetEdited(handle, edited);
}

void MainWindow::TreeExpand(uintptr_t handle) {
  RequireGuiThread("TreeExpand");
  if (tree != nullptr) tree->Expand(handle);
}

int32_t MainWindow::TreeIsExpanded(uintptr_t handle) {
  RequireGuiThread("TreeIsExpanded");
  return tree != nullptr ? tree->IsExpanded(handle) : 0;
}

void MainWindow::TreeSelect(uintptr_t handle) {
  RequireGuiThread("TreeSelect");
  if (tree != nullptr) tree->Select(handle);
}

void MainWindow::TakeExpandedHandles(std::unordered_set<uintptr_t>* into) {
  RequireGuiThread("TakeExpandedHandles");
  if (tree != nullptr) tree->TakeExpandedHandles(into);
}

int32_t MainWindow::TreeParam(uintptr_t handle) {
  // The abort message names TreeItemParam, not this method; several list, status bar and dialog
  // methods below also report a name other than their own.
  RequireGuiThread("TreeItemParam");
  return tree != nullptr ? tree->Param(handle) : 0;
}

int32_t MainWindow::TreeCount() {
  RequireGuiThread("TreeCount");
  return tree != nullptr ? tree->Count() : 0;
}

void MainWindow::TreeArrange(const uintptr_t* handles, const int32_t* params, int32_t count) {
  RequireGuiThread("TreeArrange");
  if (tree != nullptr) tree->Arrange(handles, params, count);
}

// ---- list
int32_t MainWindow::SelectedCount() {
  RequireGuiThread("ListSelectedCount");
  return list != nullptr ? list->SelectedCount() : 0;
}

uint32_t MainWindow::RowState(int32_t row, uint32_t mask) {
  RequireGuiThread("ListRowState");
  // Without a list no state bit is set, so a test for any state fails.
  return list != nullptr ? list->RowState(row, mask) : 0;
}

void MainWindow::SetRowState(int32_t row, uint32_t state, uint32_t mask) {
  RequireGuiThread("ListSetRowState");
  if (list != nullptr) list->SetRowState(row, state, mask);
}

void MainWindow::EnsureVisible(int32_t row) {
  RequireGuiThread("ListEnsureVisible");
  if (list != nullptr) list->EnsureVisible(row);
}

void MainWindow::SetColumnWidth(int32_t column, int32_t width) {
  RequireGuiThread("ListSetColumnWidth");
  if (list != nullptr) list->SetColumnWidth(column, width);
}

// ---- status bar
void MainWindow::SetStatusParts(const std::vector<int32_t>& rightEdges) {
  RequireGuiThread("StatusSetParts");
  if (status != nullptr) status->SetParts(rightEdges);
}

int32_t MainWindow::StatusTextWidth(const QString& text) const {
  return status != nullptr ? status->TextWidth(text) : 0;
}

void MainWindow::SetStatusText(int32_t part, const QString& text) {
  RequireGuiThread("StatusSetText");
  if (status != nullptr) status->SetText(part, text);
}

void MainWindow::DockStatus(int32_t width, int32_t height) {
  RequireGuiThread("StatusDock");
  if (status != nullptr) status->Dock(width, height);
}

int32_t MainWindow::StatusHeight() const { return status != nullptr ? status->height() : 0; }

// ---- menu
void MainWindow::SetCommandEnabled(int32_t command, bool enabled) {
  RequireGuiThread("MenuSetEnabled");
  // A command without an action is ignored. The state set here is the one that the slot in
  // AddCommand tests before it dispatches, so a command disabled by a queued call is not run.
  if (QAction* action = Action(command)) action->setEnabled(enabled);
}

// ---- boxes and pickers
int32_t MainWindow::ShowMessage(const QString& text, uint32_t style) {
  RequireGuiThread("ShowMessage");
  return ShowMessageBox(this, text, style);
}

QString MainWindow::BrowseForFolder(const QString& title) {
  RequireGuiThread("BrowseForFolder");
  return PickFolder(this, title);
}

bool MainWindow::EditSortOptions(SortOptionsForm* form) {
  RequireGuiThread("ShowSortOptionsDialog");
  return RunSortOptionsDialog(this, form);
}

QString MainWindow::BrowseForFile(const QString& title, bool save, const QString& suggestedName) {
  RequireGuiThread("BrowseForFile");
  return PickFile(this, title, save, suggestedName);
}

bool MainWindow::EditPlaylistOptions(PlaylistForm* form) {
  RequireGuiThread("ShowPlaylistDialog");
  return RunPlaylistDialog(this, form);
}

// ---- closing
void MainWindow::CloseAndQuit() {
  RequireGuiThread("CloseAndQuit");
  // WaitForAllWorkers below handles events, so a second request can arrive while the first is
  // still waiting. It returns here and leaves the rest to the first.
  if (closing) return;
  closing = true;
  // Comes before the wait, so that the close is already known while the workers finish.
  OnCloseRequested();
  // Input stays away meanwhile: no command may start a new worker.
  WaitForAllWorkers(QEventLoop::ExcludeUserInputEvents);
  // Set only when no worker runs any more, and before quit: from here on closeEvent accepts, where
  // it refused during the wait.
  closed = true;
  hide();
  QCoreApplication::quit();
}

void MainWindow::Settle() {
  // Safe to call at any time on the GUI thread, as either child may be missing and the model's
  // EndFill does nothing without an open fill. The settle hook, menu commands and the list's input
  // all come through here.
  if (rows != nullptr) rows->EndFill();
  if (tree != nullptr) tree->EndFill();
}

bool MainWindow::event(QEvent* event) {
  // A new style or font changes text widths and sizes, so answers that workers hold must count as
  // stale. The event still goes on to the base class.
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) NoteGuiChange();
  if (event->type() == QEvent::StatusTip) {
    if (status != nullptr) status->ShowTip(static_cast<QStatusTipEvent*>(event)->tip());
    // Taken even when there is no bar yet, so that QMainWindow does not show the tip in a status
    // bar of its own.
    return true;
  }
  // Tab is caught here because QWidget::event would use it to move the focus before keyPressEvent
  // saw it.
  if (event->type() == QEvent::KeyPress && IsTabKey(static_cast<QKeyEvent*>(event))) {
    RunPostedCalls();
    OnMainWindowKey(kKeyTab);
    return true;
  }
  return QMainWindow::event(event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Keys that a child left unhandled come here too; only the window's own count.
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || focus == this || focus == client) OnMainWindowKey(VirtualKeyOf(event->key()));
  QMainWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (closed) {
    event->accept();
    return;
  }
  // Until closed is set, a close event never closes the window itself: it is refused, and
  // CloseAndQuit hides the window and ends the event loop once the workers are done.
  event->ignore();
  // The test of closing comes first, so a second close during the wait does not ask MayCloseWindow
  // again.
  if (closing || !MayCloseWindow()) return;
  CloseAndQuit();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Spontaneous events come from the window system, as when the user minimises or restores the
  // window; only a show made by the program counts.
  if (!event->spontaneous()) OnShowMainWindow();
}

void MainWindow::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  // Hiding calls the same handler as showing, so the hide in CloseAndQuit reaches it as well.
  if (!event->spontaneous()) OnShowMainWindow();
}

// ---- the one window
MainWindow* Window() { return theWindow; }

MainWindow* CreateMainWindow() {
  RequireGuiThread("CreateMainWindow");
  // Assigned before OnCreateMainWindow, so that code run from there can reach the window through
  // Window().
  theWindow = new MainWindow;
  NoteGuiChange();
  // The bars' parent is likewise set before OnCreateMainWindow runs.
  SetBarParent(theWindow->Client());
  AddSettleHook([] {
    // Reads the global instead of keeping a pointer, so the hook does nothing once the window is
    // gone.
    if (theWindow != nullptr) theWindow->Settle();
  });
  OnCreateMainWindow();
  return theWindow;
}

void ShowMainWindow() {
  RequireGuiThread("ShowMainWindow");
  if (theWindow != nullptr) theWindow->show();
}

void DestroyMainWindow() {
  RequireGuiThread("DestroyMainWindow");
  // Queued calls may still be meant for the window, so they are carried out while it exists.
  RunPostedCalls();
  delete theWindow;
  theWindow = nullptr;
  // What workers learned from the window no longer holds.
  NoteGuiChange();
  // CreateMainWindow adds a hook each time, so without this a window created later would be
  // settled twice per batch.
  ClearSettleHooks();
  ForgetAllBars();
}

}  // namespace qelvo_qt
