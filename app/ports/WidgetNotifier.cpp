/*
 * Shows the model's notices as modal icon message boxes and turns the pressed button into the
 * notice's answer; it also lets waiting events run during long calls.
 */
#include "app/ports/WidgetNotifier.h"

#include <QApplication>
#include <QWidget>

#include "foundation/ui/messagebox/IconMessageBox.h"

namespace vantrel {

unsigned CWidgetNotifier::Show(const Notice& notice) {
    QWidget* parent = static_cast<QWidget*>(notice.owner);
    if (parent == nullptr) {
        parent = QApplication::activeWindow();
    }
    // A question ignores the notice's own buttons and shows Yes and No.
    const unsigned buttons = notice.kind == NoticeKind::Question
                                 ? (kMessageButtonYes | kMessageButtonNo)
                                 : notice.buttons;
    const uint32_t icon = notice.iconBitmap != 0 ? notice.iconBitmap : kMessageIcon;
    CIconMessageBox box(parent, icon);
    const unsigned iconFlags = notice.iconFlags != 0                 ? notice.iconFlags
                               : notice.kind == NoticeKind::Question ? kNoticeIconQuestion
                                                                     : 0;
    if (iconFlags != 0) {
        box.SetIcon(StandardMessageIcon(iconFlags));
    }
    const int pressed = box.Show(QString::fromStdString(notice.text),
                                 QString::fromStdString(notice.caption), buttons, kNoDefaultButton);
    // A result of zero or less names no button, so the caller gets the answer it chose beforehand.
    return pressed > 0 ? static_cast<unsigned>(pressed) : notice.fallback;
}

// Both arguments are ignored. User input is delivered too, so handlers can run before the caller
// continues.
void CWidgetNotifier::PumpEvents(NoticeOwner, int) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace vantrel
