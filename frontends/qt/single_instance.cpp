#include "frontends/qt/single_instance.h"

#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>

#include <memory>

#include "platform/name_codec.h"

namespace qelvo_qt {
namespace {
constexpr int kConnectMilliseconds = 2000;
// The request: this line, then the command-line text's bytes in base64 and a line feed.
const QByteArray kRequest = "raise\n";

// The command-line text of a whole request in buffer, or false while it is still coming.
bool TakeRequest(const QByteArray& buffer, std::u16string* commandLine) {
  const qsizetype start = buffer.indexOf(kRequest);
  if (start < 0) return false;
  const qsizetype textStart = start + kRequest.size();
  const qsizetype end = buffer.indexOf('\n', textStart);
  if (end < 0) return false;
  const QByteArray bytes = QByteArray::fromBase64(buffer.mid(textStart, end - textStart));
  *commandLine = DecodeName(bytes.toStdString());
  return true;
}

// $XDG_RUNTIME_DIR when it is a whole path to a folder of this user's that
// can hold a socket named base; "" otherwise.
QString RuntimeFolderFor(const QString& base) {
  const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) return "";
  const QFileInfo info(folder);
  if (!info.isDir() || !info.isWritable() || info.ownerId() != getuid()) return "";
  const QString path = QDir::cleanPath(folder) + "/" + base;
  if (static_cast<size_t>(QFile::encodeName(path).size()) >= sizeof(sockaddr_un::sun_path)) return "";
  return QDir::cleanPath(folder);
}

// Where the lock that orders two starts lies: beside the socket.
QString LockPath(const QString& name) {
  const QString folder = QDir::isAbsolutePath(name) ? QFileInfo(name).path() : QDir::tempPath();
  return QDir(folder).filePath(QFileInfo(name).fileName() + ".lock");
}
}  // namespace

QString InstanceNameFor(QString display) {
  if (display.isEmpty()) display = "none";
  for (QChar& c : display)
    if (!c.isLetterOrNumber() && c != '.' && c != '-' && c != '_') c = '_';
  const QString base = QString("qelvo-%1-%2").arg(getuid()).arg(display);
  const QString folder = RuntimeFolderFor(base);
  return folder.isEmpty() ? base : folder + "/" + base;
}

QString InstanceName() {
  const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
  return InstanceNameFor(!wayland.isEmpty() ? wayland : qEnvironmentVariable("DISPLAY"));
}

SingleInstance::SingleInstance(const QString& name, std::function<void(const std::u16string&)> onRequest)
    : name(name), onRequest(std::move(onRequest)) {}

SingleInstance::~SingleInstance() { delete server; }

bool SingleInstance::Claim(const std::u16string& commandLine) {
  // Two starts at the same moment: the lock lets one of them decide first.
  QLockFile lock(LockPath(name));
  lock.lock();

  QLocalSocket socket;
  socket.connectToServer(name);
  if (socket.waitForConnected(kConnectMilliseconds)) {
    socket.write(kRequest + QByteArray::fromStdString(EncodeName(commandLine)).toBase64() + "\n");
    socket.waitForBytesWritten(kConnectMilliseconds);
    socket.disconnectFromServer();
    return false;
  }

  QLocalServer::removeServer(name);  // left behind by a start that was killed: nothing listens
  server = new QLocalServer;
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(name)) return true;  // run alone all the same
  QObject::connect(server, &QLocalServer::newConnection, server, [this] {
    while (QLocalSocket* client = server->nextPendingConnection()) {
      QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      auto buffer = std::make_shared<QByteArray>();
      auto take = [this, client, buffer] {
        buffer->append(client->readAll());
        std::u16string text;
        if (!TakeRequest(*buffer, &text)) return;
        buffer->clear();
        if (onRequest) onRequest(text);
      };
      QObject::connect(client, &QLocalSocket::readyRead, client, take);
      if (client->bytesAvailable() > 0) take();
    }
  });
  return true;
}

}  // namespace qelvo_qt
