/*
 * Asks for a nickname and stores one email address as a contact. The constructor makes the
 * controls; the caller then sets the address, m_alwaysPrompt and m_storeActive before the dialog
 * runs, since OnInitDialog reads them for the layout and the check boxes. Add checks and stores
 * the entry, hands it to the address book store and tells the views. The visible check box writes
 * its state to m_alwaysPrompt on each change, so the caller can read it after Cancel as well.
 */
#include "app/read/AddToAddressBookDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <memory>

#include "app/model/AddressBookStore.h"
#include "app/model/AddressEntry.h"
#include "app/seams/ViewHub.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/layout/DialogLayout.h"
#include "foundation/ui/theme/Theme.h"

namespace vantrel {
namespace {

constexpr int kMargin = 12;
constexpr int kEditRightMargin = 26;
constexpr int kWidth = 380;

}  // namespace

CAddToAddressBookDlg::CAddToAddressBookDlg(QWidget* parent, int showOption, bool reading)
    : CQelDialog(parent, kAddToAddressBookTemplate, 0, true),
      m_reading(reading),
      m_showOption(showOption) {
    setWindowTitle(QStringLiteral("Add To Address Book?"));
    auto* prompt = new QLabel(QStringLiteral("Add this email to the address book:"), this);
    SetControlId(prompt, kAddToBookPrompt);
    m_addressLabel = new QLabel(this);
    SetControlId(m_addressLabel, kAddToBookAddress);
    // The address comes from outside, so it is shown literally and not read as rich text.
    m_addressLabel->setTextFormat(Qt::PlainText);
    QFont bold = m_addressLabel->font();
    bold.setBold(true);
    m_addressLabel->setFont(bold);
    auto* nicknameLabel = new QLabel(QStringLiteral("Enter a &nickname:"), this);
    SetControlId(nicknameLabel, kAddToBookNicknameLabel);
    m_nickname = new QLineEdit(this);
    SetControlId(m_nickname, kAddToBookNickname);
    // Makes Alt+N move the focus to the edit.
    nicknameLabel->setBuddy(m_nickname);
    m_readingCheck = new QCheckBox(
        QStringLiteral(
            "Always &prompt to add when reading Vantrel from \nsomeone not in my address book."),
        this);
    SetControlId(m_readingCheck, kAddToBookReadingCheck);
    m_sendingCheck = new QCheckBox(
        QStringLiteral(
            "Always &prompt to add when sending Vantrel to\nsomeone not in my address book."),
        this);
    SetControlId(m_sendingCheck, kAddToBookSendingCheck);
    for (QCheckBox* box : {m_readingCheck, m_sendingCheck}) {
        connect(box, &QCheckBox::toggled, this, [this] { OnCheck(); });
    }
    struct Face {
        int id;
        uint32_t faces[4];
        const char* text;
    };
    const Face faces[] = {{kAddToBookAdd, {268, 271, 269, 270}, "Add"},
                          {kAddToBookCancel, {7000, 7001, 7002, 7003}, "Cancel"}};
    for (const Face& f : faces) {
        auto* button = new QelBitmapButton(this);
        SetControlId(button, f.id);
        button->setText(QString::fromLatin1(f.text));
        button->LoadBitmaps(f.faces[0], f.faces[1], f.faces[2], f.faces[3]);
        button->SizeToContent();
        if (f.id == kAddToBookAdd) {
            button->setDefault(true);
            connect(button, &QPushButton::clicked, this, [this] { OnOK(); });
        } else {
            connect(button, &QPushButton::clicked, this, [this] { OnCancel(); });
        }
    }
}

void CAddToAddressBookDlg::SetAddress(const QString& email) {
    m_address = email;
    m_addressLabel->setText(email);
}

QCheckBox* CAddToAddressBookDlg::VisibleCheck() const {
    return m_reading ? m_readingCheck : m_sendingCheck;
}

bool CAddToAddressBookDlg::OnInitDialog() {
    CQelDialog::OnInitDialog();
    for (QCheckBox* box : {m_readingCheck, m_sendingCheck}) {
        // Without the blocker the toggled signal would spoil the setting. When sending with
        // m_alwaysPrompt true, ticking the reading box first would run OnCheck, which reads the
        // sending box, still clear, and would set m_alwaysPrompt to false.
        const QSignalBlocker quiet(box);
        box->setChecked(m_alwaysPrompt);
        box->setEnabled(m_showOption != 0);
        box->hide();
    }
    if (m_showOption != 0) {
        VisibleCheck()->show();
    }
    // Sizes come first, because the placing below builds on the widths and heights of the
    // neighbours.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        w->resize(w->sizeHint());
    }
    MoveControlTo(this, kAddToBookPrompt, kMargin, kMargin);
    PlaceControlBelowAligned(this, kAddToBookAddress, kAddToBookPrompt, 4);
    PlaceControlBelowAligned(this, kAddToBookNicknameLabel, kAddToBookAddress, 12);
    PlaceControlRightOf(this, kAddToBookNickname, kAddToBookNicknameLabel, 6);
    CenterControlVertically(this, kAddToBookNickname, kAddToBookNicknameLabel);
    // A long address widens the dialog: a label of 400 pixels gives 400 + 24 = 424 instead of 380.
    const int width = std::max(kWidth, m_addressLabel->width() + 2 * kMargin);
    SetControlRight(this, kAddToBookNickname, width - kEditRightMargin);
    PlaceControlBelowAligned(this, kAddToBookReadingCheck, kAddToBookNicknameLabel, 14);
    // Both boxes take the same place; at most one of them is shown.
    PlaceControlBelowAligned(this, kAddToBookSendingCheck, kAddToBookNicknameLabel, 14);
    const int buttonHeight = FindControl(this, kAddToBookAdd)->height();
    const int bottom =
        m_showOption != 0 ? VisibleCheck()->geometry().bottom() : m_nickname->geometry().bottom();
    // The height follows the lowest visible control: a bottom of 150 and buttons 25 high give 150
    // + 16 + 25 + 12 = 203.
    setFixedSize(width, bottom + 16 + buttonHeight + 12);
    const int ids[] = {kAddToBookAdd, kAddToBookCancel};
    AlignButtonsBottomRight(ids);
    m_nickname->setFocus();
    return false;
}

void CAddToAddressBookDlg::OnCheck() {
    m_alwaysPrompt = VisibleCheck()->isChecked();
}

void CAddToAddressBookDlg::OnOK() {
    QString nickname = m_nickname->text().trimmed();
    // A blank nickname is allowed; the address then serves as the nickname.
    if (nickname.isEmpty()) {
        nickname = m_address;
    }
    auto entry = std::make_unique<CAddressEntry>(nickname.toStdString(), m_address.toStdString(),
                                                 kEntryTypeContact);
    if (!entry->IsNicknameValid() || !entry->IsEmailValid()) {
        return;  // stays open, no message
    }
    if (m_storeActive) {
        entry->SignatureInfo().flags |= ENTRY_FLAG_ACTIVE;
    }
    // Stored before the list or the views hear of it, so a refused entry leaves both unchanged and
    // the user can correct the nickname.
    if (entry->Store(this) != S_OK) {
        m_nickname->setFocus();
        m_nickname->selectAll();
        return;
    }
    // The list takes the stored entry; the views are only told about it.
    CAddressBookStore* store = GetAddressBookStore();
    // Ownership goes to the store here; from now on only the returned pointer may be used. Without
    // a store, or when it returns null, the views are not told.
    CAddressEntry* kept = store != nullptr ? store->HandOverEntry(std::move(entry)) : nullptr;
    if (kept != nullptr) {
        if (ViewHub* hub = GetViewHub()) {
            hub->UpdateAllViews(kHintAddressEntryChanged, kept);
        }
    }
    done(1);
}

}  // namespace vantrel
