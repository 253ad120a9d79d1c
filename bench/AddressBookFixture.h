// A large address-book file for the benchmarks, written with plain inserts
// into the store's own schema (made by opening the store first): contacts
// "Contact <i>" <contact<i>@example.org> and groups of five members each.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/model/AddressEntry.h"
#include "platform/AddressBookFile.h"

namespace vantrel::bench {

// Builds address-book files of a chosen size and returns their paths, so a benchmark can open a
// store on known content. The platform layer creates each file, then a separate SQLite connection
// fills it: every entry becomes a wab_entry row, and its row id keys that entry's wab_prop rows. A
// finished file is reused by name for the rest of the process.
inline constexpr int kMembers = 5;

inline std::string Email(int i) {
    return "contact" + std::to_string(i) + "@example.org";
}

// Fills a new store file with one transaction of plain inserts (the schema
// is the store's own, made by opening it first).
inline std::filesystem::path MakeStore(const char* name, int contacts, int groups) {
    static const std::string root = [] {
        std::string pattern = "/tmp/vantrel-bench-XXXXXX";
        mkdtemp(pattern.data());
        return pattern;
    }();
    const std::filesystem::path path = std::filesystem::path(root) / name;
    // The name alone decides reuse: a second call with other counts returns the first file
    // unchanged, so each size needs its own name.
    if (std::filesystem::exists(path)) {
        return path;
    }
    {
        // The scope destroys this object before the direct SQLite connection below is opened.
        std::unique_ptr<platform::AddressBookFile> file;
        platform::AddressBookFile::Open(path, file);
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // Without the one transaction each insert would commit by itself: 10,000 contacts at five
    // inserts each would mean 50,000 commits.
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* entry = nullptr;
    sqlite3_stmt* prop = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO wab_entry(type) VALUES(?1);", -1, &entry, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO wab_prop(entry, tag, value) VALUES(?1, ?2, ?3);", -1, &prop,
                       nullptr);
    auto put = [&](sqlite3_int64 id, uint32_t tag, const void* data, int size, bool text) {
        // SQLite refuses new bindings on a stepped statement until it is reset.
        sqlite3_reset(prop);
        sqlite3_bind_int64(prop, 1, id);
        sqlite3_bind_int64(prop, 2, tag);
        if (text) {
            sqlite3_bind_text(prop, 3, static_cast<const char*>(data), size, SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_blob(prop, 3, data, size, SQLITE_TRANSIENT);
        }
        sqlite3_step(prop);
    };
    const CSignatureInfo::Image info = CSignatureInfo().ToImage();
    auto add = [&](int type, const std::string& nickname, const std::string& email,
                   const std::vector<uint8_t>& members) {
        sqlite3_reset(entry);
        sqlite3_bind_int(entry, 1, type);
        sqlite3_step(entry);
        // Read before the property inserts, which may change the connection's last row id.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        put(id, platform::PR_DISPLAY_NAME_A, nickname.data(), static_cast<int>(nickname.size()),
            true);
        put(id, platform::PR_EMAIL_ADDRESS_A, email.data(), static_cast<int>(email.size()), true);
        put(id, platform::PR_ADDRTYPE_A, "SMTP", 4, true);
        put(id, PR_SIGNATURE_INFO, info.data(), static_cast<int>(info.size()), false);
        if (type == kEntryTypeGroup) {
            put(id, PR_MEMBER_IDS, members.data(), static_cast<int>(members.size()), false);
        }
    };
    for (int i = 0; i < contacts; ++i) {
        add(kEntryTypeContact, "Contact " + std::to_string(i), Email(i), {});
    }
    for (int g = 0; g < groups; ++g) {
        std::vector<uint8_t> members;
        for (int m = 0; m < kMembers; ++m) {
            // Assumes contact i received row id i + 1, so contacts must go in first. With 10,000
            // contacts, group 1's member 2 is (5 + 2) % 10000 + 1 = 8, "Contact 7". Groups need a
            // contact count above zero, as it is the divisor.
            const auto id =
                platform::MakeEntryId(static_cast<uint32_t>((g * kMembers + m) % contacts + 1));
            members.insert(members.end(), id.begin(), id.end());
        }
        add(kEntryTypeGroup, "Group " + std::to_string(g), "", members);
    }
    // Statements must be finalized first, or sqlite3_close reports busy and leaves the connection
    // open.
    sqlite3_finalize(entry);
    sqlite3_finalize(prop);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

}  // namespace vantrel::bench
