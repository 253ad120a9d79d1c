// The notify wizard's last step (dialog 110): how many invitations went out,
// and to whom. Continue ends the wizard.
#pragma once

#include "addressbook/wizards/AddressBookStep.h"

class QLabel;

namespace vantrel {

class NotifyStatusAddressList;

inline constexpr int kNotifyStatusTemplate = 110;
inline constexpr int kNotifyStatusTextId = 202;

class CNotifyStatusStep : public CAddressBookStep {
    Q_OBJECT

public:
    explicit CNotifyStatusStep(QWidget* frame, int width = 500, int height = 340);
    ~CNotifyStatusStep() override;

    bool OnInitDialog() override;
    void SetState(int state) override;
    void OnOK() override;
    void OnCancel() override;

    NotifyStatusAddressList* List() const { return m_list; }
    QString SummaryText() const;

protected:
    void CreateControls() override;

private:
    void Layout();

    QLabel* m_text = nullptr;
    NotifyStatusAddressList* m_list = nullptr;
};

}  // namespace vantrel
