// The client area below the menu bar: its size is the window's client size,
// which it reports to the main window by a signal.
#pragma once
#include <QSize>
#include <QWidget>

namespace qelvo_qt {

class ClientArea : public QWidget {
  Q_OBJECT

 public:
  explicit ClientArea(QWidget* parent);

 signals:
  void resized(QSize size);

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace qelvo_qt
