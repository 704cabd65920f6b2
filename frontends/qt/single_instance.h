// One Qelvo per user and display: the first start listens on a local socket
// named after both; a later start asks it to come to the front, hands over
// its command-line text and ends.
#pragma once
#include <QLocalServer>
#include <QString>

#include <functional>
#include <string>

namespace qelvo_qt {

// "qelvo-UID-DISPLAY", from the user id and $WAYLAND_DISPLAY or $DISPLAY.
QString InstanceName();
QString InstanceNameFor(QString display);

class SingleInstance {
 public:
  // onRequest runs on the GUI thread when a later start asks for the
  // window, with that start's command-line text ("" for none).
  SingleInstance(const QString& name, std::function<void(const std::u16string&)> onRequest);
  ~SingleInstance();
  // True when this is the first instance (it now listens); false when a
  // first one runs and has been asked to come forward with commandLine.
  bool Claim(const std::u16string& commandLine = u"");

 private:
  QString name;
  std::function<void(const std::u16string&)> onRequest;
  QLocalServer* server = nullptr;
};

}  // namespace qelvo_qt
