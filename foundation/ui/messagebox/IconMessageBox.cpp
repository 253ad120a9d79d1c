/*
 * Builds the message box that pairs an icon with a marked-up label. The constructor creates both
 * controls and gives them their ids. On initialising, the icon is settled first because its width
 * moves the text; the base class then sizes the box for the text without tags, after which the
 * marked-up text goes into the label and the box is fitted and centred again.
 */
#include "foundation/ui/messagebox/IconMessageBox.h"

#include <QApplication>
#include <QStyle>
#include <string>

#include "foundation/StringIds.h"
#include "foundation/ui/dialogs/BitmapStatic.h"
#include "foundation/ui/dialogs/DialogTheme.h"
#include "foundation/ui/dialogs/HelpCommand.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/markup/rules/Markup.h"

namespace vantrel {

namespace {

// The box of a failed help command of a dialog or view.
void ShowHelpError(QWidget* owner, uint32_t textId) {
    CIconMessageBox box(owner, kMessageIcon);
    box.ShowById(textId, kStrHelpErrorCaption, kMessageButtonOk, kNoDefaultButton);
}

// The variable exists for its initialiser, which registers the presenter; the comma expression
// merely supplies the value.
[[maybe_unused]] const bool g_helpErrorBoxInstalled = (SetHelpErrorPresenter(&ShowHelpError), true);

}  // namespace

QPixmap StandardMessageIcon(unsigned iconFlags) {
    QStyle::StandardPixmap which;
    // The mask drops the other flag bits: 0x31 gives 0x30, the warning icon.
    switch (iconFlags & 0xF0) {
        case 0x10:
            which = QStyle::SP_MessageBoxCritical;
            break;
        case 0x20:
            which = QStyle::SP_MessageBoxQuestion;
            break;
        case 0x30:
            which = QStyle::SP_MessageBoxWarning;
            break;
        case 0x40:
            which = QStyle::SP_MessageBoxInformation;
            break;
        default:
            return {};
    }
    constexpr int kIconSize = 32;
    return QApplication::style()->standardIcon(which).pixmap(kIconSize, kIconSize);
}

CIconMessageBox::CIconMessageBox(QWidget* parent, uint32_t iconBitmapId)
    : CIconMessageBox(parent, iconBitmapId, kIconMessageTemplate) {}

CIconMessageBox::CIconMessageBox(QWidget* parent, uint32_t iconBitmapId, int templateId)
    : CMessageDialog(parent, templateId, false),
      m_label(new CMarkupLabel(this)),
      m_iconControl(new CBitmapStatic(this)),
      m_iconId(iconBitmapId) {
    SetControlId(m_label, kMessageTextId);
    SetControlId(m_iconControl, kMessageIconId);
    m_label->SetText(QStringLiteral("Message goes here."));
}

bool CIconMessageBox::OnInitDialog() {
    m_icon = m_givenIcon.isNull() ? FindDialogBitmap(m_iconId) : m_givenIcon;
    const int iconWidth = m_icon.isNull() ? 0 : m_icon.deviceIndependentSize().toSize().width();
    // SizeToText adds margin and shift to place the text. A 32 pixel icon gives 58 and 32, so the
    // text starts at x = 90 while the icon covers 26 to 58. Without an icon the text starts at 26.
    m_textLeftMargin = iconWidth + 26;
    m_textShift = iconWidth;

    // The box is sized for the plain text, then shows the marked-up one.
    const QString marked = m_text;
    std::string plain;
    const QByteArray utf8 = marked.toUtf8();
    StripMarkup(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), plain);
    // The base class lays out from m_text, so the plain text is swapped in for that call and the
    // markup put back afterwards.
    m_text = QString::fromStdString(plain);
    const bool result = CMessageDialog::OnInitDialog();
    m_text = marked;
    SetTextControlText(m_text);

    m_iconControl->move(26, 26);
    m_iconControl->SetBitmap(m_icon);
    // The label has re-measured itself with the markup, so the fit made for the plain text may no
    // longer hold.
    FitAroundTextControl();
    CenterWindow(CentringParent());
    return result;
}

}  // namespace vantrel
