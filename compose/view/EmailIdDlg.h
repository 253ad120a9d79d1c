// "Edit Email ID" (dialog 750): the user edits the e-mail ID text of one of
// his identities, the text that sending adds to the end of each message.
// The text is read from and written to the identity's ".qid" file.
#pragma once

#include <QString>

#include "foundation/ResultCodes.h"
#include "foundation/ui/dialogs/QelDialog.h"

class QLabel;
class QPlainTextEdit;

namespace vantrel {

class CMarkupLabel;

inline constexpr int kEmailIdTemplate = 750;
inline constexpr int kEmailIdForLabel = 7050;
inline constexpr int kEmailIdAddressLabel = 7051;
inline constexpr int kEmailIdEdit = 7052;
inline constexpr int kEmailIdNote = 7053;

// The message shown for a failed write of the text.
uint32_t EmailIdWriteErrorString(Result result);

class CEmailIdDlg : public CQelDialog {
    Q_OBJECT

public:
    explicit CEmailIdDlg(QWidget* parent);

    void SetAddress(const QString& address) { m_address = address; }
    const QString& Address() const { return m_address; }
    const QString& EmailIdText() const { return m_text; }
    QPlainTextEdit* Edit() const { return m_edit; }

    // Reads the text; an unreadable file is reported and the dialog ends
    // with Cancel.
    bool OnInitDialog() override;
    // Writes the text; a failure is reported, and the dialog closes either way.
    void OnOK() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Arrange();

    QString m_address;
    QString m_text;
    QLabel* m_forLabel;
    QLabel* m_addressLabel;
    QPlainTextEdit* m_edit;
    QLabel* m_note;
};

}  // namespace vantrel
