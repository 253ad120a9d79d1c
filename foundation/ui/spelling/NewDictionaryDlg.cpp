/*
 * Asks for the file name and language of a new dictionary and lets the SpellEngine act on them.
 * Help and Browse call the engine and leave the dialog open, while OK calls it once more and then
 * closes. CDictionariesDlg opens this dialog modally and goes on only when the result is IDOK.
 */
#include "foundation/ui/spelling/NewDictionaryDlg.h"

#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "platform/spelling/SpellDialogIds.h"

namespace vantrel {

using namespace spellids;

namespace {

constexpr SpellButtonRow kButtons[] = {
    {spellids::IDCANCEL, 332, 329, 330, 331},
    {kHelp, 324, 321, 322, 323},
    {spellids::IDOK, 356, 353, 355, 354},
    {kBrowse, 388, 385, 386, 387},
};

}  // namespace

CNewDictionaryDlg::CNewDictionaryDlg(QWidget* parent, void* data, SpellEngine& engine)
    : CSpellDialog(parent, kNewDictionaryTemplate, "New Dictionary", 297, 117, engine, data,
                   kButtons) {
    // Changing a window flag hides a widget that is already shown, so this belongs here, before
    // the dialog appears.
    setWindowFlag(Qt::WindowSystemMenuHint, true);
    AddStatic(kNewFileNameLabel, tr("&File Name:"), 7, 7, 100, 8);
    AddEdit(kNewFileName, 7, 17, 225, 13);
    AddButton(kBrowse, tr("&Browse..."), 238, 16, 52, 15);
    AddStatic(kNewLanguageLabel, tr("&Language"), 7, 35, 100, 8);
    AddCombo(kNewLanguage, true, 7, 45, 225, 48);
    AddButton(spellids::IDOK, tr("OK"), 128, 97, 52, 15);
    AddButton(kHelp, tr("&Help"), 183, 97, 52, 15);
    AddButton(spellids::IDCANCEL, tr("Cancel"), 238, 97, 52, 15);
    // Help and Browse are dropped while Forwarding() is false; OK and Cancel work regardless of
    // it.
    connect(static_cast<QelBitmapButton*>(Item(kHelp)), &QPushButton::clicked, this, [this] {
        if (Forwarding())
            CallEngine([this] { Engine().NewLexHelpBtn(this); });
    });
    connect(static_cast<QelBitmapButton*>(Item(kBrowse)), &QPushButton::clicked, this, [this] {
        if (Forwarding())
            CallEngine([this] { Engine().NewLexBrowseBtn(this); });
    });
    connect(static_cast<QelBitmapButton*>(Item(spellids::IDOK)), &QPushButton::clicked, this,
            [this] { OnOK(); });
    connect(static_cast<QelBitmapButton*>(Item(spellids::IDCANCEL)), &QPushButton::clicked, this,
            [this] { OnCancel(); });
}

// Passes null where the other dialogs pass EngineData(), so the constructor's data does not reach
// the engine here.
void CNewDictionaryDlg::InitEngine() {
    Engine().newLex_InitDialog(this, nullptr);
}

void CNewDictionaryDlg::OnOK() {
    // The dialog closes with OK whatever the engine did.
    CallEngine([this] { Engine().NewLexOkBtn(this); });
    // Closing comes after the engine call, so the engine still finds the dialog open with its
    // fields filled. OnNewFile tests for this result.
    done(IDOK);
}

// lParam may be read as a request pointer only after the message is known to be WM_SPELL_ENGINE.
LResult CNewDictionaryDlg::OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) {
    if (message != WM_SPELL_ENGINE)
        return 0;
    return HandleFileRequest(static_cast<int>(wParam), reinterpret_cast<SpellFileRequest*>(lParam));
}

bool CNewDictionaryDlg::OnInitDialog() {
    CSpellDialog::OnInitDialog();
    // The row ends at 290, the right edge of Cancel as first placed (238 + 52).
    LayOutRow({spellids::IDOK, kHelp, spellids::IDCANCEL}, 128, 290);
    return true;
}

}  // namespace vantrel
