// The content list's rows: what the view shows of them and the gathered fill.
#include "frontends/qt/list_model.h"

#include <QApplication>
#include <QMimeData>
#include <QPalette>

#include <algorithm>
#include <utility>

#include "app/texts.h"
#include "app/view/content_list.h"
#include "app/widgets.h"
#include "frontends/qt/gui_thread.h"
#include "frontends/qt/theme_icons.h"

namespace qelvo_qt {

const QString kRowsFormat = "application/x-qelvo-rows";
QByteArray ThisProcess() { return QByteArray::number(QCoreApplication::applicationPid()); }

ListModel::ListModel(QObject* parent) : QAbstractTableModel(parent) {}

int ListModel::rowCount(const QModelIndex& parent) const {
  // A table has no child rows, so a valid parent gets 0; only the root has the list's rows.
  return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int ListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant ListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count() || index.column() > 3) return {};
  const Row& row = rows[index.row()];
  if (index.column() == 0 && (role == Qt::DisplayRole || role == Qt::DecorationRole)) {
    // A folder's row shows its bare name beside the folder icon.
    int32_t length = 0;
    // Null means that the row is no folder. Otherwise pointer and length give the bare name, which
    // the QString below copies.
    const char16_t* folder = FolderRowName(reinterpret_cast<const char16_t*>(row.text[0].utf16()), &length);
    if (role == Qt::DecorationRole) return folder != nullptr ? FolderIcon() : FileIcon();
    return folder != nullptr ? QString(reinterpret_cast<const QChar*>(folder), length) : row.text[0];
  }
  // Column 0 comes here for kRowTextRole only, its display text having been answered above; that
  // role gives the stored text with the folder marks still on it.
  if (role == Qt::DisplayRole || role == kRowTextRole) return row.text[index.column()];
  if (role == Qt::TextAlignmentRole && index.column() >= 1) return int(Qt::AlignRight | Qt::AlignVCenter);
  if (row.look == kRowLookMacLeftover) {
    if (role == Qt::ForegroundRole) return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    if (role == Qt::ToolTipRole) return QString::fromUtf16(UiText(kTextListMacLeftoverTip));
  }
  return {};
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) {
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
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
}

Qt::DropActions ListModel::supportedDropActions() const { return Qt::MoveAction; }

QStringList ListModel::mimeTypes() const { return {kRowsFormat}; }

QMimeData* ListModel::mimeData(const QModelIndexList&) const {
  auto* data = new QMimeData;
  data->setData(kRowsFormat, ThisProcess());
  return data;
}

void ListModel::DeleteAll() {
  // The reset begun here stays open until EndFill. A second DeleteAll within the same fill must
  // not begin another one; it just drops the rows gathered so far.
  if (!filling) {
    beginResetModel();
    filling = true;
    // The fill ends with the caller's next other list call; at the latest
    // before the event loop goes on.
    QMetaObject::invokeMethod(this, [this] { EndFill(); }, Qt::QueuedConnection);
  }
  rows.clear();
  NoteGuiChange();
}

int32_t ListModel::Insert(int32_t row, QString text, int32_t param) {
  // A row out of range is moved to the nearest end: with 5 rows, -1 becomes 0 and 99 becomes 5, an
  // append. The caller gets the row really used.
  const int32_t at = std::clamp(row, 0, Count());
  NoteGuiChange();
  // An append during a fill needs no signals, since the open reset covers it.
  if (filling && at == Count()) {
    rows.push_back({{std::move(text), QString(), QString(), QString()}, param, kRowLookPlain});
    return at;
  }
  // An insertion before the end closes the fill first, because row signals must not be sent inside
  // an open reset. Without a fill this does nothing.
  EndFill();
  beginInsertRows(QModelIndex(), at, at);
  rows.insert(rows.begin() + at, Row{{std::move(text), QString(), QString(), QString()}, param, kRowLookPlain});
  endInsertRows();
  return at;
}

void ListModel::SetText(int32_t row, int32_t column, QString text) {
  if (row < 0 || row >= Count() || column < 0 || column > 3) return;
  rows[row].text[column] = std::move(text);
  // During a fill the view is not told: it reads the cells anew when the reset ends.
  if (!filling) emit dataChanged(index(row, column), index(row, column));
}

void ListModel::SetLook(int32_t row, int32_t look) {
  if (row < 0 || row >= Count()) return;
  rows[row].look = look;
  // The look colours the whole row, so columns 0 to 3 are all reported as changed.
  if (!filling) emit dataChanged(index(row, 0), index(row, 3));
}

// A row out of range gives 0, which a caller cannot tell from a stored 0.
int32_t ListModel::Param(int32_t row) const { return row >= 0 && row < Count() ? rows[row].param : 0; }

void ListModel::SetParam(int32_t row, int32_t param) {
  if (row >= 0 && row < Count()) rows[row].param = param;
  NoteGuiChange();
}

void ListModel::EndFill() {
  if (!filling) return;
  // Cleared before endResetModel, whose signal runs connected slots at once: a slot that calls
  // back into the model must find the fill over.
  filling = false;
  endResetModel();
}

}  // namespace qelvo_qt
