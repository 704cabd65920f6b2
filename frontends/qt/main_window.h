// The Qt main window: the menu, the folder tree, the content list and the
// status bar, all placed by LayoutWindow (the progress bars, made in its
// client area, are progress.h's). It connects its children's signals to the
// portable handlers. Its members run on the GUI thread only; the widgets
// port (widgets.cpp) carries calls here.
#pragma once
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QString>
#include <QTreeWidgetItem>

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "app/commands.h"
#include "app/widgets.h"
#include "frontends/qt/client_area.h"
#include "frontends/qt/content_list.h"
#include "frontends/qt/folder_tree.h"
#include "frontends/qt/list_model.h"
#include "frontends/qt/status_bar.h"
#include "frontends/qt/theme_icons.h"

struct SortOptionsForm;
struct PlaylistForm;
class QAction;

namespace qelvo_qt {

class MainWindow : public QMainWindow {
 public:
  MainWindow();

  QAction* Action(int32_t command) const;
  FolderTree* Tree() const { return tree; }
  ContentList* List() const { return list; }
  ListModel* Rows() const { return rows; }
  QStatusBar* Status() const { return status; }
  QLabel* StatusPart(int part) const { return status != nullptr ? status->Part(part) : nullptr; }
  // The status tip of the highlighted menu item, across the whole bar; null before the bar.
  QLabel* StatusTip() const { return status != nullptr ? status->Tip() : nullptr; }
  QWidget* Client() const { return client; }
  bool Closed() const { return closed; }

  // Creation of the children, in the order the main window's creation makes them.
  void CreateStatusBar();
  void CreateFolderTree();
  void CreateContentList();

  // Tree. Items are known by handles that are never reused; a stale one finds nothing.
  void TreeDeleteAll();
  void TreeInsert(uintptr_t parent, uintptr_t handle, const QString& text, int32_t param);
  void TreeSetNumber(uintptr_t handle, int32_t number);
  void TreeSetEdited(uintptr_t handle, int32_t edited);
  void TreeExpand(uintptr_t handle);
  void TreeSelect(uintptr_t handle);
  int32_t TreeIsExpanded(uintptr_t handle);
  // The handles of the expanded items, added to into.
  void TakeExpandedHandles(std::unordered_set<uintptr_t>* into);
  int32_t TreeParam(uintptr_t handle);
  int32_t TreeCount();
  void TreeArrange(const uintptr_t* handles, const int32_t* params, int32_t count);
  uintptr_t HandleOf(QTreeWidgetItem* item) const;
  QTreeWidgetItem* ItemOf(uintptr_t handle) const;

  // List.
  int32_t SelectedCount();
  uint32_t RowState(int32_t row, uint32_t mask);
  void SetRowState(int32_t row, uint32_t state, uint32_t mask);
  void EnsureVisible(int32_t row);
  void SetColumnWidth(int32_t column, int32_t width);

  // Status bar.
  void SetStatusParts(const std::vector<int32_t>& rightEdges);
  int32_t StatusTextWidth(const QString& text) const;
  void SetStatusText(int32_t part, const QString& text);
  void DockStatus(int32_t width, int32_t height);
  int32_t StatusHeight() const;

  // Menu.
  void SetCommandEnabled(int32_t command, bool enabled);

  // Boxes and picker.
  int32_t ShowMessage(const QString& text, uint32_t style);
  QString BrowseForFolder(const QString& title);
  // The sort-options dialog on form; true (OK) with the user's values in it.
  bool EditSortOptions(SortOptionsForm* form);
  // A file's path, or empty when cancelled; save: a file to write (the caller
  // asks about one that exists), else one that exists.
  QString BrowseForFile(const QString& title, bool save, const QString& suggestedName);
  bool EditPlaylistOptions(PlaylistForm* form);

  // Exit and closing: the close is asked for, every worker is waited for
  // while the GUI thread keeps serving them, then the event loop ends.
  void CloseAndQuit();

  // Ends the gathered fills of tree and list.
  void Settle();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void BuildMenu();
  void BindCommandKeys();
  QAction* AddCommand(QWidget* menu, int32_t command, const QString& caption);

  ClientArea* client = nullptr;
  FolderTree* tree = nullptr;
  ContentList* list = nullptr;
  ListModel* rows = nullptr;
  StatusBar* status = nullptr;
  QAction* actions[kLastCommand - kFirstCommand + 1] = {};

  bool closing = false;
  bool closed = false;
};

// The one main window; null before it is created and after it is gone.
MainWindow* Window();
MainWindow* CreateMainWindow();  // the window and its children (OnCreateMainWindow)
void ShowMainWindow();           // shows it: the menu gets its idle state
void DestroyMainWindow();

}  // namespace qelvo_qt
