// The content list: the rows of the folder shown, their selection and the
// drag that moves them; what the user does in it reaches the main window by
// signals.
#pragma once
#include <QString>
#include <QTreeView>

#include <cstdint>

class QTreeWidget;

namespace qelvo_qt {

class ListModel;

class ContentList : public QTreeView {
  Q_OBJECT

 public:
  explicit ContentList(QWidget* parent);
  ListModel* Rows() const { return rowModel; }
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
  // What the empty list says to do first, while nothing is loaded (the
  // folder tree has no items); empty otherwise.
  QString HintText() const;
  void SetFolderTree(const QTreeWidget* tree) { folders = tree; }

  // Row states and the view, as the widgets port asks for them.
  int32_t SelectedCount();
  uint32_t RowState(int32_t row, uint32_t mask);
  void SetRowState(int32_t row, uint32_t state, uint32_t mask);
  void EnsureVisible(int32_t row);
  void SetColumnWidth(int32_t column, int32_t width);

 signals:
  // The list is about to act on the user's input: what workers queued and
  // the gathered fills must be in first.
  void aboutToHandleInput();
  // A key, reported before the list acts on it (reportingKey holds meanwhile).
  void keyPressed(uint32_t virtualKey);
  void leftClicked();
  void leftDoubleClicked(int32_t row);  // -1: below the last row
  void columnClicked(int column);
  // The focus came to the list; not when a closing menu hands it back.
  void focusGained();
  // The selected rows were dropped to stand before row (the row count: the end).
  void rowsDropped(int32_t row);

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
  ListModel* rowModel = nullptr;  // owned by the list
  const QTreeWidget* folders = nullptr;
  // Measures for ClientWidth, taken again when the font or style changes.
  int rowHeight = 0, headerHeight = 0, scrollBarWidth = 0;
  int32_t dropRow = -1;
};

}  // namespace qelvo_qt
