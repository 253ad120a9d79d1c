/*
 * Each function builds its dialog on the stack, runs it and returns its result once the user or
 * the engine has ended it, so parent, engine and data must stay valid until the call returns.
 */
#include "foundation/ui/spelling/SpellingDialogs.h"

#include "foundation/ui/spelling/CheckSpellingDlg.h"
#include "foundation/ui/spelling/DictionariesDlg.h"
#include "foundation/ui/spelling/SpellOptionsDlg.h"

namespace vantrel {

intptr_t RunCheckSpellingDialog(QWidget* parent, SpellEngine& engine, void* data) {
    CCheckSpellingDlg dialog(parent, data, engine);
    return dialog.DoModal();
}

intptr_t RunDictionariesDialog(QWidget* parent, SpellEngine& engine, void* data) {
    CDictionariesDlg dialog(parent, data, engine);
    return dialog.DoModal();
}

intptr_t RunSpellOptionsDialog(QWidget* parent, SpellEngine& engine, void* data) {
    CSpellOptionsDlg dialog(parent, data, engine);
    return dialog.DoModal();
}

}  // namespace vantrel
