// The folder picker and the order-file picker.
#include "frontends/qt/file_pickers.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QStorageInfo>
#include <QUrl>

#include <algorithm>
#include <vector>

#include "app/texts.h"

namespace qelvo_qt {
namespace {
// Mount points worth offering in the folder picker: the drives and media,
// not the system's own pseudo file systems.
QList<QUrl> PickerPlaces() {
  // The places keep this order: the root, the usual mount directories, the mounted volumes, and
  // the home folder last.
  QList<QUrl> places{QUrl::fromLocalFile(QDir::rootPath())};
  for (const char* path : {"/media", "/mnt", "/run/media"})
    if (QDir(path).exists()) places.append(QUrl::fromLocalFile(path));
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    const QString root = volume.rootPath();
    if (!volume.isValid() || !volume.isReady() || root == QDir::rootPath()) continue;
    // Under /run only /run/media holds media: /run/user/1000 is skipped, /run/media/disk is kept.
    if (root.startsWith("/proc") || root.startsWith("/sys") || root.startsWith("/dev") ||
        root.startsWith("/boot") || root.startsWith("/snap") ||
        (root.startsWith("/run") && !root.startsWith("/run/media")))
      continue;
    const QUrl url = QUrl::fromLocalFile(root);
    // A volume mounted right at /mnt is already in the list from the loop above.
    if (!places.contains(url)) places.append(url);
  }
  places.append(QUrl::fromLocalFile(QDir::homePath()));
  return places;
}

// Puts widget above everything the grid holds, across all its columns.
void PutOnTop(QGridLayout* grid, QWidget* widget) {
  struct Placed {
    QLayoutItem* item;
    int row, column, rowSpan, columnSpan;
  };
  std::vector<Placed> placed;
  int columns = 1;
  // The rest move down as each item is taken, so index 0 is read until the grid is empty. The
  // position has to be read before takeAt, which also hands the item's ownership to this function.
  while (grid->count() > 0) {
    Placed each{};
    grid->getItemPosition(0, &each.row, &each.column, &each.rowSpan, &each.columnSpan);
    // An item in column 1 spanning 2 makes the grid 3 columns wide.
    columns = std::max(columns, each.column + each.columnSpan);
    each.item = grid->takeAt(0);
    placed.push_back(each);
  }
  grid->addWidget(widget, 0, 0, 1, columns);
  // Each item returns one row lower with its column and spans unchanged, and the grid owns it
  // again.
  for (const Placed& each : placed)
    grid->addItem(each.item, each.row + 1, each.column, each.rowSpan, each.columnSpan);
}
}  // namespace

QString PickFolder(QWidget* parent, const QString& title) {
  QFileDialog dialog(parent);
  dialog.setObjectName("folderPicker");
  // Only the text before the first line break fits a title bar.
  dialog.setWindowTitle(title.section('\n', 0, 0));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Qt's own dialog is required here: a native one has no layout to put the label into.
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  dialog.setSidebarUrls(PickerPlaces());
  dialog.setDirectory(QDir("/media").exists() ? QString("/media") : QDir::rootPath());
  // The whole title, with its further lines, above the folders.
  auto* label = new QLabel(title, &dialog);
  label->setObjectName("pickerTitle");
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  // The label goes above the folders only if the layout is a grid; the cast gives null for another
  // kind.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) PutOnTop(grid, label);
  if (dialog.exec() != QDialog::Accepted) return QString();
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.first();
}

QString PickFile(QWidget* parent, const QString& title, bool save, const QString& suggestedName) {
  QFileDialog dialog(parent);
  dialog.setObjectName(save ? "saveFilePicker" : "openFilePicker");
  dialog.setWindowTitle(title);
  // AnyFile accepts a name that does not exist yet, which saving needs; opening insists on an
  // existing file.
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // The program asks about a file that exists, in its own words.
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  dialog.setSidebarUrls(PickerPlaces());
  // The first filter is the one in force when the dialog opens, so other files stay hidden until
  // the second is chosen.
  dialog.setNameFilters({QString::fromUtf16(UiText(kTextOrderFileFilter)) + " (*.txt)", "* (*)"});
  dialog.setDirectory(QDir::homePath());
  // The name is filled in after the directory is set, so it applies to the home folder; when
  // opening, suggestedName is not used.
  if (save) dialog.selectFile(suggestedName);
  if (dialog.exec() != QDialog::Accepted) return QString();
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.first();
}

}  // namespace qelvo_qt
