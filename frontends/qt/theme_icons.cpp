// The folder and file icons, asked of the theme once.
#include "frontends/qt/theme_icons.h"

#include <QFileIconProvider>

namespace qelvo_qt {

const QIcon& FolderIcon() {
  static const QIcon icon = QFileIconProvider().icon(QAbstractFileIconProvider::Folder);
  return icon;
}

const QIcon& FileIcon() {
  static const QIcon icon = QFileIconProvider().icon(QAbstractFileIconProvider::File);
  return icon;
}

}  // namespace qelvo_qt
