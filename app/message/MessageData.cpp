/*
 * Holds a message's recipients and attachments and turns them into a package file. BuildPackage
 * drives the work: it writes the header to a temporary file, adds it as the first entry, has
 * PrepareAttachments settle names and copies, then adds each attachment under its display name.
 * The recipient functions share one tokenizer for ';'-separated texts, so searching, listing and
 * removing agree on what a token is. Invalid handoff or unsigned addresses are skipped with result
 * 0, so callers can't tell a skipped address from an added one by the result.
 */
#include "app/message/MessageData.h"

#include <sys/stat.h>

#include "app/message/PackageHeader.h"
#include "foundation/files/EmailSyntax.h"
#include "foundation/files/TempFiles.h"
#include "platform/AsciiText.h"
#include "security/crypto/Md5.h"
#include "security/envelope/FileBlocks.h"
#include "security/package/PackageNames.h"
#include "security/package/PackageService.h"

namespace vantrel {

namespace {

bool IsExistingFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The length of a file, or -1 when it cannot be opened.
int64_t OpenedLength(const std::string& path) {
    platform::UniqueFd fd = OpenForReading(path);
    if (!fd)
        return -1;
    return FileLength(fd.get());
}

// Copies `from` over `to` in blocks; false on any error (`to` removed).
bool CopyFileBlocks(const std::string& from, const std::string& to) {
    platform::UniqueFd out = OpenForWriting(to, false);
    // The result of reset() counts as part of the copy. The reset() inside the branch covers the
    // case where an earlier operand failed and the file is still open; it has to be closed before
    // it is wiped.
    if (!out || !AppendFileBlocks(out.get(), from) || !out.reset()) {
        out.reset();
        WipeFile(to);
        return false;
    }
    return true;
}

// The tokens of a ';'-separated list, each with its extent in the list.
struct Token {
    size_t begin;
    size_t end;  // one past the token's ';', or the list's end
    // A view into the caller's list, trimmed, while begin and end cover the untrimmed text. It is
    // usable only while that part of the list stays in place.
    std::string_view text;
};

// An empty list gives one empty token, and "a;" gives "a" and an empty one, so callers have to
// deal with empty texts themselves.
std::vector<Token> Tokens(std::string_view list) {
    std::vector<Token> tokens;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t semi = list.find(';', start);
        const size_t stop = semi == std::string_view::npos ? list.size() : semi;
        tokens.push_back({start, semi == std::string_view::npos ? stop : semi + 1,
                          TrimBlanks(list.substr(start, stop - start))});
        if (semi == std::string_view::npos)
            break;
        start = semi + 1;
    }
    return tokens;
}

}  // namespace

std::vector<std::string> RecipientTokens(std::string_view text) {
    std::vector<std::string> tokens;
    for (const Token& token : Tokens(text)) {
        if (!token.text.empty()) {
            tokens.emplace_back(token.text);
        }
    }
    return tokens;
}

bool ListHoldsAddress(std::string_view list, std::string_view address) {
    const std::string_view wanted = TrimBlanks(address);
    // A blank address would otherwise equal the empty token that a trailing ';' leaves.
    if (wanted.empty())
        return false;
    for (const Token& token : Tokens(list)) {
        if (EqualsNoCase(token.text, wanted))
            return true;
    }
    return false;
}

bool RemoveAddressToken(std::string& list, std::string_view address) {
    const std::string_view wanted = TrimBlanks(address);
    if (wanted.empty())
        return false;
    const std::vector<Token> tokens = Tokens(list);
    bool removed = false;
    // Goes from back to front because each erase shifts what follows it: the offsets and text
    // views of earlier tokens stay right. Removing "a@x" from "a@x; b@x; a@x" erases 9 to 13, then
    // 0 to 4, and trimming leaves "b@x;".
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
        if (EqualsNoCase(it->text, wanted)) {
            list.erase(it->begin, it->end - it->begin);
            removed = true;
        }
    }
    if (removed) {
        list = std::string(TrimBlanks(list));
    }
    return removed;
}

// The cursor moves only when an entry is handed out, so calls after the end keep giving null. The
// entry still belongs to the message.
Result CPtrEnumerator::Next(unsigned long count, CAttachmentEntry** out) {
    if (count != 1 || out == nullptr) {
        return E_INVALIDARG;
    }
    *out = m_cursor < m_items->size() ? (*m_items)[m_cursor++].get() : nullptr;
    return 0;
}

CMessageData::CMessageData() = default;

CMessageData::~CMessageData() {
    RemoveAllAttachments(false);
}

// The enumerator points at this message's own list, so it must not outlive the message.
Result CMessageData::GetAttachmentEnum(std::unique_ptr<CPtrEnumerator>* out) const {
    if (out == nullptr) {
        return MakeResult(0x80004003u);  // E_POINTER
    }
    *out = std::make_unique<CPtrEnumerator>(&m_attachments);
    return 0;
}

Result CMessageData::AddAttachment(const char* displayName, const char* storedCopy,
                                   const char* sourceFile) {
    m_attachments.push_back(
        std::make_unique<CAttachmentEntry>(displayName, storedCopy, sourceFile));
    return 0;
}

Result CMessageData::AddAttachmentCopy(const CAttachmentEntry* entry) {
    m_attachments.push_back(std::make_unique<CAttachmentEntry>(entry));
    return 0;
}

// The returned pointer is borrowed and ends with the entry, for example at RemoveAllAttachments.
CAttachmentEntry* CMessageData::FindAttachment(std::string_view name) const {
    for (const auto& entry : m_attachments) {
        if (EqualsNoCase(entry->displayName, name)) {
            return entry.get();
        }
    }
    return nullptr;
}

Result CMessageData::RemoveAllAttachments(bool wipeCopies) {
    for (auto& entry : m_attachments) {
        // A stored copy with the same path as the source is the source file itself, so it is left
        // on disk.
        if (wipeCopies && !entry->storedCopy.empty() && entry->storedCopy != entry->sourceFile) {
            // A received message's entries share the package: the first
            // wipe removes it, the others find nothing.
            WipeFile(entry->storedCopy);
            entry->storedCopy.clear();
        }
    }
    m_attachments.clear();
    m_storedAttachmentCount = 0;
    return 0;
}

int CMessageData::GetAttachmentCount() const {
    return std::max(m_storedAttachmentCount, static_cast<int>(m_attachments.size()));
}

// The pointer refers to the string inside m_addresses and is good only until that list changes.
const char* CMessageData::GetAddress(int index) const {
    if (index < 0 || index >= GetAddressCount())
        return nullptr;
    return m_addresses[static_cast<size_t>(index)].c_str();
}

Result CMessageData::AddSafeHandoffRecipient(const std::string& address, int holdSeconds,
                                             int flags) {
    // Checked before anything else, so an invalid address leaves m_secondTo as it was.
    if (CheckEmailSyntax(address) != 0) {
        return 0;
    }
    // Whole addresses, not parts of longer ones: "bob@x.com" is not in
    // "jimbob@x.com".
    if (RemoveAddressToken(m_secondTo, address)) {
        // An address in the second To list moves out of it and loses the Cc flag, even if Cc holds
        // it too: flags 12 become 4. One found only in Cc gains the flag: 4 becomes 12. One in
        // neither list keeps the caller's flags.
        flags &= ~kHandoffWasCc;
    } else if (ListHoldsAddress(m_cc, address)) {
        flags |= kHandoffWasCc;
    }
    CListItemElement item;
    const Result result = item.Set(address.c_str(), static_cast<uint32_t>(holdSeconds), flags);
    if (result != 0) {
        return result;
    }
    m_safeHandoff.Append(std::move(item));
    return 0;
}

const char* CMessageData::GetSafeHandoffRecipient(int index) const {
    const CListItemElement* item = m_safeHandoff.GetAt(index);
    return item ? item->GetText().c_str() : nullptr;
}

Result CMessageData::AddUnsignedRecipient(const std::string& address) {
    if (address.empty() || CheckEmailSyntax(address) != 0) {
        return 0;
    }
    m_unsigned.push_back(address);
    return 0;
}

const char* CMessageData::GetUnsignedRecipient(int index) const {
    if (index < 0 || index >= GetUnsignedCount())
        return nullptr;
    return m_unsigned[static_cast<size_t>(index)].c_str();
}

Result CMessageData::HashBodyText(CBigNumber128* out) const {
    if (out == nullptr) {
        return E_SIG_VERIFY_FAILED;
    }
    // The body is UTF-8 throughout the program, so these are the bytes hashed.
    return DigestString(m_bodyText, *out) == 0 ? 0 : E_SIG_VERIFY_FAILED;
}

Result CMessageData::WritePackageHeader(std::string& path) const {
    std::string folder;
    platform::UniqueFd fd;
    const Result made = CreateTempFile(folder, path, fd);
    if (made != 0) {
        return E_UNEXPECTED;
    }
    // The file counts as written only if reset() succeeds as well; otherwise it is wiped and the
    // caller gets an empty path.
    if (!WritePackageHeaderFile(fd.get(), *this) || !fd.reset()) {
        WipeFile(path);
        path.clear();
        return E_UNEXPECTED;
    }
    return 0;
}

Result CMessageData::PrepareAttachments(bool makeCopies) {
    // Final names given so far in this call. They are compared without case, since the names serve
    // both as package entries and as files in one folder.
    std::vector<std::string> used;
    std::string folder;
    for (auto& entry : m_attachments) {
        // Only the file name counts, whichever separator the path used.
        const size_t cut = entry->displayName.find_last_of("/\\");
        const std::string plain =
            cut == std::string::npos ? entry->displayName : entry->displayName.substr(cut + 1);
        std::string name = plain;
        for (int n = 1;; ++n) {
            const bool taken = std::any_of(used.begin(), used.end(), [&](const std::string& u) {
                return EqualsNoCase(u, name);
            });
            if (!taken)
                break;
            // Each try numbers the plain name afresh rather than the previous try, so numbers
            // don't pile up. A third file of the same name fails with n = 1 and gets n = 2.
            name = NumberedFileName(plain, n);
        }
        entry->displayName = name;
        used.push_back(name);

        // A copy is needed when there is a source file and the stored copy is unset, is the source
        // itself, or no longer exists. An entry without a source keeps whatever stored copy it
        // has.
        const bool needsCopy =
            !entry->sourceFile.empty() &&
            (entry->storedCopy.empty() || EqualsNoCase(entry->storedCopy, entry->sourceFile) ||
             !IsExistingFile(entry->storedCopy));
        if (!needsCopy || !makeCopies)
            continue;
        // The folder is made at the first copy that needs it and shared by the rest of this call.
        // The name is joined on directly, so the folder text has to end with its separator.
        if (folder.empty()) {
            const Result made = CreateTempFolder(folder);
            if (made != 0)
                return made;
        }
        const std::string copy = folder + name;
        if (!CopyFileBlocks(entry->sourceFile, copy)) {
            return E_FAIL;
        }
        RegisterTempFile(copy);
        entry->storedCopy = copy;
    }
    return 0;
}

Result CMessageData::BuildPackage(std::string* path, bool copyAttachments) {
    if (path == nullptr) {
        return E_INVALIDARG;
    }
    // Path and input size are reset first, so a build that fails later leaves an empty path and an
    // input size of 0.
    path->clear();
    m_inputSize = 0;

    std::string header;
    Result result = WritePackageHeader(header);
    if (Failed(result)) {
        return result;
    }
    // Measured now because the header file is wiped as soon as it has been added.
    const int64_t headerLength = OpenedLength(header);
    if (headerLength < 0) {
        WipeFile(header);
        return E_FAIL;
    }
    uint64_t input = static_cast<uint64_t>(headerLength);

    std::string package;
    result = MakeTempFileName(package, "zip");
    if (result != 0) {
        WipeFile(header);
        return result;
    }
    CPackageService service;
    auto fail = [&](Result failure) {
        service.DestroyPackage();
        WipeFile(package);
        return failure;
    };
    result = service.CreatePackage(package);
    if (result == 0)
        result = service.AddFile(header);
    // Wiped whether or not the add worked, so none of the exits below has to remember it.
    WipeFile(header);
    if (result != 0) {
        return fail(result);
    }

    // Must come before the loop below, which uses the display names as entry names and, with
    // copyAttachments, relies on the stored copies made here.
    result = PrepareAttachments(copyAttachments);
    if (result != 0) {
        return fail(result);
    }
    for (const auto& entry : m_attachments) {
        // With copyAttachments the stored copy is used without looking further. Otherwise an
        // existing stored copy is preferred and the source file is the fallback.
        const std::string& file =
            copyAttachments || (!entry->storedCopy.empty() && IsExistingFile(entry->storedCopy))
                ? entry->storedCopy
                : entry->sourceFile;
        const int64_t length = OpenedLength(file);
        if (length < 0) {
            return fail(E_FAIL);
        }
        input += static_cast<uint64_t>(length);
        if (service.AddFile(file, entry->displayName) != 0) {
            return fail(E_FAIL);
        }
    }
    const int64_t packageLength = OpenedLength(package);
    if (packageLength < 0) {
        return fail(E_FAIL);
    }
    // The sum is kept in 64 bits and capped, not wrapped: 5,000,000,000 bytes of input are
    // recorded as 4,294,967,295.
    m_inputSize = static_cast<uint32_t>(std::min<uint64_t>(input, UINT32_MAX));
    m_packageSize = static_cast<uint32_t>(std::min<int64_t>(packageLength, UINT32_MAX));
    *path = package;
    return 0;
}

}  // namespace vantrel
