/*
 * Carries out the look-up, signing, sealing and mailing of a send pass off the user-interface
 * thread. One stage thread runs the stages in the order they are asked for, while a pool seals the
 * planned recipients ahead as soon as signing has opened the batch. A pass goes BeginPass,
 * StartFetch, StartSign, then StartEncrypt, StartSend and DropEncrypted for a recipient, and waits
 * for the posted answer between stages. One lock guards the current batch, its seals, the queues
 * and the counts. A sealed file passes from its seal to m_current and then to the wipe queue.
 */
#include "compose/send/stages/SendStageRunner.h"

#include <algorithm>
#include <span>

#include "app/message/MessageRecord.h"
#include "app/send/MessageSender.h"
#include "compose/send/rules/SendWizardMessages.h"
#include "foundation/FaultBoundary.h"
#include "foundation/StringIds.h"
#include "foundation/files/SaveFile.h"
#include "foundation/files/TempFiles.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "platform/strings/StringTable.h"
#include "security/crypto/Md5.h"
#include "security/envelope/BufferEnvelope.h"
#include "security/exchange/KeyLookupTransaction.h"
#include "security/keystore/KeyStore.h"
#include "security/messages/PublicKeyRecordElement.h"
#include "security/messages/ReceiptRequestElement.h"

namespace vantrel {
namespace {

// The receipt request's signature field: the bytes signed are the element
// as written, less these.
constexpr size_t kReceiptSignatureField = 132;
// The request is valid this long after the send time.
constexpr uint32_t kReceiptRequestLifetime = 10000;
// The look-up's context numbers.
constexpr int32_t kLookupContextNumber = 80;
// The envelope's version numbers.
constexpr uint16_t kEnvelopeSecond = 0x102;
constexpr uint16_t kEnvelopeVersion = 0x101;
constexpr uint16_t kReceiptRequestTag = 10240;
constexpr int kReceiptRequestSealFlags = 0x101;
// Envelope flags.
constexpr int kSealCopyToSender = 4;
constexpr int kSealForPickup = 256;
constexpr int kSealCertified = 2;
constexpr int kSealCertifiedOwnCopy = 0x1000;

// A seal made ahead may stand in for a request only when these four agree, since they decide the
// flags and the key in SealOne. The same certified address with toSender turned over needs a
// receipt request sealed to another key.
bool SameRequest(const SendEncryptRequest& a, const SendEncryptRequest& b) {
    return a.recipient == b.recipient && a.secondPass == b.secondPass &&
           a.certified == b.certified && a.toSender == b.toSender;
}

}  // namespace

// The element is built and written twice: first without a signature, to get the bytes to sign,
// then again with it. Each setter runs only while r is still 0, so the first failure is the one
// returned.
Result BuildReceiptRequest(const ReceiptRequestInputs& in, const std::string& recipient,
                           std::vector<uint8_t>* bytes) {
    return RunAtBoundary([&]() -> Result {
        CReceiptRequestElement request;
        CPublicKeyRecordElement senderKey;
        senderKey.SetKey(in.senderKey);
        Result r = request.SetMessageKey(in.messageKey);
        if (r == 0)
            r = request.SetSenderAddress(in.from.c_str());
        if (r == 0)
            r = request.SetRecipientAddress(recipient.c_str());
        if (r == 0)
            r = request.SetSubject(in.subject.c_str());
        if (r == 0)
            r = request.SetSendTime(in.sendTime, in.sendMilliseconds);
        if (r == 0)
            r = request.SetContentHash(in.contentHash);
        if (r == 0)
            r = request.SetSenderKey(&senderKey);
        if (r == 0)
            r = request.SetOptionWord(in.optionWord);
        if (r == 0)
            r = request.SetExpiryTime(in.sendTime + kReceiptRequestLifetime, in.sendMilliseconds);
        if (r == 0)
            r = request.BuildChildren();
        if (r == 0)
            r = WriteElement(request, *bytes);
        if (r != 0)
            return r;
        // The subtraction below is unsigned: 100 bytes less 132 would wrap to a huge length. For a
        // 900-byte element the first 768 bytes are signed.
        if (bytes->size() < kReceiptSignatureField)
            return E_FAIL;
        CBigNumber1024 signature;
        r = SignBufferWithOwnKey(bytes->data(),
                                 static_cast<uint32_t>(bytes->size() - kReceiptSignatureField),
                                 signature);
        if (r == 0)
            r = request.SetSignature(signature);
        // The bytes written above were made before the signature was set, so children and bytes
        // are both made again.
        if (r == 0)
            r = request.BuildChildren();
        if (r == 0)
            r = WriteElement(request, *bytes);
        // The first write left an unsigned element in the buffer; a failure from the signing on
        // must not hand that to the caller.
        if (r != 0)
            bytes->clear();
        return r;
    });
}

// What the workers read of the package record, taken when the pass begins.
struct CSendStageRunner::Snapshot {
    CMessageRecord* record = nullptr;  // written on the user-interface thread only
    std::string packagePath;
    std::string packageCopyPath;
    std::string from;
    std::string subject;
    std::string trackingInfo;
    std::string relayAddress;
    CBigNumber128 bodyHash;
    Result bodyHashResult = 0;
    CBigNumber192 messageKey;
    uint16_t attachmentCount = 0;
    int32_t inputSize = 0;
    int32_t packageSize = 0;
    bool selfCopy = false;
};

// A seal goes from pending to sealing to done to taken. Cancelling takes a pending one straight to
// done with E_CANCELLED, and retiring the batch takes it to taken. The seal owns its files until
// the paths are moved to m_current or to the wipe queue.
struct CSendStageRunner::Seal {
    enum State { kPending, kSealing, kDone, kTaken };
    SendEncryptRequest request;
    State state = kPending;
    Result result = 0;
    std::string path;
    std::string body;  // its mail's body, made ahead; empty: made when sent
};

// One key look-up and what hangs on it: the client, the digest, the inputs
// made once for the whole batch and the seals of its recipients.
struct CSendStageRunner::Batch {
    // Workers hold the batch by shared pointer, so it and its snapshot outlive their replacement
    // in m_batch until the last worker using them has returned.
    std::shared_ptr<const Snapshot> snapshot;
    std::unique_ptr<CKeyLookupTransaction> client = std::make_unique<CKeyLookupTransaction>();
    // Raised when the batch is cancelled or left: its seals stop.
    std::atomic<bool> stop{false};
    CBigNumber128 digest;
    // Certified mail: the sender's key (its loading's result) and the
    // certified-mail service's key, and the receipt request's inputs.
    Result senderKeyResult = 0;
    bool haveServiceKey = false;
    CPublicKeyInfo serviceKey;
    // SignWork fills the certified inputs without the lock, before it raises open under it. A pool
    // worker sees open under the same lock and so reads them complete; changing them after that
    // would race with the seals.
    ReceiptRequestInputs receipt;
    bool senderKeyWritten = false;
    // Guarded by the runner's lock.
    std::vector<Seal> seals;
    bool open = false;  // signed: the pool may seal
    // Two cursors run over the same list: this one belongs to the workers, handed to the pass.
    // With A, B and C planned and two workers, this can be 2 while handed is still 0.
    size_t nextToSeal = 0;
    size_t handed = 0;  // seals asked for by the pass so far
    int awaited = -1;   // the seal the pass waits for
};

CSendStageRunner::CSendStageRunner(SendStagePost post, int sealWorkers) : m_post(std::move(post)) {
    int workers = sealWorkers;
    // hardware_concurrency may answer 0, hence the floor of one. The number is also the limit of
    // sealed files on disk, and it is stored before the threads start because PoolLoop reads it.
    if (workers <= 0)
        workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    m_sealLimit = workers;
    m_stageThread = std::thread([this] { StageLoop(); });
    for (int i = 0; i < workers; ++i)
        m_pool.emplace_back([this] { PoolLoop(); });
}

// Queued stage tasks are dropped, but a running one is waited for. Pool workers leave only when
// the wipe queue is empty, so files queued here are still wiped. The stage thread can queue one
// more after the workers have gone, which the last loop handles once all threads are joined.
CSendStageRunner::~CSendStageRunner() {
    m_cancel = true;
    {
        std::lock_guard guard(m_lock);
        if (m_batch)
            RetireLocked(m_batch);
        m_batch.reset();
        DropCurrentLocked();
        m_stop = true;
        m_stageTasks.clear();
    }
    m_wake.notify_all();
    m_idle.notify_all();
    if (m_stageThread.joinable())
        m_stageThread.join();
    for (std::thread& worker : m_pool)
        worker.join();
    // A fallback seal of the stage thread may have left one behind.
    for (const auto& [path, body] : m_wipes) {
        (void)WipeFile(path);
        if (!body.empty())
            (void)WipeFile(body);
    }
}

// The callers hold the lock, so m_post has to return without waiting for anything that needs it.
// Once m_stop is set nothing more is posted.
void CSendStageRunner::Post(uint32_t message, uint32_t type, Result code) {
    if (!m_stop && m_post)
        m_post(message, type, code);
}

void CSendStageRunner::RunStage(std::function<void()> work) {
    {
        std::lock_guard guard(m_lock);
        m_stageTasks.push_back(std::move(work));
    }
    // The stage thread and the pool wait on the same condition. Waking just one thread could pick
    // a pool worker with nothing to do and leave the task lying.
    m_wake.notify_all();
}

void CSendStageRunner::StageLoop() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_stageTasks.empty(); });
        if (m_stop)
            return;
        std::function<void()> task = std::move(m_stageTasks.front());
        m_stageTasks.pop_front();
        // Tasks take the lock themselves to give their answer, so it must be free while they run.
        lock.unlock();
        task();
        lock.lock();
    }
}

void CSendStageRunner::PoolLoop() {
    std::unique_lock lock(m_lock);
    for (;;) {
        // A worker wakes for a wipe, for the stop, or for a seal when the batch is open and a disk
        // slot is free. With a limit of 4, one file being mailed and three sealed ahead hold back
        // the next seal until one of them is wiped.
        m_wake.wait(lock, [this] {
            if (!m_wipes.empty() || m_stop)
                return true;
            const Batch* b = m_batch.get();
            return b != nullptr && b->open && !b->stop && b->nextToSeal < b->seals.size() &&
                   m_onDisk < m_sealLimit;
        });
        // Wipes come before seals and before the stop. When files waiting to be wiped fill the
        // limit, no seal could start until one is gone, and stopping first would leave them on
        // disk.
        if (!m_wipes.empty()) {
            const auto [path, body] = std::move(m_wipes.front());
            m_wipes.pop_front();
            ++m_wiping;
            lock.unlock();
            (void)WipeFile(path);
            if (!body.empty())
                (void)WipeFile(body);
            lock.lock();
            --m_wiping;
            --m_onDisk;
            m_idle.notify_all();
            m_wake.notify_all();
            continue;
        }
        if (m_stop)
            return;
        const std::shared_ptr<Batch> batch = m_batch;
        // The index, the state and the disk slot are all taken before the lock is released, so two
        // workers cannot seal the same recipient or both use the last slot.
        const size_t index = batch->nextToSeal++;
        const SendEncryptRequest request = batch->seals[index].request;
        batch->seals[index].state = Seal::kSealing;
        ++m_sealing;
        // The file counts from its creation.
        m_peakOnDisk = std::max(m_peakOnDisk, ++m_onDisk);
        lock.unlock();
        std::string path;
        const Result result = SealOne(*batch, request, &path);
        std::string body;
        if (result == 0 && !path.empty() && !batch->stop) {
            // Without it the send stage builds the mail as it goes.
            if (CMessageSender::PrepareMail(path, &body, &batch->stop) != 0)
                body.clear();
        }
        lock.lock();
        --m_sealing;
        Seal& seal = batch->seals[index];
        seal.state = Seal::kDone;
        // Success without a path is turned into kEncryptFailed, so a done seal with result 0 has a
        // file behind it. No file came of this seal, so its slot is given back at once.
        if (result != 0 || path.empty()) {
            --m_onDisk;
            seal.result = result != 0 ? result : static_cast<Result>(kEncryptFailed);
        } else if (batch->stop) {
            // Left or cancelled while it sealed: nothing of it is sent.
            QueueWipeLocked(std::move(path), std::move(body));
            seal.result = E_CANCELLED;
        } else {
            seal.path = std::move(path);
            seal.body = std::move(body);
        }
        if (batch == m_batch)
            AnswerAwaitedLocked();
        m_idle.notify_all();
        m_wake.notify_all();
    }
}

void CSendStageRunner::QueueWipeLocked(std::string path, std::string body) {
    // It stays counted on disk until a worker has wiped it.
    m_wipes.emplace_back(std::move(path), std::move(body));
    m_wake.notify_all();
}

void CSendStageRunner::DropCurrentLocked() {
    if (!m_current.empty())
        QueueWipeLocked(std::move(m_current), std::move(m_currentBody));
    // A moved-from string has no specified content. Clearing it keeps the empty test above
    // reliable the next time.
    m_current.clear();
    m_currentBody.clear();
}

// Closes a batch that is being left. Finished files go to the wipe queue and pending seals are
// never made. A seal still being worked on is left to its worker, which sees stop and queues the
// file itself.
void CSendStageRunner::RetireLocked(const std::shared_ptr<Batch>& batch) {
    batch->stop = true;
    for (Seal& seal : batch->seals) {
        if (seal.state == Seal::kDone && !seal.path.empty()) {
            QueueWipeLocked(std::move(seal.path), std::move(seal.body));
            seal.path.clear();
            seal.body.clear();
        }
        if (seal.state != Seal::kSealing)
            seal.state = Seal::kTaken;
    }
    batch->awaited = -1;
}

// Called both when the pass asks for a seal and when a worker finishes one; whichever comes second
// posts the answer. Clearing awaited first keeps it to one answer for each request.
void CSendStageRunner::AnswerAwaitedLocked() {
    Batch* batch = m_batch.get();
    if (batch == nullptr || batch->awaited < 0)
        return;
    Seal& seal = batch->seals[static_cast<size_t>(batch->awaited)];
    if (seal.state != Seal::kDone)
        return;
    batch->awaited = -1;
    seal.state = Seal::kTaken;
    m_awaitingStage = -1;
    if (seal.result == 0) {
        // The file now belongs to the pass. The old m_current is overwritten here, not wiped, so
        // DropEncrypted has to come between two recipients.
        m_current = std::move(seal.path);
        m_currentBody = std::move(seal.body);
        seal.path.clear();
        seal.body.clear();
        Post(WM_SEND_STAGE_ENCRYPTED, kStageSucceeded, 0);
    } else {
        Post(WM_SEND_STAGE_ENCRYPTED, kStageFailed, seal.result);
    }
}

Result CSendStageRunner::SealOne(Batch& batch, const SendEncryptRequest& request,
                                 std::string* path) {
    return RunAtBoundary([&]() -> Result {
        const Snapshot& snap = *batch.snapshot;
        // The flags add up: a certified own copy with selfCopy gives 4 + 0x1000 = 0x1004, a second
        // pass with it 4 + 256 = 260. A second pass takes precedence over certified and carries no
        // receipt request.
        int flags = snap.selfCopy ? kSealCopyToSender : 0;
        std::vector<uint8_t> sealedRequest;
        if (request.secondPass) {
            flags |= kSealForPickup;
        } else if (request.certified) {
            // A sender key that did not load does not fail the signing. It surfaces here, so just
            // the certified recipients fail and the others are still sealed.
            if (batch.senderKeyResult != 0)
                return kEncryptNoKeyNoHandoffCode;
            if (!batch.haveServiceKey)
                return E_APP_KEY_NOT_FOUND;
            std::vector<uint8_t> bytes;
            Result r = BuildReceiptRequest(batch.receipt, request.recipient, &bytes);
            if (r != 0)
                return r;
            const CPublicKeyInfo& key =
                request.toSender ? batch.receipt.senderKey : batch.serviceKey;
            flags |= request.toSender ? kSealCertifiedOwnCopy : kSealCertified;
            uint32_t size = 0;
            // The first call has no buffer and only asks for the size, so E_BUFFER_TOO_SMALL is
            // the expected answer and success counts as a failure. The second call fills the
            // buffer and may correct the size, hence the resize after it.
            r = SealBufferToKey(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                kReceiptRequestTag, kReceiptRequestSealFlags, nullptr, &size, &key,
                                0);
            if (r != E_BUFFER_TOO_SMALL)
                return r == 0 ? E_FAIL : r;
            sealedRequest.resize(size);
            r = SealBufferToKey(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                kReceiptRequestTag, kReceiptRequestSealFlags, sealedRequest.data(),
                                &size, &key, 0);
            std::fill(bytes.begin(), bytes.end(), 0);
            if (r != 0)
                return r;
            sealedRequest.resize(size);
        }
        return CMessageSender::EncryptForRecipient(
            batch.client.get(), request.recipient, snap.packagePath, path, flags, kEnvelopeSecond,
            kEnvelopeVersion, &batch.stop, sealedRequest.empty() ? nullptr : sealedRequest.data(),
            static_cast<uint32_t>(sealedRequest.size()));
    });
}

// Call it on the thread that owns the record: what the workers need is copied here, so later edits
// do not reach a running pass. A batch that already exists keeps its older snapshot.
void CSendStageRunner::BeginPass(const CSendJob& job) {
    auto snap = std::make_shared<Snapshot>();
    CMessageRecord& record = *job.record;
    snap->record = job.record;
    snap->packagePath = job.packagePath;
    snap->packageCopyPath = job.packageCopyPath;
    snap->from = record.m_from;
    snap->subject = record.m_publicSubject;
    snap->trackingInfo = record.m_trackingInfo;
    snap->relayAddress = record.GetRelayAddress();
    // A failed hash is only noted here; FetchWork turns it into a failed fetch, so the pass hears
    // of it through the usual message.
    snap->bodyHashResult = record.HashBodyText(&snap->bodyHash);
    snap->messageKey = record.m_messageKey;
    // The counts are capped before they are narrowed: 70000 attachments become 65535 instead of
    // wrapping to 4464, and a size of 3000000000 becomes INT32_MAX instead of a negative number.
    snap->attachmentCount = static_cast<uint16_t>(std::min(record.GetAttachmentCount(), 0xFFFF));
    snap->inputSize = static_cast<int32_t>(std::min<uint32_t>(record.m_inputSize, INT32_MAX));
    snap->packageSize = static_cast<int32_t>(std::min<uint32_t>(record.m_packageSize, INT32_MAX));
    snap->selfCopy = record.m_selfCopy != 0;
    std::lock_guard guard(m_lock);
    m_snapshot = std::move(snap);
}

void CSendStageRunner::StartFetch(const SendFetchRequest& request) {
    std::shared_ptr<Batch> batch;
    {
        std::lock_guard guard(m_lock);
        // Without a BeginPass nothing is started and no answer is posted.
        if (!m_snapshot)
            return;
        if (m_batch)
            RetireLocked(m_batch);
        DropCurrentLocked();
        batch = std::make_shared<Batch>();
        batch->snapshot = m_snapshot;
        for (const SendEncryptRequest& planned : request.seals) {
            Seal seal;
            seal.request = planned;
            batch->seals.push_back(std::move(seal));
        }
        m_batch = batch;
        m_awaitingStage = kStageFetching;
        m_fetchAnswered = false;
        m_failureText.clear();
        m_failureCaption = 0;
    }
    RunStage([this, batch, request] { FetchWork(batch, request); });
}

void CSendStageRunner::FetchWork(std::shared_ptr<Batch> batch, SendFetchRequest request) {
    std::string text;
    uint32_t caption = 0;
    const Result outcome = RunAtBoundary([&]() -> Result {
        const Snapshot& snap = *batch->snapshot;
        {
            // The seals of the last batch read the package: it is copied
            // back only once they have all ended.
            std::unique_lock lock(m_lock);
            // Retiring the old batch has told its seals to stop, and the new batch is not open
            // until it is signed, so no new seal can start during this wait.
            m_idle.wait(lock, [this] { return m_stop || m_sealing == 0; });
        }
        if (m_cancel || snap.bodyHashResult != 0)
            return E_FAIL;
        if (!request.firstBatch) {
            // Every batch signs the unsigned package, copied back whole.
            if (!SaveFileCopy(snap.packageCopyPath, snap.packagePath))
                return E_FAIL;
        }
        // Taken after the copy back and before signing, so it is the digest of the unsigned
        // package. The look-up uses it here, and StartSign and the receipt request later.
        if (DigestFile(snap.packagePath.c_str(), batch->digest) != 0)
            return E_FAIL;
        CKeyLookupTransaction& client = *batch->client;
        client.SetMessageInfo(snap.from, batch->digest, snap.bodyHash, "", kLookupContextNumber, 0);
        client.AddOptions(static_cast<uint16_t>(request.receiptOptions));
        client.SetAddresses(request.addresses);
        client.SetMessageCounts(snap.attachmentCount, snap.inputSize, snap.packageSize);
        client.SetHeaderTexts(snap.subject, snap.trackingInfo);
        if (m_cancel)
            return E_CANCELLED;
        const Result executed = client.Execute();
        // A cancel during the look-up outweighs whatever the server answered.
        if (m_cancel)
            return E_CANCELLED;
        if (executed == 0)
            return 0;
        if (executed == 2) {
            text = std::string(LoadStringText(kStrSendFileOpenError));
            caption = kStrFileOpenErrorCaption;
            return executed;
        }
        // The server's own words are preferred, escaped so that markup characters in them show as
        // plain text. If it gave none, the general text for an unreachable directory is used.
        std::string server;
        client.GetErrorText(&server);
        text = server.empty() ? std::string(LoadStringText(kStrKeyDirectoryUnreachable))
                              : EscapeMarkup(server);
        caption = kStrKeyServerCaption;
        return executed;
    });
    std::lock_guard guard(m_lock);
    if (m_fetchAnswered || batch != m_batch)
        return;  // a cancel has answered already
    m_fetchAnswered = true;
    m_awaitingStage = -1;
    if (outcome == 0) {
        Post(WM_SEND_STAGE_FETCHED, kStageSucceeded, request.reportedCount);
        return;
    }
    // A failure before the look-up, such as a package that could not be copied back, leaves the
    // text empty and the caption 0. The message carries the same code 5 for each failure, so the
    // reason has to be read through FetchFailure.
    m_failureText = std::move(text);
    m_failureCaption = caption;
    Post(WM_SEND_STAGE_FETCHED, kStageFailed, 5);
}

// Call it only after the fetch was answered with success: the digest is read below without the
// lock, and the record is written on the calling thread.
void CSendStageRunner::StartSign() {
    std::shared_ptr<Batch> batch;
    {
        std::lock_guard guard(m_lock);
        batch = m_batch;
        if (!batch)
            return;
        m_awaitingStage = kStageSigning;
    }
    // The fetch has ended: its digest is the package record's approval
    // number, which the receipt request takes as its content hash.
    batch->snapshot->record->m_approvalNumber = batch->digest;
    RunStage([this, batch] { SignWork(batch); });
}

void CSendStageRunner::SignWork(std::shared_ptr<Batch> batch) {
    const Snapshot& snap = *batch->snapshot;
    CKeyLookupTransaction& client = *batch->client;
    const Result signedResult =
        CMessageSender::SignPackage(&client, snap.from, snap.packagePath, &m_cancel, nullptr, 0);
    if (signedResult == 0) {
        (void)RunAtBoundary([&]() -> Result {
            // The reply's verdict is worked out once, here, before the seals
            // read it side by side.
            (void)client.IsResponseValid();
            // The keys and receipt inputs are loaded only if a planned seal is certified, so
            // certified recipients have to be named in the StartFetch request.
            bool certified = false;
            for (const Seal& seal : batch->seals)
                certified = certified || seal.request.certified;
            if (!certified)
                return 0;
            CPublicKeyInfo senderKey;
            batch->senderKeyResult = LoadPublicKey(snap.from, senderKey);
            const CSendAuthorizationElement& authorization = client.Response().GetAuthorization();
            ReceiptRequestInputs& receipt = batch->receipt;
            receipt.messageKey = snap.messageKey;
            receipt.from = snap.from;
            receipt.subject = snap.subject;
            // The time comes from the server's authorization, not the local clock, and is the same
            // for all receipt requests of the batch.
            receipt.sendTime = authorization.authorizationTime;
            receipt.sendMilliseconds = authorization.authorizationMilliseconds;
            receipt.contentHash = batch->digest;
            receipt.senderKey = senderKey;
            receipt.optionWord = client.GetOptions();
            const std::unique_ptr<CRecipientKeyRecord> service =
                client.FindRecipientKey(snap.relayAddress);
            // The found record ends with this block, so its key is copied into the batch.
            batch->haveServiceKey = service && service->key != nullptr;
            if (batch->haveServiceKey)
                batch->serviceKey = *service->key;
            return 0;
        });
    }
    std::lock_guard guard(m_lock);
    if (batch != m_batch)
        return;
    m_awaitingStage = -1;
    if (signedResult == 0 && !m_cancel) {
        // Seals read the signed package, so the pool may start only now. It begins without waiting
        // for the first StartEncrypt.
        batch->open = true;
        m_wake.notify_all();
        Post(WM_SEND_STAGE_SIGNED, kStageSucceeded, 0);
    } else {
        Post(WM_SEND_STAGE_SIGNED, kStageSignFailed,
             signedResult == 0 ? E_CANCELLED : signedResult);
    }
}

void CSendStageRunner::StartEncrypt(const SendEncryptRequest& request) {
    std::shared_ptr<Batch> batch;
    {
        std::lock_guard guard(m_lock);
        batch = m_batch;
        if (!batch)
            return;
        m_awaitingStage = kStageEncrypting;
        if (request.certified && !batch->senderKeyWritten && batch->senderKeyResult == 0) {
            // The signing has ended: the key it loaded is the record's.
            batch->snapshot->record->m_senderPublicKey = batch->receipt.senderKey;
            batch->senderKeyWritten = true;
        }
        // Only the next seal in planned order can match. With A, B and C planned, asking for C
        // after A finds B here, so C is sealed on the stage thread and B stays next.
        if (batch->handed < batch->seals.size() &&
            SameRequest(batch->seals[batch->handed].request, request)) {
            batch->awaited = static_cast<int>(batch->handed++);
            // After a cancel no worker may ever come for a pending seal. Marking it done lets the
            // call below answer instead of leaving the pass waiting.
            if (m_cancel &&
                batch->seals[static_cast<size_t>(batch->awaited)].state == Seal::kPending) {
                Seal& seal = batch->seals[static_cast<size_t>(batch->awaited)];
                seal.state = Seal::kDone;
                seal.result = E_CANCELLED;
            }
            AnswerAwaitedLocked();
            return;
        }
    }
    // A recipient the batch did not name: sealed on the stage thread.
    RunStage([this, batch, request] {
        std::string path;
        const Result result = m_cancel ? E_CANCELLED : SealOne(*batch, request, &path);
        std::lock_guard guard(m_lock);
        // This seal does not wait for a free slot, so the count can pass the pool's limit: four
        // files on disk become five.
        if (result == 0 && !path.empty())
            m_peakOnDisk = std::max(m_peakOnDisk, ++m_onDisk);
        if (batch != m_batch) {
            if (result == 0 && !path.empty()) {
                QueueWipeLocked(std::move(path));
            }
            return;
        }
        m_awaitingStage = -1;
        if (result == 0) {
            m_current = std::move(path);
            // No mail was prepared for this file, and the empty body makes StartSend use
            // TransmitPackage.
            m_currentBody.clear();
            Post(WM_SEND_STAGE_ENCRYPTED, kStageSucceeded, 0);
        } else {
            Post(WM_SEND_STAGE_ENCRYPTED, kStageFailed, result);
        }
    });
}

void CSendStageRunner::StartSend(const SendTransmitRequest& request) {
    std::shared_ptr<Batch> batch;
    std::string envelope;
    std::string body;
    {
        std::lock_guard guard(m_lock);
        batch = m_batch;
        if (!batch)
            return;
        // Only the paths are copied. DropEncrypted must wait for the sent message, or a worker
        // would wipe the file while it is being mailed.
        envelope = m_current;
        body = m_currentBody;
        m_awaitingStage = kStageSending;
    }
    RunStage([this, batch, envelope, body, request] {
        // The transmit call may change relay, and the value is kept afterwards, so the next
        // recipient starts with the way this one ended. A request with relayUsed starts at 1
        // regardless.
        int relay = request.relayUsed ? 1 : m_relay.load();
        Result result = RunAtBoundary([&] {
            if (!body.empty())
                return CMessageSender::TransmitPrepared(
                    batch->client.get(), envelope, body, request.recipient, batch->snapshot->from,
                    request.subject, &relay, &m_cancel, m_progress, m_owner);
            return CMessageSender::TransmitPackage(batch->client.get(), envelope, request.recipient,
                                                   batch->snapshot->from, request.subject, &relay,
                                                   &m_cancel, m_progress, m_owner);
        });
        m_relay = relay;
        std::lock_guard guard(m_lock);
        if (batch != m_batch)
            return;
        m_awaitingStage = -1;
        // A cancelled mailing is posted as succeeded with E_CANCELLED as its code, so the receiver
        // has to look at the code as well. Other failures are merged into kSendStageFailed.
        if (result == 0 || result == E_CANCELLED)
            Post(WM_SEND_STAGE_SENT, kStageSucceeded, result);
        else
            Post(WM_SEND_STAGE_SENT, kStageFailed, kSendStageFailed);
    });
}

void CSendStageRunner::Cancel() {
    m_cancel = true;
    std::lock_guard guard(m_lock);
    if (!m_batch)
        return;
    Batch& batch = *m_batch;
    batch.stop = true;
    // What was sealed ahead goes now; the file being mailed goes when the
    // pass drops it.
    for (Seal& seal : batch.seals) {
        if (seal.state == Seal::kDone && !seal.path.empty()) {
            QueueWipeLocked(std::move(seal.path), std::move(seal.body));
            seal.path.clear();
            seal.body.clear();
            seal.result = E_CANCELLED;
        } else if (seal.state == Seal::kPending) {
            seal.state = Seal::kDone;
            seal.result = E_CANCELLED;
        }
    }
    // An awaited seal that was pending has just become done and is answered here; one still being
    // sealed is answered by its worker.
    AnswerAwaitedLocked();
    if (m_awaitingStage == kStageFetching && !m_fetchAnswered) {
        // The look-up may hang on the server: the pass ends without it.
        m_fetchAnswered = true;
        m_awaitingStage = -1;
        Post(WM_SEND_STAGE_FETCHED, kStageFailed, 5);
    }
}

// Clears only the pass-wide flag. A batch that was cancelled keeps its own stop raised, and
// sealing ahead resumes only with a new StartFetch.
void CSendStageRunner::ResetCancel() {
    m_cancel = false;
}

// Both values last until the next StartFetch clears them. When a cancel answered the fetch they
// are empty and 0.
void CSendStageRunner::FetchFailure(std::string* text, uint32_t* captionId) const {
    std::lock_guard guard(m_lock);
    *text = m_failureText;
    *captionId = m_failureCaption;
}

// Returns at once; a pool worker does the wiping, and the slot it frees can let the next seal
// start.
void CSendStageRunner::DropEncrypted() {
    std::lock_guard guard(m_lock);
    DropCurrentLocked();
}

// Does not wait for running work: a stage task that ends later finds another batch, or none, and
// posts nothing. The snapshot stays, so StartFetch can follow without a new BeginPass.
void CSendStageRunner::EndPass() {
    std::lock_guard guard(m_lock);
    if (m_batch)
        RetireLocked(m_batch);
    m_batch.reset();
    DropCurrentLocked();
    m_awaitingStage = -1;
}

// Includes files still being sealed by the pool and those waiting for their wipe.
int CSendStageRunner::SealedOnDisk() const {
    std::lock_guard guard(m_lock);
    return m_onDisk;
}

int CSendStageRunner::PeakSealedOnDisk() const {
    std::lock_guard guard(m_lock);
    return m_peakOnDisk;
}

void CSendStageRunner::WaitForPool() {
    std::unique_lock lock(m_lock);
    // A worker takes an entry off the queue before wiping it, so an empty queue alone does not
    // mean the file is gone; m_wiping covers that gap. Stage tasks are not waited for.
    m_idle.wait(lock, [this] { return m_sealing == 0 && m_wiping == 0 && m_wipes.empty(); });
}

}  // namespace vantrel
