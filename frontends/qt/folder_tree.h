// The folder tree: its items, known to the widgets port by handles, and what
// it tells the main window (keys and caret moves) by signals.
#pragma once
#include <QHash>
#include <QString>
#include <QTreeWidget>

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace qelvo_qt {

// Set on a folder's tree item while its order has unsaved edits; its icon shows a mark then.
constexpr int kTreeEditedRole = Qt::UserRole + 1;

class FolderTree : public QTreeWidget {
  Q_OBJECT

 public:
  explicit FolderTree(QWidget* parent);
  ~FolderTree() override;

  // Items are known by handles that are never reused; a stale one finds nothing.
  void DeleteAll();
  void Insert(uintptr_t parent, uintptr_t handle, const QString& text, int32_t param);
  void SetNumber(uintptr_t handle, int32_t number);
  void SetEdited(uintptr_t handle, int32_t edited);
  void Expand(uintptr_t handle);
  void Select(uintptr_t handle);
  int32_t IsExpanded(uintptr_t handle);
  // The handles of the expanded items, added to into.
  void TakeExpandedHandles(std::unordered_set<uintptr_t>* into);
  // The items put in the order of handles (every item, in pre-order), with
  // new item data; each keeps its parent, its state and its look. The
  // selection is cleared first, as DeleteAll clears it.
  void Arrange(const uintptr_t* handles, const int32_t* params, int32_t count);
  int32_t Param(uintptr_t handle) const;
  int32_t Count() const;
  uintptr_t HandleOf(QTreeWidgetItem* item) const;
  QTreeWidgetItem* ItemOf(uintptr_t handle) const;
  // Hands the gathered top items of a rebuild to the view.
  void EndFill();

 signals:
  // A key pressed in the tree, Tab included, before the tree acts on it.
  void keyPressed(uint32_t virtualKey);
  // The user (or the view) made another item current; 0: none.
  void caretMoved(uintptr_t handle);
  // DeleteAll or Select changed the current item; 0: none.
  void caretSet(uintptr_t handle);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  QHash<uintptr_t, QTreeWidgetItem*> items;
  std::vector<QTreeWidgetItem*> pendingTopItems;  // built apart, added in one go
  bool quietTree = false;  // selection changes made here raise their own notification
};

}  // namespace qelvo_qt
