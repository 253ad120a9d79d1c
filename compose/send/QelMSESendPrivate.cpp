/*
 * Lists the recipients the rules name, offers the SafeHandoff choices for them and reports one
 * answer to the frame. Activate asks the rules first, fills the controls from their choices and
 * then either waits for the user or answers OK by itself. OnOK and OnCancel share m_done, so
 * whichever comes first posts the answer and later calls do nothing.
 */
#include "compose/send/QelMSESendPrivate.h"

#include <QKeyEvent>
#include <QSignalBlocker>

#include "compose/send/rules/SendOptionsRules.h"
#include "compose/send/rules/SendWizardMessages.h"
#include "foundation/StringIds.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/qt/WindowMessages.h"
#include "platform/strings/StringTable.h"

namespace vantrel {

namespace {

constexpr int kMargin = 22;
constexpr ControlTableEntry kToolTips[] = {
    {kHandoffListId, kStrDeliveryHelpTip, 0, 0, 0, 0, 0, 0},
    {kHandoffAnonymousId, kStrDeliveryHelpTip, 0, 0, 0, 0, 0, 0},
};

QString Text(uint32_t id) {
    return QString::fromStdString(std::string(LoadStringText(id)));
}

}  // namespace

QelMSESendPrivate::QelMSESendPrivate(QWidget* frame, CMessageRecord* record, int templateId)
    : QMSElement(frame, templateId, 540, 325, kStrSafeTab, kStrHandoffTab), m_rules(record) {
    SetToolTipTable(kToolTips);
    Tab()->SetCaptions(Text(kStrSafeTab), Text(kStrHandoffTab));
}

// The controls get no values here; Activate fills them once the rules have run.
void QelMSESendPrivate::CreateControls() {
    UseReadableDisabledText(this);
    m_explanation = MakeStepLabel(
        this, kHandoffExplanationId,
        QStringLiteral("The following recipients do not have Orvek Signatures.  Therefore, this "
                       "Vantrel message will be sent using SafeHandoff."));
    // Wrapping lets heightForWidth in Layout return the height of all the lines this long text
    // needs.
    m_explanation->setWordWrap(true);
    m_list = new QListWidget(this);
    m_list->setFont(ThemeFont(kSendTextFont));
    // The list is for reading only: the answer applies to all listed recipients, so there is
    // nothing to pick.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    SetControlId(m_list, kHandoffListId);
    m_anonymous =
        MakeStepCheck(this, kHandoffAnonymousId, QStringLiteral("Use &Anonymous Notification"));
    m_pickup =
        MakeStepCheck(this, kHandoffPickupId, QStringLiteral("&Return Pickup Receipt to Me"));
    m_daysLabel = MakeStepLabel(this, kHandoffHoldDaysLabelId,
                                QStringLiteral("&Days to Hold Message for Pickup:"));
    m_days = std::make_unique<CHoldDaysEdit>(this, kHandoffHoldDaysId, 5530);
    m_daysLabel->setBuddy(m_days->Edit());
    AddStepButton(1, QStringLiteral("OK"));
    AddStepButton(kSendCancelButtonId, QStringLiteral("Cancel"));
    // The pickup choice reaches the rules at each click; the anonymous choice is read only in
    // OnOK.
    connect(m_pickup, &QCheckBox::clicked, this,
            [this](bool checked) { m_rules.OnPickupClicked(checked); });
    m_days->OnChanged([this] {
        std::string text = m_days->Edit()->text().toStdString();
        if (!ValidateHoldDays(text, this)) {
            m_days->SetTextQuietly(QString::fromStdString(text));
        }
    });
    Layout();
}

// Stacks the rows from the explanation down, so a narrower page with a taller text pushes the rest
// lower. At width 540, w is 496 and the pickup check starts at 22 + 248 = 270.
void QelMSESendPrivate::Layout() {
    if (m_explanation == nullptr) {
        return;
    }
    const int right = width() - kMargin;
    const int w = right - kMargin;
    m_explanation->setGeometry(kMargin, kMargin, w, m_explanation->heightForWidth(w));
    const int line = QFontMetrics(ThemeFont(kSendTextFont)).height() + 6;
    const int listTop = m_explanation->geometry().bottom() + 8;
    // Room for about four addresses; a longer list scrolls.
    const int listHeight = 4 * line;
    m_list->setGeometry(kMargin, listTop, w, listHeight);
    int y = listTop + listHeight + 10;
    m_anonymous->setGeometry(kMargin, y, std::min(m_anonymous->sizeHint().width(), w / 2), line);
    m_pickup->setGeometry(kMargin + w / 2, y, std::min(m_pickup->sizeHint().width(), w / 2), line);
    y += line + 6;
    m_daysLabel->adjustSize();
    m_daysLabel->move(kMargin, y + 3);
    m_days->SetGeometry(kMargin + m_daysLabel->width() + 8, y, 40, line + 2);
}

void QelMSESendPrivate::OnResize(int cx, int cy) {
    QMSElement::OnResize(cx, cy);
    Layout();
}

void QelMSESendPrivate::Activate() {
    QMSElement::Activate();
    Layout();
    // Must come before the choices and the list are read below, so that the page shows the state
    // the rules leave after activation.
    const bool atOnce = m_rules.OnActivate();
    const SafeHandoffChoices& c = m_rules.Choices();
    {
        const QSignalBlocker b1(m_anonymous), b2(m_pickup);
        m_anonymous->setChecked(c.anonymous);
        m_pickup->setChecked(c.pickupReceipt);
    }
    m_days->SetTextQuietly(QString::fromStdString(c.holdDaysText));
    // Without this, a second activation would add the addresses again below the old ones.
    m_list->clear();
    for (const std::string& address : m_rules.Listed()) {
        m_list->addItem(QString::fromStdString(address));
    }
    // Comes last on purpose: OnOK reads the choices back from the controls, so they have to be
    // filled even when the user never gets to change them.
    if (atOnce) {
        OnOK();
    } else {
        update();
        if (QWidget* ok = Button(1))
            ok->setFocus();
    }
}

void QelMSESendPrivate::keyPressEvent(QKeyEvent* event) {
    if (!HandleStepEnter(
            this, event, [this] { OnOK(); }, [this] { OnCancel(); })) {
        QMSElement::keyPressEvent(event);
    }
}

// m_done is set before anything else and isn't cleared again, so a repeated Enter or click can't
// run the rules or post twice. The controls are copied into the choices before the rules' OnOK,
// which would otherwise work with the values from activation.
void QelMSESendPrivate::OnOK() {
    if (m_done) {
        return;
    }
    m_done = true;
    SafeHandoffChoices& c = m_rules.Choices();
    c.anonymous = m_anonymous->isChecked();
    c.pickupReceipt = m_pickup->isChecked();
    c.holdDaysText = m_days->Edit()->text().toStdString();
    m_rules.OnOK();
    PostWindowMessage(Frame(), WM_SAFEHANDOFF_STEP_DONE, kSendStepContinue, 0);
}

// The controls aren't copied, so changes to the anonymous check since activation are dropped.
void QelMSESendPrivate::OnCancel() {
    if (m_done) {
        return;
    }
    m_done = true;
    m_rules.OnCancel();
    PostWindowMessage(Frame(), WM_SAFEHANDOFF_STEP_DONE, kSendStepCancelled, 0);
}

}  // namespace vantrel
