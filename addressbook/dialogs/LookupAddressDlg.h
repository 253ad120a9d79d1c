// "Lookup Address" (dialog 109): the user picks contacts and groups of the
// address book and appends them to the To and Cc texts of the message being
// composed. The caller sets both texts, runs the dialog and, unless it was
// cancelled, takes them back. The dialog reopens where it was last closed
// (settings item 34) when that place is still on screen.
#pragma once

#include <QString>

#include "addressbook/lists/AddressLists.h"
#include "foundation/Rect.h"
#include "foundation/ui/resize/QelResizeDialog.h"

class QLabel;
class QPlainTextEdit;

namespace vantrel {

class QelBitmapButton;

inline constexpr int kLookupTemplate = 109;
inline constexpr int kLookupListId = 1205;
inline constexpr int kLookupToButtonId = 6005;
inline constexpr int kLookupCcButtonId = 5100;
inline constexpr int kLookupToEditId = 1256;
inline constexpr int kLookupCcEditId = 5101;
inline constexpr int kLookupOkId = 1202;
inline constexpr int kLookupPromptId = 1206;

// Where the dialog opens: the stored rectangle when it reads and lies on the
// available screen (made at least the minimum size), else centred over
// `parentArea` (or the screen). Exposed for tests.
Rect LookupDialogPlacement(bool stored, const Rect& storedRect, const Rect& available,
                           const Rect& parentArea, int width, int height);

class CLookupAddressDlg : public QelResizeDialog {
    Q_OBJECT

public:
    CLookupAddressDlg(QWidget* parent, bool toFirst);

    QString m_toText;
    QString m_ccText;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void Resize(int cx, int cy) override;
    std::string GetResizeName() const override { return "LookupAddress"; }

    // Appends the selected rows to the To (true) or the Cc text.
    void AppendSelected(bool toTo);

    LookupAddressList* List() const { return m_list; }
    QPlainTextEdit* ToEdit() const { return m_toEdit; }
    QPlainTextEdit* CcEdit() const { return m_ccEdit; }
    QelBitmapButton* OkButton() const { return m_ok; }

private:
    void UpdateOk();
    void SavePosition();

    bool m_toFirst;
    bool m_initialised = false;
    LookupAddressList* m_list;
    QPlainTextEdit* m_toEdit;
    QPlainTextEdit* m_ccEdit;
    QLabel* m_prompt;
    QLabel* m_toLabel;
    QLabel* m_ccLabel;
    QelBitmapButton* m_ok;
    QelBitmapButton* m_cancel;
    QelBitmapButton* m_to;
    QelBitmapButton* m_cc;
};

}  // namespace vantrel
