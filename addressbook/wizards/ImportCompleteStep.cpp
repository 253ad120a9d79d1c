/*
 * Sums up the import with a text and a list of contacts. The rows must be in the list before the
 * step becomes current, because SetState counts them then to choose the text and to show or hide
 * the list. OK and Cancel both send WM_WIZARD_NEXT, which ends the wizard from this last page.
 */
#include "addressbook/wizards/ImportCompleteStep.h"

#include <QKeyEvent>
#include <QLabel>

#include "addressbook/lists/AddressLists.h"
#include "addressbook/wizards/WizardStepParts.h"
#include "addressbook/wizards/rules/ImportRun.h"
#include "foundation/StringIds.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/WindowMessages.h"

namespace vantrel {
namespace {

constexpr int kLeft = 22;
constexpr int kTop = 22;
constexpr int kRightMargin = 22;

}  // namespace

CQelImportCompleteStep::CQelImportCompleteStep(QWidget* frame, int width, int height)
    : CAddressBookStep(frame, kImportCompleteTemplate, width, height, kStrCompleteTab,
                       kStrBlankTab) {}

CQelImportCompleteStep::~CQelImportCompleteStep() = default;

void CQelImportCompleteStep::CreateControls() {
    m_text = MakeStepLabel(this, kImportCompleteTextId, QString());
    m_text->setWordWrap(true);
    m_list = new ImportAddressCompleteList(this);
    SetControlId(m_list, kImportCompleteListId);
    AddStepButton(1, QStringLiteral("OK"));
}

bool CQelImportCompleteStep::OnInitDialog() {
    const bool result = CAddressBookStep::OnInitDialog();
    m_list->Fill(2, 0, 1);
    Layout();
    return result;
}

void CQelImportCompleteStep::Layout() {
    const int textWidth = std::max(40, width() - kRightMargin - kLeft);
    m_text->setGeometry(kLeft, kTop, textWidth,
                        std::max(m_text->heightForWidth(textWidth), m_text->sizeHint().height()));
    // The list fills the space between the text and the OK button. In a step 229 high the bottom
    // limit is 189; a button at y 190 lowers it to 182, and a list starting at 60 is then 122
    // high. Without a button the 189 stands, and the height does not drop below 30.
    int bottom = height() - 40;
    if (QelBitmapButton* ok = Button(1)) {
        bottom = std::min(bottom, ok->y() - 8);
    }
    const int listTop = m_text->geometry().bottom() + 1 + 8;
    m_list->setGeometry(kLeft, listTop, textWidth, std::max(30, bottom - listTop));
}

void CQelImportCompleteStep::SetState(int state) {
    CAddressBookStep::SetState(state);
    // Other states, or a step whose controls are not yet made, leave the summary untouched.
    if (state != kStepCurrent || !IsCreated()) {
        return;
    }
    const int count = m_list->GetItemCount();
    m_text->setText(QString::fromStdString(ImportSummaryText(count)));
    m_list->setVisible(count > 0);
    // Placed again after the text is set, since its wrapped height moves the top of the list.
    Layout();
    if (QelBitmapButton* ok = Button(1)) {
        ok->setFocus();
    }
}

QString CQelImportCompleteStep::SummaryText() const {
    return m_text->text();
}

void CQelImportCompleteStep::OnOK() {
    SendWindowMessage(Frame(), WM_WIZARD_NEXT, 0, 0);
}

void CQelImportCompleteStep::OnCancel() {
    // The contacts have been handled by now, so Cancel has nothing to undo and acts as OK.
    OnOK();
}

}  // namespace vantrel
