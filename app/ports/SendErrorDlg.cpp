/*
 * Explains a failed send in three stacked texts and offers to use the relay or cancel. The
 * constructor prepares the texts and controls, and Arrange then fits the dialog's height to
 * however many lines the texts wrap to. The texts are markup, so values from outside pass through
 * Formatted, which escapes them.
 */
#include "app/ports/SendErrorDlg.h"

#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/layout/DialogLayout.h"
#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "platform/qt/QtStrings.h"
#include "platform/strings/StringTable.h"

namespace vantrel {
namespace {

constexpr int kOkButtonId = 1;
constexpr int kCancelButtonId = 2;
constexpr int kWidth = 440;
constexpr int kMargin = 26;
constexpr int kGap = 12;
// Room under the last label for the buttons (23 high, 14 from the bottom).
constexpr int kButtonRoom = 14 + 23 + 18;

QString Formatted(uint32_t id, std::initializer_list<std::string_view> args) {
    std::vector<std::string> escaped;
    for (std::string_view a : args)
        escaped.push_back(EscapeMarkup(a));
    // The views point into the escaped strings, so they are made after the loop: growing the
    // vector could move the strings and leave earlier views dangling.
    std::vector<std::string_view> views(escaped.begin(), escaped.end());
    return QString::fromStdString(FormatText(LoadStringText(id), views));
}

}  // namespace

CSendErrorDlg::CSendErrorDlg(QWidget* parent, const QString& signature, const QString& server,
                             const QString& errorText)
    : CQelDialog(parent, kSendErrorTemplate, 0, true) {
    setWindowTitle(LoadQString(kStrSendErrorTitle));
    const std::string serverText = server.toStdString();
    const QString trimmed = errorText.trimmed();
    // The temporary string behind the view lives until the end of this statement, long enough for
    // the call.
    m_signatureText = Formatted(kSendErrorSignatureText, {signature.toStdString()});
    // An error text that is empty or just whitespace selects the wording that names the server
    // alone; otherwise the trimmed reply is quoted as well.
    m_serverText = trimmed.isEmpty()
                       ? Formatted(kSendErrorServerDownText, {serverText})
                       : Formatted(kSendErrorServerReplyText, {serverText, trimmed.toStdString()});
    m_relayText = LoadQString(kSendErrorRelayText);

    // Arrange wraps the labels to the current width, so the width is set here. The height of 200
    // is provisional and gets replaced.
    resize(kWidth, 200);
    const int ids[] = {kSendErrorSignatureLabel, kSendErrorServerLabel, kSendErrorRelayLabel};
    const QString* texts[] = {&m_signatureText, &m_serverText, &m_relayText};
    for (int i = 0; i < 3; ++i) {
        m_labels[i] = new CMarkupLabel(this, kWidth - 2 * kMargin);
        SetControlId(m_labels[i], ids[i]);
        m_labels[i]->SetText(*texts[i]);
    }
    AddOkCancelBitmapButtons({kBitmapUseRelayButton, kBitmapUseRelayButtonPressed,
                              kBitmapUseRelayButtonFocused, kBitmapUseRelayButtonDisabled},
                             "Use Relay",
                             {kBitmapCancelButton, kBitmapCancelButtonPressed,
                              kBitmapCancelButtonFocused, kBitmapCancelButtonDisabled});
    Arrange();
}

void CSendErrorDlg::Arrange() {
    // Wrapping comes first because it decides the label heights that the placing below relies on.
    // The wrap width is 440 - 2 * 26 = 388.
    for (CMarkupLabel* label : m_labels)
        label->SetWrapWidth(width() - 2 * kMargin);
    MoveControlTo(this, kSendErrorSignatureLabel, kMargin, kMargin);
    PlaceControlBelowAligned(this, kSendErrorServerLabel, kSendErrorSignatureLabel, kGap);
    PlaceControlBelowAligned(this, kSendErrorRelayLabel, kSendErrorServerLabel, kGap);
    const QRect last = m_labels[2]->geometry();
    // The height follows the last label: one ending at 190 gives 190 + 55 = 245, which leaves 18
    // free above the buttons.
    setFixedSize(kWidth, last.bottom() + 1 + kButtonRoom);
    const int buttonIds[] = {kOkButtonId, kCancelButtonId};
    AlignButtonsBottomRight(buttonIds);  // again, below the labels as they now are
}

bool CSendErrorDlg::OnInitDialog() {
    CQelDialog::OnInitDialog();
    // Arranged again after the base class has initialised, so these positions are the ones that
    // stand.
    Arrange();
    return true;
}

}  // namespace vantrel
