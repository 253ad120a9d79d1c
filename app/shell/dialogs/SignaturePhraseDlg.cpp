/*
 * Asks for a pass phrase through a prompt that lives outside the dialog: Layout reserves two
 * rectangles with hidden placeholder widgets, and OnInitDialog hands them to
 * CreatePassPhrasePrompt, which provides the label and the edit. OnOK has the phrase checked,
 * takes the prompt down and turns the result into IDOK, or into a message and IDCANCEL.
 * m_promptMade records whether a prompt is still standing, so that OnOK, OnCancel and the
 * destructor between them destroy it once.
 */
#include "app/shell/dialogs/SignaturePhraseDlg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"
#include "foundation/ui/dialogs/BitmapStatic.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/layout/DialogLayout.h"
#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "foundation/ui/messagebox/IconMessageBox.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/qt/QtStrings.h"
#include "security/ui/PassPhrasePrompt.h"
#include "security/ui/ProxyDialogParts.h"

namespace vantrel {

namespace {
constexpr int kMargin = 26;
constexpr int kEditFont = 4;
constexpr int kLabelFont = 0;

// Makes a widget that is never shown; only its geometry matters, as the place where the prompt
// puts its own control.
QWidget* Placeholder(QWidget* parent, int id) {
    auto* place = new QWidget(parent);
    SetControlId(place, id);
    place->hide();
    return place;
}

// QRect::right() and bottom() name the last pixel inside, so the edges are computed from the size
// instead: left 100 and width 50 give 150, where right() would give 149.
Rect RectOf(const QWidget* w) {
    const QRect g = w->geometry();
    return Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}
}  // namespace

// Only a wrong phrase gets the general error caption; the key problems share the signature
// caption. Results not listed fall through to the last text, so every code yields a message.
PhraseMessage SignaturePhraseMessage(Result result) {
    if (result == E_SIG_VERIFY_FAILED) {
        return {kStrOrvekErrorCaption, kStrWrongPhraseText};
    }
    if (result == E_KEY_READ) {
        return {kStrSignatureErrorCaption, kStrSignatureUnreadableText};
    }
    if (result == E_KEY_NOT_ON_MACHINE) {
        return {kStrSignatureErrorCaption, kStrSignatureNotFoundText};
    }
    return {kStrSignatureErrorCaption, kStrSignatureOtherErrorText};
}

CSignaturePhraseDlg::CSignaturePhraseDlg(QWidget* parent, const QString& address, uint32_t titleId,
                                         uint32_t headingId)
    : CQelDialog(parent, kSignaturePhraseTemplate, 0, true),
      m_address(address),
      m_titleId(titleId),
      m_headingId(headingId) {
    // Fixed before anything is placed, because Layout derives its columns from width().
    setFixedSize(420, 190);
    m_heading = new CMarkupLabel(this);
    SetControlId(m_heading, kPhraseHeading);
    m_bitmap = new CBitmapStatic(this);
    SetControlId(m_bitmap, kPhraseBitmap);
    m_addressLabel = new CMarkupLabel(this);
    SetControlId(m_addressLabel, kPhraseAddressLabel);
    m_phraseLabel = new CMarkupLabel(this);
    SetControlId(m_phraseLabel, kPhrasePhraseLabel);
    m_addressPlace = Placeholder(this, kPhraseAddressPlace);
    m_editPlace = Placeholder(this, kPhraseEditPlace);
    AddOkCancelButtons(this);
}

CSignaturePhraseDlg::~CSignaturePhraseDlg() {
    // Covers a dialog destroyed without passing through OnOK or OnCancel, which clear the flag
    // themselves.
    if (m_promptMade) {
        DestroyPassPhrasePrompt();
    }
}

bool CSignaturePhraseDlg::OnInitDialog() {
    CQelDialog::OnInitDialog();
    setWindowTitle(LoadQString(m_titleId));
    // The picture has to be loaded before Layout, which takes the heading's wrap width from the
    // bitmap's width, and Layout has to run before the placeholder rectangles are read.
    m_bitmap->LoadBitmap(kBitmapPhrasePicture);
    Layout();
    PassPhrasePrompt prompt;
    prompt.owner = this;
    prompt.address = m_address.toStdString();
    prompt.labelRect = RectOf(m_addressPlace);
    prompt.editRect = RectOf(m_editPlace);
    // 0 means that the prompt was made; otherwise the flag stays false and nothing is destroyed
    // later.
    m_promptMade = CreatePassPhrasePrompt(&prompt) == 0;
    if (QLabel* label = PassPhraseLabel()) {
        label->show();
    }
    if (QLineEdit* edit = PassPhraseEdit()) {
        edit->show();
        AlignBaselineWithEdit(this, edit, kEditFont, kPhrasePhraseLabel, kLabelFont, 1);
        FocusPassPhrasePrompt();
    }
    return false;
}

void CSignaturePhraseDlg::Layout() {
    const int bitmapWidth = m_bitmap->width();
    m_heading->move(kMargin, kMargin);
    // 57 is both margins plus a gap of 5. With a bitmap 64 wide the heading gets 420 - 64 - 57 =
    // 299 and ends at 325, and the bitmap starts at 330. A very wide bitmap still leaves the
    // heading 50.
    m_heading->SetWrapWidth(std::max(50, width() - bitmapWidth - 57));
    m_heading->SetText(LoadQString(m_headingId));
    MoveControlTopRightTo(this, kPhraseBitmap, width() - kMargin, kMargin);

    m_addressLabel->SetText(LoadQString(kStrPhraseAddressLabel));
    m_phraseLabel->SetText(LoadQString(kStrPhraseLabel));
    // The rows start under whichever is lower, picture or heading; the + 1 turns the last pixel
    // row inside into the first one below.
    const int below = std::max(m_bitmap->geometry().bottom(), m_heading->geometry().bottom()) + 1;
    m_addressLabel->move(kMargin, below + 20);
    m_phraseLabel->move(kMargin, m_addressLabel->geometry().bottom() + 1 + 10);

    // Both fields share one left edge, set by the wider label, so that they line up whatever the
    // length of the loaded strings.
    const int left = kMargin + std::max(m_addressLabel->width(), m_phraseLabel->width()) + 5;
    const int right = width() - kMargin;
    const int editHeight = GetStandardControlHeight();
    m_addressPlace->setGeometry(left, m_addressLabel->y(), right - left,
                                std::max(m_addressLabel->height(), 16));
    m_editPlace->setGeometry(left, m_phraseLabel->y(), right - left, editHeight);
    const int buttons[] = {kOkButtonId, kCancelButtonId};
    AlignButtonsBottomRight(buttons);
}

void CSignaturePhraseDlg::OnOK() {
    QWidget* cancel = FindControl(this, kCancelButtonId);
    // OnOK can be reached while Cancel has the focus; that counts as cancelling, and the phrase is
    // not checked.
    if (cancel != nullptr && QApplication::focusWidget() == cancel) {
        OnCancel();
        return;
    }
    // Checked while the prompt still exists. The result is kept, and the prompt is gone before any
    // message box opens.
    const Result result = CheckPassPhrase();
    if (m_promptMade) {
        DestroyPassPhrasePrompt();
        m_promptMade = false;
    }
    // A key that is not activated still counts as unlocked here, so its result never reaches
    // SignaturePhraseMessage from this dialog.
    if (result == 0 || result == E_KEY_NOT_ACTIVATED) {
        done(IDOK);
        return;
    }
    const PhraseMessage message = SignaturePhraseMessage(result);
    // The address is put into a markup text, so its special characters are escaped to be shown as
    // typed.
    const QString text = FormatQString(
        message.textId, {QString::fromStdString(EscapeMarkup(m_address.toStdString()))});
    CIconMessageBox box(this, kMessageIcon);
    box.ShowWithCaptionId(text, message.captionId, kMessageButtonOk, kNoDefaultButton);
    // There is no second try in the same dialog, as the prompt has already been destroyed; the
    // caller has to open a new one.
    done(IDCANCEL);
}

void CSignaturePhraseDlg::OnCancel() {
    if (m_promptMade) {
        DestroyPassPhrasePrompt();
        m_promptMade = false;
    }
    done(IDCANCEL);
}

}  // namespace vantrel
