/*
 * Turns sealed mail into messages held on disk and hands them out to people who know a pick-up
 * code. Ingest unpacks the attachment, opens the envelope, checks the signature, authorisation and
 * sender, then splits off the recipient list and stores one folder per recipient, each announced
 * by its own mail. Pick-up goes through PickUp, which checks expiry, lock and code before the
 * package is read, and the web answers are built on its result. The record in each folder is the
 * shared state, read and rewritten under m_lock. Expired messages are removed when a request or a
 * listing comes across them.
 */
#include "services/Handoff.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>

#include "app/message/MessageRecord.h"
#include "foundation/files/EmailSyntax.h"
#include "security/crypto/FileSignature.h"
#include "security/envelope/FileEnvelope.h"
#include "security/exchange/KeyRegistration.h"
#include "security/messages/AuthorizedFile.h"
#include "security/messages/ElementCursor.h"
#include "security/messages/NamedListElement.h"
#include "security/messages/SendAuthorizationElement.h"
#include "security/package/PackageService.h"
#include "tools/keygen/KeyGenerator.h"
#include "tools/keygen/KeyText.h"

namespace vantrel::services {
namespace {

namespace fs = std::filesystem;

constexpr size_t kBlock = 64 * 1024;
// Ids are this many random bytes written as hex, so an id is 32 characters long. ValidId relies on
// the same constant.
constexpr size_t kIdBytes = 16;
constexpr size_t kCodeChars = 10;
// Letters and digits that cannot be mistaken for one another.
constexpr std::string_view kCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
// The limit handed to ReadEntry for one attachment: 96 << 20 is 100663296 bytes.
constexpr uint64_t kMaxEntryBytes = uint64_t{96} << 20;
// Both tags are compared with the first two bytes of an element, high byte first: 4000 is 0x0FA0,
// so a list starts with 0F A0, and 10020 is 0x2724, so an authorisation starts with 27 24.
constexpr uint16_t kTagSafeHandoffList = 4000;
constexpr uint16_t kTagAuthorization = 10020;

// Hashes the salt and then the code as one run of bytes, giving 64 hex digits. Hold and PickUp
// must pass the two in the same order, or a right code no longer matches its record.
std::string Sha256Hex(std::string_view salt, std::string_view code) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    EVP_DigestUpdate(ctx, salt.data(), salt.size());
    EVP_DigestUpdate(ctx, code.data(), code.size());
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
    return HexText(std::span<const uint8_t>(digest, length));
}

// Collects the differences of all positions instead of stopping at the first, so the time taken
// does not tell how many leading characters of a hash were right. Unequal lengths return at once.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

// An empty text means that the random source failed. Hold tests for it before it creates anything.
std::string RandomHex(size_t bytes) {
    std::vector<uint8_t> random(bytes);
    return SystemRandomBytes(random.data(), random.size()) ? HexText(random) : std::string();
}

// Draws ten letters, one random byte each, so there are 32^10 (2^50) codes. A byte of 200 gives
// 200 % 32 = 8, the letter J. When a byte cannot be drawn the whole code is dropped, so a short
// code is not handed out.
std::string RandomCode() {
    std::string code;
    while (code.size() < kCodeChars) {
        uint8_t byte = 0;
        if (!SystemRandomBytes(&byte, 1)) {
            return {};
        }
        // 256 is a multiple of 32: every letter is as likely.
        code += kCodeAlphabet[byte % kCodeAlphabet.size()];
    }
    return code;
}

// Ids arrive from web requests and become folder names, so this check must come before Folder(id)
// is used for one. Exactly 32 lowercase hex digits leave no room for a slash or "..". Ids made in
// Hold have to keep to this form, or their messages cannot be found again.
bool ValidId(std::string_view id) {
    return id.size() == 2 * kIdBytes && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// A text for one line of a mail header: no line breaks or other controls.
std::string HeaderText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // The cast matters: where char is signed, the bytes of UTF-8 letters are negative and
        // would otherwise count as controls. A CR LF inside a subject becomes two spaces, so the
        // text after it cannot start a header of its own.
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    }
    return out;
}

std::string UtcText(uint32_t when) {
    const std::time_t t = when;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &tm);
    return text;
}

// Builds a complete plain text mail. The addresses and the subject go through HeaderText, while
// the body may hold line breaks.
std::string MailText(const std::string& from, const std::string& to, const std::string& subject,
                     uint32_t when, const std::string& body) {
    const std::time_t t = when;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char date[64];
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    std::string text;
    text += "Date: " + std::string(date) + "\r\n";
    text += "From: " + HeaderText(from) + "\r\n";
    text += "To: " + HeaderText(to) + "\r\n";
    text += "Subject: " + HeaderText(subject) + "\r\n";
    text +=
        "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n";
    // Mail lines end in CR LF. A bare line feed gets its CR here, so "a\nb" becomes "a\r\nb", and
    // one that already follows a CR is left as it is.
    for (const char c : body) {
        if (c == '\n' && (text.empty() || text.back() != '\r')) {
            text += '\r';
        }
        text += c;
    }
    return text + "\r\n";
}

// Writes a temporary file beside the target and renames it over the target, so a reader finds
// either the old record or the new one, not half of one. PickUp depends on this when it rewrites
// the failure count of a message.
bool WriteFile0600(const fs::path& path, std::string_view bytes) {
    const fs::path temp = path.string() + ".new";
    // O_TRUNC lets a ".new" file left behind by an interrupted write be used again instead of
    // blocking later ones.
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename. The other way round, a crash could leave the
    // final name on an empty or partial file.
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// Copies `length` bytes from `offset` of `from` into a new 0600 file `to`.
bool CopyRange(const fs::path& from, uint64_t offset, uint64_t length, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    // O_EXCL makes the copy fail if the target exists, so it cannot overwrite anything. A failed
    // copy leaves its partial file behind; the callers clear it with the folder it lies in.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    std::vector<char> block(kBlock);
    bool ok = true;
    while (ok && length > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(length, block.size()));
        const ssize_t n = ::pread(in, block.data(), want, static_cast<off_t>(offset));
        // A short read counts as failure, which covers a source that is smaller than the range
        // asked for.
        ok = n == static_cast<ssize_t>(want) && ::write(out, block.data(), want) == n;
        offset += want;
        length -= want;
    }
    // fsync stands first so that it runs even after a failed copy, and its own failure still makes
    // the result false.
    ok = ::fsync(out) == 0 && ok;
    ::close(in);
    ::close(out);
    return ok;
}

// Overwrites a regular file with zeros and removes it; links are only removed.
void WipePath(const fs::path& path) {
    // O_NOFOLLOW makes the open fail on a symbolic link, so the zeros cannot land in the file it
    // points to. The unlink at the end then removes just the link.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        std::vector<char> zeros(kBlock, 0);
        off_t done = 0;
        while (done < info.st_size) {
            const size_t n = static_cast<size_t>(std::min<off_t>(info.st_size - done, kBlock));
            if (::pwrite(fd, zeros.data(), n, done) != static_cast<ssize_t>(n)) {
                break;
            }
            done += static_cast<off_t>(n);
        }
        ::fsync(fd);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    ::unlink(path.c_str());
}

// Zeros the files directly inside the folder before removing it. Content in deeper folders would
// be removed without being zeroed, so held and work folders should stay flat.
void WipeTree(const fs::path& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        WipePath(entry.path());
    }
    fs::remove_all(folder, ec);
}

// A private folder for one ingest, removed with everything in it.
class WorkFolder {
public:
    // mkdtemp replaces the X characters in place and creates the folder for the owner alone. On
    // failure the path stays empty, which Valid() reports and which keeps the destructor from
    // wiping anything.
    explicit WorkFolder(const fs::path& root) {
        std::string pattern = (root / "work-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    ~WorkFolder() {
        if (!m_path.empty()) {
            WipeTree(m_path);
        }
    }
    bool Valid() const { return !m_path.empty(); }
    fs::path operator/(const char* name) const { return m_path / name; }

private:
    fs::path m_path;
};

std::optional<std::string> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads "name, tab, value" lines as WriteHeld writes them. Only the first tab splits, lines
// without one are skipped, and the last of two equal names wins.
std::map<std::string, std::string> ParseRecord(std::string_view text) {
    std::map<std::string, std::string> fields;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        const size_t tab = line.find('\t');
        if (tab != std::string_view::npos) {
            fields[std::string(line.substr(0, tab))] = std::string(line.substr(tab + 1));
        }
        // The minimum covers a last line without a line feed: for the 7 characters "salt\tab", end
        // is 7 and end + 1 would reach past the view.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return fields;
}

// Addresses and subjects are stored as hex so that a tab or a line break in them cannot add or
// split lines of the record.
std::string HexOf(std::string_view text) {
    return HexText(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string TextOfHex(std::string_view hex) {
    std::vector<uint8_t> bytes;
    return ParseHexText(hex, bytes) ? std::string(bytes.begin(), bytes.end()) : std::string();
}

// Text without digits gives 0. A record that lacks its "expires" line therefore reads as long
// expired, and Check wipes it.
uint32_t Number(const std::string& text) {
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

// The package's header and entry names.
bool ReadPackage(const fs::path& path, CMessageRecord& record, std::vector<std::string>& names) {
    CPackageService package;
    names.clear();
    // The first entry of the package is taken as the message header, and PickUp counts on this
    // when it starts its attachments at the second. The emptiness test has to come before
    // names.front().
    return package.OpenPackage(path.string()) == 0 && package.GetFileEnum(&names) == 0 &&
           !names.empty() && record.ReadPackageHeader(package, names.front()) == 0;
}

// Only the title is escaped here. The content goes in as markup, so callers must pass any text
// from a message or a request through EscapeHtml first.
std::string Page(std::string_view title, std::string_view content) {
    std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>";
    page += EscapeHtml(title);
    page +=
        "</title><style>body{font-family:sans-serif;max-width:40em;margin:2em auto}"
        "pre{white-space:pre-wrap;border:1px solid #ccc;padding:1em}"
        "button.link{background:none;border:none;color:#00c;text-decoration:underline;"
        "cursor:pointer;padding:0;font:inherit}</style></head><body><h1>Vantrel SafeHandoff</h1>";
    page += content;
    page += "</body></html>";
    return page;
}

PickupAnswer Html(int status, std::string_view title, std::string_view content) {
    PickupAnswer answer;
    answer.status = status;
    answer.body = Page(title, content);
    return answer;
}

// Turns a refusal into a page. The failure count matters for WrongCode alone; other callers may
// pass whatever they have.
PickupAnswer AnswerFor(PickupResult result, int failures) {
    switch (result) {
        case PickupResult::Unknown:
            return Html(404, "Not found", "<p>No message is held under this link.</p>");
        case PickupResult::WrongCode:
            return Html(403, "Wrong code",
                        "<p>That pick-up code is not right. " +
                            std::to_string(std::max(0, kHandoffMaxFailures - failures)) +
                            " tries are left.</p>");
        case PickupResult::Locked:
            return Html(403, "Locked",
                        "<p>This message is locked after too many wrong pick-up codes.</p>");
        case PickupResult::Gone:
            return Html(410, "Gone",
                        "<p>This message is no longer held: its hold time is over.</p>");
        case PickupResult::Failed:
        // Ok has no page here, as callers build their own on success. Should it arrive anyway, it
        // gets the same error page as Failed.
        case PickupResult::Ok:
            break;
    }
    return Html(500, "Error", "<p>The message could not be read.</p>");
}

}  // namespace

// Escapes both kinds of quote as well, because Open also puts the result into attribute values. It
// goes over the input once, so the ampersands it adds are not escaped again.
std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Reduces an entry name from the package to a name for a download. It cuts at the last slash or
// backslash, drops controls, quotes and semicolons, then leading dots and spaces: "docs/.a;b.txt"
// becomes ".a;b.txt", ".ab.txt" and finally "ab.txt". A name with nothing left becomes
// "attachment". Two entries can end up with the same name, so files are addressed by index.
std::string PlainFileName(std::string_view name) {
    const size_t cut = name.find_last_of("/\\");
    if (cut != std::string_view::npos) {
        name.remove_prefix(cut + 1);
    }
    std::string out;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F && c != '"' && c != '\'' &&
            c != ';') {
            out += c;
        }
    }
    while (!out.empty() && (out.front() == '.' || out.front() == ' ')) {
        out.erase(out.begin());
    }
    return out.empty() ? std::string("attachment") : out;
}

// Writes the first base64 part that looks like an attachment to `out`, which must not exist yet.
// Parts are searched at the top level only, and a part that fails to decode ends the search
// instead of moving on to the next.
bool ExtractMailAttachment(std::string_view mail, const fs::path& out) {
    // The boundary of the top part.
    const size_t headEnd = mail.find("\r\n\r\n");
    const std::string_view head = mail.substr(0, headEnd);
    size_t at = head.find("boundary=");
    if (at == std::string_view::npos || headEnd == std::string_view::npos) {
        return false;
    }
    at += 9;
    std::string boundary;
    const bool quoted = at < head.size() && head[at] == '"';
    // A quoted boundary runs to the closing quote and may hold spaces or semicolons; an unquoted
    // one ends at a semicolon, a space or the end of the line.
    for (size_t i = at + (quoted ? 1 : 0); i < head.size(); ++i) {
        const char c = head[i];
        if ((quoted && c == '"') || (!quoted && (c == ';' || c == '\r' || c == ' '))) {
            break;
        }
        boundary += c;
    }
    if (boundary.empty()) {
        return false;
    }
    const std::string delimiter = "\r\n--" + boundary;
    // The search starts at the blank line itself, not after it, because the delimiter includes the
    // CR LF before the dashes, and for the first part that is the second half of the blank line.
    size_t part = mail.find(delimiter, headEnd);
    while (part != std::string_view::npos) {
        // The 2 skips the CR LF that ends the delimiter line. Behind the closing delimiter it
        // skips the two final dashes.
        const size_t partHead = part + delimiter.size() + 2;
        const size_t partHeadEnd = mail.find("\r\n\r\n", partHead);
        if (partHead > mail.size() || partHeadEnd == std::string_view::npos) {
            return false;
        }
        // Header names and values such as "Base64" may come in any case, so the comparison is made
        // on a lowercase copy.
        std::string headers(mail.substr(partHead, partHeadEnd - partHead));
        std::transform(headers.begin(), headers.end(), headers.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const size_t bodyStart = partHeadEnd + 4;
        const size_t next = mail.find(delimiter, bodyStart);
        const size_t bodyEnd = next == std::string_view::npos ? mail.size() : next;
        if (headers.find("content-transfer-encoding: base64") != std::string::npos &&
            (headers.find("attachment") != std::string::npos ||
             headers.find("name=") != std::string::npos)) {
            const int fd =
                ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                return false;
            }
            // Decoded in blocks of whole groups, line breaks skipped.
            static constexpr int8_t kInvalid = -1;
            int8_t values[256];
            std::fill(std::begin(values), std::end(values), kInvalid);
            const std::string_view alphabet =
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            for (size_t i = 0; i < alphabet.size(); ++i) {
                values[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
            }
            std::vector<uint8_t> block;
            block.reserve(kBlock + 4);
            uint32_t group = 0;
            int count = 0;
            bool ok = true;
            bool ended = false;
            for (size_t i = bodyStart; i < bodyEnd && ok; ++i) {
                const unsigned char c = static_cast<unsigned char>(mail[i]);
                // Padding ends the data: further "=" signs and white space may follow, but another
                // letter makes the decoding fail.
                if (c == '=') {
                    ended = true;
                    continue;
                }
                if (c == '\r' || c == '\n' || c == ' ' || c == '\t') {
                    continue;
                }
                if (values[c] == kInvalid || ended) {
                    ok = false;
                    break;
                }
                group = (group << 6) | static_cast<uint32_t>(values[c]);
                if (++count == 4) {
                    block.push_back(static_cast<uint8_t>(group >> 16));
                    block.push_back(static_cast<uint8_t>(group >> 8));
                    block.push_back(static_cast<uint8_t>(group));
                    group = 0;
                    count = 0;
                    // The block grows by 3 bytes at a time, so it is written out at 65538, the
                    // first multiple of 3 not below 65536. The 4 spare bytes reserved above cover
                    // this without a new allocation.
                    if (block.size() >= kBlock) {
                        ok = ::write(fd, block.data(), block.size()) ==
                             static_cast<ssize_t>(block.size());
                        block.clear();
                    }
                }
            }
            // Handles a last group of fewer than 4 letters, with or without padding. Two letters
            // carry 12 bits, of which the lowest 4 are dropped: "TQ" is 19 and 16, together 1232,
            // and 1232 >> 4 is 77, "M". Three letters carry 18 bits and give 2 bytes. A single
            // letter has only 6 bits, too few for a byte, and is an error.
            if (count == 2) {
                block.push_back(static_cast<uint8_t>(group >> 4));
            } else if (count == 3) {
                block.push_back(static_cast<uint8_t>(group >> 10));
                block.push_back(static_cast<uint8_t>(group >> 2));
            } else if (count == 1) {
                ok = false;
            }
            ok =
                ok && ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
            ::close(fd);
            // A half-decoded file is removed, so `out` exists only if the call succeeded.
            if (!ok) {
                ::unlink(out.c_str());
            }
            return ok;
        }
        part = next;
    }
    return false;
}

// Without a mailbox or a readable key the service still comes up. m_ready then turns away both
// ingest methods, while listing and pick-up of messages already held do not depend on it. The
// folder is restricted to its owner.
CHandoffService::CHandoffService(CServiceState& state, CMailboxes& mailboxes, fs::path stateFolder,
                                 Clock clock)
    : m_state(state),
      m_mailboxes(mailboxes),
      m_root(std::move(stateFolder) / "handoff"),
      m_clock(std::move(clock)) {
    m_mailbox = HandoffMailbox(state);
    m_ready = !m_mailbox.empty() && ParsePrivateKeyText(state.GetText("handoff.key"), &m_key) == 0;
    std::error_code ec;
    fs::create_directories(m_root, ec);
    fs::permissions(m_root, fs::perms::owner_all, ec);
}

// The text is kept in the state and put directly before "/pickup/" in the mails, so it should not
// end in a slash. Mails that have already gone out keep the old address.
void CHandoffService::SetBaseUrl(const std::string& url) {
    m_state.SetText("handoff.url", url);
}

IngestOutcome CHandoffService::Refuse(std::string reason) {
    std::fprintf(stderr, "vantrel-services: SafeHandoff refused a message: %s\n", reason.c_str());
    IngestOutcome outcome;
    outcome.reason = std::move(reason);
    return outcome;
}

IngestOutcome CHandoffService::IngestMail(std::string_view mail) {
    if (!m_ready) {
        return Refuse("the SafeHandoff mailbox is not provisioned");
    }
    // The work folder lives until IngestEnvelope has returned, which it must, since the sealed
    // file lies in it. IngestEnvelope makes a second one for its own steps.
    WorkFolder work(m_root);
    if (!work.Valid()) {
        return Refuse("no room for the message");
    }
    const fs::path sealed = work / "sealed";
    if (!ExtractMailAttachment(mail, sealed)) {
        return Refuse("the mail carries no base64 attachment");
    }
    return IngestEnvelope(sealed);
}

// Runs the checks from the outside in and stops at the first that fails. Nothing is held until all
// of them have passed, and the intermediate files vanish with the work folder on each return.
IngestOutcome CHandoffService::IngestEnvelope(const fs::path& sealed) {
    if (!m_ready) {
        return Refuse("the SafeHandoff mailbox is not provisioned");
    }
    WorkFolder work(m_root);
    if (!work.Valid()) {
        return Refuse("no room for the message");
    }
    const fs::path opened = work / "signed";
    const fs::path payload = work / "payload";
    if (OpenSealedFile(&m_key, sealed.string(), opened.string()) != 0) {
        return Refuse("the attachment is not sealed for the SafeHandoff mailbox");
    }
    uint32_t signedAt = 0;
    if (VerifyAuthorizedFile(opened.c_str(), payload.c_str(), &signedAt) != 0) {
        return Refuse("the package's signature or its send authorisation does not hold");
    }
    // The authorisation again, for whom it was issued.
    std::vector<uint8_t> embedded;
    CPublicKeyInfo signer;
    if (ReadSignedFilePayload(opened.string(), &embedded) != 0 || embedded.size() < 4 ||
        ReadSignerPublicKey(opened.string(), &signer) != 0) {
        return Refuse("the send authorisation cannot be read");
    }
    // The length field is big-endian and leaves out the 4 bytes of tag and length: 27 24 01 2C
    // gives 4 + 300 = 304.
    const size_t elementLength = 4 + (size_t{embedded[2]} << 8 | embedded[3]);
    CSendAuthorizationElement authorization;
    // The cursor starts behind the tag, as ReadAfterTag expects. Both sizes are at least 4 here,
    // so the subtraction cannot wrap; a length beyond the data is capped now and refused by the
    // next test, before anything is read from the cursor.
    ReadCursor in(std::span<const uint8_t>(embedded.data() + 2,
                                           std::min(elementLength, embedded.size()) - 2));
    if ((uint16_t{embedded[0]} << 8 | embedded[1]) != kTagAuthorization ||
        elementLength > embedded.size() || authorization.ReadAfterTag(in) != 0) {
        return Refuse("the send authorisation cannot be read");
    }
    // A valid authorisation for another mailbox is not enough. Without this test, a message meant
    // for someone else could be put on hold here.
    if (!authorization.IsRecipient(m_mailbox.c_str())) {
        return Refuse("the send authorisation is not for the SafeHandoff mailbox");
    }
    // The sender is looked up by the key that signed, not by an address the message claims. The
    // authorisation must then match both the registered address and that key.
    const std::optional<Identity> sender = m_state.FindByKeyId(signer.keyId);
    if (!sender || sender->status != 1 ||
        !authorization.MatchesSender(sender->address.c_str(), &signer)) {
        return Refuse("the sender is not registered and active");
    }

    // The SafeHandoff file: the list element, bounded by the file, then the package.
    std::error_code ec;
    const uint64_t size = fs::file_size(payload, ec);
    // 4 + 0xFFFF is the largest size a list element can have, so one read gets all of it. If
    // file_size fails it returns a huge value, which the minimum tames until ec is tested below.
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(size, 4 + 0xFFFF)));
    {
        const int fd = ::open(payload.c_str(), O_RDONLY | O_CLOEXEC);
        const bool read = fd >= 0 && ::pread(fd, head.data(), head.size(), 0) ==
                                         static_cast<ssize_t>(head.size());
        if (fd >= 0)
            ::close(fd);
        if (ec || !read || head.size() < 4) {
            return Refuse("the message is not a SafeHandoff file");
        }
    }
    const size_t listLength = 4 + (size_t{head[2]} << 8 | head[3]);
    // The list must end before the file does, as at least one byte has to remain for the package.
    if ((uint16_t{head[0]} << 8 | head[1]) != kTagSafeHandoffList || listLength >= size) {
        return Refuse("the message is not a SafeHandoff file");
    }
    CNamedListElement list;
    ReadCursor listIn(std::span<const uint8_t>(head.data(), listLength));
    // The element has to be used up exactly; bytes left over inside its stated length count as a
    // malformed list.
    if (list.Read(listIn) != 0 || listIn.remaining != 0 || list.GetCount() == 0) {
        return Refuse("the SafeHandoff list cannot be read");
    }
    const fs::path package = work / "package";
    if (!CopyRange(payload, listLength, size - listLength, package)) {
        return Refuse("the package could not be stored");
    }
    CMessageRecord record;
    std::vector<std::string> names;
    // Reading the package now keeps a broken one from being announced to recipients, and supplies
    // the subject for the mails.
    if (!ReadPackage(package, record, names)) {
        return Refuse("the package cannot be read");
    }

    IngestOutcome outcome;
    // The lock is taken only here, so the slow opening, verifying and copying above does not hold
    // up pick-ups.
    std::lock_guard lock(m_lock);
    for (int i = 0; i < list.GetCount(); ++i) {
        const CListItemElement* item = list.GetAt(i);
        if (item == nullptr || CheckEmailSyntax(item->GetText()) != 0) {
            std::fprintf(stderr,
                         "vantrel-services: SafeHandoff skipped a recipient that is not "
                         "an address\n");
            continue;
        }
        std::string id;
        // The last recipient takes the package itself; the others a copy.
        if (!Hold(package, item->GetText(), item->GetSeconds(), item->GetFlags(), sender->address,
                  record.m_publicSubject, i + 1 == list.GetCount(), &id)) {
            return Refuse("a held message could not be stored");
        }
        outcome.ids.push_back(id);
    }
    outcome.accepted = !outcome.ids.empty();
    if (!outcome.accepted) {
        return Refuse("the SafeHandoff list names no recipient");
    }
    return outcome;
}

fs::path CHandoffService::Folder(std::string_view id) const {
    return m_root / std::string(id);
}

// Stores one message and mails its link and code. On failure the new folder is wiped again, so no
// message stays behind without its mail.
bool CHandoffService::Hold(const fs::path& package, const std::string& recipient, uint32_t seconds,
                           int flags, const std::string& sender, const std::string& subject,
                           bool take, std::string* id) {
    HeldMessage held;
    held.id = RandomHex(kIdBytes);
    const std::string code = RandomCode();
    const std::string salt = RandomHex(16);
    if (held.id.empty() || code.empty() || salt.empty()) {
        return false;
    }
    held.recipient = recipient;
    held.sender = sender;
    held.subject = subject;
    held.flags = flags;
    held.stored = m_clock();
    // The hold time asked for in the list is forced into the allowed range, so 0 seconds becomes
    // the minimum, not an instant expiry.
    held.expires = held.stored + std::clamp(seconds, kHandoffMinHold, kHandoffMaxHold);
    const fs::path folder = Folder(held.id);
    // mkdir fails on an existing folder, so an id that came up twice ends in a failure, not in a
    // message being overwritten.
    if (::mkdir(folder.c_str(), 0700) != 0) {
        return false;
    }
    // The rename works because the work folder lies under the same root as the held ones. It uses
    // up the package, which is why only the last recipient may take it.
    const bool stored = take ? ::rename(package.c_str(), (folder / "package").c_str()) == 0
                             : CopyRange(package, 0, fs::file_size(package), folder / "package");
    // The record keeps the salt and the hash, not the code. It is written before the mail goes
    // out, so the link works from the moment it arrives.
    if (!stored || !WriteHeld(held, salt, Sha256Hex(salt, code))) {
        WipeTree(folder);
        return false;
    }
    std::string base = m_state.GetText("handoff.url");
    if (base.empty()) {
        base = "http://127.0.0.1:" + m_state.GetText("port");
    }
    std::string body;
    // For an anonymous message the notice leaves out both the sender and the subject.
    if (flags & kHandoffFlagAnonymous) {
        body = "You have been sent a secure message through Vantrel SafeHandoff.\n\n";
    } else {
        body = sender + " has sent you a secure message, \"" + subject +
               "\", through Vantrel SafeHandoff.\n\n";
    }
    body += "Open this link to pick it up:\n\n    " + base + "/pickup/" + held.id +
            "\n\nand type this pick-up code:\n\n    " + code +
            "\n\nThe message is held for you until " + UtcText(held.expires) + ".\n";
    if (!m_mailboxes.Deliver(recipient,
                             MailText(m_mailbox, recipient, "A secure message is waiting for you",
                                      held.stored, body))) {
        WipeTree(folder);
        return false;
    }
    *id = held.id;
    return true;
}

bool CHandoffService::WriteHeld(const HeldMessage& held, const std::string& salt,
                                const std::string& hash) {
    std::string text;
    text += "recipient\t" + HexOf(held.recipient) + "\n";
    text += "sender\t" + HexOf(held.sender) + "\n";
    text += "subject\t" + HexOf(held.subject) + "\n";
    text += "stored\t" + std::to_string(held.stored) + "\n";
    text += "expires\t" + std::to_string(held.expires) + "\n";
    text += "flags\t" + std::to_string(held.flags) + "\n";
    text += "failures\t" + std::to_string(held.failures) + "\n";
    text += "picked\t" + std::string(held.pickedUp ? "1" : "0") + "\n";
    text += "salt\t" + salt + "\n";
    text += "code\t" + hash + "\n";
    return WriteFile0600(Folder(held.id) / "held", text);
}

// Fills `held` from the record. Missing fields read as empty or 0, but without a salt and a hash
// no code could be checked, so the record then counts as unreadable.
bool CHandoffService::ReadHeld(std::string_view id, HeldMessage& held, std::string& salt,
                               std::string& hash) {
    if (!ValidId(id)) {
        return false;
    }
    const std::optional<std::string> text = ReadAll(Folder(id) / "held");
    if (!text) {
        return false;
    }
    auto fields = ParseRecord(*text);
    held.id = std::string(id);
    held.recipient = TextOfHex(fields["recipient"]);
    held.sender = TextOfHex(fields["sender"]);
    held.subject = TextOfHex(fields["subject"]);
    held.stored = Number(fields["stored"]);
    held.expires = Number(fields["expires"]);
    held.flags = static_cast<int>(Number(fields["flags"]));
    held.failures = static_cast<int>(Number(fields["failures"]));
    held.pickedUp = fields["picked"] == "1";
    salt = fields["salt"];
    hash = fields["code"];
    return !salt.empty() && !hash.empty();
}

void CHandoffService::Wipe(std::string_view id) {
    if (ValidId(id)) {
        WipeTree(Folder(id));
    }
}

// Decides whether a message can be opened, before any code is looked at. It may delete the
// message, so callers hold m_lock. Expiry is tested before the lock, so a locked message stays on
// disk until its time is over and is then wiped like others.
PickupResult CHandoffService::Check(std::string_view id, HeldMessage& held, std::string& salt,
                                    std::string& hash) {
    if (!ReadHeld(id, held, salt, hash)) {
        return PickupResult::Unknown;
    }
    if (m_clock() >= held.expires) {
        Wipe(id);
        return PickupResult::Gone;
    }
    return held.failures >= kHandoffMaxFailures ? PickupResult::Locked : PickupResult::Ok;
}

std::vector<HeldMessage> CHandoffService::List() {
    std::lock_guard lock(m_lock);
    std::vector<HeldMessage> out;
    std::error_code ec;
    std::vector<std::string> ids;
    // The names are gathered first because Check can delete folders, which would disturb a running
    // iteration.
    for (const auto& entry : fs::directory_iterator(m_root, ec)) {
        ids.push_back(entry.path().filename().string());
    }
    std::sort(ids.begin(), ids.end());
    for (const std::string& id : ids) {
        HeldMessage held;
        std::string salt, hash;
        // ValidId passes over the work folders, which lie in the same root. Expired messages are
        // no longer Unknown but have just been wiped, so the exists test leaves them out. Locked
        // ones are listed.
        if (ValidId(id) && Check(id, held, salt, hash) != PickupResult::Unknown &&
            fs::exists(Folder(id))) {
            out.push_back(held);
        }
    }
    return out;
}

// The one way to the content of a message, used for the page and again for each download. With
// `out` null it still checks the code and marks the message as picked up, but returns no content.
PickupResult CHandoffService::PickUp(std::string_view id, std::string_view code, Picked* out,
                                     HeldMessage* heldOut) {
    std::lock_guard lock(m_lock);
    HeldMessage held;
    std::string salt, hash;
    const PickupResult state = Check(id, held, salt, hash);
    if (heldOut != nullptr) {
        *heldOut = held;
    }
    if (state != PickupResult::Ok) {
        return state;
    }
    if (!SameText(Sha256Hex(salt, code), hash)) {
        // The count is saved in the record, so it survives a restart. The attempt that reaches the
        // limit is already answered as Locked.
        ++held.failures;
        WriteHeld(held, salt, hash);
        if (heldOut != nullptr) {
            *heldOut = held;
        }
        return held.failures >= kHandoffMaxFailures ? PickupResult::Locked
                                                    : PickupResult::WrongCode;
    }
    CMessageRecord record;
    std::vector<std::string> names;
    const fs::path package = Folder(id) / "package";
    if (!ReadPackage(package, record, names)) {
        return PickupResult::Failed;
    }
    if (out != nullptr) {
        out->body = record.m_bodyText;
        CPackageService zip;
        if (zip.OpenPackage(package.string()) != 0) {
            return PickupResult::Failed;
        }
        // Starts at 1 because entry 0 is the message header, so files[0] is names[1]. Download
        // uses the same numbering.
        for (size_t i = 1; i < names.size(); ++i) {
            std::vector<uint8_t> bytes;
            if (zip.ReadEntry(names[i], kMaxEntryBytes, bytes) != 0) {
                return PickupResult::Failed;
            }
            out->files.emplace_back(PlainFileName(names[i]), std::move(bytes));
        }
    }
    // Runs on the first successful pick-up only, so opening the page and then fetching files sends
    // one receipt. The failure count is cleared here once; wrong codes entered later add up until
    // the lock.
    if (!held.pickedUp) {
        held.pickedUp = true;
        held.failures = 0;
        WriteHeld(held, salt, hash);
        if (held.flags & kHandoffFlagPickupReceipt) {
            SendReceipt(held);
        }
    }
    if (heldOut != nullptr) {
        *heldOut = held;
    }
    return PickupResult::Ok;
}

// The pick-up has succeeded by now, so a receipt that cannot be delivered is logged and does not
// change the answer.
void CHandoffService::SendReceipt(const HeldMessage& held) {
    const std::string body = "Your message \"" + held.subject +
                             "\" held by Vantrel SafeHandoff for " + held.recipient +
                             " was picked up on " + UtcText(m_clock()) + ".\n";
    if (!m_mailboxes.Deliver(
            held.sender,
            MailText(m_mailbox, held.sender, "SafeHandoff pickup receipt", m_clock(), body))) {
        std::fprintf(stderr,
                     "vantrel-services: a SafeHandoff pickup receipt could not be stored\n");
    }
}

// Shows the code form without counting as an attempt. An expired or locked message is reported
// here already, before a code is typed.
PickupAnswer CHandoffService::Form(std::string_view id) {
    std::lock_guard lock(m_lock);
    HeldMessage held;
    std::string salt, hash;
    const PickupResult state = Check(id, held, salt, hash);
    if (state != PickupResult::Ok) {
        return AnswerFor(state, held.failures);
    }
    return Html(200, "Pick up a secure message",
                "<p>A secure message is held for you until " + EscapeHtml(UtcText(held.expires)) +
                    ".</p><form method=\"post\" action=\"/pickup/" + held.id +
                    "\"><label>Pick-up code: <input name=\"code\" type=\"password\" "
                    "autocomplete=\"off\" autofocus></label> <button type=\"submit\">Open</button>"
                    "</form>");
}

// PickUp takes m_lock itself, so it is not taken here. The texts from the message are escaped one
// by one, because Page inserts the content as it stands.
PickupAnswer CHandoffService::Open(std::string_view id, std::string_view code) {
    Picked picked;
    HeldMessage held;
    const PickupResult result = PickUp(id, code, &picked, &held);
    if (result != PickupResult::Ok) {
        return AnswerFor(result, held.failures);
    }
    std::string content = "<p><b>From:</b> " + EscapeHtml(held.sender) + "<br><b>Subject:</b> " +
                          EscapeHtml(held.subject) + "</p><pre>" + EscapeHtml(picked.body) +
                          "</pre>";
    if (!picked.files.empty()) {
        content += "<h2>Attachments</h2><ul>";
        for (size_t i = 0; i < picked.files.size(); ++i) {
            // Each attachment is a small form that posts the code again, since no session is kept
            // between requests. Download then checks the code anew.
            content += "<li><form method=\"post\" action=\"/pickup/" + held.id + "/file/" +
                       std::to_string(i) + "\"><input type=\"hidden\" name=\"code\" value=\"" +
                       EscapeHtml(code) + "\"><button class=\"link\" type=\"submit\">" +
                       EscapeHtml(picked.files[i].first) + "</button> (" +
                       std::to_string(picked.files[i].second.size()) + " bytes)</form></li>";
        }
        content += "</ul>";
    }
    return Html(200, "Your secure message", content);
}

PickupAnswer CHandoffService::Download(std::string_view id, std::string_view code,
                                       std::string_view index) {
    Picked picked;
    HeldMessage held;
    // The code is checked before the index, so somebody without it learns nothing about how many
    // files there are.
    const PickupResult result = PickUp(id, code, &picked, &held);
    if (result != PickupResult::Ok) {
        return AnswerFor(result, held.failures);
    }
    size_t n = 0;
    // The order of the tests matters: at most 6 digits and nothing else reach stoul, which
    // therefore cannot throw, and n is set just before it is compared. With 3 files, "2" is the
    // last one served and "3" gets the not found page.
    if (index.empty() || index.size() > 6 ||
        !std::all_of(index.begin(), index.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        (n = std::stoul(std::string(index))) >= picked.files.size()) {
        return AnswerFor(PickupResult::Unknown, 0);
    }
    PickupAnswer answer;
    answer.status = 200;
    answer.contentType = "application/octet-stream";
    answer.fileName = picked.files[n].first;
    answer.body.assign(picked.files[n].second.begin(), picked.files[n].second.end());
    return answer;
}

}  // namespace vantrel::services
