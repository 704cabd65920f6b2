// The main window's menu bar: its blank spacer items are no stops for the arrow keys.
#pragma once
#include <QMenuBar>

namespace qelvo_qt {

class MenuBar : public QMenuBar {
 public:
  explicit MenuBar(QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace qelvo_qt
