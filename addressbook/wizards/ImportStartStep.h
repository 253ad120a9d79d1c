// The import wizard's first step (dialog 3054): the source to import from.
// Continue asks for the file (every source but the system's own address
// book) and reads it into the source's temporary address book; a file or
// source that cannot be read is explained in a box and ends the wizard with
// the user's address book unchanged.
#pragma once

#include <memory>
#include <vector>

#include "addressbook/wizards/AddressBookStep.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace vantrel {

class CWabDllImporter;

inline constexpr int kImportStartTemplate = 3054;
inline constexpr int kImportSourceLabelId = 4002;
inline constexpr int kImportSourceEditId = 1230;
inline constexpr int kImportSourceListId = 4001;

class CQelImportStartStep : public CAddressBookStep {
    Q_OBJECT

public:
    explicit CQelImportStartStep(QWidget* frame, int width = 450, int height = 229);
    ~CQelImportStartStep() override;

    bool OnInitDialog() override;
    void Activate() override;
    void OnOK() override;

    QListWidget* SourceList() const { return m_list; }
    QLineEdit* SourceEdit() const { return m_edit; }
    CWabDllImporter* Importer(int row) const;

protected:
    void CreateControls() override;

private:
    void Layout();
    // The file the source reads; false when the user cancelled.
    bool ChooseFile(const CWabDllImporter& importer, std::string& path);

    std::vector<std::unique_ptr<CWabDllImporter>> m_importers;
    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
    QListWidget* m_list = nullptr;
};

}  // namespace vantrel
