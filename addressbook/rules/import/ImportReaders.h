// The readers of the address-book files the import wizard offers: text files
// of comma-separated values as mail programs export them (RFC 4180 with a
// header row) and LDAP Data Interchange Format files (RFC 2849). Each turns
// the bytes of a file into contacts and groups; neither writes anywhere.
//
// A reader that cannot make sense of a file fails with the line it stopped
// at and why, and gives no entries at all.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct ImportedContact {
    std::string nickname;  // never empty when the e-mail is not
    std::string email;
    std::string key;  // the entry's name in its file (an LDIF dn), for groups
    int line = 0;     // where its record starts
};

struct ImportedGroup {
    std::string name;
    std::vector<std::string> memberKeys;  // keys of contacts of the same file
    int line = 0;
};

struct ImportedBook {
    std::vector<ImportedContact> contacts;
    std::vector<ImportedGroup> groups;
};

struct ImportFailure {
    int line = 0;  // 0 when the failure is not at a line
    std::string reason;
    bool unsupported = false;  // the format itself cannot be read here
};

// The text of a file as UTF-8: a UTF-8 byte-order mark is dropped, UTF-16
// with a mark (either order) is converted; text without a mark that is not
// valid UTF-8 is read as Latin-1. False for UTF-16 that ends in the middle of
// a character or holds an unpaired surrogate.
bool DecodeImportText(std::span<const uint8_t> bytes, std::string& out, ImportFailure& failure);

// A comma-separated file: the header row names the columns; the separator
// (comma, semicolon or tab) is the one the header uses most.
bool ReadCsvBook(std::span<const uint8_t> bytes, ImportedBook& out, ImportFailure& failure);

// An LDIF file of content records; change records are skipped, and values
// that name a URL are never fetched (the attribute is left out).
bool ReadLdifBook(std::span<const uint8_t> bytes, ImportedBook& out, ImportFailure& failure);

// The nickname of a contact that has none: its e-mail.
std::string NicknameOrEmail(std::string_view nickname, std::string_view email);

}  // namespace vantrel
