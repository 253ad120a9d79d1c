/*
 * Keeps relayed mail on disk and reads it back. Deliver writes a mail under a fresh name, List
 * gathers the names with sender and subject, and Read returns the bytes for one such name. The
 * three share no list in memory: they meet only in the recipient's folder, which Folder derives
 * from the address, so separate objects and processes on the same state folder see the same mails.
 */
#include "services/Mailboxes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/AsciiText.h"
#include "platform/FileIo.h"
#include "platform/UniqueFd.h"
#include "platform/XdgFolders.h"
#include "security/crypto/KeyInfo.h"
#include "security/crypto/RandomPool.h"
#include "security/exchange/KeyRegistration.h"

namespace vantrel::services {
namespace {

// The value of a header of the message head ("From", "Subject"), unfolded.
std::string HeaderValue(const std::string& head, std::string_view name) {
    std::istringstream lines(head);
    std::string line;
    std::string value;
    bool inside = false;
    while (std::getline(lines, line)) {
        // Dropping the CR lets heads with CR LF and with bare LF line ends parse alike, and makes
        // the blank line that ends the head come out empty.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            break;
        // A line starting with a space or tab continues the wanted header. It is appended with
        // that character, so "Subject: a" followed by " b" gives "a b".
        if (inside && (line[0] == ' ' || line[0] == '\t')) {
            value += line;
            continue;
        }
        if (inside)
            break;
        // The length test keeps the index for the colon in range, and the colon keeps a longer
        // name such as "From-Other" from matching "From". The first matching header wins, because
        // the next unfolded line ends the loop.
        if (line.size() > name.size() && line[name.size()] == ':' && StartsWithNoCase(line, name)) {
            inside = true;
            value = line.substr(name.size() + 1);
        }
    }
    const size_t start = value.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : value.substr(start);
}

// A message id as Deliver makes them: letters, digits and dots, beginning
// with a digit. Nothing else names a mail, so no id reaches past its maildir.
bool IsMessageId(std::string_view id) {
    // The leading digit rules out "." and "..", and the character set below rules out "/". A name
    // from Deliver such as "1700000000000000.0A1B2C3D0001.vantrel" has 37 characters, well within
    // 64.
    if (id.empty() || id.size() > 64 || id[0] < '0' || id[0] > '9') {
        return false;
    }
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '.';
    });
}

}  // namespace

CMailboxes::CMailboxes(std::filesystem::path stateFolder)
    : m_root(std::move(stateFolder) / "mail") {}

std::filesystem::path CMailboxes::Folder(std::string_view recipient) const {
    CBigNumber128 hash;
    (void)ComputeAddressHash(recipient, &hash);
    uint8_t bytes[16];
    hash.WriteBytes(bytes);
    return m_root / HexText(bytes);
}

bool CMailboxes::Deliver(std::string_view recipient, std::string_view message) {
    // One counter serves all objects in the process, and being atomic it gives concurrent
    // deliveries different values. The name uses its low 16 bits, so after FFFF comes 0000; the
    // time and the random word keep names apart beyond that and between processes.
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path folder = Folder(recipient);
    // Private whatever the umask: the client refuses folders others can
    // change in its data folder, where a local deployment keeps its state.
    for (const char* sub : {"tmp", "new", "cur"}) {
        if (!platform::EnsurePrivateFolder(folder / sub))
            return false;
    }
    std::error_code ec;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    char name[96];
    std::snprintf(
        name, sizeof name, "%lld.%08X%04X.vantrel",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()),
        NextRandomWord(), counter.fetch_add(1) & 0xFFFF);
    const std::filesystem::path temporary = folder / "tmp" / name;
    // O_EXCL makes the open fail when the name exists, so no stored mail is overwritten, and mode
    // 0600 keeps the file to its owner.
    platform::UniqueFd file(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600));
    // The order matters: the bytes must be written, synced and the file closed without error
    // before the mail may appear in "new". On failure the temporary file is removed, and an error
    // in removing it does not change the result.
    if (!file || !platform::WriteExact(file.get(), message.data(), message.size()) ||
        ::fsync(file.get()) != 0 || !file.reset()) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    // Both folders lie in the same maildir, so the rename moves the finished file in one step.
    // List and Read look only in "new" and "cur" and so never meet a half-written mail.
    std::filesystem::rename(temporary, folder / "new" / name, ec);
    return !ec;
}

std::vector<StoredMail> CMailboxes::List(std::string_view recipient) const {
    std::vector<StoredMail> mails;
    const std::filesystem::path folder = Folder(recipient);
    std::error_code ec;
    for (const char* sub : {"new", "cur"}) {
        // With the error code given, a missing folder yields an empty range instead of an
        // exception, so a recipient who never had mail gets an empty list.
        for (const auto& entry : std::filesystem::directory_iterator(folder / sub, ec)) {
            if (!entry.is_regular_file())
                continue;
            StoredMail mail;
            mail.id = entry.path().filename().string();
            mail.size = entry.file_size();
            std::ifstream in(entry.path(), std::ios::binary);
            // Only the first 16384 bytes are searched for headers, which spares reading large
            // mails whole. The buffer is then cut to what was read, so a shorter file leaves no
            // zero bytes behind.
            std::string head(16384, '\0');
            in.read(head.data(), static_cast<std::streamsize>(head.size()));
            head.resize(static_cast<size_t>(in.gcount()));
            mail.from = HeaderValue(head, "From");
            mail.subject = HeaderValue(head, "Subject");
            mails.push_back(std::move(mail));
        }
    }
    // Names begin with the microseconds since 1970, which have 16 digits until the year 2286, so
    // sorting them as text also sorts by time. It also merges the mails of both folders into one
    // order.
    std::sort(mails.begin(), mails.end(),
              [](const StoredMail& a, const StoredMail& b) { return a.id < b.id; });
    return mails;
}

std::optional<std::string> CMailboxes::Read(std::string_view recipient, std::string_view id) const {
    // This must come before the id is joined to a path below.
    if (!IsMessageId(id)) {
        return std::nullopt;
    }
    for (const char* sub : {"new", "cur"}) {
        const std::filesystem::path path = Folder(recipient) / sub / std::string(id);
        // O_NONBLOCK keeps the open from hanging on a named pipe, and O_NOFOLLOW refuses a
        // symbolic link as the last part of the path.
        platform::UniqueFd file(
            ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        // The type is checked on the open descriptor, so the file tested is the one then read. A
        // mail not found in "new" is looked for in "cur".
        if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        std::string bytes;
        char block[65536];
        ssize_t n = 0;
        while ((n = platform::ReadSome(file.get(), block, sizeof block)) > 0) {
            bytes.append(block, static_cast<size_t>(n));
        }
        // Zero means the end of the file was reached, so an empty file gives an empty string, not
        // nullopt. After a read error the partial bytes are dropped and the next folder is tried.
        if (n == 0) {
            return bytes;
        }
    }
    return std::nullopt;
}

}  // namespace vantrel::services
