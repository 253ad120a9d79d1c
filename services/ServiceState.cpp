/*
 * Keeps identities, settings, issued approvals, notices, receipts and replay marks in one SQLite
 * database. Open has to come first: without a connection Prepared gives null and a Statement
 * reports an error from Step. A method that queries takes m_lock and then creates a Statement,
 * which borrows a cached prepared statement and resets it at the end of the scope, before the lock
 * is released. Methods that read sqlite3_changes do so under that same lock, so the count belongs
 * to their own statement. Identities are found by address hash or key id, both stored as
 * fixed-length blobs.
 */
#include "services/ServiceState.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>

#include "security/crypto/KeyInfo.h"

namespace vantrel::services {
namespace {

// Run at each opening, hence IF NOT EXISTS throughout. The unique key_id carries the conflict rule
// of RegisterKey, and the primary keys of relayed and registration_proof are what lets a number or
// digest be taken only once.
constexpr const char* kSchema =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE IF NOT EXISTS setting(name TEXT PRIMARY KEY, value BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS identity(id INTEGER PRIMARY KEY, address TEXT NOT NULL,"
    " address_hash BLOB NOT NULL, key_id BLOB NOT NULL UNIQUE, modulus BLOB NOT NULL,"
    " creation INTEGER NOT NULL, expiry INTEGER NOT NULL, status INTEGER NOT NULL,"
    " registered INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS identity_hash ON identity(address_hash);"
    "CREATE TABLE IF NOT EXISTS approval_batch(id INTEGER PRIMARY KEY,"
    " content_hash BLOB NOT NULL, address_hashes BLOB NOT NULL, numbers BLOB NOT NULL,"
    " issued INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS approval_content ON approval_batch(content_hash);"
    "CREATE TABLE IF NOT EXISTS notice(id INTEGER PRIMARY KEY, sender TEXT NOT NULL,"
    " contact TEXT NOT NULL, received INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS receipt(id INTEGER PRIMARY KEY, key_digest BLOB NOT NULL,"
    " sender TEXT NOT NULL, recipient TEXT NOT NULL, subject TEXT NOT NULL,"
    " received INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS relayed(number BLOB PRIMARY KEY, received INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS registration_proof(digest BLOB PRIMARY KEY,"
    " received INTEGER NOT NULL);";

}  // namespace

// One use of a prepared statement of the state's cache: reset and unbound
// again on every path.
class Statement {
public:
    // The statement may be null if it could not be prepared. The bind methods then do nothing and
    // Step gives an error, so callers need only look at the final result.
    Statement(CServiceState& state, const char* sql) : m_stmt(state.Prepared(sql)) {}
    ~Statement() {
        if (m_stmt) {
            // The statement goes back to the cache, so it must not stay on a row, which would keep
            // its read transaction open. A reset keeps the bound values, so they are cleared
            // separately.
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
        }
    }
    // Not copyable, because two copies would reset the same cached statement under each other.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return m_stmt != nullptr; }
    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a
    // temporary text may be passed.
    Statement& Text(int i, std::string_view text) {
        if (m_stmt)
            sqlite3_bind_text(m_stmt, i, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Blob(int i, const void* data, size_t size) {
        // SQLite binds a null pointer as NULL, which the NOT NULL columns refuse. An empty vector
        // may have a null data pointer, so size 0 passes a literal instead and is stored as an
        // empty blob.
        if (m_stmt)
            sqlite3_bind_blob(m_stmt, i, size ? data : "", static_cast<int>(size),
                              SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Number(int i, const CBigNumber& number) {
        // Width is in bits: a 128-bit number is stored as 16 bytes and a 1024-bit one as 128, the
        // lengths that the reading side checks for.
        std::vector<uint8_t> bytes(number.Width() / 8);
        number.WriteBytes(bytes.data());
        return Blob(i, bytes.data(), bytes.size());
    }
    Statement& Int(int i, int64_t value) {
        if (m_stmt)
            sqlite3_bind_int64(m_stmt, i, value);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    // For statements that return no rows. A row counts as failure here, just as an error does.
    bool Run() { return Step() == SQLITE_DONE; }
    // Columns count from 0, unlike parameters. The column methods are meant for use after Step has
    // given SQLITE_ROW.
    int64_t ColumnInt(int i) { return sqlite3_column_int64(m_stmt, i); }
    std::string ColumnText(int i) {
        // The text is fetched before its length, since fetching may convert the value and change
        // the byte count. A NULL column gives an empty string.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
        return text ? std::string(text, sqlite3_column_bytes(m_stmt, i)) : std::string();
    }
    std::vector<uint8_t> ColumnBlob(int i) {
        // SQLite gives a null pointer for a blob of length zero as well as for NULL, so both come
        // back as an empty vector.
        const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(m_stmt, i));
        return data ? std::vector<uint8_t>(data, data + sqlite3_column_bytes(m_stmt, i))
                    : std::vector<uint8_t>();
    }

private:
    // Borrowed from the cache; CServiceState finalizes it.
    sqlite3_stmt* m_stmt = nullptr;
};

namespace {

int64_t Now() {
    return static_cast<int64_t>(std::time(nullptr));
}

// Reads columns 0 to 4 in the order of kIdentityColumns, so a query that uses it must select them
// in that order. A modulus of another length than 128 bytes is not read, because FromBytes gets no
// length. The key id is computed from the key rather than read from its column.
Identity IdentityFromRow(Statement& row) {
    Identity identity;
    identity.address = row.ColumnText(0);
    std::vector<uint8_t> modulus = row.ColumnBlob(1);
    if (modulus.size() == 128) {
        identity.key.modulus.FromBytes(modulus.data());
    }
    identity.key.creation = static_cast<uint32_t>(row.ColumnInt(2));
    identity.key.expiry = static_cast<uint32_t>(row.ColumnInt(3));
    identity.status = static_cast<int>(row.ColumnInt(4));
    (void)ComputeKeyId(&identity.key);
    return identity;
}

// Ends in a space because the callers append their WHERE clause directly.
constexpr const char* kIdentityColumns =
    "SELECT address, modulus, creation, expiry, status FROM identity ";

}  // namespace

CServiceState::CServiceState() = default;

// The statements are finalized before the connection is closed: sqlite3_close refuses to close
// while prepared statements remain.
CServiceState::~CServiceState() {
    for (auto& [sql, stmt] : m_statements) {
        sqlite3_finalize(stmt);
    }
    sqlite3_close(m_db);
}

// Takes no lock itself; the caller must hold m_lock. The cache keeps ownership of the result.
// Since the same SQL gives the same statement, two Statements with equal text must not be alive at
// once. A failed preparation is not cached and is tried again at the next call.
sqlite3_stmt* CServiceState::Prepared(const char* sql) {
    auto found = m_statements.find(sql);
    if (found != m_statements.end()) {
        return found->second;
    }
    sqlite3_stmt* stmt = nullptr;
    if (m_db == nullptr || sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        return nullptr;
    }
    m_statements.emplace(sql, stmt);
    return stmt;
}

// Takes no lock; Open calls it while holding m_lock. Needs an open connection.
bool CServiceState::Exec(const char* sql) {
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool CServiceState::Open(const std::filesystem::path& folder) {
    std::lock_guard guard(m_lock);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    const std::filesystem::path path = folder / "services.db";
    // The umask makes SQLite create the database for the owner alone: a file asked for with mode
    // 0644 comes out as 0600. It applies to the whole process, so it is put back right after the
    // opening, before the result is examined.
    const mode_t old = ::umask(077);
    const int rc = sqlite3_open_v2(
        path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    ::umask(old);
    // SQLite may leave a handle in m_db even when opening fails; the destructor closes it.
    if (rc != SQLITE_OK) {
        return false;
    }
    // Set before the schema runs, so that a lock held by another connection is waited for, up to
    // five seconds, instead of failing at once.
    sqlite3_busy_timeout(m_db, 5000);
    // Commits are not synced one by one (WAL keeps the file consistent; a
    // power loss may cost the last answers, never the database).
    if (!Exec(kSchema) || !Exec("PRAGMA synchronous=NORMAL;")) {
        return false;
    }
    // The sender of each reply's approvals (the relay checks it); a database
    // made before the relay gets the column, empty for its old rows.
    (void)Exec("ALTER TABLE approval_batch ADD COLUMN sender_hash BLOB NOT NULL DEFAULT x'';");
    // The ALTER fails whenever the column is there already, as at each later opening, so its
    // result does not decide whether Open succeeds.
    return true;
}

// Tells a missing setting from an empty one: no value for the first, an empty vector for the
// second.
std::optional<std::vector<uint8_t>> CServiceState::GetSetting(std::string_view name) {
    std::lock_guard guard(m_lock);
    Statement row(*this, "SELECT value FROM setting WHERE name = ?1;");
    row.Text(1, name);
    if (row.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return row.ColumnBlob(0);
}

// Gives an empty text both for a missing and for an empty setting; use GetSetting where the
// difference matters. The lock is taken there.
std::string CServiceState::GetText(std::string_view name) {
    auto value = GetSetting(name);
    return value ? std::string(value->begin(), value->end()) : std::string();
}

// Creates the setting or replaces its value in a single statement, so no reader sees it missing in
// between.
bool CServiceState::SetSetting(std::string_view name, const std::vector<uint8_t>& value) {
    std::lock_guard guard(m_lock);
    Statement run(*this,
                  "INSERT INTO setting(name, value) VALUES(?1, ?2)"
                  " ON CONFLICT(name) DO UPDATE SET value = excluded.value;");
    return run.Text(1, name).Blob(2, value.data(), value.size()).Run();
}

bool CServiceState::SetText(std::string_view name, std::string_view value) {
    return SetSetting(name, std::vector<uint8_t>(value.begin(), value.end()));
}

// True means that the key is now held for this address, whether it was stored by this call or
// earlier. An existing row keeps its status and dates.
bool CServiceState::RegisterKey(std::string_view address, const CPublicKeyInfo& key, int status) {
    // The key id is computed on a copy, so the id that is stored belongs to the key itself and not
    // to whatever the caller had filled in.
    CPublicKeyInfo copy = key;
    (void)ComputeKeyId(&copy);
    CBigNumber128 hash;
    (void)ComputeAddressHash(address, &hash);
    std::lock_guard guard(m_lock);
    Statement run(*this,
                  "INSERT INTO identity(address, address_hash, key_id, modulus, creation, expiry,"
                  " status, registered) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"
                  " ON CONFLICT(key_id) DO NOTHING;");
    if (!run.Text(1, address)
             .Number(2, hash)
             .Number(3, copy.keyId)
             .Number(4, copy.modulus)
             .Int(5, copy.creation)
             .Int(6, copy.expiry)
             .Int(7, status)
             .Int(8, Now())
             .Run()) {
        return false;
    }
    // One changed row means the key was new. None means the conflict rule skipped the insert, and
    // the query below then decides: the same address is a success, another address is not.
    if (sqlite3_changes(m_db) == 1) {
        return true;
    }
    Statement held(*this, "SELECT 1 FROM identity WHERE key_id = ?1 AND address_hash = ?2;");
    return held.Number(1, copy.keyId).Number(2, hash).Step() == SQLITE_ROW;
}

// True only the first time a digest is seen within the period. A repeat is ignored by the insert,
// which leaves the change count at 0.
bool CServiceState::RecordRegistrationProof(const CBigNumber128& digest, int64_t keepSeconds) {
    std::lock_guard guard(m_lock);
    // Clears out old proofs first, which keeps the table small. The comparison is strict, so a
    // proof exactly keepSeconds old is still remembered.
    Statement forget(*this, "DELETE FROM registration_proof WHERE received < ?1;");
    (void)forget.Int(1, Now() - keepSeconds).Run();
    Statement run(*this,
                  "INSERT OR IGNORE INTO registration_proof(digest, received) VALUES(?1, ?2);");
    return run.Number(1, digest).Int(2, Now()).Run() && sqlite3_changes(m_db) == 1;
}

// Changes all keys registered for the address and returns how many there were. 0 stands for an
// unknown address and for a failed update alike.
int CServiceState::SetStatus(std::string_view address, int status) {
    CBigNumber128 hash;
    (void)ComputeAddressHash(address, &hash);
    std::lock_guard guard(m_lock);
    Statement run(*this, "UPDATE identity SET status = ?1 WHERE address_hash = ?2;");
    if (!run.Int(1, status).Number(2, hash).Run()) {
        return 0;
    }
    return sqlite3_changes(m_db);
}

// Newest key first; keys with the same creation time are ordered by later registration. An address
// without keys gives an empty list.
std::vector<Identity> CServiceState::FindByAddressHash(const CBigNumber128& addressHash) {
    std::lock_guard guard(m_lock);
    const std::string sql =
        std::string(kIdentityColumns) + "WHERE address_hash = ?1 ORDER BY creation DESC, id DESC;";
    Statement rows(*this, sql.c_str());
    rows.Number(1, addressHash);
    std::vector<Identity> found;
    while (rows.Step() == SQLITE_ROW) {
        found.push_back(IdentityFromRow(rows));
    }
    return found;
}

std::vector<std::optional<Identity>> CServiceState::NewestByAddressHashes(
    const std::vector<CBigNumber128>& hashes) {
    // One entry per hash from the start, so a hash that no row matches simply stays empty.
    std::vector<std::optional<Identity>> found(hashes.size());
    if (hashes.empty()) {
        return found;
    }
    // Placeholders only: the hashes are bound, never written into the text.
    std::string sql =
        "SELECT address, modulus, creation, expiry, status, address_hash FROM identity"
        " WHERE address_hash IN (";
    // Numbers the placeholders from 1: three hashes give ?1,?2,?3. Each different count of hashes
    // makes a different SQL text, which Prepared has to prepare separately.
    for (size_t i = 0; i < hashes.size(); ++i) {
        sql += (i ? ",?" : "?") + std::to_string(i + 1);
    }
    sql += ") ORDER BY creation DESC, id DESC;";
    // All hashes in one run of bytes, the hash with index i at offset 16 * i, ready to be compared
    // with the column.
    std::vector<uint8_t> wanted(hashes.size() * 16);
    for (size_t i = 0; i < hashes.size(); ++i) {
        hashes[i].WriteBytes(wanted.data() + 16 * i);
    }
    std::lock_guard guard(m_lock);
    Statement rows(*this, sql.c_str());
    for (size_t i = 0; i < hashes.size(); ++i) {
        rows.Number(static_cast<int>(i + 1), hashes[i]);
    }
    while (rows.Step() == SQLITE_ROW) {
        const std::vector<uint8_t> hash = rows.ColumnBlob(5);
        if (hash.size() != 16) {
            continue;
        }
        std::optional<Identity> identity;
        // The loop does not stop at the first match, since a hash may be asked for twice. For A,
        // B, A the newest row of A fills entries 0 and 2, and an older row of A finds both taken.
        // The identity is built only when an entry needs it.
        for (size_t i = 0; i < hashes.size(); ++i) {
            // Rows come newest first: the first row of a hash is its newest key.
            if (!found[i] && std::memcmp(hash.data(), wanted.data() + 16 * i, 16) == 0) {
                if (!identity) {
                    identity = IdentityFromRow(rows);
                }
                found[i] = identity;
            }
        }
    }
    return found;
}

// The key_id column is unique, so there is at most one row to read.
std::optional<Identity> CServiceState::FindByKeyId(const CBigNumber128& keyId) {
    std::lock_guard guard(m_lock);
    const std::string sql = std::string(kIdentityColumns) + "WHERE key_id = ?1;";
    Statement row(*this, sql.c_str());
    row.Number(1, keyId);
    if (row.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return IdentityFromRow(row);
}

bool CServiceState::RecordApprovals(const std::vector<Approval>& approvals,
                                    const CBigNumber128& contentHash,
                                    const CBigNumber128& senderHash) {
    // A reply without any key has nothing to record and leaves no row; that counts as success.
    if (approvals.empty()) {
        return true;
    }
    // One row per reply: the address hashes and the numbers, 16 bytes each,
    // in the same order.
    std::vector<uint8_t> hashes(approvals.size() * 16), numbers(approvals.size() * 16);
    // The third approval, for example, takes bytes 32 to 47 in both blobs. FindApproval relies on
    // the equal offsets.
    for (size_t i = 0; i < approvals.size(); ++i) {
        approvals[i].addressHash.WriteBytes(hashes.data() + 16 * i);
        approvals[i].number.WriteBytes(numbers.data() + 16 * i);
    }
    std::lock_guard guard(m_lock);
    Statement run(*this,
                  "INSERT INTO approval_batch(content_hash, address_hashes, numbers, issued,"
                  " sender_hash) VALUES(?1, ?2, ?3, ?4, ?5);");
    return run.Number(1, contentHash)
        .Blob(2, hashes.data(), hashes.size())
        .Blob(3, numbers.data(), numbers.size())
        .Int(4, Now())
        .Number(5, senderHash)
        .Run();
}

// Looks for the number among all replies issued for this content hash, as the same package may
// have been looked up several times.
std::optional<CServiceState::IssuedApproval> CServiceState::FindApproval(
    const CBigNumber128& contentHash, const CBigNumber128& number) {
    uint8_t wanted[16];
    number.WriteBytes(wanted);
    std::lock_guard guard(m_lock);
    Statement row(*this,
                  "SELECT address_hashes, numbers, sender_hash FROM approval_batch"
                  " WHERE content_hash = ?1;");
    row.Number(1, contentHash);
    while (row.Step() == SQLITE_ROW) {
        const std::vector<uint8_t> hashes = row.ColumnBlob(0);
        const std::vector<uint8_t> numbers = row.ColumnBlob(1);
        const std::vector<uint8_t> sender = row.ColumnBlob(2);
        // Skips rows whose blobs do not line up, which the offsets below depend on, and rows
        // without a sender hash, such as those from before that column was added.
        if (hashes.size() != numbers.size() || numbers.size() % 16 != 0 || sender.size() != 16) {
            continue;
        }
        // A number found at offset 32 belongs to the address hash at offset 32 of the other blob.
        for (size_t at = 0; at < numbers.size(); at += 16) {
            if (std::memcmp(numbers.data() + at, wanted, 16) == 0) {
                IssuedApproval found;
                found.recipientHash.FromBytes(hashes.data() + at);
                found.senderHash.FromBytes(sender.data());
                return found;
            }
        }
    }
    return std::nullopt;
}

// True only for the call that stores the number first. A repeat and a failed write both give
// false, so the caller cannot tell them apart.
bool CServiceState::MarkRelayed(const CBigNumber128& number) {
    std::lock_guard guard(m_lock);
    Statement run(*this, "INSERT OR IGNORE INTO relayed(number, received) VALUES(?1, ?2);");
    if (!run.Number(1, number).Int(2, Now()).Run()) {
        return false;
    }
    return sqlite3_changes(m_db) == 1;
}

// Makes the number available to MarkRelayed again. Also true if the number was not marked, because
// deleting no row is no error.
bool CServiceState::UnmarkRelayed(const CBigNumber128& number) {
    std::lock_guard guard(m_lock);
    Statement run(*this, "DELETE FROM relayed WHERE number = ?1;");
    return run.Number(1, number).Run();
}

bool CServiceState::RecordNotice(std::string_view sender, std::string_view contact) {
    std::lock_guard guard(m_lock);
    Statement run(*this, "INSERT INTO notice(sender, contact, received) VALUES(?1, ?2, ?3);");
    // The sender is stored in normalized form, which CountNotices uses as well; a change to only
    // one of them would make the count miss rows. The contact is stored as given.
    return run.Text(1, NormalizeAddressForHash(sender)).Text(2, contact).Int(3, Now()).Run();
}

int CServiceState::CountNotices(std::string_view sender) {
    std::lock_guard guard(m_lock);
    Statement row(*this, "SELECT COUNT(*) FROM notice WHERE sender = ?1;");
    row.Text(1, NormalizeAddressForHash(sender));
    // A failed query counts as 0, like a sender without notices.
    return row.Step() == SQLITE_ROW ? static_cast<int>(row.ColumnInt(0)) : 0;
}

// Adds a row at each call; the table does not require the digest to be unique, so a receipt handed
// in twice is recorded twice and CountReceipts gives 2.
bool CServiceState::RecordReceipt(const CBigNumber128& keyDigest, std::string_view sender,
                                  std::string_view recipient, std::string_view subject) {
    std::lock_guard guard(m_lock);
    Statement run(*this,
                  "INSERT INTO receipt(key_digest, sender, recipient, subject, received)"
                  " VALUES(?1, ?2, ?3, ?4, ?5);");
    return run.Number(1, keyDigest)
        .Text(2, sender)
        .Text(3, recipient)
        .Text(4, subject)
        .Int(5, Now())
        .Run();
}

// Counts the receipts recorded for one message key, found by the digest that RecordReceipt stored.
// A failed query gives 0.
int CServiceState::CountReceipts(const CBigNumber128& keyDigest) {
    std::lock_guard guard(m_lock);
    Statement row(*this, "SELECT COUNT(*) FROM receipt WHERE key_digest = ?1;");
    row.Number(1, keyDigest);
    return row.Step() == SQLITE_ROW ? static_cast<int>(row.ColumnInt(0)) : 0;
}

}  // namespace vantrel::services
