// The Qt main window: the menu, the folder tree, the content list and the
// status bar, all placed by LayoutWindow (the progress bars, made in its
// client area, are progress.h's). Its members run on
// the GUI thread only; the widgets port (widgets.cpp) carries calls here.
#pragma once
#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QString>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "app/commands.h"
#include "app/widgets.h"

struct SortOptionsForm;
struct PlaylistForm;
class QAction;
class QMenu;

namespace qelvo_qt {

// The list's rows hold the texts the core gave them ("< name >" for a folder,
// app/view/content_list.h); a folder's row shows its bare name and icon.
constexpr int kRowTextRole = Qt::UserRole;
// Set on a folder's tree item while its order has unsaved edits; its icon shows a mark then.
constexpr int kTreeEditedRole = Qt::UserRole + 1;
// The theme's icons of a folder and of a file.
const QIcon& FolderIcon();
const QIcon& FileIcon();

// The rows of the content list. A fill (delete all, then rows appended) is
// gathered and shown in one reset when it ends, so that a folder of
// thousands of rows is listed without a view update per row.
class ListModel : public QAbstractTableModel {
 public:
  explicit ListModel(QObject* parent);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  Qt::DropActions supportedDropActions() const override;
  // A drag carries only which process it came from: the rows are the selection.
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;

  int32_t Count() const { return static_cast<int32_t>(rows.size()); }
  void DeleteAll();
  int32_t Insert(int32_t row, QString text, int32_t param);
  void SetText(int32_t row, int32_t column, QString text);
  void SetLook(int32_t row, int32_t look);
  int32_t Param(int32_t row) const;
  void SetParam(int32_t row, int32_t param);
  // Ends a gathered fill: the view learns of the new rows.
  void EndFill();
  bool Filling() const { return filling; }

 private:
  struct Row {
    QString text[4];  // name, year, "#", track
    int32_t param;
    int32_t look;
  };
  std::vector<Row> rows;
  bool filling = false;
};

class FolderTree : public QTreeWidget {
 public:
  explicit FolderTree(QWidget* parent);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
};

class ContentList : public QTreeView {
 public:
  explicit ContentList(QWidget* parent);
  // The width the rows get: the list less its frame and, when the rows do
  // not all fit, less the vertical scroll bar.
  int ClientWidth();
  // Qt::AltModifier while a key of the list is being reported.
  Qt::KeyboardModifiers reportedModifiers;
  bool reportingKey = false;
  int32_t selectionMark = -1;
  // Where a drop would put the selected rows: the row they would stand
  // before (the row count for the end), -1 when no drop is on offer.
  int32_t DropRow() const { return dropRow; }
  // The height in the viewport of the line drawn where the rows would go; -1 when none.
  int DropLineY() const;
  // What the empty list says to do first, while nothing is loaded; empty otherwise.
  QString HintText() const;

 protected:
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  // Dragging selected rows within the list moves them as the move commands do.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool TakesDrop(const QDropEvent* event) const;
  // The row a drop at height y (viewport) would put the rows before: the
  // nearer boundary between rows, never a row itself.
  int32_t BoundaryAt(int y) const;
  // Measures for ClientWidth, taken again when the font or style changes.
  int rowHeight = 0, headerHeight = 0, scrollBarWidth = 0;
  int32_t dropRow = -1;
};

// The menu bar: its blank spacer items are no stops for the arrow keys.
class MenuBar : public QMenuBar {
 public:
  explicit MenuBar(QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// The client area below the menu bar: its size is the window's client size.
class ClientArea : public QWidget {
 public:
  explicit ClientArea(QWidget* parent);

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

class MainWindow : public QMainWindow {
 public:
  MainWindow();
  ~MainWindow() override;

  QAction* Action(int32_t command) const;
  FolderTree* Tree() const { return tree; }
  ContentList* List() const { return list; }
  ListModel* Rows() const { return rows; }
  QStatusBar* Status() const { return status; }
  QLabel* StatusPart(int part) const { return parts[part]; }
  // The status tip of the highlighted menu item, across the whole bar; null before the bar.
  QLabel* StatusTip() const { return tip; }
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
  void OnTreeCurrentChanged(QTreeWidgetItem* current);
  void PlaceStatusParts();
  // A menu item's tip over the parts while it is highlighted; empty: the parts again.
  void ShowStatusTip(const QString& text);
  void EndTreeFill();

  ClientArea* client = nullptr;
  FolderTree* tree = nullptr;
  ContentList* list = nullptr;
  ListModel* rows = nullptr;
  QStatusBar* status = nullptr;
  QLabel* parts[2] = {nullptr, nullptr};
  QLabel* tip = nullptr;
  std::vector<int32_t> statusEdges;
  QAction* actions[kLastCommand - kFirstCommand + 1] = {};

  QHash<uintptr_t, QTreeWidgetItem*> items;
  std::vector<QTreeWidgetItem*> pendingTopItems;  // built apart, added in one go
  bool quietTree = false;  // selection changes made here raise their own notification

  bool closing = false;
  bool closed = false;
};

// The one main window; null before it is created and after it is gone.
MainWindow* Window();
MainWindow* CreateMainWindow();  // the window and its children (OnCreateMainWindow)
void ShowMainWindow();           // shows it: the menu gets its idle state
void DestroyMainWindow();

// The virtual-key code of a Qt key (0 for a key without one).
uint32_t VirtualKeyOf(int qtKey);

}  // namespace qelvo_qt
