// The send wizard end to end in a test: its stages run at once on the
// user-interface thread with the real sender operations (look-up, signing,
// sealing, SMTP delivery), and the wizard is driven by keys and clicks.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>

#include "app/send/MessageSender.h"
#include "compose/send/QelMSESendComplete.h"
#include "compose/send/QelMSESendEncrypt.h"
#include "compose/send/QelMSESendOptions.h"
#include "compose/send/QelMSFSend.h"
#include "compose/send/rules/SendWizardMessages.h"
#include "platform/qt/WindowMessages.h"
#include "security/ui/PassPhrasePrompt.h"
#include "tests/app/document/DocumentTestSupport.h"

namespace vantrel::test {

// The send stages done at once with the sender operations, each answered
// with its stage message as the workers answer.
class DirectRunner : public ISendStageRunner {
public:
    DirectRunner(QObject* step, const CSendJob& job) : m_step(step), m_job(job) {}
    void StartFetch(const SendFetchRequest& request) override {
        m_lookup = std::make_unique<CKeyLookupTransaction>();
        const Result r =
            test::RunLookup(*m_lookup, m_job.record->m_from, request.addresses, m_job.packagePath);
        Answer(WM_SEND_STAGE_FETCHED, r == S_OK ? kStageSucceeded : kStageFailed,
               r == S_OK ? request.reportedCount : 5);
    }
    void StartSign() override {
        const Result r = CMessageSender::SignPackage(m_lookup.get(), m_job.record->m_from,
                                                     m_job.packagePath, nullptr, nullptr, 0);
        Answer(WM_SEND_STAGE_SIGNED, r == S_OK ? kStageSucceeded : kStageSignFailed, r);
    }
    void StartEncrypt(const SendEncryptRequest& request) override {
        m_sealed.clear();
        const Result r = CMessageSender::EncryptForRecipient(m_lookup.get(), request.recipient,
                                                             m_job.packagePath, &m_sealed, 0, 0x102,
                                                             0x101, nullptr, nullptr, 0);
        Answer(WM_SEND_STAGE_ENCRYPTED, r == S_OK ? kStageSucceeded : kStageFailed, r);
    }
    void StartSend(const SendTransmitRequest& request) override {
        int relay = 0;
        const Result r =
            CMessageSender::TransmitPackage(m_lookup.get(), m_sealed, request.recipient,
                                            m_job.record->m_from, request.subject, &relay, nullptr);
        Answer(WM_SEND_STAGE_SENT, r == S_OK ? kStageSucceeded : kStageFailed, r);
    }
    void Cancel() override {}
    void ResetCancel() override {}
    bool RelayUsed() const override { return false; }
    void FetchFailure(std::string* text, uint32_t* caption) const override {
        text->clear();
        *caption = 0;
    }
    void DropEncrypted() override {}
    void EndPass() override { m_lookup.reset(); }

private:
    void Answer(uint32_t message, uint32_t type, Result code) {
        PostWindowMessage(m_step, message, type, static_cast<LParam>(code));
    }
    QObject* m_step;
    CSendJob m_job;
    std::unique_ptr<CKeyLookupTransaction> m_lookup;
    std::string m_sealed;
};

// Drives the send wizard once it is up: the pass phrase typed, Continue,
// and OK on the completion list. `answered` is set when it got that far.
inline void DriveSendWizard(bool* answered) {
    auto* wizard = qobject_cast<QelMSFSend*>(QApplication::activeModalWidget());
    if (wizard == nullptr || PassPhraseEdit() == nullptr || !PassPhraseEdit()->isVisible()) {
        QTimer::singleShot(20, [answered] { DriveSendWizard(answered); });
        return;
    }
    QTest::keyClicks(PassPhraseEdit(), QString::fromLatin1(test::kTestPassPhrase));
    QTest::mouseClick(wizard->OptionsStep()->Button(1), Qt::LeftButton);
    std::function<void()> finish;
    auto wait = std::make_shared<std::function<void()>>();
    *wait = [wizard, answered, wait] {
        if (wizard->CurrentStep() != static_cast<QMSElement*>(wizard->CompletionStep())) {
            QTimer::singleShot(20, *wait);
            return;
        }
        *answered = true;
        QTest::mouseClick(wizard->CompletionStep()->Button(1), Qt::LeftButton);
    };
    QTimer::singleShot(20, *wait);
}

}  // namespace vantrel::test
