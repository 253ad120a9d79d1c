// The send wizard's options, SafeHandoff and completion steps as users see
// them, each in a frame of the send wizard's size.
#include "compose/send/QelMSESendComplete.h"
#include "compose/send/QelMSESendOptions.h"
#include "compose/send/QelMSESendPrivate.h"
#include "compose/send/rules/SendStatusItem.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/wizard/QMSFrame.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

namespace {

// A frame that owns the record its steps work on.
class ShotFrame : public QMSFrame {
public:
    ShotFrame() : QMSFrame(nullptr, 596, 440) {
        // The addresses are set before BuildRecipientList runs, since the list is to hold the
        // recipients named here.
        record.m_from = "ann@example.org";
        record.m_to = "bob@example.org; cy@example.org";
        record.BuildRecipientList();
    }
    // The steps are given a pointer to this member. It is destroyed before the QMSFrame part of
    // the frame, so a step that the base class deletes must not use the record in its destructor.
    CMessageRecord record;
};

}  // namespace

VANTREL_SCREENSHOT("send-options-step", [] {
    auto frame = std::make_unique<ShotFrame>();
    auto* step = new QelMSESendOptions(frame.get(), &frame->record);
    frame->AddStep(step);
    frame->show();
    step->Activate();
    return std::unique_ptr<QWidget>(std::move(frame));
});

VANTREL_SCREENSHOT("send-options-step-safehandoff", [] {
    auto frame = std::make_unique<ShotFrame>();
    auto* step = new QelMSESendOptions(frame.get(), &frame->record);
    frame->AddStep(step);
    frame->show();
    step->Activate();
    // A click, unlike setChecked, also emits the clicked signal, so handlers tied to it run as
    // they do for a user. If the control is not found, the shot shows the step without the tick.
    if (auto* box = qobject_cast<QCheckBox*>(FindControl(step, kOptionSafeHandoffId))) {
        box->click();
    }
    return std::unique_ptr<QWidget>(std::move(frame));
});

VANTREL_SCREENSHOT("send-safehandoff-step", [] {
    auto frame = std::make_unique<ShotFrame>();
    // Both recipients of the record are marked before either step is built on it.
    frame->record.AddUnsignedRecipient("bob@example.org");
    frame->record.AddUnsignedRecipient("cy@example.org");
    auto* options = new QelMSESendOptions(frame.get(), &frame->record);
    auto* step = new QelMSESendPrivate(frame.get(), &frame->record);
    frame->AddStep(options);
    frame->AddStep(step);
    frame->show();
    // No wizard drives this frame, so the states are set by hand. The indexes follow the AddStep
    // order: 0 is the options step, 1 the SafeHandoff step.
    frame->Controller().SetState(0, kStepCompleted);
    frame->Controller().SetState(1, kStepCurrent);
    // The options step is hidden before the other is created and shown, so the two do not both
    // appear in the frame.
    options->hide();
    step->Create(frame.get());
    step->show();
    step->Activate();
    return std::unique_ptr<QWidget>(std::move(frame));
});

VANTREL_SCREENSHOT("send-completion-step", [] {
    auto frame = std::make_unique<ShotFrame>();
    auto* step = new QelMSESendComplete(frame.get());
    frame->AddStep(step);
    frame->show();
    // One recipient sent to and one not, both in the list before Start runs, so the picture has a
    // row of each kind.
    CListItem::InsertInto(step->List(),
                          std::make_unique<CSendStatusItem>("bob@example.org", kStatusSentEncrypted,
                                                            kStrMethodSmtp, 0));
    CListItem::InsertInto(
        step->List(),
        std::make_unique<CSendStatusItem>("cy@example.org", kStatusNotSent, kMethodSafeHandoff, 1));
    step->Start(true);
    return std::unique_ptr<QWidget>(std::move(frame));
});
