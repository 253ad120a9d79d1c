// The SafeHandoff mailbox and pick-up: a message sealed for the mailbox's
// key is taken apart into one held message per listed recipient, each with
// a random id and pick-up code, and the recipient is told by a mail with the
// link and the code. The recipient, who has no key, opens the link, types
// the code and gets the body and the attachments.
//
// Held messages live under "<state>/handoff/<id>/" (folder 0700, files
// 0600): the package and a record of its recipient, sender, subject, times,
// flags and failed tries. The code itself is never stored: only a salted
// SHA-256 of it. Ids are checked to be 32 hexadecimal digits before they
// name a path. After its hold time a message answers 410 and is wiped;
// after five wrong codes it is locked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ResultCodes.h"
#include "security/crypto/KeyInfo.h"
#include "services/Mailboxes.h"
#include "services/ServiceState.h"

namespace vantrel::services {

inline constexpr char kDefaultHandoffMailbox[] = "safehandoff@services.vantrel.test";
inline constexpr int kHandoffMaxFailures = 5;
inline constexpr uint32_t kHandoffMinHold = 86400;
inline constexpr uint32_t kHandoffMaxHold = 21 * 86400;
// Recipient flags of the SafeHandoff list.
inline constexpr int kHandoffFlagAnonymous = 1;
inline constexpr int kHandoffFlagPickupReceipt = 4;

// Makes the mailbox's key pair and registers it with status 1 unless the
// state has one. 0, or the failure.
Result ProvisionHandoff(CServiceState& state);
// The mailbox address of the state ("" before provisioning).
std::string HandoffMailbox(CServiceState& state);

struct HeldMessage {
    std::string id;
    std::string recipient;
    std::string sender;
    std::string subject;
    uint32_t stored = 0;
    uint32_t expires = 0;
    int flags = 0;
    int failures = 0;
    bool pickedUp = false;
};

struct IngestOutcome {
    bool accepted = false;
    std::string reason;            // why it was refused
    std::vector<std::string> ids;  // the held messages made
};

// An answer of the pick-up pages.
struct PickupAnswer {
    int status = 404;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    std::string fileName;  // set for an attachment
};

// The outcome of a pick-up with a code.
enum class PickupResult { Ok, Unknown, WrongCode, Locked, Gone, Failed };

class CHandoffService {
public:
    using Clock = std::function<uint32_t()>;

    CHandoffService(CServiceState& state, CMailboxes& mailboxes, std::filesystem::path stateFolder,
                    Clock clock);

    // False when the state holds no mailbox key (not provisioned).
    bool IsReady() const { return m_ready; }
    const std::string& Mailbox() const { return m_mailbox; }
    const CPrivateKeyInfo& Key() const { return m_key; }
    // Where the pick-up pages are served ("http://127.0.0.1:PORT"); kept in
    // the state so that an ingest by command links to the running server.
    void SetBaseUrl(const std::string& url);

    // One mail as it came by SMTP or the relay (the MIME text).
    IngestOutcome IngestMail(std::string_view mail);
    // The attachment's bytes already decoded into a file.
    IngestOutcome IngestEnvelope(const std::filesystem::path& sealed);

    // What is held, expired messages wiped first.
    std::vector<HeldMessage> List();

    // GET /pickup/ID: the page that asks for the code.
    PickupAnswer Form(std::string_view id);
    // POST /pickup/ID: the message's page with the body and the downloads.
    PickupAnswer Open(std::string_view id, std::string_view code);
    // POST /pickup/ID/file/N: one attachment, served for saving.
    PickupAnswer Download(std::string_view id, std::string_view code, std::string_view index);

    struct Picked {
        std::string body;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files;  // plain name, bytes
    };
    // The pick-up with a code, for pages and commands.
    PickupResult PickUp(std::string_view id, std::string_view code, Picked* out,
                        HeldMessage* held = nullptr);

private:
    std::filesystem::path Folder(std::string_view id) const;
    bool ReadHeld(std::string_view id, HeldMessage& held, std::string& salt, std::string& hash);
    bool WriteHeld(const HeldMessage& held, const std::string& salt, const std::string& hash);
    void Wipe(std::string_view id);
    // Checks the id, its hold time and its lock; Gone wipes it.
    PickupResult Check(std::string_view id, HeldMessage& held, std::string& salt,
                       std::string& hash);
    IngestOutcome Refuse(std::string reason);
    bool Hold(const std::filesystem::path& package, const std::string& recipient, uint32_t seconds,
              int flags, const std::string& sender, const std::string& subject, bool take,
              std::string* id);
    void SendReceipt(const HeldMessage& held);

    CServiceState& m_state;
    CMailboxes& m_mailboxes;
    std::filesystem::path m_root;
    Clock m_clock;
    CPrivateKeyInfo m_key;
    std::string m_mailbox;
    bool m_ready = false;
    std::mutex m_lock;
};

// The decoded bytes of the first base64 attachment of a MIME mail, written
// to `out`, in blocks. False when the mail has none.
bool ExtractMailAttachment(std::string_view mail, const std::filesystem::path& out);

// Text for HTML: &, <, >, " and ' as entities.
std::string EscapeHtml(std::string_view text);
// A received name as a plain file name: the last path part, without control
// characters or quotes; "attachment" when nothing is left.
std::string PlainFileName(std::string_view name);

}  // namespace vantrel::services
