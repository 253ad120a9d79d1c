// The send wizard's last step: each recipient's status, and, when a message
// could not be sent, the choice to keep it as a draft (unencrypted or
// encrypted, at most one). OK sends WM_SEND_COMPLETE_CLOSED (3, 8 / 7 / 0)
// to the frame; Cancel (1, 0).
#pragma once

#include <QCheckBox>
#include <QLabel>

#include "compose/send/SendCompletionStatusList.h"
#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/wizard/QMSElement.h"

namespace vantrel {

inline constexpr int kSendCompleteTemplate = 173;
inline constexpr int kDraftUnencryptedId = 5022;
inline constexpr int kDraftEncryptedId = 5021;
inline constexpr int kDraftSaveErrorId = 5023;

class QelMSESendComplete : public QMSElement {
    Q_OBJECT

public:
    explicit QelMSESendComplete(QWidget* frame);

    // The step becomes current; offerDrafts when a message was not sent.
    virtual void Start(bool offerDrafts);
    void OnOK() override;
    void OnCancel() override;
    void OnResize(int cx, int cy) override;

    // The chosen draft could not be saved: `markup` stands above the
    // choices, which stay, until the step closes.
    void ShowDraftSaveFailed(const QString& markup);

    SendCompletionStatusList* List() const { return m_list; }
    bool DraftChoicesShown() const { return m_offerDrafts; }
    bool DraftSaveFailedShown() const { return m_saveError != nullptr && !m_saveError->isHidden(); }

protected:
    void CreateControls() override;

private:
    void Layout();

    SendCompletionStatusList* m_list = nullptr;
    QLabel* m_label = nullptr;
    CMarkupLabel* m_saveError = nullptr;
    QCheckBox* m_unencrypted = nullptr;
    QCheckBox* m_encrypted = nullptr;
    bool m_offerDrafts = false;
    int m_shortHeight = 0;
};

}  // namespace vantrel
