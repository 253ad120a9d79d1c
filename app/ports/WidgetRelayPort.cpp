/*
 * Asks whether a failed send should go by the relay, from whichever thread the sender runs on. On
 * the port's own thread the dialog runs directly; from another thread a queued call opens it, and
 * a shared promise carries the answer back to the waiting worker. A cancelled wait queues a second
 * call that withdraws the question.
 */
#include "app/ports/WidgetRelayPort.h"

#include <QApplication>
#include <QThread>
#include <future>
#include <memory>

#include "app/ports/SendErrorDlg.h"

namespace vantrel {
namespace {

QString Text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

RelayAnswer AnswerOf(int result) {
    return result == QDialog::Accepted ? RelayAnswer::kUseRelay : RelayAnswer::kKeepError;
}

// One question between the asking thread and the dialog. `settled` (touched
// on the user-interface thread only) says the answer was given or withdrawn.
struct PendingQuestion {
    std::promise<RelayAnswer> answer;
    bool settled = false;
    QPointer<CSendErrorDlg> dialog;
};

}  // namespace

CWidgetRelayPort::CWidgetRelayPort(QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_dialogParent(dialogParent) {}

QWidget* CWidgetRelayPort::ParentFor(const RelayQuestion& question) const {
    if (question.owner != nullptr)
        return static_cast<QWidget*>(question.owner);
    if (m_dialogParent)
        return m_dialogParent.data();
    return QApplication::activeWindow();
}

RelayAnswer CWidgetRelayPort::AskRelay(const RelayQuestion& question,
                                       const std::atomic<bool>* cancel) {
    if (QThread::currentThread() == thread()) {
        CSendErrorDlg dialog(ParentFor(question), Text(question.signature), Text(question.server),
                             Text(question.errorText));
        // With the hook set, the dialog does not block: the hook must answer it before returning,
        // or the result is still that of a refusal.
        if (dialogOpened) {
            dialog.open();
            dialogOpened(dialog);
            return AnswerOf(dialog.result());
        }
        return AnswerOf(dialog.exec());
    }

    // Shared by the worker, the queued calls and the finished handler, so the promise outlives a
    // worker that stops waiting.
    auto pending = std::make_shared<PendingQuestion>();
    std::future<RelayAnswer> answer = pending->answer.get_future();
    const bool queued = QMetaObject::invokeMethod(
        this,
        [this, pending, question] {
            if (pending->settled)
                return;  // withdrawn before it was shown
            auto* dialog = new CSendErrorDlg(ParentFor(question), Text(question.signature),
                                             Text(question.server), Text(question.errorText));
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setWindowModality(Qt::ApplicationModal);
            pending->dialog = dialog;
            connect(dialog, &QDialog::finished, this, [pending](int result) {
                if (pending->settled)
                    return;
                // Marked before the promise is filled, because a promise takes a value once.
                pending->settled = true;
                pending->answer.set_value(AnswerOf(result));
            });
            dialog->open();
            if (dialogOpened)
                dialogOpened(*dialog);
        },
        Qt::QueuedConnection);
    // No dialog will come, so waiting would not end.
    if (!queued)
        return RelayAnswer::kKeepError;

    const RelayAnswer result = WaitForAnswer(answer, cancel);
    if (result == RelayAnswer::kCancelled) {
        QMetaObject::invokeMethod(
            this,
            [pending] {
                if (pending->settled)
                    return;
                // Set before reject(), which emits finished at once; the handler then sees a
                // settled question and leaves the promise alone.
                pending->settled = true;
                if (pending->dialog)
                    pending->dialog->reject();
            },
            Qt::QueuedConnection);
    }
    return result;
}

}  // namespace vantrel
