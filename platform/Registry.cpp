#include "platform/Registry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Sqlite.h"
#include "platform/XdgFolders.h"

namespace vantrel::platform {
namespace {

constexpr int kBusyTimeoutMs = 10000;
constexpr int kBusyRetryMs = 20;

constexpr const char* kSchema =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE IF NOT EXISTS reg_key("
    "  id INTEGER PRIMARY KEY,"
    "  path TEXT NOT NULL UNIQUE COLLATE NOCASE);"
    "CREATE TABLE IF NOT EXISTS reg_value("
    "  key_id INTEGER NOT NULL REFERENCES reg_key(id) ON DELETE CASCADE,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  seq INTEGER NOT NULL,"
    "  PRIMARY KEY(key_id, name));";

const char* HiveFileName(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::LocalMachine:
            return "hklm.db";
        case RegistryRoot::CurrentUser:
            return "hkcu.db";
        case RegistryRoot::ClassesRoot:
            return "hkcr.db";
    }
    return "hklm.db";
}

// One connection per hive, reopened when the hive's path changes (the
// environment decides where hives live). One process-wide lock serialises
// every operation, so a transaction never interleaves with another thread's.
struct Hive {
    // What the hive's place was worked out from: $XDG_CONFIG_HOME and $HOME as
    // they were then. While both read the same, `path` still holds.
    std::string configHome;
    std::string home;
    bool placed = false;
    std::filesystem::path path;
    DbPtr db;
    StmtPtr query;  // the value read, prepared once per connection (finalised before db closes)

    void Close() {
        query.reset();
        db.reset();
    }
};

std::mutex g_lock;
Hive g_hives[3];

bool SameText(const std::string& known, const char* now) {
    return now ? known == now : known.empty();
}

// Where a hive lives, worked out again only when the environment changed: a
// read costs two environment look-ups, not a path built or a file looked at.
const std::filesystem::path& HiveFilePath(Hive& hive, RegistryRoot root) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (hive.placed && SameText(hive.configHome, configHome) && SameText(hive.home, home)) {
        return hive.path;
    }
    hive.Close();
    hive.configHome = configHome ? configHome : "";
    hive.home = home ? home : "";
    std::filesystem::path folder = VantrelConfigFolderPath();
    hive.path = folder.empty() ? folder : folder / HiveFileName(root);
    hive.placed = true;
    return hive.path;
}

// Several processes may make the same new hive at once. SQLite's busy
// handler does not cover every step of that (switching a new file to WAL can
// answer "locked" at once), so the first open and the schema are done under an
// advisory lock on the hive's folder, and a busy answer is tried again.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) {
            ::close(fd_);  // releases the lock
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

bool ExecRetryingBusy(sqlite3* db, const char* sql) {
    for (int attempt = 0; attempt * kBusyRetryMs < kBusyTimeoutMs; ++attempt) {
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            return true;
        }
        if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kBusyRetryMs));
    }
    return false;
}

// `checkFile`: writers make sure the hive's file is still there (a removed
// file would swallow what they write); reads trust the open connection.
sqlite3* OpenHive(RegistryRoot root, bool checkFile = false) {
    Hive& hive = g_hives[static_cast<int>(root)];
    const std::filesystem::path& path = HiveFilePath(hive, root);
    if (hive.db) {
        struct stat st {};
        if (!checkFile || ::stat(path.c_str(), &st) == 0) {
            return hive.db.get();
        }
        hive.Close();
    }
    if (path.empty()) {
        return nullptr;
    }
    const std::filesystem::path folder = VantrelConfigFolder();
    if (folder.empty()) {
        return nullptr;
    }
    FolderLock lock(folder);
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    DbPtr db(raw);
    if (rc != SQLITE_OK) {
        return nullptr;
    }
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    if (!ExecRetryingBusy(db.get(), kSchema) ||
        !ExecRetryingBusy(db.get(), "PRAGMA foreign_keys=ON;")) {
        return nullptr;
    }
    hive.db = std::move(db);
    return hive.db.get();
}

// Runs `body` inside BEGIN IMMEDIATE ... COMMIT; rolls back when it fails.
template <typename Body>
RegistryStatus InWriteTransaction(sqlite3* db, Body&& body) {
    if (!Exec(db, "BEGIN IMMEDIATE;")) {
        return RegistryStatus::Failed;
    }
    RegistryStatus status = body();
    if (status == RegistryStatus::Ok) {
        if (Exec(db, "COMMIT;")) {
            return RegistryStatus::Ok;
        }
        status = RegistryStatus::Failed;
    }
    Exec(db, "ROLLBACK;");
    return status;
}

bool BindText(sqlite3_stmt* stmt, int index, std::string_view text,
              sqlite3_destructor_type lifetime = SQLITE_TRANSIENT) {
    return sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), lifetime) ==
           SQLITE_OK;
}

// True when NormaliseKeyPath would give the path back unchanged: only "\"
// separates, with no empty component and none at either end.
bool IsNormalKeyPath(std::string_view path) {
    if (path.empty()) {
        return true;
    }
    if (path.front() == '\\' || path.back() == '\\' || path.find('/') != std::string_view::npos) {
        return false;
    }
    return path.find("\\\\") == std::string_view::npos;
}

// The id of an existing key, or 0.
sqlite3_int64 FindKey(sqlite3* db, const std::string& path) {
    StmtPtr stmt = Prepare(db, "SELECT id FROM reg_key WHERE path = ?1;");
    if (!stmt || !BindText(stmt.get(), 1, path)) {
        return -1;
    }
    int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        return sqlite3_column_int64(stmt.get(), 0);
    }
    return rc == SQLITE_DONE ? 0 : -1;
}

// Creates the key and each of its parents; the id of the key, or -1.
sqlite3_int64 CreateKeyPath(sqlite3* db, const std::string& path) {
    StmtPtr insert = Prepare(db, "INSERT OR IGNORE INTO reg_key(path) VALUES(?1);");
    if (!insert) {
        return -1;
    }
    size_t pos = 0;
    while (true) {
        size_t next = path.find('\\', pos);
        std::string prefix = path.substr(0, next);
        sqlite3_reset(insert.get());
        if (!BindText(insert.get(), 1, prefix) || sqlite3_step(insert.get()) != SQLITE_DONE) {
            return -1;
        }
        if (next == std::string::npos) {
            break;
        }
        pos = next + 1;
    }
    return FindKey(db, path);
}

}  // namespace

std::filesystem::path HivePath(RegistryRoot root) {
    std::filesystem::path folder = VantrelConfigFolder();
    if (folder.empty()) {
        return {};
    }
    return folder / HiveFileName(root);
}

std::string NormaliseKeyPath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    std::string component;
    auto flush = [&] {
        if (!component.empty()) {
            if (!out.empty()) {
                out += '\\';
            }
            out += component;
            component.clear();
        }
    };
    for (char c : path) {
        if (c == '\\' || c == '/') {
            flush();
        } else {
            component += c;
        }
    }
    flush();
    return out;
}

std::vector<uint8_t> RegStringData(std::string_view text) {
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return data;
}

RegistryStatus RegQueryValue(RegistryRoot root, std::string_view key, std::string_view name,
                             RegistryValue& out) {
    std::lock_guard guard(g_lock);
    sqlite3* db = OpenHive(root);
    if (!db) {
        return RegistryStatus::Failed;
    }
    // One statement tells all three answers apart: no row (no key), a row
    // without a type (no value), or the value.
    Hive& hive = g_hives[static_cast<int>(root)];
    if (!hive.query) {
        hive.query = Prepare(db,
                             "SELECT v.type, v.data FROM reg_key k LEFT JOIN reg_value v"
                             " ON v.key_id = k.id AND v.name = ?2 WHERE k.path = ?1;");
        if (!hive.query) {
            return RegistryStatus::Failed;
        }
    }
    sqlite3_stmt* stmt = hive.query.get();
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // The key path and the name outlive the step (the statement is reset
    // before this returns), so SQLite need not copy them.
    std::string normalised;
    std::string_view path = key;
    if (!IsNormalKeyPath(key)) {
        normalised = NormaliseKeyPath(key);
        path = normalised;
    }
    if (!BindText(stmt, 1, path, SQLITE_STATIC) || !BindText(stmt, 2, name, SQLITE_STATIC)) {
        return RegistryStatus::Failed;
    }
    const int rc = sqlite3_step(stmt);
    RegistryStatus status;
    if (rc == SQLITE_DONE) {
        status = RegistryStatus::KeyMissing;
    } else if (rc != SQLITE_ROW) {
        status = RegistryStatus::Failed;
    } else if (sqlite3_column_type(stmt, 0) == SQLITE_NULL) {
        status = RegistryStatus::ValueMissing;
    } else {
        out.type = static_cast<RegistryType>(sqlite3_column_int(stmt, 0));
        const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, 1));
        const int size = sqlite3_column_bytes(stmt, 1);
        out.data.assign(bytes, bytes + size);
        status = RegistryStatus::Ok;
    }
    sqlite3_reset(stmt);  // ends the read transaction
    return status;
}

RegistryStatus RegSetValue(RegistryRoot root, std::string_view key, std::string_view name,
                           RegistryType type, std::span<const uint8_t> data) {
    std::lock_guard guard(g_lock);
    sqlite3* db = OpenHive(root, true);
    if (!db) {
        return RegistryStatus::Failed;
    }
    const std::string path = NormaliseKeyPath(key);
    return InWriteTransaction(db, [&] {
        sqlite3_int64 id = CreateKeyPath(db, path);
        if (id <= 0) {
            return RegistryStatus::Failed;
        }
        // A rewritten value keeps its place in the enumeration order.
        StmtPtr stmt = Prepare(
            db,
            "INSERT INTO reg_value(key_id, name, type, data, seq) VALUES(?1, ?2, ?3, ?4,"
            " (SELECT IFNULL(MAX(seq), 0) + 1 FROM reg_value WHERE key_id = ?1))"
            " ON CONFLICT(key_id, name) DO UPDATE SET type = excluded.type, data = excluded.data;");
        static const uint8_t kEmpty = 0;
        const void* blob = data.empty() ? &kEmpty : data.data();
        if (!stmt || sqlite3_bind_int64(stmt.get(), 1, id) != SQLITE_OK ||
            !BindText(stmt.get(), 2, name) ||
            sqlite3_bind_int(stmt.get(), 3, static_cast<int>(type)) != SQLITE_OK ||
            sqlite3_bind_blob(stmt.get(), 4, blob, static_cast<int>(data.size()),
                              SQLITE_TRANSIENT) != SQLITE_OK ||
            sqlite3_step(stmt.get()) != SQLITE_DONE) {
            return RegistryStatus::Failed;
        }
        return RegistryStatus::Ok;
    });
}

RegistryStatus RegCreateKey(RegistryRoot root, std::string_view key) {
    std::lock_guard guard(g_lock);
    sqlite3* db = OpenHive(root, true);
    if (!db) {
        return RegistryStatus::Failed;
    }
    const std::string path = NormaliseKeyPath(key);
    return InWriteTransaction(db, [&] {
        return CreateKeyPath(db, path) > 0 ? RegistryStatus::Ok : RegistryStatus::Failed;
    });
}

bool RegKeyExists(RegistryRoot root, std::string_view key) {
    std::lock_guard guard(g_lock);
    sqlite3* db = OpenHive(root);
    return db && FindKey(db, NormaliseKeyPath(key)) > 0;
}

RegistryStatus RegDeleteValue(RegistryRoot root, std::string_view key, std::string_view name) {
    std::lock_guard guard(g_lock);
    sqlite3* db = OpenHive(root, true);
    if (!db) {
        return RegistryStatus::Failed;
    }
    const std::string path = NormaliseKeyPath(key);
    return InWriteTransaction(db, [&] {
        sqlite3_int64 id = FindKey(db, path);
        if (id < 0) {
            return RegistryStatus::Failed;
        }
        if (id == 0) {
            return RegistryStatus::KeyMissing;
        }
        StmtPtr stmt = Prepare(db, "DELETE FROM reg_value WHERE key_id = ?1 AND name = ?2;");
        if (!stmt || sqlite3_bind_int64(stmt.get(), 1, id) != SQLITE_OK ||
            !BindText(stmt.get(), 2, name) || sqlite3_step(stmt.get()) != SQLITE_DONE) {
            return RegistryStatus::Failed;
        }
        return sqlite3_changes(db) > 0 ? RegistryStatus::Ok : RegistryStatus::ValueMissing;
    });
}

RegistryStatus RegDeleteKeyTree(RegistryRoot root, std::string_view key) {
    std::lock_guard guard(g_lock);
    sqlite3* db = OpenHive(root, true);
    if (!db) {
        return RegistryStatus::Failed;
    }
    const std::string path = NormaliseKeyPath(key);
    if (path.empty()) {
        return RegistryStatus::Failed;  // the hive's root cannot be deleted
    }
    return InWriteTransaction(db, [&] {
        sqlite3_int64 id = FindKey(db, path);
        if (id < 0) {
            return RegistryStatus::Failed;
        }
        if (id == 0) {
            return RegistryStatus::KeyMissing;
        }
        // The key itself and every key below it ("path\..."), compared by
        // prefix rather than LIKE so that no character of the path is a pattern.
        StmtPtr stmt = Prepare(db,
                               "DELETE FROM reg_key WHERE path = ?1 OR "
                               "(length(path) > length(?1) + 1 AND "
                               " lower(substr(path, 1, length(?1) + 1)) = lower(?1 || '\\'));");
        if (!stmt || !BindText(stmt.get(), 1, path) || sqlite3_step(stmt.get()) != SQLITE_DONE) {
            return RegistryStatus::Failed;
        }
        return RegistryStatus::Ok;
    });
}

RegistryStatus RegEnumValueNames(RegistryRoot root, std::string_view key,
                                 std::vector<std::string>& names) {
    names.clear();
    std::lock_guard guard(g_lock);
    sqlite3* db = OpenHive(root);
    if (!db) {
        return RegistryStatus::Failed;
    }
    sqlite3_int64 id = FindKey(db, NormaliseKeyPath(key));
    if (id < 0) {
        return RegistryStatus::Failed;
    }
    if (id == 0) {
        return RegistryStatus::KeyMissing;
    }
    StmtPtr stmt = Prepare(db, "SELECT name FROM reg_value WHERE key_id = ?1 ORDER BY seq;");
    if (!stmt || sqlite3_bind_int64(stmt.get(), 1, id) != SQLITE_OK) {
        return RegistryStatus::Failed;
    }
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        names.emplace_back(text ? text : "");
    }
    return rc == SQLITE_DONE ? RegistryStatus::Ok : RegistryStatus::Failed;
}

}  // namespace vantrel::platform
