// The folder tree and its items.
#include "frontends/qt/folder_tree.h"

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

#include "app/notifications.h"
#include "app/texts.h"
#include "frontends/qt/gui_thread.h"
#include "frontends/qt/theme_icons.h"
#include "frontends/qt/virtual_keys.h"

namespace qelvo_qt {
namespace {
constexpr int kFolderItemType = QTreeWidgetItem::UserType + 1;

// The icon of a folder with unsaved edits: the folder's, with a dot in the
// palette's highlight colour at its lower right.
const QIcon& EditedFolderIcon() {
  static const QIcon mark = [] {
    QPixmap marked = FolderIcon().pixmap(16, 16);
    QPainter painter(&marked);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QApplication::palette().color(QPalette::Base), 2));  // apart from the folder
    painter.setBrush(QApplication::palette().color(QPalette::Highlight));
    painter.drawEllipse(QRectF(7, 7, 8, 8));
    return QIcon(marked);
  }();
  return mark;
}

// A folder of the tree: its entry index and the handle the port gave it.
constexpr int kTreeNumberWidth = 36;

struct FolderItem : QTreeWidgetItem {
  FolderItem(const QString& text, int32_t param, uintptr_t handle)
      : QTreeWidgetItem(kFolderItemType), param(param), handle(handle) {
    setText(0, text);
  }
  // The number column is answered from the field: a rebuild of thousands of
  // folders stores no text or alignment per item.
  QVariant data(int column, int role) const override {
    if (column == 0 && role == Qt::DecorationRole)
      return QTreeWidgetItem::data(0, kTreeEditedRole).toBool() ? EditedFolderIcon() : FolderIcon();
    if (column == 1 && numbered) {
      if (role == Qt::DisplayRole) return number > 0 ? QString::number(number) : QString();
      if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return QTreeWidgetItem::data(column, role);
  }
  void SetNumber(int32_t shown) {
    if (numbered && number == shown) return;
    numbered = true;
    number = shown;
    if (treeWidget() != nullptr) emitDataChanged();
  }
  // The model's sort orders siblings by their place in an Arrange.
  bool operator<(const QTreeWidgetItem& other) const override {
    return other.type() == kFolderItemType && place < static_cast<const FolderItem&>(other).place;
  }
  int32_t param;
  uintptr_t handle;
  int32_t place = 0;  // in the last Arrange
  int32_t number = 0;
  bool numbered = false;  // TreeSetNumber has given it one (0: none shown)
};
}  // namespace

FolderTree::FolderTree(QWidget* parent) : QTreeWidget(parent) {
  setObjectName("folderTree");
  // The player's number of each folder stands in a narrow column shown first,
  // the branches and names after it.
  setColumnCount(2);
  setHeaderHidden(true);
  setTreePosition(0);
  header()->moveSection(1, 0);
  header()->setStretchLastSection(true);
  header()->setSectionResizeMode(1, QHeaderView::Fixed);
  header()->resizeSection(1, kTreeNumberWidth);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
    if (!quietTree) emit caretMoved(HandleOf(current));
  });
  // What a worker was told of the items' expansion no longer holds.
  connect(this, &QTreeView::expanded, this, [] { NoteGuiChange(); });
  connect(this, &QTreeView::collapsed, this, [] { NoteGuiChange(); });
}

FolderTree::~FolderTree() {
  for (QTreeWidgetItem* item : pendingTopItems) delete item;
  pendingTopItems.clear();
}

bool FolderTree::event(QEvent* event) {
  // Qt would move the focus on Tab: the tree reports it instead.
  if (event->type() == QEvent::KeyPress && IsTabKey(static_cast<QKeyEvent*>(event))) {
    emit keyPressed(kKeyTab);
    return true;
  }
  return QTreeWidget::event(event);
}

void FolderTree::keyPressEvent(QKeyEvent* event) {
  emit keyPressed(VirtualKeyOf(event->key()));
  QTreeWidget::keyPressEvent(event);
}

void FolderTree::focusInEvent(QFocusEvent* event) {
  // Not the item view's own handling, which would make the first item
  // current (and so selected) when nothing is.
  QWidget::focusInEvent(event);
  viewport()->update();
}

uintptr_t FolderTree::HandleOf(QTreeWidgetItem* item) const {
  if (item == nullptr || item->type() != kFolderItemType) return 0;
  return static_cast<FolderItem*>(item)->handle;
}

QTreeWidgetItem* FolderTree::ItemOf(uintptr_t handle) const { return items.value(handle); }

void FolderTree::EndFill() {
  if (pendingTopItems.empty()) return;
  QList<QTreeWidgetItem*> top(pendingTopItems.begin(), pendingTopItems.end());
  pendingTopItems.clear();
  addTopLevelItems(top);
}

void FolderTree::DeleteAll() {
  const bool hadSelection = currentItem() != nullptr;
  quietTree = true;
  clear();
  quietTree = false;
  for (QTreeWidgetItem* item : pendingTopItems) delete item;
  pendingTopItems.clear();
  items.clear();
  NoteGuiChange();
  if (hadSelection) emit caretSet(0);
}

void FolderTree::Insert(uintptr_t parent, uintptr_t handle, const QString& text, int32_t param) {
  // Items of a rebuild are put together apart from the view, which takes
  // them in one go when the next other tree call comes.
  if (parent == 0) {
    auto* item = new FolderItem(text, param, handle);
    if (pendingTopItems.empty()) QMetaObject::invokeMethod(this, [this] { EndFill(); }, Qt::QueuedConnection);
    pendingTopItems.push_back(item);
    items.insert(handle, item);
    return;
  }
  QTreeWidgetItem* parentItem = ItemOf(parent);
  if (parentItem == nullptr) return;
  auto* item = new FolderItem(text, param, handle);
  parentItem->addChild(item);
  items.insert(handle, item);
}

void FolderTree::SetNumber(uintptr_t handle, int32_t number) {
  QTreeWidgetItem* item = ItemOf(handle);
  if (item == nullptr) return;
  static_cast<FolderItem*>(item)->SetNumber(number);
}

void FolderTree::SetEdited(uintptr_t handle, int32_t edited) {
  QTreeWidgetItem* item = ItemOf(handle);
  if (item == nullptr) return;
  item->setData(0, kTreeEditedRole, edited != 0);  // the item's icon follows
  item->setToolTip(0, edited ? QString::fromUtf16(UiText(kTextTreeEditedTip)) : QString());
}

void FolderTree::Expand(uintptr_t handle) {
  EndFill();
  if (QTreeWidgetItem* item = ItemOf(handle)) item->setExpanded(true);
}

int32_t FolderTree::IsExpanded(uintptr_t handle) {
  EndFill();
  QTreeWidgetItem* item = ItemOf(handle);
  return item != nullptr && item->isExpanded() ? 1 : 0;
}

void FolderTree::Select(uintptr_t handle) {
  EndFill();
  QTreeWidgetItem* item = ItemOf(handle);
  if (item == nullptr) return;
  if (currentItem() == item && item->isSelected()) return;
  // Selecting reveals the item.
  for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent()) up->setExpanded(true);
  quietTree = true;
  setCurrentItem(item);
  quietTree = false;
  scrollToItem(item);
  emit caretSet(handle);
}

void FolderTree::TakeExpandedHandles(std::unordered_set<uintptr_t>* into) {
  EndFill();
  // By rows from the top: an item asked on its own looks for its row among
  // its siblings, which for a folder of thousands costs their square.
  const QAbstractItemModel* rows = model();
  std::vector<QModelIndex> ahead;
  for (int row = rows->rowCount() - 1; row >= 0; --row) ahead.push_back(rows->index(row, 0));
  while (!ahead.empty()) {
    const QModelIndex index = ahead.back();
    ahead.pop_back();
    if (isExpanded(index))
      if (const uintptr_t handle = HandleOf(itemFromIndex(index))) into->insert(handle);
    for (int row = rows->rowCount(index) - 1; row >= 0; --row) ahead.push_back(rows->index(row, 0, index));
  }
}

void FolderTree::Arrange(const uintptr_t* handles, const int32_t* params, int32_t count) {
  EndFill();
  const bool hadSelection = currentItem() != nullptr;
  quietTree = true;
  selectionModel()->clear();
  quietTree = false;
  for (int32_t i = 0; i < count; ++i) {
    QTreeWidgetItem* item = ItemOf(handles[i]);
    if (item == nullptr) continue;
    static_cast<FolderItem*>(item)->param = params[i];
    static_cast<FolderItem*>(item)->place = i;
  }
  // One sort of the whole tree moves the items where they are: the view
  // keeps which are expanded, and lays them out once.
  model()->sort(0, Qt::AscendingOrder);
  NoteGuiChange();
  if (hadSelection) emit caretSet(0);
}

int32_t FolderTree::Param(uintptr_t handle) const {
  QTreeWidgetItem* item = ItemOf(handle);
  return item != nullptr ? static_cast<FolderItem*>(item)->param : 0;
}

int32_t FolderTree::Count() const { return static_cast<int32_t>(items.size()); }

}  // namespace qelvo_qt
