// The one running instance of the user's program: a lock file held for the
// process's life, and a local socket on which other processes of the same
// user reach it. Both live in the user's private settings folder (0700).
//
// Requests are one line: "open\t<absolute path>", "raise" or "key-created".
// The running instance answers "ok" at once and only then carries the request
// out (queued on its event loop), so the asking process never waits for an
// open, a wizard or a dialog.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace vantrel {

class CSingleInstance : public QObject {
    Q_OBJECT

public:
    explicit CSingleInstance(QObject* parent = nullptr);
    ~CSingleInstance() override;

    static QString LockFilePath();
    static QString ServerPath();

    // Takes the lock without waiting; false when another live process
    // holds it. A lock left by a process that is gone is taken over.
    bool Claim();
    bool IsPrimary() const { return m_primary; }
    // Starts answering requests; false when the socket cannot be made.
    bool Listen();
    // Stops answering and gives the lock up.
    void Release();

    // Sends one request to the running instance and waits at most
    // `timeoutMs` for its answer; false when none answers (no instance, or
    // one still starting up without its channel).
    static bool SendRequest(const QString& request, int timeoutMs = 5000);
    static bool SendOpen(const QString& path, int timeoutMs = 5000);
    static bool SendKeyCreated(int timeoutMs = 5000);

signals:
    void openRequested(const QString& path);
    void raiseRequested();
    void keyCreated();

private:
    void OnConnection();
    void OnReadable(QLocalSocket* socket);

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_primary = false;
};

}  // namespace vantrel
