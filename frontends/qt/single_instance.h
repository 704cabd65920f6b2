// One Qelvo per user and display: the first start listens on a local socket
// named after both, in $XDG_RUNTIME_DIR (else in the temporary folder); a
// later start asks it to come to the front, hands over its command-line text
// and ends. A socket that nothing listens on (its program was killed) is
// taken over.
#pragma once
#include <QLocalServer>
#include <QString>

#include <functional>
#include <string>

namespace qelvo_qt {

// "$XDG_RUNTIME_DIR/qelvo-UID-DISPLAY", from the user id and $WAYLAND_DISPLAY
// or $DISPLAY; the bare "qelvo-UID-DISPLAY" (a socket in the temporary
// folder, as QLocalServer places one) when $XDG_RUNTIME_DIR is not set, is
// not a folder of ours or would make too long a socket path.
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
