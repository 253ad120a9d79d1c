// The Drafts view with rows: an encrypted and an unencrypted draft, with and
// without attachments, one of them selected.
#include <QMainWindow>
#include <QMenuBar>

#include "app/drafts/DraftRows.h"
#include "app/message/MessageRecord.h"
#include "app/shell/QelMainView.h"
#include "compose/drafts/DraftMgrList.h"
#include "compose/drafts/QelDraftView.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

namespace {

// Shows the Drafts view in a main window with four sample drafts. DraftsFrame registers the view,
// switches to it and keeps a pointer to it. WithRows then sends each draft through the view's own
// update call, selects a row and refreshes the commands. The registration outlives the
// constructor, so the destructor takes it back.
class DraftsFrame : public QMainWindow, public MainViewHost {
public:
    DraftsFrame() {
        setWindowTitle(QStringLiteral("Vantrel"));
        QelDraftView::Register(nullptr);
        auto* main = new QelMainView(this, this);
        setCentralWidget(main);
        resize(820, 560);
        main->resize(820, 540);
        main->OnInitialUpdate();
        main->SwitchView(kViewDrafts);
        view = qobject_cast<QelDraftView*>(main->View(kViewDrafts));
    }
    // Puts null in place of what the constructor registered for the drafts view, so that the
    // registration does not remain after this frame.
    ~DraftsFrame() override { RegisterMailView(kViewDrafts, nullptr); }
    void SetActiveViewAndMenu(VantrelFormView*, const QList<QMenu*>& menus,
                              const QList<QAction*>&) override {
        menuBar()->clear();
        for (QMenu* menu : menus)
            menuBar()->addMenu(menu);
    }
    QelDraftView* view = nullptr;
};

void AddDraft(QelDraftView* view, const char* to, const char* subject, uint32_t saved,
              bool encrypted, int attachments) {
    auto record = std::make_unique<CMessageRecord>();
    record->m_to = to;
    record->m_from = "ann@example.org";
    record->m_publicSubject = subject;
    record->m_savedTime = saved;
    record->SetDraftEncrypted(encrypted);
    for (int i = 0; i < attachments; ++i) {
        // Numbers the names from 1, so two attachments are file1.pdf and file2.pdf. The temporary
        // string lives until the call ends, long enough for c_str().
        record->AddAttachment(("file" + std::to_string(i + 1) + ".pdf").c_str(), nullptr, nullptr);
    }
    // Passes the address of the unique_ptr, not of the record, so the receiver can move the record
    // out. If it does not, the record is deleted when this function returns.
    view->OnUpdate(kHintDraftStored, &record);
}

std::unique_ptr<QWidget> WithRows() {
    auto frame = std::make_unique<DraftsFrame>();
    QelDraftView* view = frame->view;
    AddDraft(view, "bob@example.org", "Quarterly figures", 1798113600, true, 2);
    AddDraft(view, "cy@example.org; dee@example.org", "Lunch on Friday", 1799150400, false, 0);
    AddDraft(view, "legal@example.org", "Signed contract, final version", 1769947200, true, 0);
    AddDraft(view, "eve@example.org", "Holiday photos", 1772600767, false, 3);
    // The saved times do not run in the order of the calls, so which draft is in row 1 depends on
    // how the list orders its rows.
    view->List()->SelectRow(1);
    view->List()->setFocus();
    view->UpdateCommands();
    return frame;
}

VANTREL_SCREENSHOT("drafts-view-rows", WithRows);

}  // namespace
