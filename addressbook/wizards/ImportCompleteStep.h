// The import wizard's last step (dialog 189): the contacts added without a
// signature. OK ends the wizard.
#pragma once

#include "addressbook/wizards/AddressBookStep.h"

class QLabel;

namespace vantrel {

class ImportAddressCompleteList;

inline constexpr int kImportCompleteTemplate = 189;
inline constexpr int kImportCompleteListId = 4004;
inline constexpr int kImportCompleteTextId = 4005;

class CQelImportCompleteStep : public CAddressBookStep {
    Q_OBJECT

public:
    explicit CQelImportCompleteStep(QWidget* frame, int width = 450, int height = 229);
    ~CQelImportCompleteStep() override;

    bool OnInitDialog() override;
    void SetState(int state) override;
    void OnOK() override;
    void OnCancel() override;

    ImportAddressCompleteList* List() const { return m_list; }
    QString SummaryText() const;

protected:
    void CreateControls() override;

private:
    void Layout();

    QLabel* m_text = nullptr;
    ImportAddressCompleteList* m_list = nullptr;
};

}  // namespace vantrel
