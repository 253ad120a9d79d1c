// The send wizard's frame with its encrypt-and-send step at each stage of a
// pass and its completion step after a failed draft save, reached as a
// user reaches them: the wizard runs on a record over stage workers that
// answer at once, except the stage a shot stops at.
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <map>

#include "compose/send/QelMSESendComplete.h"
#include "compose/send/QelMSESendEncrypt.h"
#include "compose/send/QelMSFSend.h"
#include "compose/send/rules/SendWizardMessages.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/layout/ControlId.h"
#include "platform/qt/WindowMessages.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

namespace {

// Workers that answer every stage at once, but the n-th run of one stage,
// which never answers (the shot is taken while it works).
class StopAtRunner : public ISendStageRunner {
public:
    // The runner works for one step, which it does not own. Runs are counted from 1, so stage -1
    // with nth 0 matches no run and every stage is answered. The codes give the encryption result
    // for a recipient, and sendFails names the recipient whose sending fails.
    StopAtRunner(QObject* step, int stage, int nth, std::map<std::string, Result> codes,
                 std::string sendFails)
        : m_step(step),
          m_stage(stage),
          m_nth(nth),
          m_codes(std::move(codes)),
          m_sendFails(std::move(sendFails)) {}
    void StartFetch(const SendFetchRequest& r) override {
        // The count from the request goes back as the answer's code, so the fetch succeeds with
        // just the number the step reported.
        Answer(kStageFetching, WM_SEND_STAGE_FETCHED, kStageSucceeded, r.reportedCount);
    }
    void StartSign() override { Answer(kStageSigning, WM_SEND_STAGE_SIGNED, kStageSucceeded, 0); }
    void StartEncrypt(const SendEncryptRequest& r) override {
        // A recipient without an entry gets code 0 and succeeds; a nonzero code makes the stage
        // fail and is passed on with the answer.
        const auto code = m_codes.find(r.recipient);
        const Result c = code == m_codes.end() ? 0 : code->second;
        Answer(kStageEncrypting, WM_SEND_STAGE_ENCRYPTED, c ? kStageFailed : kStageSucceeded, c);
    }
    void StartSend(const SendTransmitRequest& r) override {
        const bool fails = r.recipient == m_sendFails;
        Answer(kStageSending, WM_SEND_STAGE_SENT, fails ? kStageFailed : kStageSucceeded,
               fails ? kSendStageFailed : 0);
    }
    void Cancel() override {}
    void ResetCancel() override {}
    bool RelayUsed() const override { return false; }
    void FetchFailure(std::string* text, uint32_t* caption) const override {
        // Both outputs are cleared, as StartFetch here never answers with a failure.
        text->clear();
        *caption = 0;
    }
    void DropEncrypted() override {}
    void EndPass() override {}

private:
    void Answer(int stage, uint32_t message, uint32_t type, Result code) {
        // The count goes up only for the chosen stage, because the && stops at any other. With
        // kStageEncrypting and nth 2, the first recipient is answered and the second run returns
        // without a message, which leaves the step waiting there.
        if (stage == m_stage && ++m_runs == m_nth)
            return;
        // The answer is posted rather than handed over by a direct call, and the event loop in
        // RunTo lets it arrive.
        PostWindowMessage(m_step, message, type, static_cast<LParam>(code));
    }
    QObject* m_step;
    int m_stage;
    int m_nth;
    int m_runs = 0;
    std::map<std::string, Result> m_codes;
    std::string m_sendFails;
};

using ShotWizard = QelMSFSend;

// The shots' records outlive their wizards.
CMessageRecord* NewRecord() {
    // The vector may move its pointers as it grows, but the records themselves stay put, so
    // pointers given to earlier wizards remain valid.
    static std::vector<std::unique_ptr<CMessageRecord>> records;
    records.push_back(std::make_unique<CMessageRecord>());
    return records.back().get();
}

// Runs a wizard until the condition holds. The runner factory and the error hold are statics
// shared by all shots, so both are replaced for this run and put back before the wizard is
// returned.
std::unique_ptr<QWidget> RunTo(int stage, int nth, std::map<std::string, Result> codes,
                               std::string sendFails, const std::function<bool(ShotWizard&)>& until,
                               int errorHoldMs = 0) {
    WriteSafeHandoffMenuMode(1);
    CMessageRecord* record = NewRecord();
    record->m_from = "ann@example.org";
    record->m_to = "bob@example.org; cy@example.org; dana.whitfield@example.org";
    record->m_publicSubject = "Quarterly figures";
    record->m_bodyText = "The figures.";
    // The lambda captures by value, so each runner it makes gets its own copy of the codes and
    // starts its run count at zero.
    const SendStageRunnerFactory previous =
        QelMSESendEncrypt::SetRunnerFactory([=](QelMSESendEncrypt& step, const CSendJob&) {
            return std::make_unique<StopAtRunner>(&step, stage, nth, codes, sendFails);
        });
    // The error shot keeps its line up; the others pass errors at once.
    const int hold = QelMSESendEncrypt::SetErrorHoldMs(errorHoldMs);
    auto wizard = std::make_unique<ShotWizard>(nullptr, record);
    wizard->Prepare();
    wizard->show();
    // Stands in for the user finishing the options step; it is handled once the loop below
    // processes events.
    PostWindowMessage(wizard.get(), WM_SEND_OPTIONS_DONE, kSendStepContinue, 0);
    QElapsedTimer clock;
    clock.start();
    // The time limit keeps a condition that never comes true from hanging the run. After five
    // seconds the wizard is returned in whatever state it has reached.
    while (!until(*wizard) && clock.elapsed() < 5000) {
        QCoreApplication::processEvents();
    }
    // Put back only after the loop, since the hold has to be in force when the step meets its
    // error.
    QelMSESendEncrypt::SetErrorHoldMs(hold);
    QelMSESendEncrypt::SetRunnerFactory(previous);
    return wizard;
}

bool AtStage(ShotWizard& w, int stage) {
    return w.EncryptStep()->Stage() == stage;
}

}  // namespace

VANTREL_SCREENSHOT("send-wizard-encrypt-fetching", [] {
    return RunTo(kStageFetching, 1, {}, {}, [](ShotWizard& w) {
        return w.EncryptStep()->PassRunning() && AtStage(w, kStageFetching);
    });
});

VANTREL_SCREENSHOT("send-wizard-encrypt-signing", [] {
    return RunTo(kStageSigning, 1, {}, {}, [](ShotWizard& w) { return AtStage(w, kStageSigning); });
});

VANTREL_SCREENSHOT("send-wizard-encrypt-encrypting", [] {
    // Mid-pass: the second recipient is being sealed.
    return RunTo(kStageEncrypting, 2, {}, {}, [](ShotWizard& w) {
        // The stage alone would already match while bob, the first recipient, is being encrypted,
        // so the address is checked too.
        return AtStage(w, kStageEncrypting) &&
               w.EncryptStep()->Pass().CurrentRecipient() == "cy@example.org";
    });
});

VANTREL_SCREENSHOT("send-wizard-encrypt-sending", [] {
    // The sends to bob and cy are answered, and the third, to dana, is left open.
    return RunTo(kStageSending, 3, {}, {}, [](ShotWizard& w) {
        return AtStage(w, kStageSending) &&
               w.EncryptStep()->Pass().CurrentRecipient() == "dana.whitfield@example.org";
    });
});

VANTREL_SCREENSHOT("send-wizard-encrypt-error", [] {
    // No stage is held up here; cy's encryption fails instead. The hold of 600000 ms is ten
    // minutes, far longer than the loop's five seconds, so the error line is still up when the
    // picture is taken.
    return RunTo(
        -1, 0, {{"cy@example.org", kEncryptNoKeyNoHandoffCode}}, {},
        [](ShotWizard& w) { return w.EncryptStep()->ErrorHoldActive(); }, 600000);
});

VANTREL_SCREENSHOT("send-wizard-completion-draft-not-saved", [] {
    // Every stage answers, but the send to cy fails, and the run ends when the wizard itself has
    // moved to its completion step.
    auto window = RunTo(-1, 0, {}, "cy@example.org",
                        [](ShotWizard& w) { return w.CurrentStep() == w.CompletionStep(); });
    // The cast holds because RunTo always makes a ShotWizard.
    auto* wizard = static_cast<ShotWizard*>(window.get());
    QelMSESendComplete* complete = wizard->CompletionStep();
    if (auto* encrypted = qobject_cast<QCheckBox*>(FindControl(complete, kDraftEncryptedId))) {
        encrypted->click();
    }
    // The record has no drafts store: the save fails.
    complete->OnOK();
    return window;
});
