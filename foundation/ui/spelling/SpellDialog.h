// The base of the four spelling dialogs: a themed dialog whose controls the
// engine reads and fills by id (SpellDialogWindow), laid out from the
// dialog's template in dialog units, with bitmap push buttons bound when the
// dialog opens and the file requests of WM_SPELL_ENGINE codes 7 and 8.
#pragma once

#include <QString>
#include <initializer_list>
#include <span>
#include <vector>

#include "foundation/ui/dialogs/QelDialog.h"
#include "platform/spelling/SpellEngine.h"

class QLabel;

namespace vantrel {

class QelBitmapButton;

// A push button of the family: id, caption and its four theme bitmaps.
struct SpellButtonRow {
    int id;
    uint32_t normal, selected, focused, disabled;
};

class CSpellDialog : public CQelDialog, public SpellDialogWindow {
    Q_OBJECT

public:
    // `buttons`: the push buttons bound in OnInitDialog, in order.
    CSpellDialog(QWidget* parent, int templateId, const char* caption, int widthDlu, int heightDlu,
                 SpellEngine& engine, void* data, std::span<const SpellButtonRow> buttons);
    ~CSpellDialog() override;

    // Runs modally: IDOK, IDCANCEL, or what the engine ended it with.
    int DoModal();

    bool OnInitDialog() override;
    void OnCancel() override;
    void* EngineData() const { return m_data; }
    SpellEngine& Engine() const { return m_engine; }
    // The buttons bound, in binding order.
    const std::vector<QelBitmapButton*>& BoundButtons() const { return m_bound; }

    // --- SpellDialogWindow ---
    int DialogId() const override { return TemplateId(); }
    std::string GetItemText(int id) override;
    void SetItemText(int id, std::string_view text) override;
    void ResetList(int id) override;
    void AddListItem(int id, std::string_view text) override;
    int ListCount(int id) override;
    std::string ListItemText(int id, int index) override;
    int ListSelection(int id) override;
    void SetListSelection(int id, int index) override;
    bool IsChecked(int id) override;
    void SetChecked(int id, bool checked) override;
    void EnableItem(int id, bool enabled) override;
    void FocusItem(int id) override;
    void ShowMessage(std::string_view caption, std::string_view text) override;
    intptr_t SendSpellMessage(int code, intptr_t data) override;

    // Codes 7 and 8: asks for a file with the program's file dialog; TRUE
    // with the whole path in the request, FALSE on Cancel or when the path
    // does not fit a limit the request sets (it is never cut).
    intptr_t HandleFileRequest(int code, SpellFileRequest* request);

protected:
    // Controls of the template, by dialog units.
    QLabel* AddStatic(int id, const QString& text, int x, int y, int w, int h);
    QWidget* AddEdit(int id, int x, int y, int w, int h, bool multiLine = false);
    QWidget* AddListBox(int id, int x, int y, int w, int h);
    // `simple`: the list always shown under the edit.
    QWidget* AddCombo(int id, bool simple, int x, int y, int w, int h);
    QWidget* AddCheck(int id, const QString& text, int x, int y, int w, int h);
    QWidget* AddRadio(int id, const QString& text, int x, int y, int w, int h);
    QWidget* AddGroup(const QString& text, int x, int y, int w, int h);
    QelBitmapButton* AddButton(int id, const QString& caption, int x, int y, int w, int h);
    QWidget* Item(int id) const;
    // Spreads the buttons `ids` (bound, so at their faces' sizes) over
    // [left, right] in dialog units, at their own heights; one button is put
    // at the right end.
    void LayOutRow(std::initializer_list<int> ids, int leftDlu, int rightDlu);

    // Runs an engine function, with the notifications its own filling of
    // the controls raises kept from going back to it.
    template <class F>
    void CallEngine(F&& f) {
        ++m_engineDepth;
        f();
        --m_engineDepth;
    }
    // A user's notification: forwarded unless the engine is filling.
    bool Forwarding() const { return m_engineDepth == 0; }
    // The engine's initialisation function, called by OnInitDialog.
    virtual void InitEngine() = 0;

private:
    SpellEngine& m_engine;
    void* m_data;
    std::span<const SpellButtonRow> m_buttonRows;
    std::vector<QelBitmapButton*> m_bound;
    int m_engineDepth = 0;
    QLabel* m_pendingLabel = nullptr;
    void Labelled(QWidget* control);
};

}  // namespace vantrel
