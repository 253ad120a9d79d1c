/*
 * Builds the dialog for editing word lists and passes its events to the SpellEngine, which does
 * the work on words and files. Most buttons call one engine function directly, but creating a file
 * first runs a nested CNewDictionaryDlg and calls the engine only if that ends with OK. Messages
 * from the engine are treated as file requests and answered through HandleFileRequest, so the
 * dialog is closed by its own OK button and not by the engine's end code.
 */
#include "foundation/ui/spelling/DictionariesDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/spelling/NewDictionaryDlg.h"
#include "foundation/ui/spelling/SimpleCombo.h"
#include "platform/spelling/SpellDialogIds.h"

namespace vantrel {

using namespace spellids;

namespace {

// Each row starts with a button id, and the constructor adds a button for every id listed; keep
// the two in step.
constexpr SpellButtonRow kButtons[] = {
    {spellids::IDOK, 356, 353, 355, 354}, {kHelp, 324, 321, 322, 323},
    {kAddWord, 360, 357, 358, 359},       {kDeleteWord, 364, 361, 362, 363},
    {kImport, 368, 365, 366, 367},        {kExport, 372, 369, 370, 371},
    {kAddFile, 376, 373, 374, 375},       {kNewFile, 380, 377, 378, 379},
    {kRemoveFile, 384, 381, 382, 383},
};

}  // namespace

CDictionariesDlg::CDictionariesDlg(QWidget* parent, void* data, SpellEngine& engine)
    : CSpellDialog(parent, kDictionariesTemplate, "Dictionaries", 272, 175, engine, data,
                   kButtons) {
    AddStatic(kWordsLabel, tr("&Words:"), 7, 7, 120, 8);
    // The second argument of AddCombo decides the type behind the cast: true gives the SimpleCombo
    // used here, false the QComboBox used for kFiles. A static_cast does not check this, so change
    // both together.
    auto* words = static_cast<SimpleCombo*>(AddCombo(kWords, true, 7, 17, 120, 58));
    // This label and "Action:" share the id -1, as nothing here looks them up later.
    AddStatic(-1, tr("O&ther word:"), 7, 79, 120, 8);
    AddEdit(kOtherWord, 7, 89, 120, 13);
    const struct {
        int id;
        const char* caption;
    } column[] = {{kAddWord, "&Add Word"},
                  {kDeleteWord, "&Delete Word"},
                  {kImport, "I&mport..."},
                  {kExport, "&Export..."}};
    int y = 17;
    for (const auto& b : column) {
        AddButton(b.id, tr(b.caption), 140, y, 52, 15);
        y += 17;
    }
    AddStatic(-1, tr("A&ction:"), 140, 79, 125, 8);
    AddCombo(kAction, false, 140, 89, 125, 12);
    AddGroup(QString(), 7, 105, 258, 50);
    AddStatic(kFilesLabel, tr("F&iles:"), 13, 111, 60, 8);
    auto* files = static_cast<QComboBox*>(AddCombo(kFiles, false, 13, 120, 246, 12));
    AddStatic(kLanguageLabel, tr("Language:"), 106, 111, 38, 8);
    AddStatic(kLanguage, QString(), 146, 111, 113, 8);
    const struct {
        int id;
        const char* caption;
    } fileButtons[] = {
        {kAddFile, "Add &File"}, {kNewFile, "&New File..."}, {kRemoveFile, "&Remove File"}};
    // Each button is 52 wide with a gap of 2, so they start at 70, 124 and 178.
    int x = 70;
    for (const auto& b : fileButtons) {
        AddButton(b.id, tr(b.caption), x, 136, 52, 15);
        x += 54;
    }
    AddButton(kHelp, tr("&Help"), 156, 158, 52, 15);
    AddButton(spellids::IDOK, tr("OK"), 212, 158, 52, 15);

    // Wraps an engine function as a slot without arguments, so one helper fits clicks, text
    // changes and selection changes. Forwarding() is tested when the signal arrives, not when it
    // is connected; while it is false the event is lost.
    auto forward = [this](void (SpellEngine::*function)(SpellDialogWindow*)) {
        return [this, function] {
            if (Forwarding())
                CallEngine([&] { (Engine().*function)(this); });
        };
    };
    // kNewFile and IDOK are left out because they do more than call one engine function; they are
    // connected separately below.
    const struct {
        int id;
        void (SpellEngine::*function)(SpellDialogWindow*);
    } clicks[] = {
        {kHelp, &SpellEngine::EditLexHelpBtn},          {kAddWord, &SpellEngine::EditLexAddWordBtn},
        {kDeleteWord, &SpellEngine::EditLexDelWordBtn}, {kImport, &SpellEngine::EditLexImportBtn},
        {kExport, &SpellEngine::EditLexExportBtn},      {kAddFile, &SpellEngine::EditLexAddLexBtn},
        {kRemoveFile, &SpellEngine::EditLexRemLexBtn},
    };
    for (const auto& c : clicks) {
        connect(static_cast<QelBitmapButton*>(Item(c.id)), &QPushButton::clicked, this,
                forward(c.function));
    }
    connect(static_cast<QelBitmapButton*>(Item(kNewFile)), &QPushButton::clicked, this,
            [this] { OnNewFile(); });
    connect(static_cast<QelBitmapButton*>(Item(spellids::IDOK)), &QPushButton::clicked, this,
            [this] { OnOK(); });
    // Qt runs slots in the order they were connected, so the engine handles the new selection
    // before EditLexUpdateUI runs. Swapping the two connections would swap those calls.
    connect(words, &SimpleCombo::selectionChanged, this,
            forward(&SpellEngine::EditLexWordSelChange));
    connect(words, &SimpleCombo::selectionChanged, this, forward(&SpellEngine::EditLexUpdateUI));
    connect(words, &SimpleCombo::editChanged, this, forward(&SpellEngine::EditLexUpdateUI));
    // activated fires only when the user picks an entry, so filling the combo from code does not
    // call the engine. QOverload selects the int form where the signal is overloaded.
    connect(files, QOverload<int>::of(&QComboBox::activated), this,
            forward(&SpellEngine::EditLexLexFileSelChange));
}

void CDictionariesDlg::InitEngine() {
    Engine().editLex_InitDialog(this, EngineData());
}

// By the time DoModal returns IDOK, the nested dialog's OnOK has already called NewLexOkBtn, so
// EditLexNewLexBtn comes second and gets this dialog as its window. After any other result the
// engine is not called.
void CDictionariesDlg::OnNewFile() {
    CNewDictionaryDlg dialog(this, nullptr, Engine());
    if (dialog.DoModal() == IDOK) {
        CallEngine([this] { Engine().EditLexNewLexBtn(this); });
    }
}

// The message is tested first because lParam is a SpellFileRequest pointer only for
// WM_SPELL_ENGINE. The result of HandleFileRequest goes back to the sender as the answer.
LResult CDictionariesDlg::OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) {
    if (message != WM_SPELL_ENGINE)
        return 0;
    // Only the file requests: anything else (code 9 included) closes nothing.
    return HandleFileRequest(static_cast<int>(wParam), reinterpret_cast<SpellFileRequest*>(lParam));
}

bool CDictionariesDlg::OnInitDialog() {
    CSpellDialog::OnInitDialog();
    // The limit 259 is the right edge of the files combo (13 + 246), and 265 in the next row
    // leaves a margin of 7 in the width 272.
    LayOutRow({kAddFile, kNewFile, kRemoveFile}, 70, 259);
    LayOutRow({kHelp, spellids::IDOK}, 156, 265);
    return true;
}

}  // namespace vantrel
