// The Read view empty, with a good message, collapsed, with each receipt
// banner and with a To list that scrolls; Add To Address Book; the two save
// dialogs of the attachments.
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>

#include "app/message/MessageRecord.h"
#include "app/read/AddToAddressBookDlg.h"
#include "app/read/QelReadView.h"
#include "app/read/ReadSaveDialogs.h"
#include "app/shell/QelMainView.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

namespace {

// Shown makes a ReadFrame, fills a message record and passes it to the frame's read view through
// OnUpdate, so the read-view shots with a message differ only in the status type, arrived kind and
// To length they ask for. The frame is both the window and the host that receives the active
// view's menus. The empty shot uses the frame alone, with no update sent. The two save dialogs
// instead open on one temporary folder that AttachmentFolder fills on its first call.
class ReadFrame : public QMainWindow, public MainViewHost {
public:
    // The view class is registered before the main view is built, and the switch to kViewRead
    // comes before the view pointer is fetched. Shown calls through that pointer, so keep this
    // order.
    ReadFrame() {
        setWindowTitle(QStringLiteral("Vantrel"));
        QelReadView::Register();
        auto* main = new QelMainView(this, this);
        setCentralWidget(main);
        resize(820, 640);
        main->resize(820, 620);
        main->OnInitialUpdate();
        main->SwitchView(kViewRead);
        view = qobject_cast<QelReadView*>(main->View(kViewRead));
    }
    void SetActiveViewAndMenu(VantrelFormView*, const QList<QMenu*>& menus,
                              const QList<QAction*>&) override {
        // The old menus are taken off first, or a second call would add the new view's menus after
        // those of the last one.
        menuBar()->clear();
        for (QMenu* menu : menus)
            menuBar()->addMenu(menu);
    }
    QelReadView* view = nullptr;
};

std::unique_ptr<QWidget> Shown(int statusType, int kind = 0, int toLines = 1) {
    auto frame = std::make_unique<ReadFrame>();
    CMessageRecord record;
    record.m_from = "ann@example.org";
    record.m_ownAddress = "bob@example.org";
    record.m_to = "bob@example.org";
    // Gives four addresses for each line asked for: toLines 1 adds colleague1 to colleague3 after
    // bob, and toLines 6 adds 23 colleagues, 24 addresses in all.
    for (int i = 1; i < toLines * 4; ++i) {
        record.m_to += "; colleague" + std::to_string(i) + "@example.org";
    }
    record.m_cc = "cy@example.org; dee@example.org";
    record.m_publicSubject = "Quarterly figures <draft>";
    record.m_bodyRichText =
        "{\\rtf1\\ansi Dear Bob,\\par\\par the {\\b quarterly figures} are attached; the "
        "summary is on www.example.org.\\par\\par Ann}";
    for (const char* name : {"figures.xls", "notes.txt", "summary.pdf"}) {
        record.AddAttachment(name, nullptr, nullptr);
    }
    record.m_signatureStatusType = statusType;
    record.m_arrivedKind = kind;
    // Fixed times, not the clock, so the dates in the picture do not change from one run to the
    // next.
    record.m_authorizationTime = 1772600767;
    record.m_statusTime = 1772600767;
    // Set before the message is shown. It is a static setting and nothing here sets it back.
    VantrelFormView::SetAutoAddAddresses(false);
    frame->view->OnUpdate(kHintMessageShown, &record);
    return frame;
}

QString AttachmentFolder() {
    // Both save dialogs share this folder. Being static, it outlives the dialogs and is removed
    // when the program ends.
    static QTemporaryDir dir;
    static bool filled = false;
    if (!filled) {
        // Set before the files are written, so a write that fails is not tried again by the next
        // shot; a file that cannot be opened is just left out.
        filled = true;
        QDir().mkpath(dir.path() + QStringLiteral("/Received"));
        for (const char* name : {"figures.xls", "Minutes.txt"}) {
            QFile file(dir.path() + QLatin1Char('/') + QLatin1String(name));
            if (file.open(QIODevice::WriteOnly))
                file.write("sample");
        }
    }
    return dir.path();
}

}  // namespace

VANTREL_SCREENSHOT("read-view-empty", [] { return std::unique_ptr<QWidget>(new ReadFrame()); });
VANTREL_SCREENSHOT("read-view-good", [] { return Shown(8); });
VANTREL_SCREENSHOT("read-view-collapsed", [] { return Shown(2); });
VANTREL_SCREENSHOT("read-view-revoked", [] { return Shown(14); });
VANTREL_SCREENSHOT("read-view-certified-mail", [] { return Shown(8, 2); });
VANTREL_SCREENSHOT("read-view-return-receipt", [] { return Shown(6, 3); });
VANTREL_SCREENSHOT("read-view-certified-receipt", [] { return Shown(7, 4); });
VANTREL_SCREENSHOT("read-view-certified-copy", [] { return Shown(8, 5); });
VANTREL_SCREENSHOT("read-view-six-line-to", [] { return Shown(8, 0, 6); });
VANTREL_SCREENSHOT("add-to-address-book", [] {
    auto dialog = std::make_unique<CAddToAddressBookDlg>(nullptr, 1, true);
    dialog->m_alwaysPrompt = true;
    dialog->SetAddress(QStringLiteral("ann@example.org"));
    return dialog;
});
VANTREL_SCREENSHOT("read-save-selected", [] {
    auto dialog = std::make_unique<CReadSaveSelected>(nullptr, QStringLiteral("summary.pdf"));
    dialog->setDirectory(AttachmentFolder());
    return dialog;
});
VANTREL_SCREENSHOT("read-save-all", [] {
    auto dialog = std::make_unique<CReadSaveAll>(nullptr, 0, 269);
    dialog->setDirectory(AttachmentFolder());
    return dialog;
});
