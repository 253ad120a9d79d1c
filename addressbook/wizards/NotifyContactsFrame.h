// "Notify Contacts": the Notify Contact(s) command's wizard. It refreshes
// the signature state of every contact, lets the user pick among those still
// without a signature and never invited, shows the invitation and asks for
// the pass phrase of the identity it goes out from, sends one notice per
// contact through the signature server, and ends with a summary.
//
//   CQelNotifyContactsFrame wizard(view, mainList);   // the view's main list
//   wizard.DoModal();
#pragma once

#include <string>

#include "foundation/ui/wizard/QMSFrame.h"

namespace vantrel {

class CNotifyStatusStep;
class CQelNotifyEdit;
class CQelNotifySelect;
class CQelNotifySend;
class CQelNotifyUpdate;
class IMainAddressList;

class CQelNotifyContactsFrame : public QMSFrame {
    Q_OBJECT

public:
    explicit CQelNotifyContactsFrame(QWidget* owner, IMainAddressList* mainList = nullptr);
    ~CQelNotifyContactsFrame() override;

    bool OnInitDialog() override;
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;

    // The identity the notices go out from (at most 260 characters kept).
    void SetSender(const std::string& sender);
    const std::string& Sender() const { return m_sender; }

    IMainAddressList* MainList() const { return m_mainList; }
    CQelNotifyUpdate* UpdateStepPage() const { return m_update; }
    CQelNotifySelect* SelectStepPage() const { return m_select; }
    CQelNotifyEdit* EditStepPage() const { return m_edit; }
    CQelNotifySend* SendStepPage() const { return m_send; }
    CNotifyStatusStep* StatusStepPage() const { return m_status; }

protected:
    void OnWizardComplete() override;

private:
    IMainAddressList* m_mainList;
    std::string m_sender;
    LParam m_shared = 0;
    CQelNotifyUpdate* m_update;
    CQelNotifySelect* m_select;
    CQelNotifyEdit* m_edit;
    CQelNotifySend* m_send;
    CNotifyStatusStep* m_status;
};

}  // namespace vantrel
