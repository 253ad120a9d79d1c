// The add-contact wizard's last step (dialog 160): whether the contact's
// signature was found. More goes back to an empty first step; Done closes
// the wizard.
#pragma once

#include "addressbook/wizards/AddressBookStep.h"

class QLabel;

namespace vantrel {

class CAddressEntry;

inline constexpr int kAddDoneTemplate = 160;
inline constexpr int kAddDoneAppearanceId = 1224;
inline constexpr int kAddDoneHeadingId = 4043;
inline constexpr int kAddDoneAddressId = 1225;
inline constexpr int kAddDoneForId = 1226;
inline constexpr int kAddDoneMoreId = 7502;
inline constexpr int kAddDoneDoneId = 7503;

class CQelAddDoneStep : public CAddressBookStep {
    Q_OBJECT

public:
    explicit CQelAddDoneStep(QWidget* frame, int width = 450, int height = 209);

    bool OnInitDialog() override;
    void SetState(int state) override;
    void Activate() override;
    // Enter: More when the focus is on it, else the end of the wizard.
    void OnOK() override;
    // Done.
    void OnCancel() override;
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;

    QString HeadingText() const;
    QString AppearanceText() const;
    QString AddressText() const;

protected:
    bool OnStepCommand(int controlId) override;
    void CreateControls() override;

private:
    void Layout();
    void ShowResult();

    CAddressEntry* m_entry = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_for = nullptr;
    QLabel* m_address = nullptr;
    QLabel* m_appearance = nullptr;
};

}  // namespace vantrel
