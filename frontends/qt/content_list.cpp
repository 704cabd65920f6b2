// The content list: its looks, its keys and clicks, and the drag of its rows.
#include "frontends/qt/content_list.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

#include "app/command_table.h"
#include "app/texts.h"
#include "app/user_workers.h"
#include "app/widgets.h"
#include "model/app_state.h"
#include "frontends/qt/list_model.h"
#include "frontends/qt/virtual_keys.h"

namespace qelvo_qt {

// Shows the rows of a ListModel and turns keys, clicks and drags into signals, leaving their
// meaning to the receivers. Keys, presses and drops emit aboutToHandleInput before they act, so
// that pending changes are in first. A drag passes TakesDrop and has BoundaryAt work out dropRow,
// which paintEvent reads through DropLineY to draw the line and dropEvent hands on in rowsDropped.
// The keys, the mouse and SetRowState share selectionMark, which remembers the last row reached
// without Shift. The row calls end a pending fill before they touch the model.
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
  setSortingEnabled(false);
  header()->setStretchLastSection(false);
  header()->setSectionsClickable(true);
  header()->setSectionsMovable(false);
  // A zero minimum lets SetColumnWidth shrink a column to nothing.
  header()->setMinimumSectionSize(0);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);  // TakesDrop keeps it to this list's rows
  setDefaultDropAction(Qt::MoveAction);
  setDragDropOverwriteMode(false);
  // The list draws its own line between rows (paintEvent): the view's own
  // indicator spans one cell, or frames the whole list below the last row.
  setDropIndicatorShown(false);
  rowModel = new ListModel(this);
  setModel(rowModel);
  // The header has sections only once a model is set, so this has to follow setModel.
  for (int column = 0; column < 4; ++column) header()->resizeSection(column, 50);
  header()->moveSection(2, 0);  // "#" first, as a player's display shows the track
  connect(header(), &QHeaderView::sectionClicked, this, &ContentList::columnClicked);
}

QString ContentList::HintText() const {
  const bool empty = model() == nullptr || model()->rowCount() == 0;
  // Without a tree from SetFolderTree there is no hint, and an empty folder in a filled tree gets
  // none either.
  if (!empty || folders == nullptr || folders->topLevelItemCount() > 0) return QString();
  return QString::fromUtf16(UiText(kTextListEmptyHint));
}

int32_t ContentList::BoundaryAt(int y) const {
  const int32_t rows = model() != nullptr ? model()->rowCount() : 0;
  const QModelIndex under = indexAt(QPoint(0, y));
  // Above the first row means before row 0; any other miss counts as below the last row and gives
  // the end.
  if (!under.isValid()) return y < 0 ? 0 : rows;
  const QRect place = visualRect(under);
  // With rows 20 pixels high, row 2 covers 40 to 59 and its centre is 49: a y of 48 gives 2, a y
  // of 49 gives 3.
  return y < place.center().y() ? under.row() : under.row() + 1;
}

int ContentList::DropLineY() const {
  const int32_t rows = model() != nullptr ? model()->rowCount() : 0;
  if (dropRow < 0 || rows == 0) return -1;
  if (dropRow < rows) return visualRect(model()->index(dropRow, 0)).top();
  // The end has no row of its own to measure, so the line goes just under the last one.
  return visualRect(model()->index(rows - 1, 0)).bottom() + 1;
}

void ContentList::paintEvent(QPaintEvent* event) {
  QTreeView::paintEvent(event);
  const QString hint = HintText();
  // The base class has painted the rows by now, so the hint and the line lie over them.
  const int line = DropLineY();
  if (hint.isEmpty() && line < 0) return;
  QPainter painter(viewport());
  if (!hint.isEmpty()) {
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    const QRect room = viewport()->rect().adjusted(12, 12, -12, -12);
    painter.drawText(room, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, hint);
  }
  if (line >= 0) painter.fillRect(0, line - 1, viewport()->width(), 2, palette().color(QPalette::Highlight));
}

// Works the width out from the row count and the measures instead of reading the viewport, so it
// does not depend on whether the scroll bar has been shown yet.
int ContentList::ClientWidth() {
  int width = this->width() - 2 * frameWidth();
  const int rowCount = model() != nullptr ? model()->rowCount() : 0;
  if (rowCount > 0 && verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
    // A rowHeight of 0 means not measured. The measures need a row to ask, and the floor of 1
    // keeps a zero hint from looking unmeasured.
    if (rowHeight == 0) {
      rowHeight = std::max(1, indexRowSizeHint(model()->index(0, 0)));
      headerHeight = header()->sizeHint().height();
      scrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    }
    const int room = height() - 2 * frameWidth() - headerHeight;
    // Ten rows of 20 need 200 pixels; a list 200 high with a frame of 1 and a header of 24 has
    // room for 174, so the bar's width comes off. The product is taken in 64 bits so that a long
    // list cannot overflow it.
    if (static_cast<int64_t>(rowCount) * rowHeight > room) width -= scrollBarWidth;
  }
  return std::max(0, width);
}

void ContentList::changeEvent(QEvent* event) {
  // Clearing rowHeight is enough to renew all three measures, since ClientWidth takes them
  // together.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) rowHeight = 0;
  QTreeView::changeEvent(event);
}

bool ContentList::event(QEvent* event) {
  // Tab is caught here because QWidget's own event handling would use it to move the focus before
  // keyPressEvent saw it.
  if (event->type() == QEvent::KeyPress && IsTabKey(static_cast<QKeyEvent*>(event))) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  return QTreeView::event(event);
}

void ContentList::keyPressEvent(QKeyEvent* event) {
  emit aboutToHandleInput();
  // The key is reported before the list acts on it.
  reportingKey = true;
  // Set before the signal, because receivers read the modifiers from the list while reportingKey
  // holds.
  reportedModifiers = event->modifiers();
  emit keyPressed(VirtualKeyOf(event->key()));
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
      if (ListKeyCommand(VirtualKeyOf(event->key()), (event->modifiers() & Qt::AltModifier) != 0) != 0) {
        event->accept();
        return;  // a command's key: the list does not move its own selection
      }
      break;
    default:
      break;
  }
  // Taken after the report, so that a row change made by a receiver is not mistaken for the key's
  // own move.
  const QModelIndex before = currentIndex();
  QTreeView::keyPressEvent(event);
  // Down from row 3 to 4 sets the mark to 4; Shift+Down to 5 then leaves it at 4.
  if (currentIndex() != before && currentIndex().isValid() && !(event->modifiers() & Qt::ShiftModifier))
    selectionMark = currentIndex().row();
}

void ContentList::mousePressEvent(QMouseEvent* event) {
  emit aboutToHandleInput();
  QTreeView::mousePressEvent(event);
  if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier)) {
    const QModelIndex clicked = indexAt(event->position().toPoint());
    // A click below the last row keeps the old mark.
    if (clicked.isValid()) selectionMark = clicked.row();
  }
}

void ContentList::mouseReleaseEvent(QMouseEvent* event) {
  QTreeView::mouseReleaseEvent(event);
  // Emitted after the base class, so receivers find the selection as the click left it.
  if (event->button() == Qt::LeftButton) emit leftClicked();
}

void ContentList::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex clicked = indexAt(event->position().toPoint());
  emit leftDoubleClicked(clicked.isValid() ? clicked.row() : -1);
}

void ContentList::focusInEvent(QFocusEvent* event) {
  // The item view's own handler is bypassed because it would make the first item current when none
  // is; the repaint below then has to be asked for here.
  QWidget::focusInEvent(event);
  viewport()->update();
  // A menu opening and closing hands the focus back: that is no new focus.
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::MenuBarFocusReason) return;
  emit focusGained();
}

bool ContentList::TakesDrop(const QDropEvent* event) const {
  // Rows of this list only, and not while a worker holds the table.
  return event->mimeData() != nullptr && event->mimeData()->data(kRowsFormat) == ThisProcess() && busy == 0 &&
         !UserWorkerRunning();
}

void ContentList::dragEnterEvent(QDragEnterEvent* event) {
  if (!TakesDrop(event)) {
    event->ignore();
    return;
  }
  QTreeView::dragEnterEvent(event);
}

void ContentList::dragMoveEvent(QDragMoveEvent* event) {
  const int32_t before = dropRow;
  // Cleared first, so that a refusal here or by the base class leaves no row on offer.
  dropRow = -1;
  if (!TakesDrop(event)) {
    event->ignore();
    if (before >= 0) viewport()->update();
    return;
  }
  QTreeView::dragMoveEvent(event);  // scrolls near the edges
  // Measured after the base call, which may have refused the event.
  if (event->isAccepted()) dropRow = BoundaryAt(event->position().toPoint().y());
  if (dropRow != before) viewport()->update();
}

void ContentList::dragLeaveEvent(QDragLeaveEvent* event) {
  dropRow = -1;
  viewport()->update();
  QTreeView::dragLeaveEvent(event);
}

void ContentList::dropEvent(QDropEvent* event) {
  // Kept in a local because the member is cleared at once, which also removes the line on the next
  // repaint.
  const int32_t row = dropRow;
  dropRow = -1;
  // The view's own drop would hand the rows to the model; the move is the program's.
  event->setDropAction(Qt::IgnoreAction);
  // Reporting IgnoreAction keeps the dragging view from removing its selected rows, as it does
  // after a completed move.
  event->accept();
  // The base dropEvent is not called, so its ending of the auto-scroll and the drag state is done
  // here.
  stopAutoScroll();
  setState(NoState);
  viewport()->update();
  // Asked again because a worker may have started since the last drag move.
  if (row < 0 || !TakesDrop(event)) return;
  emit aboutToHandleInput();
  emit rowsDropped(row);
}

int32_t ContentList::SelectedCount() {
  rowModel->EndFill();
  return static_cast<int32_t>(selectionModel()->selectedRows().size());
}

uint32_t ContentList::RowState(int32_t row, uint32_t mask) {
  rowModel->EndFill();
  // A row out of range answers 0, the same as one neither selected nor focused.
  if (row < 0 || row >= rowModel->Count()) return 0;
  uint32_t state = 0;
  if (selectionModel()->isRowSelected(row, QModelIndex())) state |= kRowSelected;
  const QModelIndex current = selectionModel()->currentIndex();
  if (current.isValid() && current.row() == row) state |= kRowFocused;
  return state & mask;
}

// Only the bits in mask change: state 0 with mask kRowSelected deselects the row and leaves the
// focus alone.
void ContentList::SetRowState(int32_t row, uint32_t state, uint32_t mask) {
  rowModel->EndFill();
  QItemSelectionModel* selection = selectionModel();
  const bool select = (state & kRowSelected) != 0;
  const auto command = (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                       QItemSelectionModel::Rows;
  if (row == -1) {
    // Every row; the focus stays where it is.
    if (rowModel->Count() == 0 || !(mask & kRowSelected)) return;
    // The Rows flag widens the range to whole rows, so its last column need not be the table's.
    selection->select(QItemSelection(rowModel->index(0, 0), rowModel->index(rowModel->Count() - 1, 1)), command);
    // A mark already set is kept; only the first selection supplies one.
    if (select && selectionMark < 0) selectionMark = 0;
    return;
  }
  if (row < 0 || row >= rowModel->Count()) return;
  const QModelIndex index = rowModel->index(row, 0);
  if (mask & kRowSelected) {
    selection->select(index, command);
    if (select && selectionMark < 0) selectionMark = row;
  }
  if (mask & kRowFocused) {
    if (state & kRowFocused) {
      // NoUpdate moves the focus without touching the selection.
      selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    } else if (selection->currentIndex().row() == row) {
      selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
  }
}

void ContentList::EnsureVisible(int32_t row) {
  rowModel->EndFill();
  if (row >= 0 && row < rowModel->Count()) scrollTo(rowModel->index(row, 0));
}

void ContentList::SetColumnWidth(int32_t column, int32_t width) {
  if (column < 0 || column > 3) return;
  // A negative width counts as 0, and an unchanged width causes no resize.
  if (header()->sectionSize(column) != std::max(0, width))
    header()->resizeSection(column, std::max(0, width));
}

}  // namespace qelvo_qt
