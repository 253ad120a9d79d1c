/*
 * Puts the signing and delivery page on screen and carries its state between the controls and
 * m_rules, which holds the choices. A click on a connected radio, on SafeHandoff or on the pickup
 * receipt runs one round: Collect copies the controls into the choices, a rule call adjusts them,
 * and Refresh writes them back with the enabled states. The pass phrase controls belong to a
 * separate prompt, which Activate creates over two placeholder widgets and OnOK checks.
 * m_promptCreated tells whether that prompt exists and guards the calls that check, move, focus or
 * destroy it.
 */
#include "compose/send/QelMSESendOptions.h"

#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>

#include "compose/send/rules/SendWizardMessages.h"
#include "foundation/StringIds.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/qt/WindowMessages.h"
#include "platform/strings/StringTable.h"
#include "security/ui/PassPhrasePrompt.h"

namespace vantrel {

namespace {

// Shared by Layout and Draw, so the rule line starts and ends where the columns do.
constexpr int kMargin = 22;
constexpr uint32_t kPictureBitmap = 6033;
constexpr ControlTableEntry kToolTips[] = {
    {kOptionNormalId, kStrDeliveryHelpTip, 0, 0, 0, 0, 0, 0},
    {kOptionTrackingOnlyId, kStrTrackingOnlyTip, 0, 0, 0, 0, 0, 0},
    {kOptionReturnReceiptId, kStrReturnReceiptTip, 0, 0, 0, 0, 0, 0},
    {kPassPhraseEditId, kStrSendPhraseTip, 0, 0, 0, 0, 0, 0},
};

QString Text(uint32_t id) {
    return QString::fromStdString(std::string(LoadStringText(id)));
}

}  // namespace

// Makes no controls itself; CreateControls does that later, which is why Layout and Draw test a
// heading for null.
QelMSESendOptions::QelMSESendOptions(QWidget* frame, CMessageRecord* record)
    : QMSElement(frame, kSendOptionsTemplate, 540, 325, kStrSendTab, kStrOptionsTab),
      m_rules(record) {
    SetToolTipTable(kToolTips);
    Tab()->SetCaptions(Text(kStrSendTab), Text(kStrOptionsTab));
}

// Covers a page that goes away while its prompt is still up. OnOK and OnCancel clear the flag once
// they have destroyed the prompt, so it isn't destroyed twice.
QelMSESendOptions::~QelMSESendOptions() {
    if (m_promptCreated) {
        DestroyPassPhrasePrompt();
    }
}

// The order at the end matters: the rules are set up by OnInit, Refresh then shows their choices,
// and Layout measures the finished controls.
void QelMSESendOptions::CreateControls() {
    UseReadableDisabledText(this);
    m_optionsHeading = MakeStepLabel(this, 5033, QStringLiteral("Vantrel Options:"), true);
    m_handoffHeading = MakeStepLabel(this, 5099, QStringLiteral("SafeHandoff Options:"), true);
    m_signHeading = MakeStepLabel(this, 5023, QStringLiteral("Sign this Vantrel Message"), true);
    m_picture = new QLabel(this);
    SetControlId(m_picture, 5038);
    m_picture->setPixmap(LoadThemeBitmap(kPictureBitmap));
    m_normal = MakeStepRadio(this, kOptionNormalId, QStringLiteral("&Normal Vantrel"));
    m_tracking = MakeStepRadio(this, kOptionTrackingOnlyId,
                               QStringLiteral("Certified Vantrel - &tracking only (Q3/2000)"));
    // Just the state at creation: the Refresh at the end of this method replaces it with the
    // rules' answer.
    m_tracking->setEnabled(false);
    m_receipt = MakeStepRadio(this, kOptionReturnReceiptId,
                              QStringLiteral("&Certified Vantrel - return receipt"));
    m_copyToMe =
        MakeStepCheck(this, kOptionCopyToMeId, QStringLiteral("Send encrypted copy to &me"));
    m_handoff =
        MakeStepCheck(this, kOptionSafeHandoffId, QStringLiteral("Send using &SafeHandoff"));
    m_pickup =
        MakeStepCheck(this, kOptionPickupReceiptId, QStringLiteral("&Return Pickup Receipt to Me"));
    m_anonymous =
        MakeStepCheck(this, kOptionAnonymousId, QStringLiteral("Use &Anonymous Notification"));
    m_trackingLabel = MakeStepLabel(this, 5077, QStringLiteral("Optional Tracking &Info:"));
    m_trackingInfo = new QLineEdit(this);
    m_trackingInfo->setFont(ThemeFont(kSendTextFont));
    SetControlId(m_trackingInfo, kOptionTrackingInfoId);
    // A QLabel's & shortcut works only through a buddy; without it, the label's underlined letter
    // would not reach the edit.
    m_trackingLabel->setBuddy(m_trackingInfo);
    m_daysLabel = MakeStepLabel(this, kOptionHoldDaysLabelId,
                                QStringLiteral("&Days to Hold Message For Pickup:"));
    m_days = std::make_unique<CHoldDaysEdit>(this, kOptionHoldDaysId, 5529);
    m_daysLabel->setBuddy(m_days->Edit());
    // Empty widgets that reserve the prompt's space: Layout places them and Activate hands their
    // rectangles to the prompt.
    m_promptLabelPlace = new QWidget(this);
    SetControlId(m_promptLabelPlace, 5037);
    m_promptEditPlace = new QWidget(this);
    SetControlId(m_promptEditPlace, 5036);
    AddStepButton(1, QStringLiteral("OK"));
    AddStepButton(kSendCancelButtonId, QStringLiteral("Cancel"));

    // Collect has to run first, since Refresh writes the choices back and would otherwise undo the
    // click with the old values. The clicked signal doesn't fire on setChecked, so Refresh can't
    // start another round.
    for (QRadioButton* radio : {m_normal, m_receipt}) {
        connect(radio, &QRadioButton::clicked, this, [this] {
            Collect();
            m_rules.UpdatePickupCheck();
            Refresh();
        });
    }
    connect(m_handoff, &QCheckBox::clicked, this, [this] { OnSafeHandoffClicked(); });
    connect(m_pickup, &QCheckBox::clicked, this, [this] {
        Collect();
        m_rules.OnPickupClicked();
        Refresh();
    });
    // On a failed check the field takes the text as ValidateHoldDays left it.
    m_days->OnChanged([this] {
        std::string text = m_days->Edit()->text().toStdString();
        if (!ValidateHoldDays(text, this)) {
            m_days->SetTextQuietly(QString::fromStdString(text));
        }
    });

    m_rules.OnInit();
    Refresh();
    Layout();
}

// Runs on creation, on resize and on activation. A resize may come before CreateControls; the
// options heading is made first there, so null means there is nothing to place. Both columns are
// stacked from the top margin, and the signing part goes below the longer one.
void QelMSESendOptions::Layout() {
    if (m_optionsHeading == nullptr) {
        return;
    }
    const int right = width() - kMargin;
    // The right column starts after the widest choice of the left one.
    int leftNeed = 0;
    for (QWidget* w : {static_cast<QWidget*>(m_normal), static_cast<QWidget*>(m_tracking),
                       static_cast<QWidget*>(m_receipt), static_cast<QWidget*>(m_copyToMe)}) {
        leftNeed = std::max(leftNeed, w->sizeHint().width());
    }
    int rightNeed = m_daysLabel->sizeHint().width();
    for (QWidget* w : {static_cast<QWidget*>(m_handoff), static_cast<QWidget*>(m_pickup),
                       static_cast<QWidget*>(m_anonymous)}) {
        rightNeed = std::max(rightNeed, w->sizeHint().width());
    }
    // The split is the page's middle, pushed right if the left choices need more room, but not so
    // far that the right ones are cut. At width 540, right is 518: a leftNeed of 250 asks for 302,
    // above the middle of 270, and a rightNeed of 200 allows up to 318, so the split is 302. A
    // leftNeed of 300 would ask for 352 and get 318.
    const int middle = std::clamp(kMargin + leftNeed + 30, width() / 2, right - rightNeed);
    const int line = QFontMetrics(ThemeFont(kSendTextFont)).height() + 6;
    const int editHeight = line + 2;
    int y = kMargin;
    m_optionsHeading->adjustSize();
    m_optionsHeading->move(kMargin, y);
    y += m_optionsHeading->height() + 6;
    const int leftWidth = middle - 30 - kMargin;
    for (QWidget* w : {static_cast<QWidget*>(m_normal), static_cast<QWidget*>(m_tracking),
                       static_cast<QWidget*>(m_receipt), static_cast<QWidget*>(m_copyToMe)}) {
        w->setGeometry(kMargin, y, std::min(w->sizeHint().width(), leftWidth), line);
        y += line;
    }
    y += 4;
    m_trackingLabel->adjustSize();
    m_trackingLabel->move(kMargin, y);
    y += m_trackingLabel->height() + 2;
    m_trackingInfo->setGeometry(kMargin, y, leftWidth, editHeight);
    const int leftBottom = y + editHeight;

    y = kMargin;
    m_handoffHeading->adjustSize();
    m_handoffHeading->move(middle, y);
    y += m_handoffHeading->height() + 6;
    for (QWidget* w : {static_cast<QWidget*>(m_handoff), static_cast<QWidget*>(m_pickup),
                       static_cast<QWidget*>(m_anonymous)}) {
        w->setGeometry(middle, y, std::min(w->sizeHint().width(), right - middle), line);
        y += line;
    }
    y += 4;
    m_daysLabel->adjustSize();
    m_daysLabel->move(middle, y);
    y += m_daysLabel->height() + 2;
    m_days->SetGeometry(middle, y, 40, editHeight);
    const int rightBottom = y + editHeight;

    // The signing part under a rule, the picture at its left.
    m_ruleY = std::max(leftBottom, rightBottom) + 12;
    // Layout works in device-independent units, so a 96 pixel picture with a pixel ratio of 2
    // takes 48. Without a picture the same 48 by 48 space is kept and the signing text stays in
    // place.
    const QPixmap picture = m_picture->pixmap();
    const QSize pictureSize =
        picture.isNull() ? QSize(48, 48) : picture.deviceIndependentSize().toSize();
    m_picture->setGeometry(kMargin, m_ruleY + 10, pictureSize.width(), pictureSize.height());
    const int signX = kMargin + pictureSize.width() + 14;
    m_signHeading->adjustSize();
    m_signHeading->move(signX, m_ruleY + 10);
    const int promptTop = m_signHeading->geometry().bottom() + 8;
    // Ends 120 past the left column's edge, since the signing part has the full width to itself:
    // with the split at 302 that is 272 + 120 = 392.
    m_promptLabelPlace->setGeometry(signX, promptTop, middle - 30 - signX + 120, line);
    m_promptEditPlace->setGeometry(signX, promptTop + line + 4, 220, editHeight);
    // The prompt got its rectangles once, at creation, so its widgets must be moved along here.
    // Either one may be missing.
    if (m_promptCreated) {
        if (QLabel* label = PassPhraseLabel())
            label->setGeometry(m_promptLabelPlace->geometry());
        if (QLineEdit* edit = PassPhraseEdit())
            edit->setGeometry(m_promptEditPlace->geometry());
    }
}

void QelMSESendOptions::OnResize(int cx, int cy) {
    QMSElement::OnResize(cx, cy);
    Layout();
}

// Must run before a rule call that depends on what the user sees. The tracking text goes this way
// only; Refresh doesn't write it back, so the edit keeps the current value.
void QelMSESendOptions::Collect() {
    SendOptionsChoices& c = m_rules.Choices();
    c.normal = m_normal->isChecked();
    c.trackingOnly = m_tracking->isChecked();
    c.returnReceipt = m_receipt->isChecked();
    c.copyToMe = m_copyToMe->isChecked();
    c.safeHandoff = m_handoff->isChecked();
    c.pickupReceipt = m_pickup->isChecked();
    c.anonymous = m_anonymous->isChecked();
    c.trackingInfo = m_trackingInfo->text().toStdString();
    c.holdDaysText = m_days->Edit()->text().toStdString();
}

// The reverse of Collect. Signals are blocked while the buttons change, so showing a choice isn't
// taken for a new one.
void QelMSESendOptions::Refresh() {
    const SendOptionsChoices& c = m_rules.Choices();
    const SendOptionsEnabled e = m_rules.Enabled();
    const QSignalBlocker b1(m_normal), b2(m_receipt), b3(m_copyToMe), b4(m_handoff), b5(m_pickup),
        b6(m_anonymous);
    // Normal is the fallback: with all three delivery choices false, it is still shown as checked.
    m_normal->setChecked(c.normal || (!c.returnReceipt && !c.trackingOnly));
    m_receipt->setChecked(c.returnReceipt);
    m_copyToMe->setChecked(c.copyToMe);
    m_handoff->setChecked(c.safeHandoff);
    m_pickup->setChecked(c.pickupReceipt);
    m_anonymous->setChecked(c.anonymous);
    m_days->SetTextQuietly(QString::fromStdString(c.holdDaysText));
    m_normal->setEnabled(e.normal);
    m_tracking->setEnabled(e.trackingOnly);
    m_receipt->setEnabled(e.returnReceipt);
    m_pickup->setEnabled(e.pickupReceipt);
    m_anonymous->setEnabled(e.anonymous);
    m_daysLabel->setEnabled(e.holdDays);
    m_days->SetEnabled(e.holdDays);
}

void QelMSESendOptions::OnSafeHandoffClicked() {
    Collect();
    m_rules.OnSafeHandoffClicked();
    Refresh();
}

// Layout comes first because the prompt is created from the placeholders' geometry. A prompt left
// from an earlier activation is destroyed before the new one is made. Collect precedes the rules'
// OnActivate so that the final Refresh keeps what the user had already entered.
void QelMSESendOptions::Activate() {
    QMSElement::Activate();
    Layout();
    if (m_promptCreated) {
        DestroyPassPhrasePrompt();
    }
    PassPhrasePrompt prompt;
    prompt.owner = this;
    const QRect label = m_promptLabelPlace->geometry();
    const QRect edit = m_promptEditPlace->geometry();
    // QRect's right() and bottom() are the last pixel inside, while Rect gets the edge after it:
    // left 100 and width 220 give right() 319, passed as 320.
    prompt.labelRect = Rect{label.left(), label.top(), label.right() + 1, label.bottom() + 1};
    prompt.editRect = Rect{edit.left(), edit.top(), edit.right() + 1, edit.bottom() + 1};
    prompt.address = m_rules.From();
    Collect();
    m_rules.OnActivate();
    // Zero means success. On failure the page still opens, but OnOK then gives the rules
    // E_NO_PASSPHRASE_PROMPT instead of a phrase check.
    m_promptCreated = CreatePassPhrasePrompt(&prompt) == 0;
    Refresh();
    if (m_promptCreated) {
        PlacePassPhraseEditAfter(m_days->Edit());
        FocusPassPhrasePrompt();
    }
}

void QelMSESendOptions::keyPressEvent(QKeyEvent* event) {
    if (!HandleStepEnter(
            this, event, [this] { OnOK(); }, [this] { OnCancel(); })) {
        QMSElement::keyPressEvent(event);
    }
}

// The rules judge the choices together with the phrase check. If they refuse, nothing is posted
// and the prompt stays up, focused when the phrase is the reason, so the user can try again.
void QelMSESendOptions::OnOK() {
    Collect();
    const Result check = m_promptCreated ? CheckPassPhrase() : E_NO_PASSPHRASE_PROMPT;
    const SendOptionsOutcome outcome = m_rules.OnOK(check, this);
    if (!outcome.proceed) {
        if (outcome.focusPhrase && m_promptCreated) {
            FocusPassPhrasePrompt();
        }
        return;
    }
    PostWindowMessage(Frame(), WM_SEND_OPTIONS_DONE, kSendStepContinue, outcome.flags);
    if (m_promptCreated) {
        DestroyPassPhrasePrompt();
        m_promptCreated = false;
    }
}

// Leaves the choices uncollected and reports no delivery flags.
void QelMSESendOptions::OnCancel() {
    if (m_promptCreated) {
        DestroyPassPhrasePrompt();
        m_promptCreated = false;
    }
    PostWindowMessage(Frame(), WM_SEND_OPTIONS_DONE, kSendStepCancelled, 0);
}

void QelMSESendOptions::Draw(QPainter& painter) {
    painter.setPen(ThemePen(0));
    painter.drawLine(kMargin, m_ruleY, width() - kMargin, m_ruleY);
    if (m_handoffHeading != nullptr) {
        // Half of the 30 unit gap between the columns: with the split at 302, the left column ends
        // at 272 and the line stands at 287.
        const int x = m_handoffHeading->x() - 15;
        painter.drawLine(x, m_handoffHeading->y(), x, m_ruleY - 15);
    }
    QMSElement::Draw(painter);
}

}  // namespace vantrel
