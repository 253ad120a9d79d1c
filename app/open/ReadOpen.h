// The open wizard's first page: the file dialog dressed as step 1 ("Select"
// over "a file"), with the next step's tab beside it. It offers "*.qel"
// and all files, tries a typed name without a dot with ".qel", starts in
// the folder of the last message opened and remembers the folder of every
// file it accepts.
#pragma once

#include <QString>

#include "foundation/ui/wizard/QMSFileElement.h"

namespace vantrel {

class QMSElement;

class CReadOpen : public QMSFileElement {
    Q_OBJECT

public:
    explicit CReadOpen(QWidget* owner, const char* fileName = nullptr);
    ~CReadOpen() override;

    int CheckChosenFile() override;
    QString GetChosenPath() const { return m_chosen; }

    // The folder the dialog starts in: setting "FileOpenDirectory" when it
    // names a folder, else the user's documents folder.
    static QString StartFolder();

private:
    QString m_chosen;
    QMSElement* m_next = nullptr;
};

}  // namespace vantrel
