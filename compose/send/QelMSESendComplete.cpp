/*
 * Shows how a send ended and reports the user's choice about unsent messages to the frame.
 * CreateControls builds the status list, the two draft boxes, the error label and the OK button,
 * with the draft controls hidden. Start then sets the step up for one result, and Layout stacks
 * the rows upwards from OK and gives the list what is left. OnOK reads the boxes, while OnCancel
 * ignores them.
 */
#include "compose/send/QelMSESendComplete.h"

#include "compose/send/SendStepControls.h"
#include "compose/send/rules/SendWizardMessages.h"
#include "foundation/StringIds.h"
#include "foundation/ui/layout/ControlId.h"
#include "platform/qt/WindowMessages.h"
#include "platform/strings/StringTable.h"

namespace vantrel {

namespace {

constexpr int kMargin = 22;

QString Text(uint32_t id) {
    return QString::fromStdString(std::string(LoadStringText(id)));
}

}  // namespace

QelMSESendComplete::QelMSESendComplete(QWidget* frame)
    : QMSElement(frame, kSendCompleteTemplate, 540, 325, kStrCompletionTab, kStrSummaryTab) {
    Tab()->SetCaptions(Text(kStrCompletionTab), Text(kStrSummaryTab));
}

void QelMSESendComplete::CreateControls() {
    m_list = new SendCompletionStatusList(this);
    m_list->InitColumns(3, 2);
    m_label = MakeStepLabel(this, 1214, QStringLiteral("For messages not sent, you can:"));
    m_unencrypted =
        MakeStepCheck(this, kDraftUnencryptedId, QStringLiteral("Save as draft - &unencrypted"));
    m_encrypted =
        MakeStepCheck(this, kDraftEncryptedId, QStringLiteral("Save as draft - &encrypted"));
    // At most one choice.
    connect(m_encrypted, &QCheckBox::clicked, this, [this] {
        // clicked comes from the user and not from setChecked, so clearing the other box doesn't
        // set off its handler. Clicking a ticked box clears it, which leaves no choice.
        if (m_encrypted->isChecked())
            m_unencrypted->setChecked(false);
    });
    connect(m_unencrypted, &QCheckBox::clicked, this, [this] {
        if (m_unencrypted->isChecked())
            m_encrypted->setChecked(false);
    });
    m_saveError = new CMarkupLabel(this);
    SetControlId(m_saveError, kDraftSaveErrorId);
    m_saveError->hide();
    AddStepButton(1, QStringLiteral("OK"));
    for (QWidget* w : {static_cast<QWidget*>(m_label), static_cast<QWidget*>(m_unencrypted),
                       static_cast<QWidget*>(m_encrypted)}) {
        w->hide();
    }
    Layout();
}

// Returns early until CreateControls has made the list, so an early resize does nothing. Rows are
// then placed from the bottom: with OK at 275, a line of 20 and a label 16 high, the boxes go to
// 250 and 225 and the label to 204. The list is 172 high above them, or 243 when no drafts are
// offered.
void QelMSESendComplete::Layout() {
    if (m_list == nullptr) {
        return;
    }
    const int right = width() - kMargin;
    QWidget* ok = Button(1);
    const int okTop = ok != nullptr ? ok->y() : height() - 50;
    const int line = QFontMetrics(m_unencrypted->font()).height() + 6;
    const int encryptedTop = okTop - 5 - line;
    const int unencryptedTop = encryptedTop - 5 - line;
    m_label->adjustSize();
    const int labelTop = unencryptedTop - 5 - m_label->height();
    m_encrypted->setGeometry(kMargin, encryptedTop,
                             std::min(m_encrypted->sizeHint().width(), right - kMargin), line);
    m_unencrypted->setGeometry(kMargin, unencryptedTop,
                               std::min(m_unencrypted->sizeHint().width(), right - kMargin), line);
    m_label->move(kMargin, labelTop);
    int listBottom = labelTop;
    // isHidden tells whether the label itself was hidden, so the answer holds even while the whole
    // page is not on screen.
    if (!m_saveError->isHidden()) {
        m_saveError->SetWrapWidth(right - kMargin);
        listBottom = labelTop - 5 - m_saveError->height();
        m_saveError->move(kMargin, listBottom);
    }
    m_shortHeight = listBottom - 10 - kMargin;
    const int fullHeight = okTop - 10 - kMargin;
    m_list->setGeometry(kMargin, kMargin, right - kMargin,
                        m_offerDrafts ? m_shortHeight : fullHeight);
}

void QelMSESendComplete::OnResize(int cx, int cy) {
    QMSElement::OnResize(cx, cy);
    Layout();
}

// The label must be shown before Layout runs, since Layout makes room for it only when it isn't
// hidden.
void QelMSESendComplete::ShowDraftSaveFailed(const QString& markup) {
    m_saveError->SetText(markup);
    m_saveError->show();
    Layout();
    if (QWidget* ok = Button(1)) {
        ok->setFocus();
    }
}

void QelMSESendComplete::Start(bool offerDrafts) {
    // Set before Layout, which picks the list's height by it.
    m_offerDrafts = offerDrafts;
    m_saveError->hide();
    // The list was sized while its page was hidden: the recipient column
    // takes the width once it shows.
    PostWindowMessage(m_list, WM_LIST_DEFERRED, 0, 0);
    // Clears ticks left from an earlier run; otherwise OnOK could report a draft choice while the
    // boxes are hidden.
    m_unencrypted->setChecked(false);
    m_encrypted->setChecked(false);
    for (QWidget* w : {static_cast<QWidget*>(m_label), static_cast<QWidget*>(m_unencrypted),
                       static_cast<QWidget*>(m_encrypted)}) {
        w->setVisible(offerDrafts);
    }
    Layout();
    if (QWidget* ok = Button(1)) {
        ok->setFocus();
    }
}

void QelMSESendComplete::OnOK() {
    const uint32_t choice = m_unencrypted->isChecked() ? kCompleteUnencryptedDraft
                            : m_encrypted->isChecked() ? kCompleteEncryptedDraft
                                                       : kCompleteNoDraft;
    SendWindowMessage(Frame(), WM_SEND_COMPLETE_CLOSED, kSendStepContinue, choice);
}

void QelMSESendComplete::OnCancel() {
    SendWindowMessage(Frame(), WM_SEND_COMPLETE_CLOSED, kSendStepCancelled, 0);
}

}  // namespace vantrel
