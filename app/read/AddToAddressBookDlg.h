// "Add To Address Book?": offers to add one address that the address book
// does not know as a contact, and shows the choice whether to be asked like
// this again (the auto-add setting, which the caller stores).
#pragma once

#include <QString>

#include "foundation/ui/dialogs/QelDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace vantrel {

inline constexpr int kAddToAddressBookTemplate = 153;
inline constexpr int kAddToBookAdd = 1202;
inline constexpr int kAddToBookCancel = 2;
inline constexpr int kAddToBookPrompt = 1214;
inline constexpr int kAddToBookAddress = 7051;
inline constexpr int kAddToBookNicknameLabel = 1213;
inline constexpr int kAddToBookNickname = 1209;
inline constexpr int kAddToBookReadingCheck = 6002;
inline constexpr int kAddToBookSendingCheck = 6003;

class CAddToAddressBookDlg : public CQelDialog {
    Q_OBJECT

public:
    CAddToAddressBookDlg(QWidget* parent, int showOption, bool reading);

    void SetAddress(const QString& email);
    const QString& Address() const { return m_address; }

    bool OnInitDialog() override;
    // Add: stores the contact and hands it to the main address list; stays
    // open when the nickname or address is refused or the store refuses.
    void OnOK() override;

    QLineEdit* NicknameEdit() const { return m_nickname; }
    QCheckBox* VisibleCheck() const;

    // In: the current auto-add setting; out: the visible check box.
    bool m_alwaysPrompt = false;
    // Whether the contact is stored active: only when the message's
    // signature was good.
    bool m_storeActive = true;

private:
    void OnCheck();

    bool m_reading;
    int m_showOption;
    QString m_address;
    QLabel* m_addressLabel = nullptr;
    QLineEdit* m_nickname = nullptr;
    QCheckBox* m_readingCheck = nullptr;
    QCheckBox* m_sendingCheck = nullptr;
};

}  // namespace vantrel
