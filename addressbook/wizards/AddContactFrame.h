// "Add Contact": the New Address command's wizard. The user types the
// contact's e-mail and nickname (the contact is stored at once), its
// signature is looked up on the signature server while a progress bar moves,
// and the last step says whether one was found and offers to add another.
//
//   CAddContactFrame wizard(view, mainList);   // the view's main list
//   wizard.DoModal();                          // then the view redraws
//
// Each stored contact goes to the main list by the store's hand-over; the
// views are told only to repaint. Without a main list the frame keeps the
// contacts it stored until it closes.
#pragma once

#include <memory>
#include <vector>

#include "foundation/ui/wizard/QMSFrame.h"

namespace vantrel {

class CAddressEntry;
class CQelAddContactStep;
class CQelAddDoneStep;
class CQelLookForKeyStep;
class IMainAddressList;

class CAddContactFrame : public QMSFrame {
    Q_OBJECT

public:
    explicit CAddContactFrame(QWidget* owner, IMainAddressList* mainList = nullptr);
    ~CAddContactFrame() override;

    bool OnInitDialog() override;
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;

    // Where a contact just stored goes: the main list by the store's
    // hand-over, else this frame. The entry the steps go on with.
    CAddressEntry* KeepStoredEntry(std::unique_ptr<CAddressEntry> entry);

    CAddressEntry* Entry() const { return m_entry; }
    IMainAddressList* MainList() const { return m_mainList; }
    CQelAddContactStep* AddStepPage() const { return m_add; }
    CQelLookForKeyStep* LookupStepPage() const { return m_lookup; }
    CQelAddDoneStep* DoneStepPage() const { return m_done; }

protected:
    // After the last step the wizard ends, as its Done does.
    void OnWizardComplete() override;

private:
    IMainAddressList* m_mainList;
    CAddressEntry* m_entry = nullptr;
    std::vector<std::unique_ptr<CAddressEntry>> m_kept;
    CQelAddContactStep* m_add;
    CQelLookForKeyStep* m_lookup;
    CQelAddDoneStep* m_done;
};

}  // namespace vantrel
