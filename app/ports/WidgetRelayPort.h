// The relay question of the program: a send worker's question is handed to
// this object's (the user-interface) thread by a queued call, which opens
// the Error Sending dialog there; the worker waits on a future and looks at
// its cancel flag every 50 ms. When the flag is set the worker goes on with
// E_CANCELLED and the dialog is closed. Asked on its own thread, the dialog
// runs at once. Register it with SetAskRelayPort and keep it alive while
// workers may ask.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/seams/AskRelayPort.h"

namespace vantrel {

class CSendErrorDlg;

class CWidgetRelayPort : public QObject, public AskRelayPort {
    Q_OBJECT

public:
    // `dialogParent`: the window the dialog belongs to when the question
    // names none (null: the active window).
    explicit CWidgetRelayPort(QWidget* dialogParent = nullptr, QObject* parent = nullptr);

    RelayAnswer AskRelay(const RelayQuestion& question, const std::atomic<bool>* cancel) override;

    // Called with each dialog just after it is opened (tests answer it here).
    std::function<void(CSendErrorDlg&)> dialogOpened;

private:
    QWidget* ParentFor(const RelayQuestion& question) const;

    QPointer<QWidget> m_dialogParent;
};

}  // namespace vantrel
