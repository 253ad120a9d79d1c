// The state of the services stand-in, kept in one SQLite database in the
// state folder ("services.db", mode 0600): the deployment's secrets and
// settings, the registered identities with their public keys and statuses,
// the approval numbers issued, the contact notices and the certified
// receipts received. Every statement binds its values; nothing from a
// request is ever spliced into SQL.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ResultCodes.h"
#include "security/crypto/KeyInfo.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vantrel::services {

struct Identity {
    std::string address;
    CPublicKeyInfo key;
    int status = 0;
};

class CServiceState {
public:
    CServiceState();
    ~CServiceState();
    CServiceState(const CServiceState&) = delete;
    CServiceState& operator=(const CServiceState&) = delete;

    // Opens (creating when missing) the database of `folder`. False on failure.
    bool Open(const std::filesystem::path& folder);

    std::optional<std::vector<uint8_t>> GetSetting(std::string_view name);
    std::string GetText(std::string_view name);
    bool SetSetting(std::string_view name, const std::vector<uint8_t>& value);
    bool SetText(std::string_view name, std::string_view value);

    // Registers `key` for `address` (kept as typed; found by its address
    // hash, so in any case) with `status`. A key held already stays as it
    // is, status included: true when it is held for this address, false
    // when for another one (or on a database failure).
    bool RegisterKey(std::string_view address, const CPublicKeyInfo& key, int status);
    // Keeps the digest of a registration's proof: false when it was kept
    // before (the same form sent again) or on a database failure. Digests
    // older than `keepSeconds` are forgotten.
    bool RecordRegistrationProof(const CBigNumber128& digest, int64_t keepSeconds);
    // Sets the status of every key of `address`. The count of keys changed.
    int SetStatus(std::string_view address, int status);
    // The keys registered under an address hash, newest creation first.
    std::vector<Identity> FindByAddressHash(const CBigNumber128& addressHash);
    std::optional<Identity> FindByKeyId(const CBigNumber128& keyId);
    // The newest key of each address hash (none where nothing is
    // registered), in the order asked, read in one statement.
    std::vector<std::optional<Identity>> NewestByAddressHashes(
        const std::vector<CBigNumber128>& hashes);

    struct Approval {
        CBigNumber128 number;
        CBigNumber128 addressHash;
    };
    // The approval numbers of one reply (for the sender of `senderHash`),
    // kept together.
    bool RecordApprovals(const std::vector<Approval>& approvals, const CBigNumber128& contentHash,
                         const CBigNumber128& senderHash);
    struct IssuedApproval {
        CBigNumber128 recipientHash;
        CBigNumber128 senderHash;
    };
    // Where `number` was issued by a reply for `contentHash`: its recipient
    // and the reply's sender.
    std::optional<IssuedApproval> FindApproval(const CBigNumber128& contentHash,
                                               const CBigNumber128& number);
    // Marks an approval number as used by a relayed mail: false when it was
    // used before (or on a database failure).
    bool MarkRelayed(const CBigNumber128& number);
    // Makes a number marked by MarkRelayed usable again (its mail could not
    // be stored).
    bool UnmarkRelayed(const CBigNumber128& number);
    bool RecordNotice(std::string_view sender, std::string_view contact);
    int CountNotices(std::string_view sender);
    bool RecordReceipt(const CBigNumber128& keyDigest, std::string_view sender,
                       std::string_view recipient, std::string_view subject);
    int CountReceipts(const CBigNumber128& keyDigest);

private:
    friend class Statement;
    bool Exec(const char* sql);
    // The prepared statement of `sql`, made once (callers hold m_lock).
    sqlite3_stmt* Prepared(const char* sql);
    std::mutex m_lock;
    sqlite3* m_db = nullptr;
    std::map<std::string, sqlite3_stmt*> m_statements;
};

}  // namespace vantrel::services
