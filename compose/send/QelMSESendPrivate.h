// The send wizard's SafeHandoff step: lists the recipients without a
// signature and offers to send them the message through SafeHandoff. OK
// (at once with the SafeHandoff mode "always" or a self-only send) makes
// them SafeHandoff recipients and posts WM_SAFEHANDOFF_STEP_DONE (3, 0);
// Cancel lists them as not sent and posts (1, 0).
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <memory>

#include "compose/send/SendStepControls.h"
#include "compose/send/rules/SafeHandoffStepRules.h"
#include "foundation/ui/wizard/QMSElement.h"

namespace vantrel {

inline constexpr int kSafeHandoffTemplate = 3057;

class QelMSESendPrivate : public QMSElement {
    Q_OBJECT

public:
    QelMSESendPrivate(QWidget* frame, CMessageRecord* record,
                      int templateId = kSafeHandoffTemplate);

    // The completion step's list, for the rows of declined recipients.
    void SetCompletionList(IListRows* list) { m_rules.SetCompletionList(list); }

    void Activate() override;
    void OnOK() override;
    void OnCancel() override;
    void OnResize(int cx, int cy) override;

    CSafeHandoffStepRules& Rules() { return m_rules; }

protected:
    void CreateControls() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Layout();

    CSafeHandoffStepRules m_rules;
    QLabel* m_explanation = nullptr;
    QListWidget* m_list = nullptr;
    QCheckBox* m_anonymous = nullptr;
    QCheckBox* m_pickup = nullptr;
    QLabel* m_daysLabel = nullptr;
    std::unique_ptr<CHoldDaysEdit> m_days;
    bool m_done = false;
};

}  // namespace vantrel
