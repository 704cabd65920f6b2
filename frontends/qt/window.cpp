/*
 * Builds and runs the main window: a folder tree, a four-column list, a menu, a status bar and
 * modal dialogs. Program calls arrive as MainWindow methods on the GUI thread; user input leaves
 * through OnTreeNotify, OnListNotify, DispatchCommand and LayoutWindow. Tree and list fills are
 * held back from their views, and Settle must finish them before rows or items are looked up in a
 * view. Changes that could outdate an answer kept by a worker are marked with NoteGuiChange.
 * CreateMainWindow must come first, and DestroyMainWindow undoes its registrations.
 */
#include "frontends/qt/window.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QStatusTipEvent>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QStorageInfo>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "app/input.h"
#include "app/view/content_list.h"
#include "app/view/folder_tree.h"
#include "app/view/layout.h"
#include "app/main_window.h"
#include "app/move_selection.h"
#include "app/notifications.h"
#include "app/playlist_dialog.h"
#include "app/player_limits.h"
#include "app/sort_options_dialog.h"
#include "app/texts.h"
#include "app/user_workers.h"
#include "model/app_state.h"
#include "ops/player_profiles.h"
#include "ops/playlist_options.h"
#include "ops/sort_options.h"
#include "frontends/common/menu_table.h"
#include "frontends/common/message_boxes.h"
#include "frontends/qt/gui_thread.h"
#include "frontends/qt/progress.h"

// The icon resource is compiled into the library: its initialiser is called by name.
static void InitialiseIconResource() { Q_INIT_RESOURCE(qelvo); }

namespace qelvo_qt {
namespace {
// Set by CreateMainWindow and cleared by DestroyMainWindow. Outside that span Window() gives null,
// which its callers test for.
MainWindow* theWindow = nullptr;

// Marks the tree's own items, so that HandleOf can check the type before it casts. Qt keeps the
// numbers below UserType for itself.
constexpr int kFolderItemType = QTreeWidgetItem::UserType + 1;

// The icon of a folder with unsaved edits: the folder's, with a dot in the
// palette's highlight colour at its lower right.
const QIcon& EditedFolderIcon() {
  // Drawn once, when the first edited folder is shown, and shared by all such folders afterwards.
  static const QIcon mark = [] {
    QPixmap marked = FolderIcon().pixmap(16, 16);
    QPainter painter(&marked);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QApplication::palette().color(QPalette::Base), 2));  // apart from the folder
    painter.setBrush(QApplication::palette().color(QPalette::Highlight));
    // The circle spans 7 to 15, and half of the 2-wide outline adds 1 on either side, so the dot
    // ends exactly at the edge of the 16 by 16 icon.
    painter.drawEllipse(QRectF(7, 7, 8, 8));
    return QIcon(marked);
  }();
  return mark;
}

// A folder of the tree: its entry index and the handle the port gave it.
constexpr int kTreeNumberWidth = 36;

// Belongs to the tree once it is in it; a top-level item still waiting in pendingTopItems belongs
// to the window.
struct FolderItem : QTreeWidgetItem {
  FolderItem(const QString& text, int32_t param, uintptr_t handle)
      : QTreeWidgetItem(kFolderItemType), param(param), handle(handle) {
    setText(0, text);
  }
  // The number column is answered from the field: a rebuild of thousands of
  // folders stores no text or alignment per item.
  QVariant data(int column, int role) const override {
    // The icon is worked out from the edited flag that TreeSetEdited stores, so no item carries an
    // icon of its own.
    if (column == 0 && role == Qt::DecorationRole)
      return QTreeWidgetItem::data(0, kTreeEditedRole).toBool() ? EditedFolderIcon() : FolderIcon();
    if (column == 1 && numbered) {
      // Zero and negative numbers leave the cell blank.
      if (role == Qt::DisplayRole) return number > 0 ? QString::number(number) : QString();
      if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return QTreeWidgetItem::data(column, role);
  }
  // The number does not go through setData, so the view has to be told of the change here. An item
  // still waiting in pendingTopItems has no tree and nobody to tell, and a repeated number causes
  // no repaint.
  void SetNumber(int32_t shown) {
    if (numbered && number == shown) return;
    numbered = true;
    number = shown;
    if (treeWidget() != nullptr) emitDataChanged();
  }
  int32_t param;
  uintptr_t handle;
  int32_t number = 0;
  bool numbered = false;  // TreeSetNumber has given it one (0: none shown)
};

// Styles without a matching picture show none.
QMessageBox::Icon QtIcon(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Error: return QMessageBox::Critical;
    case BoxIcon::Question: return QMessageBox::Question;
    case BoxIcon::Warning: return QMessageBox::Warning;
    case BoxIcon::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// ShowMessage uses this mapping in both directions: to choose the buttons, and to find the answer
// that belongs to the one clicked.
QMessageBox::StandardButton QtButton(int32_t answer) {
  switch (answer) {
    case kAnswerOk: return QMessageBox::Ok;
    case kAnswerCancel: return QMessageBox::Cancel;
    case kAnswerYes: return QMessageBox::Yes;
    case kAnswerNo: return QMessageBox::No;
    default: return QMessageBox::NoButton;
  }
}

bool IsTab(const QKeyEvent* key) { return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab; }

// Mount points worth offering in the folder picker: the drives and media,
// not the system's own pseudo file systems.
QList<QUrl> PickerPlaces() {
  // The root comes first and the home folder last, with the media folders and mounted volumes in
  // between.
  QList<QUrl> places{QUrl::fromLocalFile(QDir::rootPath())};
  for (const char* path : {"/media", "/mnt", "/run/media"})
    if (QDir(path).exists()) places.append(QUrl::fromLocalFile(path));
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    const QString root = volume.rootPath();
    // The root is in the list already, and a volume that is not ready could not be opened.
    if (!volume.isValid() || !volume.isReady() || root == QDir::rootPath()) continue;
    // /run holds both system mounts and removable media: /run/user/1000 is left out, while a disk
    // under /run/media stays.
    if (root.startsWith("/proc") || root.startsWith("/sys") || root.startsWith("/dev") ||
        root.startsWith("/boot") || root.startsWith("/snap") ||
        (root.startsWith("/run") && !root.startsWith("/run/media")))
      continue;
    const QUrl url = QUrl::fromLocalFile(root);
    // A disk mounted directly at /mnt was added by the loop above and would otherwise appear
    // twice.
    if (!places.contains(url)) places.append(url);
  }
  places.append(QUrl::fromLocalFile(QDir::homePath()));
  return places;
}

// Puts widget above everything the grid holds, across all its columns.
void PutOnTop(QGridLayout* grid, QWidget* widget) {
  // A grid layout cannot insert a row, so the items are all taken out, remembered with their
  // places, and put back one row lower.
  struct Placed {
    QLayoutItem* item;
    int row, column, rowSpan, columnSpan;
  };
  std::vector<Placed> placed;
  int columns = 1;
  while (grid->count() > 0) {
    Placed each{};
    // The place must be read before takeAt, which removes the item from the grid and its place
    // with it. Index 0 is used each time because the remaining items move up.
    grid->getItemPosition(0, &each.row, &each.column, &each.rowSpan, &each.columnSpan);
    // Finds the grid's full width: an item in column 1 that spans 2 makes it 3.
    columns = std::max(columns, each.column + each.columnSpan);
    each.item = grid->takeAt(0);
    placed.push_back(each);
  }
  grid->addWidget(widget, 0, 0, 1, columns);
  // addItem hands each item back to the grid, which owns it again.
  for (const Placed& each : placed)
    grid->addItem(each.item, each.row + 1, each.column, each.rowSpan, each.columnSpan);
}
}  // namespace

// The tree, the list and the window translate their keys here before reporting them, and the list
// also passes the result to ListKeyCommand. A result of 0 is still reported; it means a key
// without a code.
uint32_t VirtualKeyOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Backspace: return kKeyBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return kKeyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kKeyReturn;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return kKeyUp;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return kKeyDown;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: break;
  }
  // Digits and capital letters have the same number on both sides: Key_0 is 48 and stays 48.
  if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
    return static_cast<uint32_t>(qtKey);
  // F1 becomes 112 and F24 becomes 135.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + static_cast<uint32_t>(qtKey - Qt::Key_F1);
  return 0;
}

// Asked for on first use, and one icon is then shared by the list's rows and the tree's items.
const QIcon& FolderIcon() {
  static const QIcon icon = QFileIconProvider().icon(QAbstractFileIconProvider::Folder);
  return icon;
}

const QIcon& FileIcon() {
  static const QIcon icon = QFileIconProvider().icon(QAbstractFileIconProvider::File);
  return icon;
}

// ---- content list rows
ListModel::ListModel(QObject* parent) : QAbstractTableModel(parent) {}

int ListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: only the invisible root has rows. Answering for a real row as well would
  // give it children.
  return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int ListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant ListModel::data(const QModelIndex& index, int role) const {
  // Also covers indexes that outlived their rows; they get an empty value.
  if (!index.isValid() || index.row() >= Count() || index.column() > 3) return {};
  const Row& row = rows[index.row()];
  if (index.column() == 0 && (role == Qt::DisplayRole || role == Qt::DecorationRole)) {
    // A folder's row shows its bare name beside the folder icon.
    int32_t length = 0;
    // Points into the row's own text when the row is a folder and is null for a file. Text and
    // icon are both decided by this one answer, so they cannot disagree.
    const char16_t* folder = FolderRowName(reinterpret_cast<const char16_t*>(row.text[0].utf16()), &length);
    if (role == Qt::DecorationRole) return folder != nullptr ? FolderIcon() : FileIcon();
    return folder != nullptr ? QString(reinterpret_cast<const QChar*>(folder), length) : row.text[0];
  }
  // Column 0 shows a shortened folder name above, so kRowTextRole is the way to get its stored
  // text unchanged.
  if (role == Qt::DisplayRole || role == kRowTextRole) return row.text[index.column()];
  if (role == Qt::TextAlignmentRole && index.column() >= 1) return int(Qt::AlignRight | Qt::AlignVCenter);
  // The look changes the colour and the tip and nothing else; text and icon were answered above.
  if (row.look == kRowLookMacLeftover) {
    if (role == Qt::ForegroundRole) return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    if (role == Qt::ToolTipRole) return QString::fromUtf16(UiText(kTextListMacLeftoverTip));
  }
  return {};
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) {
    // Sections go by their logical numbers. Section 2 is titled here as the third although
    // CreateContentList moves it to the front on screen.
    if (section == 0) return QString::fromUtf16(UiText(kTextColumnName));
    if (section == 1) return QString::fromUtf16(UiText(kTextColumnYear));
    if (section == 2) return QString::fromUtf16(UiText(kTextColumnPlayIndex));
    if (section == 3) return QString::fromUtf16(UiText(kTextColumnTrack));
  }
  if (role == Qt::TextAlignmentRole)
    return int((section >= 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
  // Drops go between rows (the list itself takes them), never onto one.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  // Without the drop flag a row is no target itself; the empty root above is, which is what allows
  // drops in between.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
}

Qt::DropActions ListModel::supportedDropActions() const { return Qt::MoveAction; }

namespace {
// A format of the program's own, so that files or text dragged in from elsewhere do not match in
// TakesDrop.
const QString kRowsFormat = "application/x-qelvo-rows";
// Tells two running copies of the program apart: they share the format but not the process number.
QByteArray ThisProcess() { return QByteArray::number(QCoreApplication::applicationPid()); }
}  // namespace

QStringList ListModel::mimeTypes() const { return {kRowsFormat}; }

QMimeData* ListModel::mimeData(const QModelIndexList&) const {
  // The rows themselves are not packed: the drop moves the current selection, so all it needs to
  // learn is where the drag began.
  auto* data = new QMimeData;
  data->setData(kRowsFormat, ThisProcess());
  return data;
}

// Clears the list and opens a fill. From beginResetModel until EndFill the view ignores the rows,
// so thousands can be appended without a signal for each.
void ListModel::DeleteAll() {
  // A second clearing within the same fill must not begin another reset; it just empties the rows
  // again.
  if (!filling) {
    beginResetModel();
    filling = true;
    // The fill ends with the caller's next other list call; at the latest
    // before the event loop goes on.
    QMetaObject::invokeMethod(this, [this] { EndFill(); }, Qt::QueuedConnection);
  }
  rows.clear();
  // The rows' data that a worker may have kept no longer holds.
  NoteGuiChange();
}

int32_t ListModel::Insert(int32_t row, QString text, int32_t param) {
  // Out-of-range rows go to the nearer end: with three rows, 99 becomes 3 and -5 becomes 0.
  const int32_t at = std::clamp(row, 0, Count());
  NoteGuiChange();
  // Only appending may go without signals. An insertion further up, or one outside a fill, takes
  // the slower way below.
  if (filling && at == Count()) {
    rows.push_back({{std::move(text), QString(), QString(), QString()}, param, kRowLookPlain});
    return at;
  }
  // Inserting with signals is not allowed inside a reset, so an open fill is finished first.
  // Without one this does nothing.
  EndFill();
  // The view must hear of the insertion before and after it, so the change to rows stays between
  // the two calls.
  beginInsertRows(QModelIndex(), at, at);
  rows.insert(rows.begin() + at, Row{{std::move(text), QString(), QString(), QString()}, param, kRowLookPlain});
  endInsertRows();
  return at;
}

void ListModel::SetText(int32_t row, int32_t column, QString text) {
  // Unknown rows and columns are ignored, so a late call for a row already deleted does no harm.
  if (row < 0 || row >= Count() || column < 0 || column > 3) return;
  rows[row].text[column] = std::move(text);
  // During a fill the view reads the rows anew at the end, and signals inside a reset are not
  // allowed. NoteGuiChange is not needed, as workers keep the rows' item data but not their texts.
  if (!filling) emit dataChanged(index(row, column), index(row, column));
}

void ListModel::SetLook(int32_t row, int32_t look) {
  if (row < 0 || row >= Count()) return;
  rows[row].look = look;
  // The look colours the whole row, so all four columns are reported changed.
  if (!filling) emit dataChanged(index(row, 0), index(row, 3));
}

int32_t ListModel::Param(int32_t row) const { return row >= 0 && row < Count() ? rows[row].param : 0; }

void ListModel::SetParam(int32_t row, int32_t param) {
  // The item data is not shown, so the view is not told; a worker's copy of it is outdated,
  // though.
  if (row >= 0 && row < Count()) rows[row].param = param;
  NoteGuiChange();
}

// Ends the reset that DeleteAll began. It is called from several places and may well find nothing
// to do, for example when the queued call arrives after a list call has already ended the fill.
void ListModel::EndFill() {
  if (!filling) return;
  // Cleared before the view is told, as the reset signal can lead back here and the reset must not
  // be ended twice.
  filling = false;
  endResetModel();
}

// ---- folder tree
FolderTree::FolderTree(QWidget* parent) : QTreeWidget(parent) {
  setObjectName("folderTree");
  // The player's number of each folder stands in a narrow column shown first,
  // the branches and names after it.
  setColumnCount(2);
  setHeaderHidden(true);
  // The branches stay with logical column 0, although that column stands second on screen.
  setTreePosition(0);
  // Moves the number column from second place to first. The logical numbers stay as they were, so
  // the code still uses 0 for names and 1 for numbers.
  header()->moveSection(1, 0);
  // The last section on screen is now the names, which take whatever width the fixed number column
  // leaves.
  header()->setStretchLastSection(true);
  header()->setSectionResizeMode(1, QHeaderView::Fixed);
  header()->resizeSection(1, kTreeNumberWidth);
  setRootIsDecorated(true);
  // Lets Qt measure one row for all, which matters with thousands of folders.
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

bool FolderTree::event(QEvent* event) {
  // Qt would move the focus on Tab: the tree reports it instead.
  if (event->type() == QEvent::KeyPress && IsTab(static_cast<QKeyEvent*>(event))) {
    // The handler should see the tree as the workers' calls so far leave it, not an older state.
    RunPostedCalls();
    OnTreeNotify({kTreeKeyDown, nullptr, kKeyTab});
    return true;
  }
  return QTreeWidget::event(event);
}

void FolderTree::keyPressEvent(QKeyEvent* event) {
  RunPostedCalls();
  // Reported before the tree acts on the key, so a key that moves the selection is announced ahead
  // of the selection change it causes.
  OnTreeNotify({kTreeKeyDown, nullptr, VirtualKeyOf(event->key())});
  QTreeWidget::keyPressEvent(event);
}

void FolderTree::focusInEvent(QFocusEvent* event) {
  // Not the item view's own handling, which would make the first item
  // current (and so selected) when nothing is.
  QWidget::focusInEvent(event);
  // The selection is drawn differently with and without the focus.
  viewport()->update();
}

// ---- content list
ContentList::ContentList(QWidget* parent) : QTreeView(parent) {
  setObjectName("contentList");
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::StrongFocus);
  // The order of the rows is the program's business. A click on a header is reported by
  // CreateContentList's connection and sorts nothing here.
  setSortingEnabled(false);
  header()->setStretchLastSection(false);
  header()->setSectionsClickable(true);
  header()->setSectionsMovable(false);
  // Allows a column to be narrowed down to nothing, which SetColumnWidth can ask for.
  header()->setMinimumSectionSize(0);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);  // TakesDrop keeps it to this list's rows
  setDefaultDropAction(Qt::MoveAction);
  setDragDropOverwriteMode(false);
  // The list draws its own line between rows (paintEvent): the view's own
  // indicator spans one cell, or frames the whole list below the last row.
  setDropIndicatorShown(false);
}

QString ContentList::HintText() const {
  const MainWindow* window = Window();
  const bool empty = model() == nullptr || model()->rowCount() == 0;
  // The hint needs both views empty. An empty folder selected in a filled tree leaves the list
  // blank without it.
  if (!empty || window == nullptr || window->Tree() == nullptr || window->Tree()->topLevelItemCount() > 0)
    return QString();
  return QString::fromUtf16(UiText(kTextListEmptyHint));
}

// Turns a height into a gap between rows, from 0 (before the first) to the row count (after the
// last). If row 2 covers 40 to 59, its middle is 49: at 45 the answer is 2, at 52 it is 3.
int32_t ContentList::BoundaryAt(int y) const {
  const int32_t rows = model() != nullptr ? model()->rowCount() : 0;
  const QModelIndex under = indexAt(QPoint(0, y));
  // No row lies here: above the viewport means the first gap, the free space below the rows means
  // the last.
  if (!under.isValid()) return y < 0 ? 0 : rows;
  const QRect place = visualRect(under);
  return y < place.center().y() ? under.row() : under.row() + 1;
}

int ContentList::DropLineY() const {
  const int32_t rows = model() != nullptr ? model()->rowCount() : 0;
  // No line while nothing is being dragged, nor in an empty list, which has no row to measure
  // from.
  if (dropRow < 0 || rows == 0) return -1;
  if (dropRow < rows) return visualRect(model()->index(dropRow, 0)).top();
  // The gap after the last row has no row below it. bottom() is the row's last pixel, so a row
  // covering 40 to 59 puts the line at 60.
  return visualRect(model()->index(rows - 1, 0)).bottom() + 1;
}

void ContentList::paintEvent(QPaintEvent* event) {
  // The rows are drawn first, so the hint and the line lie on top of them.
  QTreeView::paintEvent(event);
  const QString hint = HintText();
  const int line = DropLineY();
  if (hint.isEmpty() && line < 0) return;
  QPainter painter(viewport());
  if (!hint.isEmpty()) {
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    const QRect room = viewport()->rect().adjusted(12, 12, -12, -12);
    painter.drawText(room, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, hint);
  }
  // Two pixels high and centred on the gap: a line at 60 fills 59 and 60.
  if (line >= 0) painter.fillRect(0, line - 1, viewport()->width(), 2, palette().color(QPalette::Highlight));
}

// Works out the width the columns will have instead of asking the viewport, whose scroll bar
// appears only once the view has been laid out. With 400 by 300, a frame of 1, a header of 24 and
// 20 rows of 18, the rows need 360 and have 274, so a 16-wide bar leaves 382.
int ContentList::ClientWidth() {
  int width = this->width() - 2 * frameWidth();
  const int rowCount = model() != nullptr ? model()->rowCount() : 0;
  if (rowCount > 0 && verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
    // Measuring is done once and kept; a row height of 0 means not measured yet. The header's
    // height and the bar's width are taken at the same moment.
    if (rowHeight == 0) {
      rowHeight = std::max(1, indexRowSizeHint(model()->index(0, 0)));
      headerHeight = header()->sizeHint().height();
      scrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    }
    const int room = height() - 2 * frameWidth() - headerHeight;
    // Multiplied in 64 bits, so that a very long list does not overflow.
    if (static_cast<int64_t>(rowCount) * rowHeight > room) width -= scrollBarWidth;
  }
  return std::max(0, width);
}

void ContentList::changeEvent(QEvent* event) {
  // Fonts and styles change all three measures, and clearing the row height makes ClientWidth take
  // them all again.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) rowHeight = 0;
  QTreeView::changeEvent(event);
}

bool ContentList::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress && IsTab(static_cast<QKeyEvent*>(event))) {
    // Tab goes straight to the key handler, which reports and accepts it, so Qt does not get to
    // move the focus.
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  return QTreeView::event(event);
}

void ContentList::keyPressEvent(QKeyEvent* event) {
  RunPostedCalls();
  // Rows must be in the view before the key is reported or moves the selection.
  if (MainWindow* window = Window()) window->Settle();
  // The key is reported before the list acts on it.
  reportingKey = true;
  // Kept for IsAltDown, which prefers these modifiers while reportingKey is set. The flag must
  // cover the notification and nothing more.
  reportedModifiers = event->modifiers();
  OnListNotify({kListKeyDown, VirtualKeyOf(event->key()), -1, 0});
  reportingKey = false;
  switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      return;  // the program's own keys: the list does nothing more with them
    case Qt::Key_Up:
    case Qt::Key_Down:
      // Alt counts here, since it can turn an arrow key into a command. The notification above has
      // already reported that key, so the view's own handling would move the selection a second
      // time.
      if (ListKeyCommand(VirtualKeyOf(event->key()), (event->modifiers() & Qt::AltModifier) != 0) != 0) {
        event->accept();
        return;  // a command's key: the list does not move its own selection
      }
      break;
    default:
      break;
  }
  const QModelIndex before = currentIndex();
  QTreeView::keyPressEvent(event);
  // The mark follows the current row unless Shift is held. With Shift the selection is being
  // extended, and the mark has to stay at the row it started from.
  if (currentIndex() != before && currentIndex().isValid() && !(event->modifiers() & Qt::ShiftModifier))
    selectionMark = currentIndex().row();
}

void ContentList::mousePressEvent(QMouseEvent* event) {
  RunPostedCalls();
  if (MainWindow* window = Window()) window->Settle();
  // The view selects first, so that the row read afterwards is the one it settled on.
  QTreeView::mousePressEvent(event);
  if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier)) {
    const QModelIndex clicked = indexAt(event->position().toPoint());
    // A click on the free space below the rows leaves the mark where it was.
    if (clicked.isValid()) selectionMark = clicked.row();
  }
}

void ContentList::mouseReleaseEvent(QMouseEvent* event) {
  QTreeView::mouseReleaseEvent(event);
  // Sent after the view has finished with the release, so the selection is final when the program
  // looks at it. The row is left as -1 even if one was hit.
  if (event->button() == Qt::LeftButton) OnListNotify({kListClick, 0, -1, 0});
}

void ContentList::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex clicked = indexAt(event->position().toPoint());
  // A double click below the rows is reported too, with -1 for the row.
  OnListNotify({kListDoubleClick, 0, clicked.isValid() ? clicked.row() : -1, 0});
}

void ContentList::focusInEvent(QFocusEvent* event) {
  // As in the tree, the item view's own handling is passed over, since it could make a row current
  // on its own.
  QWidget::focusInEvent(event);
  viewport()->update();
  // A menu opening and closing hands the focus back: that is no new focus.
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::MenuBarFocusReason) return;
  // Queued changes go first, so that the handler of the new focus finds the list up to date.
  RunPostedCalls();
  OnListNotify({kListSetFocus, 0, -1, 0});
}

// Asked on entering, on each move and again at the drop, because a worker may start while the drag
// is under way.
bool ContentList::TakesDrop(const QDropEvent* event) const {
  // Rows of this list only, and not while a worker holds the table.
  return event->mimeData() != nullptr && event->mimeData()->data(kRowsFormat) == ThisProcess() && busy == 0 &&
         !UserWorkerRunning();
}

void ContentList::dragEnterEvent(QDragEnterEvent* event) {
  if (!TakesDrop(event)) {
    // Refusing the entry also spares the moves: Qt sends them only to a widget that accepted it.
    event->ignore();
    return;
  }
  QTreeView::dragEnterEvent(event);
}

void ContentList::dragMoveEvent(QDragMoveEvent* event) {
  const int32_t before = dropRow;
  // Cleared before any test, so that each way of refusing the drag leaves no line behind.
  dropRow = -1;
  if (!TakesDrop(event)) {
    event->ignore();
    if (before >= 0) viewport()->update();
    return;
  }
  QTreeView::dragMoveEvent(event);  // scrolls near the edges
  if (event->isAccepted()) dropRow = BoundaryAt(event->position().toPoint().y());
  // Many moves stay within one gap, and those cause no repaint.
  if (dropRow != before) viewport()->update();
}

void ContentList::dragLeaveEvent(QDragLeaveEvent* event) {
  dropRow = -1;
  viewport()->update();
  QTreeView::dragLeaveEvent(event);
}

void ContentList::dropEvent(QDropEvent* event) {
  // Taken over before it is cleared: the line has to vanish at once, but the gap is still needed
  // for the move.
  const int32_t row = dropRow;
  dropRow = -1;
  // The view's own drop would hand the rows to the model; the move is the program's.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  stopAutoScroll();
  // The view's drop handler is not called, so the scrolling and the dragging state it would have
  // ended are ended here.
  setState(NoState);
  viewport()->update();
  // The last move may have been refused, or a worker may have started since then.
  if (row < 0 || !TakesDrop(event)) return;
  RunPostedCalls();
  if (MainWindow* window = Window()) window->Settle();
  // row is a gap counted with the moved rows still in their places, from 0 to the row count.
  MoveSelectionTo(row);
}

// ---- menu bar
MenuBar::MenuBar(QWidget* parent) : QMenuBar(parent) { setObjectName("menuBar"); }

void MenuBar::keyPressEvent(QKeyEvent* event) {
  QMenuBar::keyPressEvent(event);
  if (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right) return;
  // A spacer reached moves on, as far as the bar has items.
  for (int more = 0; more < actions().size(); ++more) {
    const QAction* reached = activeAction();
    if (reached == nullptr) return;
    const int command = reached->data().toInt();
    if (command != kCommandSpacer && command != kCommandSpacerNarrow) return;
    // The same arrow key is given to the bar again, which carries on in the direction the user
    // chose.
    QMenuBar::keyPressEvent(event);
  }
}

// ---- client area
ClientArea::ClientArea(QWidget* parent) : QWidget(parent) { setObjectName("clientArea"); }

void ClientArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A worker may have kept the old client size.
  NoteGuiChange();
  // Both sizes share one 32-bit number, width in the low half. 820 by 600 gives 0x02580334. The
  // limit of 0xFFFF keeps a large width from spilling into the height.
  const uint32_t width = static_cast<uint32_t>(std::clamp(this->width(), 0, 0xFFFF));
  const uint32_t height = static_cast<uint32_t>(std::clamp(this->height(), 0, 0xFFFF));
  LayoutWindow(0, width | (height << 16));
}

// ---- main window
MainWindow::MainWindow() {
  // The icon below is read from this resource, so the resource has to be registered first.
  InitialiseIconResource();
  setObjectName("mainWindow");
  setWindowTitle("Qelvo");
  setWindowIcon(QIcon(":/Icon"));
  setMinimumSize(500, 300);
  // The tree, the list and the status bar become children of this area later and are placed by
  // hand, without a Qt layout.
  client = new ClientArea(this);
  setCentralWidget(client);
  setMenuBar(new MenuBar(this));
  // The menu comes before the keys, as BindCommandKeys gives its shortcuts to the actions made
  // here.
  BuildMenu();
  BindCommandKeys();
  resize(820, 640);
}

MainWindow::~MainWindow() {
  // Top-level items not yet handed to the tree have no other owner; those in the tree are freed by
  // it.
  for (QTreeWidgetItem* item : pendingTopItems) delete item;
  pendingTopItems.clear();
}

// Makes the one action of a command and files it under its number, counted from kFirstCommand,
// where Action finds it again. menu may be null for a command that has keys or callers but no menu
// item.
QAction* MainWindow::AddCommand(QWidget* menu, int32_t command, const QString& caption) {
  auto* action = new QAction(caption, this);
  action->setData(command);
  if (menu != nullptr) menu->addAction(action);
  actions[command - kFirstCommand] = action;
  connect(action, &QAction::triggered, this, [this, command, action] {
    // What a worker has queued may have greyed the command meanwhile.
    RunPostedCalls();
    Settle();
    // Tested after the queued calls have run, since Qt checked the action before them.
    if (action->isEnabled()) DispatchCommand(command);
  });
  return action;
}

void MainWindow::BuildMenu() {
  QMenuBar* bar = menuBar();
  // Keeps the bar inside the window on every platform, so its items and spacers stay in this
  // class's hands.
  bar->setNativeMenuBar(false);
  // The popup that the rows of each depth go into; none for the bar itself.
  std::vector<QMenu*> into;
  for (const MenuRow& row : PlatformMenu()) {
    // A row at depth d lies below d open popups. Cutting the list to that length closes the deeper
    // ones: after items at depth 1, a row at depth 0 empties it and goes to the bar.
    into.resize(static_cast<size_t>(row.depth));
    QMenu* popup = into.empty() ? nullptr : into.back();
    const QString caption = QString::fromUtf16(UiText(row.caption));
    if (row.command == kMenuPopup) {
      // The new popup is pushed even if the next row does not use it; that row's own depth decides
      // whether it stays.
      into.push_back(popup != nullptr ? popup->addMenu(caption) : bar->addMenu(caption));
    } else if (row.command == kMenuSeparator) {
      // A separator directly on the bar is left out.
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
    // One number holds the key's code in the bits of kKeyCodeMask and its modifiers in the others;
    // 0 means the command has no key.
    const uint32_t bound = kCommandRows[i].key;
    QAction* action = Action(kCommandRows[i].id);
    if (bound == 0 || action == nullptr) continue;
    const uint32_t code = bound & kKeyCodeMask;
    // Four codes differ from Qt's and are translated. Ctrl with S, for example, keeps the code 83
    // and becomes Qt::CTRL combined with 83.
    const int key = code == kKeyEscape ? Qt::Key_Escape
                    : code == kKeyF5   ? Qt::Key_F5
                    : code == kKeyUp   ? Qt::Key_Up
                    : code == kKeyDown ? Qt::Key_Down
                                       : static_cast<int>(code);  // a letter: the same code
    const int modifiers = ((bound & kKeyControl) ? static_cast<int>(Qt::CTRL) : 0) |
                          ((bound & kKeyAlt) ? static_cast<int>(Qt::ALT) : 0);
    action->setShortcut(QKeySequence(modifiers | key));
    // Such a key must not work window-wide, or it would fire as a shortcut before the list could
    // report it.
    if (bound & kKeyInList) {
      // Shown in the menu; the action's own widgets alone take the key.
      action->setShortcutContext(Qt::WidgetShortcut);
      continue;
    }
    // Also while no menu is open and whichever child has the focus.
    addAction(action);
  }
}

// Null both for numbers that are no command and for commands not created yet. BuildMenu uses the
// second case to find what the menu left out.
QAction* MainWindow::Action(int32_t command) const {
  if (!IsCommandId(command)) return nullptr;
  return actions[command - kFirstCommand];
}

void MainWindow::CreateStatusBar() {
  RequireGuiThread("CreateStatusBar");
  // A child of the client area and not the window's own bar, so Qt neither places it nor sends it
  // status tips. DockStatus does the first, and event() the second.
  status = new QStatusBar(client);
  status->setObjectName("statusBar");
  status->setSizeGripEnabled(true);
  // At least the font's height plus 8, in case the style suggests less than the labels need.
  const int height = std::max(status->sizeHint().height(), fontMetrics().height() + 8);
  status->setGeometry(0, std::max(0, client->height() - height), client->width(), height);
  for (int part = 0; part < 2; ++part) {
    parts[part] = new QLabel(status);
    parts[part]->setObjectName(QString("statusPart%1").arg(part));
    parts[part]->setTextFormat(Qt::PlainText);
    parts[part]->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  }
  tip = new QLabel(status);
  tip->setObjectName("statusTip");
  tip->setTextFormat(Qt::PlainText);
  tip->hide();
  // Edges to begin with. The labels and the tip must exist by now, because PlaceStatusParts uses
  // both labels as soon as status is set.
  SetStatusParts({10, 20});
  status->show();
  // The bar's height is one of the measures a worker keeps.
  NoteGuiChange();
}

void MainWindow::CreateFolderTree() {
  RequireGuiThread("CreateFolderTree");
  tree = new FolderTree(client);
  tree->setGeometry(0, 0, 100, 100);
  connect(tree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
            // Quiet while the program itself changes the selection: TreeSelect and TreeDeleteAll
            // then report it themselves, once.
            if (!quietTree) OnTreeCurrentChanged(current);
          });
  // What a worker was told of the items' expansion no longer holds.
  connect(tree, &QTreeView::expanded, this, [] { NoteGuiChange(); });
  connect(tree, &QTreeView::collapsed, this, [] { NoteGuiChange(); });
  // A child added to a window that is already visible stays hidden until it is shown.
  tree->show();
}

void MainWindow::CreateContentList() {
  RequireGuiThread("CreateContentList");
  list = new ContentList(client);
  // The model is a child of the list and is freed with it. The two exist together, so the methods
  // below test list and then use rows freely.
  rows = new ListModel(list);
  list->setModel(rows);
  list->setGeometry(0, 0, 100, 100);
  list->header()->resizeSection(0, 50);
  list->header()->resizeSection(1, 50);
  list->header()->resizeSection(2, 50);
  list->header()->resizeSection(3, 50);
  // Changes the place on screen only; the column is still number 2 for its texts, its width and
  // its clicks.
  list->header()->moveSection(2, 0);  // "#" first, as a player's display shows the track
  connect(list->header(), &QHeaderView::sectionClicked, this, [](int section) {
    RunPostedCalls();
    OnListNotify({kListColumnClick, 0, -1, section});
  });
  list->show();
}

void MainWindow::OnTreeCurrentChanged(QTreeWidgetItem* current) {
  RunPostedCalls();
  // When nothing is current any more, the handle is 0 and the handler gets a null item.
  OnTreeNotify({kTreeSelectionChanged, reinterpret_cast<TreeItem>(HandleOf(current)), 0});
}

// ---- tree
uintptr_t MainWindow::HandleOf(QTreeWidgetItem* item) const {
  // The type is checked before the cast, as a foreign item would have no handle to read.
  if (item == nullptr || item->type() != kFolderItemType) return 0;
  return static_cast<FolderItem*>(item)->handle;
}

// Also finds items that wait in pendingTopItems; an unknown handle gives null.
QTreeWidgetItem* MainWindow::ItemOf(uintptr_t handle) const { return items.value(handle); }

// Hands the waiting top-level items to the tree in one call, together with any children they have
// gathered. Expanding and selecting need this first, since they work only on items that are in a
// view.
void MainWindow::EndTreeFill() {
  if (pendingTopItems.empty() || tree == nullptr) return;
  QList<QTreeWidgetItem*> top(pendingTopItems.begin(), pendingTopItems.end());
  // Emptied before the tree takes the items: adding them can raise signals that lead back here,
  // and they must not be added twice.
  pendingTopItems.clear();
  tree->addTopLevelItems(top);
}

void MainWindow::TreeDeleteAll() {
  RequireGuiThread("TreeDeleteAll");
  if (tree == nullptr) return;
  // Read before clearing, to decide whether there is a lost selection to report.
  const bool hadSelection = tree->currentItem() != nullptr;
  quietTree = true;
  tree->clear();
  quietTree = false;
  // These are not in the tree yet, so clear() did not free them.
  for (QTreeWidgetItem* item : pendingTopItems) delete item;
  pendingTopItems.clear();
  // The handles would otherwise lead to freed items. This has to be done before the notification,
  // whose handler may ask for items.
  items.clear();
  NoteGuiChange();
  if (hadSelection) OnTreeNotify({kTreeSelectionChanged, nullptr, 0});
}

void MainWindow::TreeInsert(uintptr_t parent, uintptr_t handle, const QString& text, int32_t param) {
  RequireGuiThread("TreeInsert");
  if (tree == nullptr) return;
  // Items of a rebuild are put together apart from the view, which takes
  // them in one go when the next other tree call comes.
  if (parent == 0) {
    auto* item = new FolderItem(text, param, handle);
    // Queued with the first waiting item only; one call takes over all that gather until it runs.
    if (pendingTopItems.empty()) QMetaObject::invokeMethod(this, [this] { EndTreeFill(); }, Qt::QueuedConnection);
    pendingTopItems.push_back(item);
    // Entered at once, so that children can be attached while their parent is still waiting.
    items.insert(handle, item);
    return;
  }
  QTreeWidgetItem* parentItem = ItemOf(parent);
  // Without its parent an item has no place and is dropped. Its handle then finds nothing, and
  // later calls with it do nothing.
  if (parentItem == nullptr) return;
  auto* item = new FolderItem(text, param, handle);
  parentItem->addChild(item);
  // No NoteGuiChange here: a new item is collapsed, so the set of expanded items a worker may have
  // kept is still right.
  items.insert(handle, item);
}

void MainWindow::TreeSetNumber(uintptr_t handle, int32_t number) {
  RequireGuiThread("TreeSetNumber");
  QTreeWidgetItem* item = ItemOf(handle);
  if (item == nullptr) return;
  // The cast is sound because the items TreeInsert files under a handle are FolderItems.
  static_cast<FolderItem*>(item)->SetNumber(number);
}

void MainWindow::TreeSetEdited(uintptr_t handle, int32_t edited) {
  RequireGuiThread("TreeSetEdited");
  QTreeWidgetItem* item = ItemOf(handle);
  if (item == nullptr) return;
  // Stored as item data, so Qt repaints the row, and FolderItem::data then picks the marked icon.
  item->setData(0, kTreeEditedRole, edited != 0);  // the item's icon follows
  item->setToolTip(0, edited ? QString::fromUtf16(UiText(kTextTreeEditedTip)) : QString());
}

void MainWindow::TreeExpand(uintptr_t handle) {
  RequireGuiThread("TreeExpand");
  EndTreeFill();
  // An item outside a view cannot be expanded; hence the fill is ended just above.
  if (QTreeWidgetItem* item = ItemOf(handle)) item->setExpanded(true);
}

int32_t MainWindow::TreeIsExpanded(uintptr_t handle) {
  RequireGuiThread("TreeIsExpanded");
  EndTreeFill();
  QTreeWidgetItem* item = ItemOf(handle);
  // A waiting item would count as collapsed whatever was asked of it, so here too the fill is
  // ended first.
  return item != nullptr && item->isExpanded() ? 1 : 0;
}

void MainWindow::TreeSelect(uintptr_t handle) {
  RequireGuiThread("TreeSelect");
  EndTreeFill();
  QTreeWidgetItem* item = ItemOf(handle);
  if (item == nullptr || tree == nullptr) return;
  // Selecting what is selected already raises no notification.
  if (tree->currentItem() == item && item->isSelected()) return;
  // Selecting reveals the item.
  for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent()) up->setExpanded(true);
  // The signal is held back and the change reported below, after scrolling, so the program hears
  // of it once and with the view in its final state.
  quietTree = true;
  tree->setCurrentItem(item);
  quietTree = false;
  tree->scrollToItem(item);
  OnTreeNotify({kTreeSelectionChanged, reinterpret_cast<TreeItem>(handle), 0});
}

void MainWindow::TakeExpandedHandles(std::unordered_set<uintptr_t>* into) {
  RequireGuiThread("TakeExpandedHandles");
  EndTreeFill();
  // Goes through all items at every depth, including those hidden inside a collapsed parent.
  for (auto each = items.cbegin(); each != items.cend(); ++each)
    if (each.value()->isExpanded()) into->insert(each.key());
}

int32_t MainWindow::TreeParam(uintptr_t handle) {
  RequireGuiThread("TreeItemParam");
  QTreeWidgetItem* item = ItemOf(handle);
  // Read from the item itself, so a waiting item answers too and the fill can stay open.
  return item != nullptr ? static_cast<FolderItem*>(item)->param : 0;
}

int32_t MainWindow::TreeCount() {
  RequireGuiThread("TreeCount");
  // Counts the waiting items as well.
  return static_cast<int32_t>(items.size());
}

// ---- list
int32_t MainWindow::SelectedCount() {
  RequireGuiThread("ListSelectedCount");
  if (list == nullptr) return 0;
  // Ending a reset empties the selection, so it has to happen before the selection is read and not
  // after.
  rows->EndFill();
  return static_cast<int32_t>(list->selectionModel()->selectedRows().size());
}

uint32_t MainWindow::RowState(int32_t row, uint32_t mask) {
  RequireGuiThread("ListRowState");
  if (list == nullptr) return 0;
  rows->EndFill();
  if (row < 0 || row >= rows->Count()) return 0;
  // Both bits are worked out and the mask then keeps the ones asked for.
  uint32_t state = 0;
  if (list->selectionModel()->isRowSelected(row, QModelIndex())) state |= kRowSelected;
  const QModelIndex current = list->selectionModel()->currentIndex();
  if (current.isValid() && current.row() == row) state |= kRowFocused;
  return state & mask;
}

// mask names the bits to change and state gives their new values. A state of 0 with a mask of
// kRowSelected deselects the row and leaves the focus alone.
void MainWindow::SetRowState(int32_t row, uint32_t state, uint32_t mask) {
  RequireGuiThread("ListSetRowState");
  if (list == nullptr) return;
  rows->EndFill();
  QItemSelectionModel* selection = list->selectionModel();
  const bool select = (state & kRowSelected) != 0;
  const auto command = (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                       QItemSelectionModel::Rows;
  if (row == -1) {
    // Every row; the focus stays where it is.
    if (rows->Count() == 0 || !(mask & kRowSelected)) return;
    // The range names columns 0 and 1, and the Rows flag widens it to whole rows.
    selection->select(QItemSelection(rows->index(0, 0), rows->index(rows->Count() - 1, 1)), command);
    // A selection made by the program sets the mark only if there is none, so a row the user
    // picked earlier keeps it.
    if (select && list->selectionMark < 0) list->selectionMark = 0;
    return;
  }
  if (row < 0 || row >= rows->Count()) return;
  const QModelIndex index = rows->index(row, 0);
  if (mask & kRowSelected) {
    selection->select(index, command);
    if (select && list->selectionMark < 0) list->selectionMark = row;
  }
  if (mask & kRowFocused) {
    if (state & kRowFocused) {
      // NoUpdate moves the focus without touching the selection, which has its own bit.
      selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    } else if (selection->currentIndex().row() == row) {
      // Taking the focus away counts only for the row that has it.
      selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
  }
}

void MainWindow::EnsureVisible(int32_t row) {
  RequireGuiThread("ListEnsureVisible");
  if (list == nullptr) return;
  // A row still being filled in cannot be scrolled to.
  rows->EndFill();
  if (row >= 0 && row < rows->Count()) list->scrollTo(rows->index(row, 0));
}

void MainWindow::SetColumnWidth(int32_t column, int32_t width) {
  RequireGuiThread("ListSetColumnWidth");
  if (list == nullptr || column < 0 || column > 3) return;
  // An unchanged width is left alone and sets off no new layout. Negative widths count as 0.
  if (list->header()->sectionSize(column) != std::max(0, width))
    list->header()->resizeSection(column, std::max(0, width));
}

// ---- status bar
void MainWindow::SetStatusParts(const std::vector<int32_t>& rightEdges) {
  RequireGuiThread("StatusSetParts");
  // Kept, because the parts are placed again whenever the bar is docked or a tip comes and goes.
  statusEdges = rightEdges;
  PlaceStatusParts();
}

void MainWindow::ShowStatusTip(const QString& text) {
  if (tip == nullptr) return;
  tip->setText(text);
  tip->setToolTip(text);
  // Shown or hidden before the parts are placed, since PlaceStatusParts reads from the tip whether
  // they may appear.
  tip->setVisible(!text.isEmpty());
  PlaceStatusParts();
}

void MainWindow::PlaceStatusParts() {
  if (status == nullptr) return;
  const int width = status->width();
  const int height = status->height();
  // A menu item's tip stands alone across the bar, the parts keeping their texts beneath.
  const bool tipShown = tip != nullptr && !tip->isHidden();
  if (tip != nullptr) tip->setGeometry(3, 2, std::max(0, width - height - 3), std::max(0, height - 3));
  // Edges beyond the second are ignored, and missing ones hide their parts.
  const int count = static_cast<int>(std::min<size_t>(statusEdges.size(), 2));
  // Part i spans from the previous part's right edge to its own; an edge of
  // -1 means the bar's right end. The last part leaves room for the size grip.
  int left = 0;
  // With a bar of 800 by 24 and edges of 200 and -1, part 0 starts at 1 and is 198 wide. Part 1
  // starts at 201 and ends before 776, which makes it 574 wide.
  for (int part = 0; part < 2; ++part) {
    QLabel* label = parts[part];
    if (part >= count) {
      label->hide();
      continue;
    }
    const int edge = statusEdges[part] < 0 ? width : std::min(statusEdges[part], width);
    // The size grip is taken to be as wide as the bar is high, and only the last visible part has
    // to make room for it.
    const int right = part == count - 1 ? std::min(edge, width - height) : edge;
    label->setGeometry(left + 1, 2, std::max(0, right - left - 2), std::max(0, height - 3));
    label->setVisible(!tipShown);
    // An edge left of the previous one does not pull the next part back over its neighbour.
    left = std::max(left, edge);
  }
}

int32_t MainWindow::StatusTextWidth(const QString& text) const {
  // Before the bar exists there is no font to measure with.
  if (parts[0] == nullptr) return 0;
  const QLabel* label = parts[0];
  // The text, the label's frame and margins, and the gap PlaceStatusParts leaves.
  const QMargins margins = label->contentsMargins();
  return label->fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() + 2 * label->frameWidth() +
         2 * label->margin() + 2 * label->fontMetrics().averageCharWidth() + 2;
}

void MainWindow::SetStatusText(int32_t part, const QString& text) {
  RequireGuiThread("StatusSetText");
  if (status == nullptr || part < 0 || part >= 2) return;
  parts[part]->setText(text);
  parts[part]->setToolTip(text);  // the whole text, where the part is narrower
}

void MainWindow::DockStatus(int32_t width, int32_t height) {
  RequireGuiThread("StatusDock");
  if (status == nullptr) return;
  const int barHeight = status->height();
  // The bar keeps its height and moves: in an area 600 high, a bar of 24 starts at 576.
  status->setGeometry(0, height - barHeight, width, barHeight);
  NoteGuiChange();
  PlaceStatusParts();
}

int32_t MainWindow::StatusHeight() const { return status != nullptr ? status->height() : 0; }

// ---- menu
void MainWindow::SetCommandEnabled(int32_t command, bool enabled) {
  RequireGuiThread("MenuSetEnabled");
  // A command without an action is ignored.
  if (QAction* action = Action(command)) action->setEnabled(enabled);
}

// ---- boxes and picker
int32_t MainWindow::ShowMessage(const QString& text, uint32_t style) {
  RequireGuiThread("ShowMessage");
  QMessageBox box(this);
  box.setWindowTitle("Qelvo");
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  box.setIcon(QtIcon(IconOf(style)));
  const BoxButtons& buttons = ButtonsOf(style);
  QMessageBox::StandardButtons shown;
  for (int32_t i = 0; i < buttons.count; ++i) shown |= QtButton(buttons.answers[i]);
  box.setStandardButtons(shown);
  // Enter gives the first answer in the table, while Escape gives the one meant for dismissal.
  box.setDefaultButton(QtButton(buttons.answers[0]));
  box.setEscapeButton(QtButton(buttons.dismissed));
  box.exec();
  const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
  // Goes back from the Qt button to the program's number, over the same table the buttons were
  // made from.
  for (int32_t i = 0; i < buttons.count; ++i)
    if (QtButton(buttons.answers[i]) == clicked) return buttons.answers[i];
  return buttons.dismissed;  // closed without a button
}

QString MainWindow::BrowseForFolder(const QString& title) {
  RequireGuiThread("BrowseForFolder");
  QFileDialog dialog(this);
  dialog.setObjectName("folderPicker");
  // A window title has one line, so the rest of the text appears in the label below.
  dialog.setWindowTitle(title.section('\n', 0, 0));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // The label and the places need Qt's own dialog; a system dialog would have no layout to put
  // them in.
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  dialog.setSidebarUrls(PickerPlaces());
  dialog.setDirectory(QDir("/media").exists() ? QString("/media") : QDir::rootPath());
  // The whole title, with its further lines, above the folders.
  auto* label = new QLabel(title, &dialog);
  label->setObjectName("pickerTitle");
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  // The cast guards against a dialog with another kind of layout. The label belongs to the dialog
  // either way.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) PutOnTop(grid, label);
  // Cancelling gives an empty string, which the caller takes as no choice.
  if (dialog.exec() != QDialog::Accepted) return QString();
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.first();
}

// Fills the controls from form, runs the dialog and writes back after OK only, so cancelling
// leaves the form exactly as it was. The controls are children of the dialog and go with it, which
// is why their values are read before returning.
bool MainWindow::EditSortOptions(SortOptionsForm* form) {
  RequireGuiThread("ShowSortOptionsDialog");
  QDialog dialog(this);
  dialog.setObjectName("sortOptions");
  dialog.setWindowTitle(QString::fromUtf16(UiText(kTextSortOptionsTitle)));
  auto* layout = new QVBoxLayout(&dialog);
  auto* numbers = new QCheckBox(QString::fromUtf16(UiText(kTextSortOptionsNumbers)), &dialog);
  numbers->setObjectName("numbers");
  numbers->setChecked(form->numbers != 0);
  layout->addWidget(numbers);
  layout->addWidget(new QLabel(QString::fromUtf16(UiText(kTextSortOptionsPlacement)), &dialog));
  // Used twice, to check the right button and later to turn the checked button back into its
  // number, so the two cannot drift apart.
  const struct {
    int32_t placement;
    const char* name;
    TextId caption;
  } choices[] = {{kPlaceFilesFirst, "filesFirst", kTextSortOptionsFilesFirst},
                 {kPlaceFoldersFirst, "foldersFirst", kTextSortOptionsFoldersFirst},
                 {kPlaceMixed, "mixed", kTextSortOptionsMixed}};
  QRadioButton* placements[3] = {};
  for (int i = 0; i < 3; ++i) {
    placements[i] = new QRadioButton(QString::fromUtf16(UiText(choices[i].caption)), &dialog);
    placements[i]->setObjectName(choices[i].name);
    placements[i]->setChecked(form->placement == choices[i].placement);
    layout->addWidget(placements[i]);
  }
  // Adds a caption with a line of text below it. As the caption's buddy the line gets the focus
  // from the caption's shortcut key.
  auto addList = [&](const char* name, TextId caption, const char16_t* value) {
    auto* label = new QLabel(QString::fromUtf16(UiText(caption)), &dialog);
    auto* edit = new QLineEdit(QString::fromUtf16(value), &dialog);
    edit->setObjectName(name);
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit);
    return edit;
  };
  // ShowBlanks writes into this separate buffer, so the form's own text stays untouched if the
  // user cancels.
  char16_t shown[kFormListUnits];
  ShowBlanks(shown, kFormListUnits, form->prefixes);
  QLineEdit* prefixes = addList("prefixes", kTextSortOptionsPrefixes, shown);
  // A blank typed shows as the others do, where the cursor is.
  QObject::connect(prefixes, &QLineEdit::textEdited, prefixes, [prefixes](const QString& text) {
    if (!text.contains(u' ')) return;
    // setText puts the cursor at the end. One character replaces one, so the old position still
    // fits.
    const int cursor = prefixes->cursorPosition();
    QString marked = text;
    prefixes->setText(marked.replace(u' ', QChar(0x2423)));
    prefixes->setCursorPosition(cursor);
  });
  QLineEdit* skip = addList("skip", kTextSortOptionsSkip, form->skip);
  auto* foldersOfFolders = new QCheckBox(QString::fromUtf16(UiText(kTextSortOptionsFoldersOfFolders)), &dialog);
  foldersOfFolders->setObjectName("foldersOfFolders");
  foldersOfFolders->setChecked(form->foldersOfFolders != 0);
  layout->addWidget(foldersOfFolders);
  auto* playerLabel = new QLabel(QString::fromUtf16(UiText(kTextSortOptionsPlayer)), &dialog);
  auto* player = new QComboBox(&dialog);
  player->setObjectName("player");
  // Added in the order of their numbers, so the index in the box is the profile's number, here and
  // when it is read back.
  for (int32_t profile = 0; profile < kPlayerProfileCount; ++profile)
    player->addItem(QString::fromUtf16(PlayerProfileTitle(profile)));
  player->setCurrentIndex(form->player);
  playerLabel->setBuddy(player);
  layout->addWidget(playerLabel);
  layout->addWidget(player);
  QLineEdit* playerFiles = addList("playerFiles", kTextPlayerFiles, form->playerFiles);
  QLineEdit* playerFolders = addList("playerFolders", kTextPlayerFolders, form->playerFolders);
  QLineEdit* playerDepth = addList("playerDepth", kTextPlayerDepth, form->playerDepth);
  layout->addWidget(new QLabel(QString::fromUtf16(UiText(kTextPlayerLimitsNote)), &dialog));
  // The numbers are the custom profile's: editable while it is chosen.
  auto enableNumbers = [=](int chosen) {
    for (QLineEdit* edit : {playerFiles, playerFolders, playerDepth}) edit->setEnabled(chosen == kPlayerCustom);
  };
  // Called once by hand, since the signal is connected after the first choice was set.
  enableNumbers(form->player);
  QObject::connect(player, qOverload<int>(&QComboBox::currentIndexChanged), &dialog, enableNumbers);
  auto* times = new QCheckBox(QString::fromUtf16(UiText(kTextSortOptionsTimesInOrder)), &dialog);
  times->setObjectName("timesInOrder");
  times->setChecked(form->timesInOrder != 0);
  layout->addWidget(times);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  form->numbers = numbers->isChecked() ? 1 : 0;
  // If the form held none of the three values, no button starts out checked, and without a choice
  // its value is kept.
  for (int i = 0; i < 3; ++i)
    if (placements[i]->isChecked()) form->placement = choices[i].placement;
  // The line shows marks in place of blanks, so it goes back through TypedBlanks and not through
  // CopyText as the others do.
  TypedBlanks(form->prefixes, kFormListUnits, reinterpret_cast<const char16_t*>(prefixes->text().utf16()));
  CopyText(form->skip, kFormListUnits, reinterpret_cast<const char16_t*>(skip->text().utf16()));
  form->player = player->currentIndex();
  // The limits are passed on as typed, at most 16 units each; nothing here checks that they are
  // numbers.
  CopyText(form->playerFiles, 16, reinterpret_cast<const char16_t*>(playerFiles->text().utf16()));
  CopyText(form->playerFolders, 16, reinterpret_cast<const char16_t*>(playerFolders->text().utf16()));
  CopyText(form->playerDepth, 16, reinterpret_cast<const char16_t*>(playerDepth->text().utf16()));
  form->timesInOrder = times->isChecked() ? 1 : 0;
  form->foldersOfFolders = foldersOfFolders->isChecked() ? 1 : 0;
  return true;
}

// One dialog for both directions: save decides the name, the mode and whether a suggested name is
// filled in.
QString MainWindow::BrowseForFile(const QString& title, bool save, const QString& suggestedName) {
  RequireGuiThread("BrowseForFile");
  QFileDialog dialog(this);
  dialog.setObjectName(save ? "saveFilePicker" : "openFilePicker");
  dialog.setWindowTitle(title);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // The program asks about a file that exists, in its own words.
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  dialog.setSidebarUrls(PickerPlaces());
  // The text files come first and are therefore what the dialog shows to begin with.
  dialog.setNameFilters({QString::fromUtf16(UiText(kTextOrderFileFilter)) + " (*.txt)", "* (*)"});
  dialog.setDirectory(QDir::homePath());
  if (save) dialog.selectFile(suggestedName);
  if (dialog.exec() != QDialog::Accepted) return QString();
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.first();
}

bool MainWindow::EditPlaylistOptions(PlaylistForm* form) {
  RequireGuiThread("ShowPlaylistDialog");
  QDialog dialog(this);
  dialog.setObjectName("playlistOptions");
  dialog.setWindowTitle(QString::fromUtf16(UiText(kTextPlaylistTitle)));
  auto* layout = new QVBoxLayout(&dialog);
  // Two groups of two choices each; the buttons of one group exclude each other.
  auto addChoices = [&](TextId heading, const char* first, TextId firstCaption, const char* second,
                        TextId secondCaption, bool firstChecked) {
    layout->addWidget(new QLabel(QString::fromUtf16(UiText(heading)), &dialog));
    // Without a group of their own, all four buttons would exclude each other, because they share
    // one parent.
    auto* group = new QButtonGroup(&dialog);
    QRadioButton* buttons[2] = {new QRadioButton(QString::fromUtf16(UiText(firstCaption)), &dialog),
                                new QRadioButton(QString::fromUtf16(UiText(secondCaption)), &dialog)};
    buttons[0]->setObjectName(first);
    buttons[1]->setObjectName(second);
    for (QRadioButton* button : buttons) {
      group->addButton(button);
      layout->addWidget(button);
    }
    buttons[firstChecked ? 0 : 1]->setChecked(true);
    return buttons[0];
  };
  // Formats other than kPlaylistM3u start as m3u8, and the separator below falls back to the slash
  // in the same way.
  QRadioButton* m3u8 = addChoices(kTextPlaylistFormat, "m3u8", kTextPlaylistFormatM3u8, "m3u", kTextPlaylistFormatM3u,
                                  form->format != kPlaylistM3u);
  QRadioButton* slash = addChoices(kTextPlaylistSeparator, "slash", kTextPlaylistSeparatorSlash, "backslash",
                                   kTextPlaylistSeparatorBackslash, form->separator != kSeparatorBackslash);
  auto addCheck = [&](const char* name, TextId caption, int32_t checked) {
    auto* box = new QCheckBox(QString::fromUtf16(UiText(caption)), &dialog);
    box->setObjectName(name);
    box->setChecked(checked != 0);
    layout->addWidget(box);
    return box;
  };
  QCheckBox* extinf = addCheck("extinf", kTextPlaylistExtinf, form->extinf);
  QCheckBox* perFolder = addCheck("perFolder", kTextPlaylistPerFolder, form->perFolder);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Reached only after OK, so a cancelled dialog leaves the form as it was.
  form->format = m3u8->isChecked() ? kPlaylistM3u8 : kPlaylistM3u;
  form->separator = slash->isChecked() ? kSeparatorSlash : kSeparatorBackslash;
  form->extinf = extinf->isChecked() ? 1 : 0;
  form->perFolder = perFolder->isChecked() ? 1 : 0;
  return true;
}

// ---- closing
void MainWindow::CloseAndQuit() {
  RequireGuiThread("CloseAndQuit");
  if (closing) return;
  closing = true;
  OnCloseRequested();
  // Input stays away meanwhile: no command may start a new worker.
  WaitForAllWorkers(QEventLoop::ExcludeUserInputEvents);
  // Set before quitting, as Qt 6 asks open windows to close first, and closeEvent refuses until
  // this is set.
  closed = true;
  hide();
  QCoreApplication::quit();
}

// Brings both views up to date with their data. It costs little when no fill is open, so it is
// called freely before anything that reads rows or items.
void MainWindow::Settle() {
  if (rows != nullptr) rows->EndFill();
  EndTreeFill();
}

bool MainWindow::event(QEvent* event) {
  // The frame's width, which workers keep, depends on the style.
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) NoteGuiChange();
  if (event->type() == QEvent::StatusTip) {
    // Qt sends the highlighted item's tip to the window, and an empty one when the highlight
    // leaves; the second brings the status parts back.
    ShowStatusTip(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  if (event->type() == QEvent::KeyPress && IsTab(static_cast<QKeyEvent*>(event))) {
    RunPostedCalls();
    // Tab is reported to the program in place of Qt's own focus change, as in the tree and the
    // list.
    OnMainWindowKey(kKeyTab);
    return true;
  }
  return QMainWindow::event(event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Keys that a child left unhandled come here too; only the window's own count.
  QWidget* focus = QApplication::focusWidget();
  // Without this test a key that the tree or list had reported already would be reported again as
  // the window's.
  if (focus == nullptr || focus == this || focus == client) OnMainWindowKey(VirtualKeyOf(event->key()));
  QMainWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (closed) {
    event->accept();
    return;
  }
  // The window does not close by itself: CloseAndQuit hides it once the workers have ended. A no
  // from MayCloseWindow leaves everything open.
  event->ignore();
  if (closing || !MayCloseWindow()) return;
  CloseAndQuit();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Spontaneous events come from the window system, for example on minimising, and do not count as
  // the program showing its window. Hiding is treated alike.
  if (!event->spontaneous()) OnShowMainWindow();
}

void MainWindow::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  if (!event->spontaneous()) OnShowMainWindow();
}

// ---- the one window
MainWindow* Window() { return theWindow; }

MainWindow* CreateMainWindow() {
  RequireGuiThread("CreateMainWindow");
  // Assigned before the program's own creation step, which may call on the window through
  // Window().
  theWindow = new MainWindow;
  NoteGuiChange();
  SetBarParent(theWindow->Client());
  // The hook looks the window up when it runs and does not hold a pointer to it.
  AddSettleHook([] {
    if (theWindow != nullptr) theWindow->Settle();
  });
  // Comes last, as the bars' parent and the hook must be in place before the program creates its
  // widgets.
  OnCreateMainWindow();
  return theWindow;
}

void ShowMainWindow() {
  RequireGuiThread("ShowMainWindow");
  if (theWindow != nullptr) theWindow->show();
}

void DestroyMainWindow() {
  RequireGuiThread("DestroyMainWindow");
  // What is still queued is carried out while there is a window to receive it.
  RunPostedCalls();
  delete theWindow;
  theWindow = nullptr;
  NoteGuiChange();
  // The hook and the bars belonged to this window, so a window created later starts without them.
  ClearSettleHooks();
  ForgetAllBars();
}

}  // namespace qelvo_qt
