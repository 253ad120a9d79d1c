// The notify wizard's third step (dialog 198): the invitation text, the
// identity it goes out from (only those with an active signature) and that
// identity's pass phrase. Send checks the phrase; a wrong one keeps the step.
#pragma once

#include "addressbook/wizards/AddressBookStep.h"

class QComboBox;
class QLabel;

namespace vantrel {

class CMarkupLabel;

inline constexpr int kNotifyEditTemplate = 198;
inline constexpr int kNotifyBehalfId = 5049;
inline constexpr int kNotifyTextId = 1230;
inline constexpr int kNotifyFromId = 1247;
inline constexpr int kNotifyEmailLabelId = 5050;
inline constexpr int kNotifyIdentityComboId = 5046;
inline constexpr int kNotifyPhraseLabelId = 5051;
inline constexpr int kNotifyPhraseEditId = 5052;

class CQelNotifyEdit : public CAddressBookStep {
    Q_OBJECT

public:
    explicit CQelNotifyEdit(QWidget* frame, int width = 500, int height = 340);
    ~CQelNotifyEdit() override;

    bool OnInitDialog() override;
    void SetState(int state) override;
    void Activate() override;
    // Send.
    void OnOK() override;

    // Shows the step for `identity` without asking the key store (for
    // pictures).
    void ShowStill(const QString& identity);

    QComboBox* Identities() const { return m_identities; }
    QString InvitationShown() const;
    QString BehalfMarkup() const;

protected:
    void CreateControls() override;

private:
    void Layout();
    // The pass-phrase prompt for the chosen identity, in place of 5052.
    void MakePrompt();
    void FillIdentities();

    CMarkupLabel* m_behalf = nullptr;
    QLabel* m_text = nullptr;
    QLabel* m_from = nullptr;
    QLabel* m_emailLabel = nullptr;
    QComboBox* m_identities = nullptr;
    QLabel* m_phraseLabel = nullptr;
    QWidget* m_phrasePlace = nullptr;
    bool m_promptMade = false;
    QString m_promptFor;
};

}  // namespace vantrel
