/*
 * Builds the spelling dialog and turns its signals into calls on the SpellEngine, each with the
 * dialog itself as argument. The constructor creates the controls first and then connects them,
 * since the connections look the buttons up by id. Apart from Cancel, the dialog decides nothing
 * about a word: the engine acts on each event and sends a message back when the dialog is to end.
 */
#include "foundation/ui/spelling/CheckSpellingDlg.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>

#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "platform/spelling/SpellDialogIds.h"

namespace vantrel {

using namespace spellids;

namespace {

// The first value of each row is a button id, and the constructor adds a button for every id
// listed. A new button needs an entry here, an AddButton call and a connection.
constexpr SpellButtonRow kButtons[] = {
    {spellids::IDCANCEL, 332, 329, 330, 331},
    {kIgnore, 336, 333, 334, 335},
    {kIgnoreAll, 340, 337, 338, 339},
    {kAdd, 326, 327, 325, 328},
    {kChange, 344, 341, 342, 343},
    {kChangeAll, 348, 345, 346, 347},
    {kSuggest, 352, 349, 350, 351},
    {kUndo, 312, 309, 310, 311},
    {kOptions, 316, 313, 314, 315},
    {kDictionaries, 320, 317, 318, 319},
    {kHelp, 324, 321, 322, 323},
};

}  // namespace

CCheckSpellingDlg::CCheckSpellingDlg(QWidget* parent, void* data, SpellEngine& engine)
    : CSpellDialog(parent, kCheckSpellingTemplate, "Check Spelling", 285, 175, engine, data,
                   kButtons) {
    AddStatic(kConsiderLabel, tr("Consider Changing:"), 7, 7, 200, 8);
    // The unchecked casts rely on what AddEdit builds: a QLineEdit here, but a QPlainTextEdit for
    // kHiddenInfo, where the last argument is true.
    auto* word = static_cast<QLineEdit*>(AddEdit(kProblemWord, 7, 17, 200, 13));
    AddStatic(kSuggestionsLabel, tr("S&uggestions:"), 7, 35, 200, 8);
    auto* list = static_cast<QListWidget*>(AddListBox(kSuggestions, 7, 45, 200, 68));
    AddStatic(kAddWordsToLabel, tr("Add &words to:"), 7, 117, 200, 8);
    AddCombo(kAddWordsTo, false, 7, 127, 200, 12);
    const struct {
        int id;
        const char* caption;
    } column[] = {{kIgnore, "&Ignore"}, {kIgnoreAll, "I&gnore All"}, {kAdd, "&Add"},
                  {kChange, "&Change"}, {kChangeAll, "Change A&ll"}, {kSuggest, "&Suggest"}};
    // Buttons are 15 high with a gap of 4, so the tops run 17, 36, 55, 74, 93, 112.
    int y = 17;
    for (const auto& b : column) {
        AddButton(b.id, tr(b.caption), 222, y, 52, 15);
        y += 19;
    }
    const struct {
        int id;
        const char* caption;
    } row[] = {{kUndo, "U&ndo"},
               {kOptions, "&Options..."},
               {kDictionaries, "&Dictionaries..."},
               {kHelp, "&Help..."},
               {spellids::IDCANCEL, "Cancel"}};
    int x = 7;
    for (const auto& b : row) {
        AddButton(b.id, tr(b.caption), x, 150, 52, 15);
        x += 55;
    }
    QWidget* hidden = AddEdit(kHiddenInfo, 7, 170, 271, 4, true);
    static_cast<QPlainTextEdit*>(hidden)->setReadOnly(true);
    hidden->setEnabled(false);
    hidden->hide();

    // Makes a slot from an engine function. The function pointer is captured by value because the
    // slot outlives this constructor, and Forwarding() is asked at each signal, so an event that
    // arrives while it is false is dropped and not kept for later. The slot takes no arguments,
    // which lets it serve signals with different ones.
    auto forward = [this](void (SpellEngine::*function)(SpellDialogWindow*)) {
        return [this, function] {
            if (Forwarding())
                CallEngine([&] { (Engine().*function)(this); });
        };
    };
    const struct {
        int id;
        void (SpellEngine::*function)(SpellDialogWindow*);
    } clicks[] = {
        {kIgnore, &SpellEngine::SpellingIgnoreBtn},
        {kIgnoreAll, &SpellEngine::SpellingIgnoreAllBtn},
        {kAdd, &SpellEngine::SpellingAddBtn},
        {kChange, &SpellEngine::SpellingChangeBtn},
        {kChangeAll, &SpellEngine::SpellingChangeAllBtn},
        {kSuggest, &SpellEngine::SpellingSuggestBtn},
        {kUndo, &SpellEngine::SpellingUndoBtn},
        {kOptions, &SpellEngine::SpellingOptionsBtn},
        {kDictionaries, &SpellEngine::SpellingDictionariesBtn},
        {kHelp, &SpellEngine::SpellingHelpBtn},
    };
    for (const auto& c : clicks) {
        connect(static_cast<QelBitmapButton*>(Item(c.id)), &QPushButton::clicked, this,
                forward(c.function));
    }
    // Cancel goes to OnCancel directly and does not depend on Forwarding().
    connect(static_cast<QelBitmapButton*>(Item(spellids::IDCANCEL)), &QPushButton::clicked, this,
            [this] { OnCancel(); });
    // Both of these signals also fire when code changes the control, not only the user, so the
    // engine filling the field or the list can come back here; the Forwarding() test stands in
    // between.
    connect(word, &QLineEdit::textChanged, this, forward(&SpellEngine::ProblemWordChange));
    connect(list, &QListWidget::currentRowChanged, this, forward(&SpellEngine::UpdateSpellingDlg));
    // A double-click on a suggestion is the Change button.
    connect(list, &QListWidget::itemDoubleClicked, this, forward(&SpellEngine::SpellingChangeBtn));
}

void CCheckSpellingDlg::InitEngine() {
    Engine().InitSpellingDialog(this, EngineData());
}

// Acts on the end code alone, with lParam as the dialog's result; every other message is answered
// with 0 and has no effect.
LResult CCheckSpellingDlg::OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_SPELL_ENGINE && wParam == static_cast<WParam>(kSpellEndDialog)) {
        // Ended once the engine's function has returned (it may still be
        // opening the dialog).
        const int result = static_cast<int>(lParam);
        // The result is copied into the lambda because this call is over when the timer fires.
        // With the dialog as context object, the timer does nothing if the dialog is destroyed
        // first.
        QTimer::singleShot(0, this, [this, result] { done(result); });
    }
    return 0;
}

bool CCheckSpellingDlg::OnInitDialog() {
    CSpellDialog::OnInitDialog();
    // The ids are those of the constructor's bottom row. The limits 7 and 278 leave a margin of 7
    // on both sides of the width 285.
    LayOutRow({kUndo, kOptions, kDictionaries, kHelp, spellids::IDCANCEL}, 7, 278);
    return true;
}

}  // namespace vantrel
