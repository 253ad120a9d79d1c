// The stage workers of the encrypt-and-send step. The pass (CSendEncryptPass)
// asks for one stage at a time; each stage's end is posted back as one of
// the messages 0x482-0x485 through the post callback, which the window side
// turns into a window message for the user-interface thread (tests and
// benches deliver it from a queue of their own). Nothing here touches a
// window, and no call made on the user-interface thread waits for a worker.
//
// The key fetch, the signing and the send run one at a time on the stage
// thread, in the order they were asked for. Once a batch is signed, its
// recipients are sealed ahead on a bounded pool: at most SealLimit() sealed
// files are on disk at any time (the one being mailed included), sealed in
// recipient order and handed to the pass in that order, so the send stage
// mails one envelope while the next ones are being sealed. With each sealed
// file the pool also writes its mail's body (the envelope's base64 text), so
// the send stage only transmits; the two files of a recipient come and go
// together and count as one.
//
// What the workers read of the package record is taken on the user-interface
// thread when the pass begins; the per-batch inputs (the digest, the reply's
// verdict and send time, the sender's key and the certified-mail service's
// key) are made once per batch before the seals fan out, and the record's
// approval number and sender key are written on the user-interface thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/seams/Notifier.h"
#include "compose/send/rules/SendEncryptPass.h"
#include "security/crypto/BigNumber.h"
#include "security/crypto/KeyInfo.h"
#include "security/delivery/TransmitJob.h"

namespace vantrel {

class CKeyLookupTransaction;

// (message 0x482-0x485, type, code), called on a worker thread.
using SendStagePost = std::function<void(uint32_t message, uint32_t type, Result code)>;

// The receipt request of certified mail for one recipient: element 10240
// signed with the sender's key, its bytes written out. The inputs are the
// batch's, made once before the seals start.
struct ReceiptRequestInputs {
    CBigNumber192 messageKey;
    std::string from;
    std::string subject;
    uint32_t sendTime = 0;
    uint16_t sendMilliseconds = 0;
    CBigNumber128 contentHash;
    CPublicKeyInfo senderKey;
    int32_t optionWord = 0;
};
Result BuildReceiptRequest(const ReceiptRequestInputs& inputs, const std::string& recipient,
                           std::vector<uint8_t>* bytes);

class CSendStageRunner : public ISendStageRunner {
public:
    // sealWorkers 0: one per core.
    explicit CSendStageRunner(SendStagePost post, int sealWorkers = 0);
    // Raises the cancel flag, waits for every worker and wipes every sealed
    // file the pool still holds.
    ~CSendStageRunner() override;
    CSendStageRunner(const CSendStageRunner&) = delete;
    CSendStageRunner& operator=(const CSendStageRunner&) = delete;

    // The send stage's progress (bar 5081) and the window that owns the
    // relay question; set before a pass.
    void SetSendProgress(DeliveryProgress progress) { m_progress = std::move(progress); }
    void SetNoticeOwner(NoticeOwner owner) { m_owner = owner; }

    void BeginPass(const CSendJob& job) override;
    void StartFetch(const SendFetchRequest& request) override;
    void StartSign() override;
    void StartEncrypt(const SendEncryptRequest& request) override;
    void StartSend(const SendTransmitRequest& request) override;
    void Cancel() override;
    void ResetCancel() override;
    bool RelayUsed() const override { return m_relay.load() != 0; }
    void FetchFailure(std::string* text, uint32_t* captionId) const override;
    void DropEncrypted() override;
    void EndPass() override;

    // How many sealed files the pool may hold on disk at once.
    int SealLimit() const { return m_sealLimit; }
    // Sealed files on disk now, and the most there ever were.
    int SealedOnDisk() const;
    int PeakSealedOnDisk() const;
    // Waits until no seal runs and no wipe is due (tests and benches only;
    // the window side never waits).
    void WaitForPool();

private:
    struct Batch;
    struct Seal;
    struct Snapshot;

    void StageLoop();
    void PoolLoop();
    void RunStage(std::function<void()> work);
    void Post(uint32_t message, uint32_t type, Result code);
    // With m_lock held.
    void RetireLocked(const std::shared_ptr<Batch>& batch);
    void QueueWipeLocked(std::string path, std::string body = {});
    void AnswerAwaitedLocked();
    Result SealOne(Batch& batch, const SendEncryptRequest& request, std::string* path);
    // The current recipient's files go to the wipes.
    void DropCurrentLocked();

    void FetchWork(std::shared_ptr<Batch> batch, SendFetchRequest request);
    void SignWork(std::shared_ptr<Batch> batch);

    SendStagePost m_post;
    DeliveryProgress m_progress;
    NoticeOwner m_owner = nullptr;
    int m_sealLimit = 1;
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_relay{0};

    mutable std::mutex m_lock;
    std::condition_variable m_wake;  // workers: a task, a seal or a wipe is due
    std::condition_variable m_idle;  // a seal or a wipe ended
    bool m_stop = false;
    std::deque<std::function<void()>> m_stageTasks;
    // A recipient's sealed file and its mail's body (may be empty).
    std::deque<std::pair<std::string, std::string>> m_wipes;
    std::shared_ptr<const Snapshot> m_snapshot;
    std::shared_ptr<Batch> m_batch;
    // The stage whose message is still due (-1: none), and whether the
    // fetch's message has gone (a cancel answers a fetch at once).
    int m_awaitingStage = -1;
    bool m_fetchAnswered = true;
    std::string m_failureText;
    uint32_t m_failureCaption = 0;
    int m_onDisk = 0;
    int m_peakOnDisk = 0;
    int m_sealing = 0;
    int m_wiping = 0;
    // The sealed file the pass holds (the current recipient's).
    std::string m_current;
    std::string m_currentBody;

    std::thread m_stageThread;
    std::vector<std::thread> m_pool;
};

}  // namespace vantrel
