// The folder picker and the file picker, offering the drives and media.
#pragma once
#include <QString>
#include <QWidget>

namespace qelvo_qt {

// A folder chosen, or empty when cancelled. The title's first line names the
// dialog; the whole title stands above the folders.
QString PickFolder(QWidget* parent, const QString& title);
// A file's path, or empty when cancelled; save: a file to write (the caller
// asks about one that exists), else one that exists.
QString PickFile(QWidget* parent, const QString& title, bool save, const QString& suggestedName);

}  // namespace qelvo_qt
