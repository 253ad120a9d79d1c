/*
 * Puts up a modeless wait box, either until Close or for a fixed time during which events keep
 * running.
 */
#include "app/ports/WidgetWaitBox.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include "foundation/ui/messagebox/WaitMessageBox.h"

namespace vantrel {

CWidgetWaitBox::~CWidgetWaitBox() {
    Close();
}

void CWidgetWaitBox::Open(NoticeOwner owner, const std::string& caption, const std::string& text) {
    // One box at a time: a second Open replaces the first.
    Close();
    QWidget* parent =
        owner != nullptr ? static_cast<QWidget*>(owner) : QApplication::activeWindow();
    m_box = new CWaitMessageBox(parent);
    m_box->Create(QString::fromStdString(text), QString::fromStdString(caption));
    // Painted before the step that it announces blocks the thread.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CWidgetWaitBox::Close() {
    // The QPointer becomes null on deletion, so a repeated Close does nothing.
    if (m_box)
        delete m_box.data();
}

void CWidgetWaitBox::ShowFor(NoticeOwner owner, const std::string& caption, const std::string& text,
                             int milliseconds) {
    Open(owner, caption, text);
    QEventLoop wait;
    QTimer::singleShot(milliseconds, &wait, &QEventLoop::quit);
    // Clicks and keys are held back until this local loop ends.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    Close();
}

}  // namespace vantrel
