/*
 * Runs the login dialog on this object's thread and brings the answer back to whichever thread
 * asked. A worker queues a call and blocks on a future, which is settled either by the dialog's
 * result or by the destruction of the dropped call.
 */
#include "security/ui/ProxyLoginPromptUi.h"

#include <QDialog>
#include <QThread>
#include <future>
#include <memory>

#include "security/ui/ProxyLoginDlg.h"

namespace vantrel {

CProxyLoginPromptUi::CProxyLoginPromptUi(QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_dialogParent(dialogParent) {}

// Leaves both arguments untouched unless the dialog is accepted.
bool CProxyLoginPromptUi::AskHere(std::string& user, std::string& password) {
    CProxyLoginDlg dialog(m_dialogParent);
    const int result = runDialog ? runDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    user = dialog.User();
    password = dialog.Password();
    return true;
}

bool CProxyLoginPromptUi::AskProxyLogin(std::string& user, std::string& password) {
    // Queueing to its own thread and then waiting would block the very event loop that has to run
    // the call.
    if (QThread::currentThread() == thread())
        return AskHere(user, password);
    // The answer is false when the queued call is dropped without running
    // (this object went away first), so the worker never waits forever.
    struct Answer {
        std::promise<bool> promise;
        bool given = false;
        void Give(bool ok) {
            // A promise takes one value only; the flag keeps the destructor from setting it again,
            // which would throw.
            given = true;
            promise.set_value(ok);
        }
        ~Answer() {
            if (!given)
                promise.set_value(false);
        }
    };
    auto answer = std::make_shared<Answer>();
    std::future<bool> answered = answer->promise.get_future();
    std::string typedUser, typedPassword;
    // Capturing the local strings by reference works because this function stays in get() until
    // the call has run or been destroyed.
    QMetaObject::invokeMethod(
        this,
        [this, answer, &typedUser, &typedPassword] {
            answer->Give(AskHere(typedUser, typedPassword));
        },
        Qt::QueuedConnection);
    // Drops the worker's own reference. If it were kept, a dropped call would not destroy the
    // Answer and get() would never return.
    answer.reset();
    if (!answered.get())
        return false;
    user = std::move(typedUser);
    password = std::move(typedPassword);
    return true;
}

}  // namespace vantrel
