// The playlist dialog: format, separator, #EXTINF lines, one list per folder.
#pragma once
#include <QWidget>

struct PlaylistForm;

namespace qelvo_qt {

// The dialog on form; true (OK) with the user's values in it.
bool RunPlaylistDialog(QWidget* parent, PlaylistForm* form);

}  // namespace qelvo_qt
