// The Compose view empty, with a filled message and with a reply; its
// dialogs Edit Email ID and Attach File List.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTextCursor>

#include "app/message/MessageRecord.h"
#include "app/read/rules/ReadCommands.h"
#include "app/shell/QelMainView.h"
#include "compose/view/AttachFileList.h"
#include "compose/view/ComposeBody.h"
#include "compose/view/EmailIdDlg.h"
#include "compose/view/QelComposeView.h"
#include "compose/view/RecipientEdit.h"
#include "security/keystore/AddressFiles.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

namespace {

// Shows the Compose view inside a real main window, and its dialogs on their own. ComposeFrame
// hosts a QelMainView, switches it to the compose view and keeps a pointer to that view. The
// callbacks build a message record, load it through the pointer and return the frame, which owns
// all its widgets. The dialogs read files that their callbacks write first.
class ComposeFrame : public QMainWindow, public MainViewHost {
public:
    // Registration comes first and the view is fetched last, after the switch to it. The callbacks
    // that load a record use `view` unchecked, so they depend on the cast succeeding.
    ComposeFrame() {
        setWindowTitle(QStringLiteral("Vantrel"));
        QelComposeView::Register();
        auto* main = new QelMainView(this, this);
        setCentralWidget(main);
        resize(820, 640);
        main->resize(820, 620);
        main->OnInitialUpdate();
        main->SwitchView(kViewCompose);
        view = qobject_cast<QelComposeView*>(main->View(kViewCompose));
    }
    void SetActiveViewAndMenu(VantrelFormView*, const QList<QMenu*>& menus,
                              const QList<QAction*>&) override {
        // Empties the bar so that it holds just the menus of the view now active.
        menuBar()->clear();
        for (QMenu* menu : menus)
            menuBar()->addMenu(menu);
    }
    QelComposeView* view = nullptr;
};

}  // namespace

VANTREL_SCREENSHOT("compose-view-empty",
                   [] { return std::unique_ptr<QWidget>(new ComposeFrame()); });

VANTREL_SCREENSHOT("compose-view-filled", [] {
    auto frame = std::make_unique<ComposeFrame>();
    // A local that ends with this callback, while the frame is handed on; the view is given its
    // address only for the load.
    CMessageRecord record;
    // Long enough to wrap: To grows to show every line.
    record.m_to =
        "bob@example.org; cy.jones@example.org; dee@example.org; the-board@example.org; "
        "eve.martin@example.org; frank@example.org; gina.lopez@example.org; "
        "harbour-office@example.org; ian@example.org";
    record.m_cc = "finance@example.org";
    record.m_publicSubject = "Quarterly figures and the board pack";
    record.m_bodyRichText =
        "{\\rtf1\\ansi Dear Bob,\\par\\par the {\\b quarterly figures} are attached; the "
        "summary is on www.example.org.\\par\\par Ann}";
    record.AddAttachment("/home/ann/Documents/figures-2026-q1.xls", nullptr, nullptr);
    record.AddAttachment("/home/ann/Documents/board-pack.pdf", nullptr, nullptr);
    record.AddAttachment("/home/ann/notes.txt", nullptr, nullptr);
    frame->view->LoadRecord(&record);
    frame->view->ToggleEmailIdPicture(-1);
    return std::unique_ptr<QWidget>(std::move(frame));
});

VANTREL_SCREENSHOT("compose-view-reply", [] {
    auto frame = std::make_unique<ComposeFrame>();
    // The message as Bob received it from Ann. CreateReply derives the reply from it, and only the
    // reply is loaded into the view.
    CMessageRecord shown;
    shown.m_from = "ann@example.org";
    shown.m_ownAddress = "bob@example.org";
    shown.m_to = "bob@example.org";
    shown.m_cc = "cy@example.org";
    shown.m_publicSubject = "Quarterly figures";
    shown.m_bodyRichText =
        "{\\rtf1\\ansi Dear Bob,\\par\\par the {\\b quarterly figures} are attached.\\par\\par "
        "Ann}";
    // A constant instead of the current time keeps the picture the same on every run.
    shown.m_authorizationTime = 1772600767;
    auto reply = CreateReply(shown, ReplyKind::Reply, {"figures.xls", "notes.txt"}, false, {});
    frame->view->LoadRecord(reply.get());
    return std::unique_ptr<QWidget>(std::move(frame));
});

// The body's context menu after a right click on a misspelt word: the
// engine's suggestions first. The menu is drawn inside the window, where
// the click put it, so that one picture holds both.
VANTREL_SCREENSHOT("compose-body-context-menu", [] {
    auto frame = std::make_unique<ComposeFrame>();
    CMessageRecord record;
    record.m_to = "bob@example.org";
    record.m_publicSubject = "Quarterly figures";
    record.m_bodyText = "Dear Bob,\r\n\r\nI hope you recieve the figures before Friday.\r\n\r\nAnn";
    frame->view->LoadRecord(&record);
    // Positions in the body are asked for below, and they are right only after the window has been
    // laid out. Showing it and letting the pending events run brings that about.
    frame->show();
    QCoreApplication::processEvents();
    CComposeBody* body = frame->view->Body();
    const int word = static_cast<int>(body->toPlainText().indexOf(QStringLiteral("recieve")));
    QTextCursor at(body->document());
    // Moves from the first letter to a place inside the word: if it starts at 22, the cursor
    // stands at 25, between "rec" and "ieve". The click then clearly falls on this word.
    at.setPosition(word + 3);
    const QPoint click = body->cursorRect(at).center();
    QMenu* menu = body->CreateContextMenu(click);
    // A menu is normally a popup window of its own. As a child of the frame with plain widget
    // flags it becomes part of the frame's picture, and the frame deletes it.
    menu->setParent(frame.get());
    menu->setWindowFlags(Qt::Widget);
    menu->adjustSize();
    // The click is in the coordinates of the body's viewport, while move expects those of the
    // parent, now the frame; mapTo converts between them.
    menu->move(body->viewport()->mapTo(frame.get(), click));
    // Has to follow setParent and setWindowFlags, as both hide the widget.
    menu->show();
    menu->raise();
    // Hides only the frame. The menu was shown explicitly, so it appears again with the frame when
    // that is next shown.
    frame->hide();
    return std::unique_ptr<QWidget>(std::move(frame));
});

VANTREL_SCREENSHOT("compose-edit-email-id", [] {
    (void)WriteEmailIdFile("ann.smith@example.org",
                           "\n\nAnn Smith\nSales Director, Example Ltd.\n+44 20 7946 0000");
    auto dlg = std::make_unique<CEmailIdDlg>(nullptr);
    // The same address the file above was written for; the file has to exist before the dialog
    // looks the address up.
    dlg->SetAddress(QStringLiteral("ann.smith@example.org"));
    return std::unique_ptr<QWidget>(std::move(dlg));
});

VANTREL_SCREENSHOT("compose-attach-file-list", [] {
    const QString folder = QDir::tempPath() + QStringLiteral("/vantrel-shot-lists");
    QDir().mkpath(folder);
    for (const char* name : {"march-send.txt", "board-pack.txt", "notes.txt"}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        (void)file.open(QIODevice::WriteOnly);
        // Every list file holds one path on one line. The files are written before the dialog is
        // pointed at the folder.
        file.write("/home/ann/report.pdf\n");
    }
    auto dlg = std::make_unique<CAttachFileList>(nullptr);
    dlg->setDirectory(folder);
    return std::unique_ptr<QWidget>(std::move(dlg));
});
