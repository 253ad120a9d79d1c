// The proxy login prompt of the user-interface thread. A worker's HTTP
// client that needs proxy credentials calls AskProxyLogin; the question is
// handed to this object's thread by a queued call and the worker waits for
// the answer. Called on its own thread, the dialog runs at once. Register it
// with SetProxyLoginPrompt and keep it alive while workers may ask.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "security/transport/ProxyLoginPrompt.h"

namespace vantrel {

class CProxyLoginDlg;

class CProxyLoginPromptUi : public QObject, public IProxyLoginPrompt {
    Q_OBJECT

public:
    explicit CProxyLoginPromptUi(QWidget* dialogParent = nullptr, QObject* parent = nullptr);

    bool AskProxyLogin(std::string& user, std::string& password) override;

    // How the dialog is run (modally by default); tests answer it here.
    std::function<int(CProxyLoginDlg&)> runDialog;

private:
    bool AskHere(std::string& user, std::string& password);

    QPointer<QWidget> m_dialogParent;
};

}  // namespace vantrel
