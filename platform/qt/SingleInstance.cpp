/*
 * Lets one process hold a lock file and answer one-line requests on a local socket, which other
 * processes send through SendRequest. Claim must succeed before Listen, which checks m_primary;
 * Release undoes both. A connection passes from OnConnection to OnReadable, which replies, hangs
 * up and queues the matching signal. The answering side depends on a running event loop, while the
 * sending side blocks in its waits.
 */
#include "platform/qt/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>
#include <functional>

#include "platform/XdgFolders.h"

namespace vantrel {
namespace {

// A request line longer than this is refused (a path is far shorter).
constexpr qint64 kMaxRequest = 16 * 1024;

// Empty when there is no settings folder; Claim and SendRequest then return false.
QString InstanceFile(const char* name) {
    const std::filesystem::path folder = platform::VantrelConfigFolder();
    if (folder.empty()) {
        return {};
    }
    return QString::fromStdString((folder / name).string());
}

}  // namespace

CSingleInstance::CSingleInstance(QObject* parent) : QObject(parent) {}

CSingleInstance::~CSingleInstance() {
    Release();
}

QString CSingleInstance::LockFilePath() {
    return InstanceFile("instance.lock");
}
QString CSingleInstance::ServerPath() {
    return InstanceFile("instance.sock");
}

bool CSingleInstance::Claim() {
    const QString path = LockFilePath();
    if (path.isEmpty()) {
        return false;
    }
    m_lock = std::make_unique<QLockFile>(path);
    // Only a lock whose process is gone is stale, however old it is.
    m_lock->setStaleLockTime(0);
    m_primary = m_lock->tryLock(0);
    // m_lock is kept only while the lock is held, so Release has nothing to unlock after a failed
    // claim.
    if (!m_primary) {
        m_lock.reset();
    }
    return m_primary;
}

bool CSingleInstance::Listen() {
    if (!m_primary) {
        return false;
    }
    if (m_server != nullptr) {
        return true;
    }
    const QString path = ServerPath();
    // We hold the lock, so a socket file left there belongs to a run that
    // ended without closing it.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    // Must be set before listen(), which creates the socket with these access rights.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &CSingleInstance::OnConnection);
    return true;
}

void CSingleInstance::Release() {
    // The socket goes before the lock: once the lock is free, another process may create its own
    // socket at the same path, and closing ours later could remove it.
    if (m_server != nullptr) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
    m_primary = false;
}

void CSingleInstance::OnConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // deleteLater, because the socket is still emitting its own signal at this point.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadable(socket); });
        // Data that came in before the connect above may give no further readyRead, so it is
        // handled here.
        if (socket->bytesAvailable() > 0) {
            OnReadable(socket);
        }
    }
}

void CSingleInstance::OnReadable(QLocalSocket* socket) {
    // An incomplete line waits for the next readyRead, unless more than 16384 bytes have gathered
    // without a line end.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequest) {
            socket->abort();
        }
        return;
    }
    // Only the line's end is cut: a path may end in blanks.
    QByteArray bytes = socket->readLine(kMaxRequest);
    if (bytes.endsWith('\n')) {
        bytes.chop(1);
    }
    const QString line = QString::fromUtf8(bytes);
    // Drops the readyRead connection, so later data cannot start a second request. The deleteLater
    // connection has the socket as its receiver and stays.
    socket->disconnect(this);
    bool known = true;
    std::function<void()> work;
    if (line.startsWith(QLatin1String("open\t"))) {
        // "open\t" is 5 characters long, so "open\t/a/b" gives "/a/b".
        const QString path = line.mid(5);
        work = [this, path] { emit openRequested(path); };
    } else if (line == QLatin1String("raise")) {
        work = [this] { emit raiseRequested(); };
    } else if (line == QLatin1String("key-created")) {
        work = [this] { emit keyCreated(); };
    } else {
        known = false;
    }
    socket->write(known ? "ok\n" : "unknown\n");
    socket->flush();
    socket->disconnectFromServer();
    if (work) {
        // With `this` as context, Qt drops the queued call if the object is destroyed first.
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
    }
}

bool CSingleInstance::SendRequest(const QString& request, int timeoutMs) {
    const QString path = ServerPath();
    // A line break inside the request would end it early on the other side.
    if (path.isEmpty() || request.contains(QLatin1Char('\n'))) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    socket.write(request.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs)) {
        return false;
    }
    // The answer may arrive in pieces; the wait also fails when the other side hangs up without a
    // full line.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs)) {
            return false;
        }
    }
    return socket.readLine().trimmed() == "ok";
}

bool CSingleInstance::SendOpen(const QString& path, int timeoutMs) {
    // Made absolute here because the receiving process may have another current folder. An empty
    // path only raises the running instance.
    const QString absolute = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    if (absolute.isEmpty()) {
        return SendRequest(QStringLiteral("raise"), timeoutMs);
    }
    return SendRequest(QStringLiteral("open\t") + absolute, timeoutMs);
}

bool CSingleInstance::SendKeyCreated(int timeoutMs) {
    return SendRequest(QStringLiteral("key-created"), timeoutMs);
}

}  // namespace vantrel
