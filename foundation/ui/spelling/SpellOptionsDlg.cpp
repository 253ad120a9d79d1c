/*
 * Shows the engine's options as check boxes, a language list and three speed choices, and keeps no
 * copy of their values. The engine fills the controls when the dialog opens and is called again on
 * OK, while they still exist; Cancel ends the dialog without calling it.
 */
#include "foundation/ui/spelling/SpellOptionsDlg.h"

#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "platform/spelling/SpellDialogIds.h"

namespace vantrel {

using namespace spellids;

namespace {

// The base keeps only a span of this table, so it must have static storage. Its order is the
// binding order, not the order on screen.
constexpr SpellButtonRow kButtons[] = {
    {spellids::IDCANCEL, 332, 329, 330, 331},
    {kHelp, 324, 321, 322, 323},
    {spellids::IDOK, 356, 353, 355, 354},
};

}  // namespace

CSpellOptionsDlg::CSpellOptionsDlg(QWidget* parent, void* data, SpellEngine& engine)
    : CSpellDialog(parent, kOptionsTemplate, "Options", 197, 213, engine, data, kButtons) {
    setWindowFlag(Qt::WindowSystemMenuHint, true);
    const struct {
        int id;
        const char* caption;
    } boxes[] = {
        {kOptIgnoreCapitalizedBox, "Ignore &capitalized words (e.g., Canada)"},
        {kOptIgnoreAllCapsBox, "Ignore &all-caps words (e.g., ASAP)"},
        {kOptIgnoreNumbersBox, "I&gnore words with &numbers (e.g., Win95)"},
        {kOptIgnoreMixedCaseBox, "Ignore words with mi&xed case (e.g., SuperBase)"},
        {kOptIgnoreDomainsBox, "&Ignore domain names (e.g., www.example.com)"},
        {kOptReportDoubledBox, "Report &doubled words (e.g., the the)"},
        {kOptCaseSensitiveBox, "Cas&e sensitive"},
        {kOptPhoneticBox, "&Phonetic suggestions"},
        {kOptTypographicalBox, "&Typographical suggestions"},
        {kOptSplitWordsBox, "Suggest sp&lit words"},
        {kOptAutoCorrectBox, "A&uto correct"},
    };
    // Boxes are 10 units high and 11 apart: the eleventh starts at 7 + 10 * 11 = 117 and ends at
    // 127, just above the label at 129. Another box would run into that label.
    int y = 7;
    for (const auto& b : boxes) {
        AddCheck(b.id, tr(b.caption), 7, y, 183, 10);
        y += 11;
    }
    AddStatic(-1, tr("Mai&n Dictionary language:"), 7, 129, 183, 8);
    AddCombo(kOptMainLanguage, false, 7, 139, 183, 12);
    AddGroup(tr("Suggestions"), 7, 153, 183, 39);
    AddRadio(kOptFast, tr("&Fast but less accurate"), 14, 162, 170, 9);
    AddRadio(kOptModerate, tr("&Moderately fast and accurate"), 14, 171, 170, 9);
    AddRadio(kOptSlow, tr("Slo&w but accurate"), 14, 180, 170, 9);
    AddButton(spellids::IDOK, tr("&OK"), 18, 195, 52, 15);
    AddButton(spellids::IDCANCEL, tr("Cancel"), 73, 195, 52, 15);
    AddButton(kHelp, tr("&Help"), 128, 195, 52, 15);
    connect(static_cast<QelBitmapButton*>(Item(kHelp)), &QPushButton::clicked, this, [this] {
        // A click that arrives while an engine call is still running is dropped, so the engine is
        // not entered again from here.
        if (Forwarding())
            CallEngine([this] { Engine().OptionsHelpBtn(this); });
    });
    connect(static_cast<QelBitmapButton*>(Item(spellids::IDOK)), &QPushButton::clicked, this,
            [this] { OnOK(); });
    connect(static_cast<QelBitmapButton*>(Item(spellids::IDCANCEL)), &QPushButton::clicked, this,
            [this] { OnCancel(); });
}

void CSpellOptionsDlg::InitEngine() {
    Engine().InitOptionsDialog(this, EngineData());
}

void CSpellOptionsDlg::OnOK() {
    // The engine has to run before done(), while the dialog is still open with the user's choices
    // in it.
    CallEngine([this] { Engine().OptionsOkBtn(this); });
    done(IDOK);
}

bool CSpellOptionsDlg::OnInitDialog() {
    CSpellDialog::OnInitDialog();
    // Needs the final button widths, which the base call sets; it replaces the x positions given
    // in the constructor.
    LayOutRow({spellids::IDOK, spellids::IDCANCEL, kHelp}, 18, 180);
    return true;
}

}  // namespace vantrel
