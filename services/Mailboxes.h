// The mailboxes of the relay: one maildir per recipient under the state
// folder ("mail/<address hash in hex>/{tmp,new,cur}"), so no address ever
// becomes part of a path. A mail is written into tmp, synced and renamed
// into new.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::services {

struct StoredMail {
    std::string id;  // the file name in the maildir
    uint64_t size = 0;
    std::string from;
    std::string subject;
};

class CMailboxes {
public:
    explicit CMailboxes(std::filesystem::path stateFolder);

    // Stores one mail for `recipient`. False when it could not be written.
    bool Deliver(std::string_view recipient, std::string_view message);
    // The mails of `recipient`, oldest first.
    std::vector<StoredMail> List(std::string_view recipient) const;
    // The bytes of one mail (an id from List), or nothing: also for a text
    // that is no message id (a path, "..") and for anything but a regular file.
    std::optional<std::string> Read(std::string_view recipient, std::string_view id) const;

private:
    std::filesystem::path Folder(std::string_view recipient) const;
    std::filesystem::path m_root;
};

}  // namespace vantrel::services
