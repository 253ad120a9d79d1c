#include "security/ui/ProxyLoginPromptUi.h"

#include <QDialog>
#include <QThread>
#include <future>

#include "security/ui/ProxyLoginDlg.h"

namespace vantrel {

CProxyLoginPromptUi::CProxyLoginPromptUi(QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_dialogParent(dialogParent) {}

bool CProxyLoginPromptUi::AskHere(std::string& user, std::string& password) {
    CProxyLoginDlg dialog(m_dialogParent);
    const int result = runDialog ? runDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return false;
    user = dialog.User();
    password = dialog.Password();
    return true;
}

bool CProxyLoginPromptUi::AskProxyLogin(std::string& user, std::string& password) {
    if (QThread::currentThread() == thread()) return AskHere(user, password);
    std::promise<bool> answered;
    std::future<bool> answer = answered.get_future();
    std::string typedUser, typedPassword;
    const bool queued = QMetaObject::invokeMethod(
        this,
        [&] { answered.set_value(AskHere(typedUser, typedPassword)); },
        Qt::QueuedConnection);
    if (!queued || !answer.get()) return false;
    user = std::move(typedUser);
    password = std::move(typedPassword);
    return true;
}

}  // namespace vantrel
