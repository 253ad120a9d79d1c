// The notify wizard's second step (dialog 197): the contacts that may be
// invited (no signature, never invited), of which the user picks some.
#pragma once

#include "addressbook/wizards/AddressBookStep.h"

class QLabel;

namespace vantrel {

class NotifySelectAddressList;

inline constexpr int kNotifySelectTemplate = 197;
inline constexpr int kNotifySelectLabelId = 49250;
inline constexpr int kNotifyListId = 1227;
inline constexpr int kNotifySelectAllId = 7504;

class CQelNotifySelect : public CAddressBookStep {
    Q_OBJECT

public:
    explicit CQelNotifySelect(QWidget* frame, int width = 500, int height = 340);
    ~CQelNotifySelect() override;

    bool OnInitDialog() override;
    void SetState(int state) override;
    void Activate() override;
    void OnOK() override;

    NotifySelectAddressList* List() const { return m_list; }

protected:
    bool OnStepCommand(int controlId) override;
    void CreateControls() override;

private:
    void Layout();
    void UpdateOk();

    QLabel* m_label = nullptr;
    NotifySelectAddressList* m_list = nullptr;
};

}  // namespace vantrel
