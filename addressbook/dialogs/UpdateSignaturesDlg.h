// "Updating Orvek Signatures" (dialog 162): walks the address book's main
// list (mode 1) or the drafts list (mode 0) with a progress bar, asking the
// signature server about each contact. The walk itself is a
// SignatureUpdateWalk; the dialog posts itself one tick per entry, so it
// stays responsive, and ends by itself when the walk is over.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "addressbook/rules/SignatureUpdateWalk.h"
#include "foundation/ui/dialogs/QelDialog.h"

class QLabel;

namespace vantrel {

class CQelProgressCtrl;

inline constexpr int kUpdateSignaturesTemplate = 162;
inline constexpr uint32_t WM_TICK_LOOKUP = 0x469;
inline constexpr int kUpdateTitleId = 4027;
inline constexpr int kUpdateCounterId = 1231;
inline constexpr int kUpdateProgressId = 1223;

class CUpdateSignaturesDlg : public CQelDialog {
    Q_OBJECT

public:
    // The user's identities are read from the key store.
    CUpdateSignaturesDlg(QWidget* parent, int total, int mode);
    CUpdateSignaturesDlg(QWidget* parent, int total, int mode, std::vector<std::string> identities);

    // Where the walk looks (not owned): the main list for mode 1, the
    // drafts for mode 0, and the batch exchange (the program's by default).
    void SetMainList(IListRows* list) { m_mainList = list; }
    void SetDrafts(DraftRecipientSource* drafts) { m_drafts = drafts; }
    void SetBatchLookup(BatchLookupPort* port) { m_batchPort = port; }

    bool OnInitDialog() override;
    // Cancel stops the walk; the signature information refreshed so far is
    // kept.
    void OnCancel() override;

    QString TitleText() const;
    QString CounterText() const;
    int ProgressPosition() const;
    const SignatureUpdateWalk* Walk() const { return m_walk.get(); }
    // Shows the dialog as it stands after `shown` of `total` entries, without
    // running anything (for pictures).
    void ShowAsAt(int shown);

protected:
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;

private:
    void OnTick();
    void SetCounter(int current);

    int m_total;
    int m_mode;
    std::vector<std::string> m_identities;
    IListRows* m_mainList = nullptr;
    DraftRecipientSource* m_drafts = nullptr;
    BatchLookupPort* m_batchPort = nullptr;
    CExchangeBatchLookup m_exchangeBatches;
    std::unique_ptr<SignatureUpdateWalk> m_walk;
    QLabel* m_title;
    QLabel* m_counter;
    CQelProgressCtrl* m_progress;
    bool m_ended = false;
    bool m_still = false;  // a picture: nothing runs
};

}  // namespace vantrel
