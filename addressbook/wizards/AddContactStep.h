// The add-contact wizard's first step (dialog 158): the e-mail and the
// nickname of the new contact. Continue stores the contact and hands it to
// the frame; a refused nickname or address keeps the step with its box.
#pragma once

#include "addressbook/wizards/AddressBookStep.h"

class QLineEdit;

namespace vantrel {

class CMarkupLabel;

inline constexpr int kAddContactTemplate = 158;
inline constexpr int kAddEmailEditId = 1220;
inline constexpr int kAddNicknameEditId = 1219;
inline constexpr int kAddEmailLabelId = 4026;
inline constexpr int kAddNicknameLabelId = 4025;
inline constexpr int kAddExampleId = 1255;

class CQelAddContactStep : public CAddressBookStep {
    Q_OBJECT

public:
    explicit CQelAddContactStep(QWidget* frame, int width = 450, int height = 209);

    bool OnInitDialog() override;
    void Activate() override;
    void OnOK() override;

    QLineEdit* EmailEdit() const { return m_email; }
    QLineEdit* NicknameEdit() const { return m_nickname; }

protected:
    void CreateControls() override;

private:
    void Layout();
    void UpdateContinue();

    CMarkupLabel* m_emailLabel = nullptr;
    CMarkupLabel* m_nicknameLabel = nullptr;
    CMarkupLabel* m_example = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_nickname = nullptr;
};

}  // namespace vantrel
