/*
 * Tells the user that no signature is available and offers to create one, import one or cancel.
 * The constructor makes the labels and, from one table, the buttons; OnInitDialog measures them
 * and sizes the dialog to fit. Create and Import both end in Launch, which calls the launcher
 * handed in by the owner and closes the dialog only if that call reports success.
 */
#include "app/shell/dialogs/NoSignatureDlg.h"

#include <algorithm>

#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/layout/DialogLayout.h"
#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/messagebox/IconMessageBox.h"
#include "platform/qt/QtStrings.h"

namespace vantrel {
namespace {

constexpr ControlTableEntry kControls[] = {{kNoSignatureCreate, 0, 0, 0, 0, 0, 1, 0},
                                           {kNoSignatureImport, 0, 0, 0, 0, 0, 1, 0}};
// Wrap width of the three labels; the dialog's final width is worked out from the labels as they
// turn out, and from the buttons.
constexpr int kTextWidth = 420;

// The faces are kept in the order in which the constructor passes them to LoadBitmaps: normal,
// pressed, focused, disabled.
struct ButtonFaces {
    int id;
    uint32_t faces[4];
    const char* name;
};
// Drives both the creation of the buttons and the width sum in OnInitDialog. An entry whose id is
// neither Create nor Import is wired to OnCancel, so a new button needs its own branch in the
// constructor.
constexpr ButtonFaces kButtons[] = {
    {kNoSignatureCreate,
     {kBitmapCreateButton, kBitmapCreateButtonPressed, kBitmapCreateButtonFocused,
      kBitmapCreateButtonDisabled},
     "&Create"},
    {kNoSignatureImport,
     {kBitmapImportButton, kBitmapImportButtonPressed, kBitmapImportButtonFocused,
      kBitmapImportButtonDisabled},
     "&Import"},
    {kNoSignatureCancel,
     {kBitmapCancelButton, kBitmapCancelButtonPressed, kBitmapCancelButtonFocused,
      kBitmapCancelButtonDisabled},
     "Cancel"},
};

}  // namespace

CNoSignatureDlg::CNoSignatureDlg(QWidget* parent, Launcher launcher)
    : CQelDialog(parent, kNoSignatureTemplate, 0, true), m_launcher(std::move(launcher)) {
    SetControlTable(kControls);
    setWindowTitle(LoadQString(kStrNoSignatureTitle));
    const struct {
        int id;
        uint32_t text;
    } labels[] = {{kNoSignatureText, kStrNoSignatureHeading},
                  {kNoSignatureDetail, kStrNoSignatureText},
                  {kNoSignatureClosing, kStrNoSignatureClosing}};
    for (const auto& l : labels) {
        auto* label = new CMarkupLabel(this, kTextWidth);
        SetControlId(label, l.id);
        label->SetTextById(l.text);
    }
    for (const auto& b : kButtons) {
        auto* button = new QelBitmapButton(this);
        SetControlId(button, b.id);
        button->setText(QString::fromLatin1(b.name));
        button->LoadBitmaps(b.faces[0], b.faces[1], b.faces[2], b.faces[3]);
        button->SizeToContent();
        if (b.id == kNoSignatureCreate) {
            button->setDefault(true);
            connect(button, &QPushButton::clicked, this, &CNoSignatureDlg::OnCreate);
        } else if (b.id == kNoSignatureImport) {
            connect(button, &QPushButton::clicked, this, &CNoSignatureDlg::OnImport);
        } else {
            connect(button, &QPushButton::clicked, this, [this] { OnCancel(); });
        }
    }
}

bool CNoSignatureDlg::OnInitDialog() {
    CQelDialog::OnInitDialog();
    // These collect the extent of the labels while they are placed; the dialog has no size of its
    // own until both are known.
    int bottom = 0;
    int right = 0;
    int above = 0;
    for (int id : {kNoSignatureText, kNoSignatureDetail, kNoSignatureClosing}) {
        QWidget* label = FindControl(this, id);
        label->resize(label->sizeHint());
        // 0 marks the first label, which works because none of the three ids is 0. The first goes
        // to the margin and the others go below the one before.
        if (above == 0) {
            MoveControlTo(this, id, 26, 26);
        } else {
            PlaceControlBelowAligned(this, id, above, 5);
        }
        above = id;
        bottom = label->geometry().bottom();
        right = std::max(right, label->geometry().right());
    }
    // Starts with the left margin and adds each button with a gap of 4: three buttons 80 wide give
    // 26 + 3 * 84 = 278.
    int buttonsWidth = 26;
    for (const auto& b : kButtons) {
        buttonsWidth += FindControl(this, b.id)->width() + 4;
    }
    const int buttonHeight = FindControl(this, kNoSignatureCreate)->height();
    // The wider of text and button row wins. A label 420 wide at 26 has its right edge at 445,
    // which asks for 471, while the buttons above ask for 300, so the dialog becomes 471 wide.
    setFixedSize(std::max(right + 26, buttonsWidth + 22), bottom + 20 + buttonHeight + 14);
    const int ids[] = {kNoSignatureCreate, kNoSignatureImport, kNoSignatureCancel};
    // Must follow setFixedSize, since the buttons are lined up against the dialog's bottom right
    // corner.
    AlignButtonsBottomRight(ids);
    FindControl(this, kNoSignatureCreate)->setFocus();
    return false;
}

void CNoSignatureDlg::OnCreate() {
    Launch(false);
}

void CNoSignatureDlg::OnImport() {
    Launch(true);
}

void CNoSignatureDlg::Launch(bool import) {
    // The empty launcher is tested first because calling an empty std::function throws; it is
    // treated like a launch that failed.
    if (!m_launcher || !m_launcher(import)) {
        // Said, and the dialog stays: the user can try again or cancel.
        CIconMessageBox box(this, kMessageIcon);
        box.ShowWithCaptionId(LoadQString(kStrSignatureManagerNotStarted), kStrNoSignatureTitle,
                              kMessageButtonOk, kNoDefaultButton);
        return;
    }
    // The same code is used for Create and Import, so the result of the dialog does not tell the
    // two apart.
    done(0);
}

}  // namespace vantrel
