// The menu bar's arrow keys past the spacers.
#include "frontends/qt/menu_bar.h"

#include <QAction>
#include <QKeyEvent>

#include "app/command_table.h"

namespace qelvo_qt {

MenuBar::MenuBar(QWidget* parent) : QMenuBar(parent) { setObjectName("menuBar"); }

void MenuBar::keyPressEvent(QKeyEvent* event) {
  QMenuBar::keyPressEvent(event);
  if (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right) return;
  // A spacer reached moves on, as far as the bar has items.
  for (int more = 0; more < actions().size(); ++more) {
    const QAction* reached = activeAction();
    if (reached == nullptr) return;
    const int command = reached->data().toInt();
    if (command != kCommandSpacer && command != kCommandSpacerNarrow) return;
    QMenuBar::keyPressEvent(event);
  }
}

}  // namespace qelvo_qt
