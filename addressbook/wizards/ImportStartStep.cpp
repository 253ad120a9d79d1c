/*
 * Offers the import sources in a list and, on Continue, opens the chosen one and hands it to the
 * wizard. CreateControls makes one importer for each source in the order of the list rows, so a
 * row number is also an index into the importers. OnOK goes from the row to its importer, asks for
 * a file where one is needed, opens the source, and sends the frame the importer before asking for
 * the next step. The step owns the importers and the message carries a plain pointer.
 */
#include "addressbook/wizards/ImportStartStep.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <cstring>

#include "addressbook/rules/import/WabDllImporter.h"
#include "addressbook/wizards/ImportAddressBookFrame.h"
#include "addressbook/wizards/WizardStepParts.h"
#include "foundation/BitmapIds.h"
#include "foundation/MessageButtons.h"
#include "foundation/StringIds.h"
#include "foundation/ui/filedialog/QelFileDialog.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/theme/Theme.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/QtStrings.h"
#include "platform/qt/WindowMessages.h"
#include "platform/strings/StringTable.h"

namespace vantrel {
namespace {

constexpr int kLeft = 22;
constexpr int kTop = 22;
constexpr int kRightMargin = 22;
constexpr int kBottomMargin = 32;
constexpr ControlTableEntry kToolTips[] = {
    {kImportSourceListId, kStrImportSourceTip, 0, 0, 0, 0, 0, 0},
};

// The files a source reads, for its open dialog.
const char* FileFilter(const CWabDllImporter& importer) {
    // The filter is picked by words in the display name, so a source whose name has neither phrase
    // gets All Files. Each filter is a row of label and pattern pairs split by bars.
    const std::string name = importer.GetDisplayName();
    if (name.find("Comma Separated") != std::string::npos) {
        return "Comma Separated Values (*.csv;*.txt)|*.csv;*.txt|All Files (*)|*|";
    }
    if (name.find("LDIF") != std::string::npos) {
        return "LDIF Files (*.ldif;*.ldi)|*.ldif;*.ldi|All Files (*)|*|";
    }
    return "All Files (*)|*|";
}

}  // namespace

CQelImportStartStep::CQelImportStartStep(QWidget* frame, int width, int height)
    : CAddressBookStep(frame, kImportStartTemplate, width, height, kStrStartTab, kStrImportTab) {
    SetToolTipTable(kToolTips);
}

CQelImportStartStep::~CQelImportStartStep() = default;

void CQelImportStartStep::CreateControls() {
    m_label =
        MakeStepLabel(this, kImportSourceLabelId, QStringLiteral("Import address book from:"));
    m_edit = new QLineEdit(this);
    m_edit->setFont(ThemeFont(kStepTextFont));
    m_edit->setReadOnly(true);
    SetControlId(m_edit, kImportSourceEditId);
    m_list = new QListWidget(this);
    m_list->setFont(ThemeFont(kStepTextFont));
    SetControlId(m_list, kImportSourceListId);
    m_list->setToolTip(LoadQString(kStrImportSourceTip));
    // Both containers grow together here; sorting or filtering the list alone would make
    // Importer(row) return the wrong source.
    for (const ImportSource& source : ImportSources()) {
        m_importers.push_back(std::make_unique<CWabDllImporter>(source));
        m_list->addItem(QString::fromStdString(m_importers.back()->GetDisplayName()));
    }
    // Connected before the first row is selected below, so that selection already fills the
    // read-only edit. Row -1 means no current row and has no item to read.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) {
            m_edit->setText(m_list->item(row)->text());
        }
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
    m_list->setCurrentRow(0);
    AddStepButton(kStepContinueId, QStringLiteral("Continue"));
    AddStepButton(2, QStringLiteral("Cancel"));
}

bool CQelImportStartStep::OnInitDialog() {
    const bool result = CAddressBookStep::OnInitDialog();
    Layout();
    return result;
}

void CQelImportStartStep::Layout() {
    const int right = width() - kRightMargin;
    m_label->move(kLeft, kTop);
    // QRect::bottom() is the last pixel row inside the rectangle, hence the + 1 before the gap of
    // 5. A label at 22 with height 16 has its bottom at 37, so the edit starts at 43.
    const int editTop = m_label->geometry().bottom() + 1 + 5;
    m_edit->setGeometry(kLeft, editTop, right - kLeft, m_edit->sizeHint().height());
    const int listTop = m_edit->geometry().bottom() + 1 + 5;
    int listBottom = height() - kBottomMargin;
    if (QelBitmapButton* next = Button(kStepContinueId)) {
        // Keep the list clear of the buttons.
        listBottom = std::min(listBottom, next->y() - 8);
    }
    // The list keeps a height of at least 40 even on a very low page. A page 229 high gives a
    // bottom of 197, and a button at y 190 pulls that up to 182.
    m_list->setGeometry(kLeft, listTop, right - kLeft, std::max(40, listBottom - listTop));
}

// Gives null for a row outside the list, including the -1 of an empty selection. The step keeps
// ownership of the importer returned.
CWabDllImporter* CQelImportStartStep::Importer(int row) const {
    return row >= 0 && row < static_cast<int>(m_importers.size())
               ? m_importers[static_cast<size_t>(row)].get()
               : nullptr;
}

void CQelImportStartStep::Activate() {
    CAddressBookStep::Activate();
    m_list->setFocus();
}

bool CQelImportStartStep::ChooseFile(const CWabDllImporter& importer, std::string& path) {
    CQelFileDialog dialog(this, true, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                          FileFilter(importer));
    // The path is written only after the dialog was accepted, and an accepted but empty name
    // counts as no choice.
    if (dialog.DoModal() != IDOK) {
        return false;
    }
    path = dialog.GetPathName().toStdString();
    return !path.empty();
}

void CQelImportStartStep::OnOK() {
    CWabDllImporter* importer = Importer(m_list->currentRow());
    auto* frame = qobject_cast<QMSFrame*>(Frame());
    // With no current row there is nothing to import, so the wizard is cancelled rather than left
    // waiting.
    if (importer == nullptr) {
        if (frame != nullptr)
            frame->Cancel();
        return;
    }
    std::string path;
    // A source that needs no file skips the dialog and is opened with the path still empty.
    if (importer->NeedsFile() && !ChooseFile(*importer, path)) {
        return;  // no file chosen: the user may pick another source
    }
    // Disabled only after the file is settled, so a cancelled file dialog leaves Continue usable
    // for another source.
    if (QelBitmapButton* next = Button(kStepContinueId)) {
        next->setEnabled(false);
    }
    // The unsupported flag picks both the icon and the caption: information under the import
    // title, or an error under the failure caption. The box is shown first, then the importer is
    // finished and the wizard cancelled.
    if (!importer->Open(path)) {
        // Say why, then end with the user's book as it was.
        const unsigned icon =
            importer->Failure().unsupported ? kNoticeIconInformation : kNoticeIconError;
        Notice notice;
        notice.owner = nullptr;
        notice.iconFlags = icon;
        notice.caption = std::string(LoadStringText(
            importer->Failure().unsupported ? kStrImportTitle : kStrImportFailedCaption));
        // The file's name and the reader's words are shown, never read as markup.
        notice.text = EscapeMarkup(importer->FailureText());
        notice.buttons = kMessageButtonOk;
        notice.fallback = kMessageButtonOk;
        GetNotifier().Show(notice);
        importer->Finish();
        if (frame != nullptr)
            frame->Cancel();
        return;
    }
    // The importer must go first, since the message for the next step carries no data. It travels
    // as a raw pointer and stays valid only as long as this step lives.
    SendWindowMessage(Frame(), WM_WIZARD_SET_ENTRY, 0, reinterpret_cast<LParam>(importer));
    SendWindowMessage(Frame(), WM_WIZARD_NEXT, 0, 0);
}

}  // namespace vantrel
