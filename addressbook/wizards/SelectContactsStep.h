// The import wizard's second step (dialog 180): the contacts and groups of
// the other address book, of which the user picks those to import. Import
// All picks every row and goes on; Continue goes on with the rows picked.
#pragma once

#include "addressbook/wizards/AddressBookStep.h"

namespace vantrel {

class ImportSelectAddressList;

inline constexpr int kSelectContactsTemplate = 180;
inline constexpr int kSelectContactsListId = 1237;
inline constexpr int kImportAllId = 7500;

class CQelSelectContactsStep : public CAddressBookStep {
    Q_OBJECT

public:
    explicit CQelSelectContactsStep(QWidget* frame, int width = 450, int height = 229);
    ~CQelSelectContactsStep() override;

    bool OnInitDialog() override;
    void Activate() override;
    void OnOK() override;
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;

    ImportSelectAddressList* List() const { return m_list; }

protected:
    bool OnStepCommand(int controlId) override;
    void CreateControls() override;

private:
    void Layout();
    void UpdateContinue();
    // Lists the other address book's entries, then wipes it.
    void Load(class CWabDllImporter* importer);

    ImportSelectAddressList* m_list = nullptr;
};

}  // namespace vantrel
