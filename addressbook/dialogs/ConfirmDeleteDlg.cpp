/*
 * Shows copies of the rows selected in the main list and, on OK, deletes the matching entries from
 * the address book and then from that list. The constructor reads the selection once, into m_ids
 * for the work and into m_list for display, so a later change of selection has no effect. OnOK
 * looks each id up again in the main list, while OnCancel just drops the ids. A null main list
 * gives an empty dialog whose OK deletes nothing.
 */
#include "addressbook/dialogs/ConfirmDeleteDlg.h"

#include <QLabel>

#include "addressbook/lists/MainAddressList.h"
#include "app/model/AddressEntry.h"
#include "app/seams/Notifier.h"
#include "foundation/BitmapIds.h"
#include "foundation/MessageButtons.h"
#include "foundation/ui/layout/ControlId.h"

namespace vantrel {
namespace {

constexpr int kMargin = 15;
constexpr int kGap = 5;

// Scans from row 0 and returns the first row holding this id, or -1. Rows without an entry are
// skipped, so GetEntryAt on a row returned here needs no null check.
int FindRowById(const MainAddressList& main, const platform::EntryId& id) {
    for (int row = 0; row < main.GetItemCount(); ++row) {
        const CAddressEntry* entry = main.GetEntryAt(row);
        if (entry != nullptr && entry->GetEntryId() == id) {
            return row;
        }
    }
    return -1;
}

}  // namespace

CConfirmDeleteDlg::CConfirmDeleteDlg(QWidget* parent, MainAddressList* list)
    : QelResizeDialog(parent, kConfirmDeleteTemplate, 0), m_main(list) {
    setWindowTitle("Confirm Delete");
    resize(374, 240);
    auto* text = new QLabel("Delete the following contacts?", this);
    SetControlId(text, kConfirmDeleteTextId);
    m_text = text;
    m_list = new DeleteAddressList(this);
    SetControlId(m_list, kConfirmDeleteListId);
    AddOkCancelBitmapButtons(
        {kBitmapOkButton, kBitmapOkButtonPressed, kBitmapOkButtonFocused, kBitmapOkButtonDisabled},
        "OK",
        {kBitmapCancelButton, kBitmapCancelButtonPressed, kBitmapCancelButtonFocused,
         kBitmapCancelButtonDisabled});
    // The rows are known from construction, so a picture of the dialog shows
    // them before it runs.
    m_list->Fill(2, 0, 1);
    if (m_main != nullptr) {
        for (int row : m_main->GetSelectedRows()) {
            const CAddressEntry* entry = m_main->GetEntryAt(row);
            if (entry == nullptr) {
                continue;
            }
            m_ids.push_back(entry->GetEntryId());
            m_list->InsertItem(std::make_unique<CAddressEntry>(*entry, true));
        }
    }
}

bool CConfirmDeleteDlg::OnInitDialog() {
    QelResizeDialog::OnInitDialog();
    InitSizing();
    SetMinimumTrackSize(374, 240);
    Resize(width(), height());
    return true;
}

void CConfirmDeleteDlg::Resize(int cx, int cy) {
    QelResizeDialog::Resize(cx, cy);
    m_text->adjustSize();
    m_text->move(kMargin, kMargin);
    const int buttons[] = {1, 2};
    AlignButtonsBottomRight(buttons);
    QWidget* ok = FindControl(this, 1);
    // QRect::bottom() is the last pixel inside the rectangle, hence the + 1. With the text ending
    // at pixel 29 and OK starting at 200, the list runs from 35 to 195; in a very low dialog it
    // still gets 20 pixels.
    const int top = m_text->geometry().bottom() + 1 + kGap;
    const int bottom = ok != nullptr ? ok->geometry().top() - kGap : cy - kMargin;
    m_list->setGeometry(kMargin, top, cx - 2 * kMargin, std::max(20, bottom - top));
}

void CConfirmDeleteDlg::OnOK() {
    m_list->DeleteAllItems();
    m_failed = 0;
    if (m_main != nullptr) {
        for (auto id = m_ids.rbegin(); id != m_ids.rend(); ++id) {
            // The row is found afresh on each pass, because DeleteItem below shifts the rows that
            // follow the removed one.
            const int row = FindRowById(*m_main, *id);
            if (row < 0) {
                continue;  // gone already
            }
            // The row goes only after the delete has succeeded, so an entry that failed stays
            // visible in the main list.
            if (m_main->GetEntryAt(row)->Delete() == S_OK) {
                m_main->DeleteItem(row);
            } else {
                ++m_failed;
            }
        }
    }
    m_ids.clear();
    if (m_failed > 0) {
        Notice notice;
        notice.owner = this;
        notice.iconBitmap = kMessageIcon;
        notice.caption = "Confirm Delete";
        notice.text = m_failed == 1 ? "One contact could not be deleted from the Address Book."
                                    : std::to_string(m_failed) +
                                          " contacts could not be deleted from the Address Book.";
        notice.buttons = kMessageButtonOk;
        notice.fallback = kMessageButtonOk;
        GetNotifier().Show(notice);
    }
    QelResizeDialog::OnOK();
    if (m_main != nullptr) {
        m_main->viewport()->update();
        if (m_main->GetItemCount() > 0) {
            m_main->SelectRow(0);
        }
    }
}

void CConfirmDeleteDlg::OnCancel() {
    m_ids.clear();
    QelResizeDialog::OnCancel();
}

}  // namespace vantrel
