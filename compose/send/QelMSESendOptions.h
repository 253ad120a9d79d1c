// The send wizard's first step: the sender signs with the pass phrase of the
// From address and chooses the delivery (normal, certified with a return
// receipt, a copy to the sender, SafeHandoff with its hold days, anonymous
// notice and pickup receipt). Continue posts WM_SEND_OPTIONS_DONE (3,
// delivery flags) to the frame; Cancel (1, 0). The rules live in
// CSendOptionsRules; this shows them.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <memory>

#include "compose/send/SendStepControls.h"
#include "compose/send/rules/SendOptionsRules.h"
#include "foundation/ui/wizard/QMSElement.h"

namespace vantrel {

inline constexpr int kSendOptionsTemplate = 171;

class QelMSESendOptions : public QMSElement {
    Q_OBJECT

public:
    QelMSESendOptions(QWidget* frame, CMessageRecord* record);
    ~QelMSESendOptions() override;

    void Activate() override;
    void OnOK() override;
    void OnCancel() override;
    void OnResize(int cx, int cy) override;
    void Draw(QPainter& painter) override;

    CSendOptionsRules& Rules() { return m_rules; }

protected:
    void CreateControls() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Layout();
    // Controls -> rules and rules -> controls.
    void Collect();
    void Refresh();
    void OnSafeHandoffClicked();

    CSendOptionsRules m_rules;
    QLabel* m_optionsHeading = nullptr;
    QLabel* m_handoffHeading = nullptr;
    QLabel* m_signHeading = nullptr;
    QLabel* m_picture = nullptr;
    QRadioButton* m_normal = nullptr;
    QRadioButton* m_tracking = nullptr;
    QRadioButton* m_receipt = nullptr;
    QCheckBox* m_copyToMe = nullptr;
    QCheckBox* m_handoff = nullptr;
    QCheckBox* m_pickup = nullptr;
    QCheckBox* m_anonymous = nullptr;
    QLabel* m_trackingLabel = nullptr;
    QLineEdit* m_trackingInfo = nullptr;
    QLabel* m_daysLabel = nullptr;
    std::unique_ptr<CHoldDaysEdit> m_days;
    QWidget* m_promptLabelPlace = nullptr;
    QWidget* m_promptEditPlace = nullptr;
    bool m_promptCreated = false;
    int m_ruleY = 0;
};

}  // namespace vantrel
