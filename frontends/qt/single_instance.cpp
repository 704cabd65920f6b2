#include "frontends/qt/single_instance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalSocket>
#include <QLockFile>

namespace qelvo_qt {
namespace {
constexpr int kConnectMilliseconds = 2000;
const QByteArray kRequest = "raise\n";
}  // namespace

QString InstanceName() {
  const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
  return InstanceNameFor(!wayland.isEmpty() ? wayland : qEnvironmentVariable("DISPLAY"));
}

QString InstanceNameFor(QString display) {
  if (display.isEmpty()) display = "none";
  for (QChar& c : display)
    if (!c.isLetterOrNumber() && c != '.' && c != '-' && c != '_') c = '_';
  return QString("qelvo-%1-%2").arg(getuid()).arg(display);
}

SingleInstance::SingleInstance(const QString& name, std::function<void()> onRequest)
    : name(name), onRequest(std::move(onRequest)) {}

SingleInstance::~SingleInstance() { delete server; }

bool SingleInstance::Claim() {
  // Two starts at the same moment: the lock lets one of them decide first.
  QLockFile lock(QDir(QDir::tempPath()).filePath(name + ".lock"));
  lock.lock();

  QLocalSocket socket;
  socket.connectToServer(name);
  if (socket.waitForConnected(kConnectMilliseconds)) {
    socket.write(kRequest);
    socket.waitForBytesWritten(kConnectMilliseconds);
    socket.disconnectFromServer();
    return false;
  }

  QLocalServer::removeServer(name);  // left behind by a start that did not end well
  server = new QLocalServer;
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(name)) return true;  // run alone all the same
  QObject::connect(server, &QLocalServer::newConnection, server, [this] {
    while (QLocalSocket* client = server->nextPendingConnection()) {
      QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      auto take = [this, client] {
        if (client->readAll().contains(kRequest) && onRequest) onRequest();
      };
      QObject::connect(client, &QLocalSocket::readyRead, client, take);
      if (client->bytesAvailable() > 0) take();
    }
  });
  return true;
}

}  // namespace qelvo_qt
