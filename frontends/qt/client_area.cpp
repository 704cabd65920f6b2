// The client area's resizing.
#include "frontends/qt/client_area.h"

#include "frontends/qt/gui_thread.h"

namespace qelvo_qt {

// Each resize lets the base widget finish, notes a GUI change and then emits the new size.
ClientArea::ClientArea(QWidget* parent) : QWidget(parent) { setObjectName("clientArea"); }

void ClientArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  NoteGuiChange();
  emit resized(size());
}

}  // namespace qelvo_qt
