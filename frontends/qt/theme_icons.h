// The theme's icons of a folder and of a file, for the tree and the list.
#pragma once
#include <QIcon>

namespace qelvo_qt {

const QIcon& FolderIcon();
const QIcon& FileIcon();

}  // namespace qelvo_qt
