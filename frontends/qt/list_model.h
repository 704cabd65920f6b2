// The rows of the content list, and the drag format that carries them.
#pragma once
#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace qelvo_qt {

// The list's rows hold the texts the core gave them ("< name >" for a folder,
// app/view/content_list.h); a folder's row shows its bare name and icon.
constexpr int kRowTextRole = Qt::UserRole;

// A drag of rows carries only which process it came from: the rows are the selection.
extern const QString kRowsFormat;
QByteArray ThisProcess();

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

}  // namespace qelvo_qt
