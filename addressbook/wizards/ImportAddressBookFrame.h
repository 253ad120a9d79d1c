// "Import Address Book": the Import Address command's wizard. The user picks
// a source and its file; its contacts are read into a temporary address book
// of their own, from which the user picks contacts; each is looked up on the
// signature server and added to the user's address book unless its name is
// taken or its address is invalid; the last step lists those added without a
// signature.
//
//   CQelImportAddressBookFrame wizard(view, mainList);   // the view's main list
//   wizard.DoModal();
//
// The user's address book stays open throughout; the temporary one is wiped
// as soon as its entries are listed.
#pragma once

#include "foundation/ui/wizard/QMSFrame.h"

namespace vantrel {

class CWabDllImporter;
class CQelImportCompleteStep;
class CQelImportLookForKeyStep;
class CQelImportStartStep;
class CQelSelectContactsStep;
class IMainAddressList;

class CQelImportAddressBookFrame : public QMSFrame {
    Q_OBJECT

public:
    explicit CQelImportAddressBookFrame(QWidget* owner, IMainAddressList* mainList = nullptr);
    ~CQelImportAddressBookFrame() override;

    bool OnInitDialog() override;
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;

    IMainAddressList* MainList() const { return m_mainList; }
    CWabDllImporter* Importer() const { return m_importer; }
    CQelImportStartStep* StartStepPage() const { return m_start; }
    CQelSelectContactsStep* SelectStepPage() const { return m_select; }
    CQelImportLookForKeyStep* LookupStepPage() const { return m_lookup; }
    CQelImportCompleteStep* CompleteStepPage() const { return m_complete; }

protected:
    void OnWizardComplete() override;

private:
    IMainAddressList* m_mainList;
    CWabDllImporter* m_importer = nullptr;
    CQelImportStartStep* m_start;
    CQelSelectContactsStep* m_select;
    CQelImportLookForKeyStep* m_lookup;
    CQelImportCompleteStep* m_complete;
};

}  // namespace vantrel
