#include "app/read/rules/ReadCommands.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "app/message/MessageRecord.h"
#include "app/read/rules/ReadRules.h"
#include "foundation/StringIds.h"
#include "foundation/files/SaveFile.h"
#include "foundation/files/TempFiles.h"
#include "platform/strings/StringTable.h"
#include "security/crypto/BigNumber.h"
#include "security/crypto/KeyInfo.h"
#include "security/exchange/KeyLookupTransaction.h"
#include "security/keystore/KeyIds.h"
#include "security/package/PackageNames.h"
#include "security/package/PackageService.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCrLf = "\r\n";
// The export's list of attachment names is held to this many characters.
constexpr size_t kAttachmentListLimit = 26000;

bool HoldsToken(const std::vector<std::string>& seen, std::string_view address) {
    for (const std::string& s : seen) {
        if (ListHoldsAddress(s, address)) {
            return true;
        }
    }
    return false;
}

std::string Trim(std::string_view text) {
    size_t b = 0;
    size_t e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    return std::string(text.substr(b, e - b));
}

std::string Label(uint32_t id, std::string_view fallback) {
    const std::string_view text = LoadStringText(id);
    return std::string(text.empty() ? fallback : text);
}

// The table's line breaks as CR LF.
std::string WithCrLf(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

// A private folder inside `folder` for extracting beside the target: the
// rename that installs the file then stays on one file system.
std::string MakeStagingFolder(const std::string& folder) {
    std::string pattern = (fs::path(folder) / ".vantrel-save-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

void RemoveStaging(const std::string& staging) {
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(staging, ec)) {
        (void)WipeFile(item.path().string());
        fs::remove(item.path(), ec);
    }
    fs::remove(staging, ec);
}

// Extracts `entry` into `staging` (a private folder in the target's folder)
// and installs it as `target`: over an existing file only with `replace`.
// What was extracted and not installed is wiped at once.
Result ExtractInto(CPackageService& package, const std::string& staging, const std::string& entry,
                   const std::string& target, bool replace) {
    std::string written;
    Result rc = package.ExtractFile(entry, staging, &written);
    if (rc == S_OK) {
        const bool moved = replace ? ::rename(written.c_str(), target.c_str()) == 0
                                   : RenameNoReplace(written, target);
        rc = moved ? S_OK : E_FAIL;
    }
    if (rc != S_OK && !written.empty()) {
        (void)WipeFile(written);
    }
    return rc;
}

// The same with a staging folder of its own beside `target`.
Result ExtractBeside(CPackageService& package, const std::string& entry, const std::string& target,
                     bool replace) {
    const std::string folder = fs::path(target).parent_path().string();
    const std::string staging = MakeStagingFolder(folder.empty() ? "." : folder);
    if (staging.empty()) {
        return E_FAIL;
    }
    const Result rc = ExtractInto(package, staging, entry, target, replace);
    RemoveStaging(staging);
    return rc;
}

}  // namespace

void ReplyAllRecipients(const CMessageRecord& shown, std::string* to, std::string* cc) {
    *to = shown.m_from;
    cc->clear();
    std::vector<std::string> seen = {shown.m_from, shown.m_ownAddress};
    std::vector<std::string> tokens = RecipientTokens(shown.m_to);
    for (std::string& t : RecipientTokens(shown.m_cc)) {
        tokens.push_back(std::move(t));
    }
    for (const std::string& address : tokens) {
        if (HoldsToken(seen, address)) {
            continue;
        }
        seen.push_back(address);
        std::string& into = ListHoldsAddress(shown.m_cc, address) ? *cc : *to;
        into = into.empty() ? address : address + "; " + into;
    }
}

std::string QuotingHeader(const CMessageRecord& shown) {
    const std::string when = FormatTime(shown.m_authorizationTime, "%B %d, %Y at: %H:%M:%S");
    const std::string zone = FormatTime(shown.m_authorizationTime, "%Z");
    std::string header = FormatText(
        WithCrLf(Label(kStrQuoteHeader, "\r\n\r\n--- Original Message ---\r\nSent to: %s\r\n")),
        {shown.m_to});
    if (!shown.m_cc.empty()) {
        header += FormatText(WithCrLf(Label(kStrQuoteCc, "CC's to: %s\r\n")), {shown.m_cc});
    }
    header +=
        FormatText(WithCrLf(Label(kStrQuoteSender,
                                  "Sent and Signed by: %s\r\nOn: %s (%s)\r\nSubject: %s\r\n\r\n")),
                   {shown.m_from, when, zone, shown.m_publicSubject});
    return header;
}

std::string AttachmentNamesText(const std::vector<std::string>& names) {
    if (names.empty()) {
        return {};
    }
    std::string text = kCrLf;
    for (const std::string& name : names) {
        text += kCrLf;
        text += "[" + name + "]";
    }
    return text;
}

std::unique_ptr<CMessageRecord> CreateReply(const CMessageRecord& shown, ReplyKind kind,
                                            const std::vector<std::string>& listed,
                                            bool attachEmailId,
                                            const std::function<void()>& extractFailed) {
    const bool forward = kind == ReplyKind::Forward;
    const std::string_view prefix = forward ? kForwardPrefix : kReplyPrefix;
    auto reply = std::make_unique<CMessageRecord>();
    reply->CopyFrom(shown);
    reply->m_publicSubject = PrefixPublicSubject(shown.m_publicSubject, prefix);
    reply->m_privateSubject = PrefixPrivateSubject(shown.m_privateSubject, prefix);
    reply->m_from = shown.m_ownAddress;
    reply->m_to.clear();
    reply->m_cc.clear();
    if (kind == ReplyKind::Reply) {
        reply->m_to = shown.m_from;
    } else if (kind == ReplyKind::ReplyAll) {
        ReplyAllRecipients(shown, &reply->m_to, &reply->m_cc);
    }
    reply->m_resolved = false;
    reply->m_replyHeader = QuotingHeader(shown);
    reply->m_quotedText = shown.m_bodyText;
    reply->m_quotedRichText = shown.m_bodyRichText;
    reply->m_replyTrailer.clear();
    // The shown message's own package stays with the shown record.
    reply->m_packagePath.clear();
    reply->RemoveAllAttachments(false);
    if (forward) {
        CPackageService package;
        if (package.OpenPackage(shown.m_packagePath) != S_OK) {
            if (extractFailed)
                extractFailed();
            return nullptr;
        }
        std::string folder;
        if (!listed.empty() && CreateTempFolder(folder) != S_OK) {
            if (extractFailed)
                extractFailed();
            return nullptr;
        }
        for (const std::string& name : listed) {
            std::string written;
            if (package.ExtractFile(name, folder, &written) != S_OK) {
                if (extractFailed)
                    extractFailed();
                continue;
            }
            (void)RegisterTempFile(written);
            reply->AddAttachment(name.c_str(), written.c_str(), nullptr);
        }
    } else {
        reply->m_replyTrailer = AttachmentNamesText(listed);
    }
    if (attachEmailId) {
        reply->m_emailIdPicturePosition = 0;
    }
    return reply;
}

std::string SuggestExportName(std::string_view publicSubject) {
    std::string name =
        publicSubject.empty() ? std::string("Vantrel.txt") : std::string(publicSubject) + ".txt";
    for (char& c : name) {
        if (std::string_view("/:*<>|?\"\\").find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    return Trim(name);
}

std::string BuildExportText(const CMessageRecord& shown, int iconClass,
                            const std::vector<std::string>& listed) {
    std::string out;
    auto line = [&out](std::string_view text) {
        out += text;
        out += kCrLf;
    };
    if (iconClass == kIconBad) {
        // The tampering line is plain text here: its bold marks become
        // asterisks, both of them.
        std::string warning =
            Label(kStrStatusTampered, "<B>Tampering or corruption occurred with this Vantrel</B>");
        for (const std::string_view tag : {"<B>", "</B>"}) {
            for (size_t at; (at = warning.find(tag)) != std::string::npos;) {
                warning.replace(at, tag.size(), "*****");
            }
        }
        line(warning);
        line("");
    }
    line(Label(kStrExportReceivedBy, "Received by: ") + shown.m_ownAddress);
    line(Label(kStrExportSignedBy, "Signed by: ") + shown.m_from);
    line(Label(kStrExportOn, "On: ") +
         FormatTime(shown.m_authorizationTime, "%B %d, %Y at: %H:%M:%S (%z)"));
    line("");
    line(Label(kStrReceiptTo, "To: ") + shown.m_to);
    line("cc: " + shown.m_cc);
    line(Label(kStrReceiptFrom, "From: ") + shown.m_from);
    line("");
    line(Label(kStrReceiptPublicSubject, "Public Subject: ") + shown.m_publicSubject);
    line("");
    const std::string files = Label(kStrPrintAttachedFiles, "Attached Files: ");
    line(files);
    line(std::string(files.size(), '-'));
    std::string names;
    for (const std::string& name : listed) {
        const std::string_view separator = names.empty() ? "" : kCrLf;
        if (names.size() + separator.size() + name.size() > kAttachmentListLimit) {
            break;
        }
        names += separator;
        names += name;
    }
    line(names);
    line("");
    const std::string message = Label(kStrPrintMessage, "Message: ");
    line(message);
    line(std::string(message.size(), '-'));
    out += shown.m_bodyText;
    out += "\r\n\r\n\r\n";
    return out;
}

Result WriteExportFile(const std::string& path, std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    return SaveFile(path, std::span<const uint8_t>(bytes, text.size())) ? S_OK : E_FAIL;
}

std::string MessageIdText(const CMessageRecord& shown) {
    std::string text;
    if (FormatKeyFingerprint(shown.m_approvalNumber, text) != S_OK) {
        return {};
    }
    return text;
}

bool VerifySenderSignature(CMessageRecord& record, std::string* errorText) {
    CBigNumber128 random;
    random.Randomize();
    CKeyLookupTransaction lookup;
    lookup.SetAddresses({record.m_from});
    lookup.SetMessageInfo(record.m_from, random, random, "", 80, 0);
    lookup.AddOptions(0x08);
    lookup.SetSenderKey(record.m_senderPublicKey);
    const Result rc = lookup.Execute();
    uint32_t statusTime = 0;
    bool answered = false;
    if (rc == S_OK && lookup.IsResponseValid()) {
        const CKeyLookupResponse& response = lookup.Response();
        const CSendAuthorizationElement& authorization = response.GetAuthorization();
        statusTime = authorization.authorizationTime;
        const std::unique_ptr<CRecipientKeyRecord> found = lookup.FindRecipientKey(record.m_from);
        int status = found->key != nullptr ? found->status.Get() : -1;
        if (status < 0) {
            // A key that may no longer be used comes without its record; its
            // entry in the verified authorisation still gives the status.
            CBigNumber128 hash;
            (void)ComputeAddressHash(record.m_from, &hash);
            for (int i = 0; i < authorization.GetRecipientCount(); ++i) {
                const CRecipientEntryElement* entry = authorization.GetRecipient(i);
                if (entry->addressHash.Compare(hash) == 0) {
                    status = entry->status.Get();
                    break;
                }
            }
        }
        if (status >= 0) {
            record.SetSignatureStatus(static_cast<short>(status));
            answered = true;
        }
    }
    if (!answered) {
        record.m_signatureStatusType = kStatusNoConnection;
        if (errorText != nullptr) {
            lookup.GetErrorText(errorText);
        }
    }
    record.m_statusTime = statusTime;
    return answered;
}

Result SaveSelectedAttachment(const std::string& package, const std::string& entry,
                              const std::string& chosenPath) {
    CPackageService service;
    if (service.OpenPackage(package) != S_OK) {
        return E_FAIL;
    }
    return ExtractBeside(service, entry, chosenPath, true);
}

std::string SaveAllTarget(const std::string& folder, std::string_view entry) {
    const std::string name = ReducePackageEntryName(entry);
    if (name.empty()) {
        return {};
    }
    return (fs::path(folder) / name).string();
}

Result SaveAllAttachments(const std::string& package, const std::vector<std::string>& entries,
                          const std::string& folder, const SaveAllPrompts& prompts, int* written) {
    if (written != nullptr)
        *written = 0;
    CPackageService service;
    if (service.OpenPackage(package) != S_OK) {
        return E_FAIL;
    }
    // One private folder for the whole run, wiped and removed at the end:
    // every target is in `folder`, so each rename stays on its file system.
    std::string staging;
    struct Wipe {
        std::string& folder;
        ~Wipe() {
            if (!folder.empty())
                RemoveStaging(folder);
        }
    } wipe{staging};
    for (const std::string& entry : entries) {
        const std::string target = SaveAllTarget(folder, entry);
        if (target.empty()) {
            if (prompts.failed)
                prompts.failed((fs::path(folder) / entry).string());
            continue;
        }
        struct stat st {};
        bool replace = false;
        if (lstat(target.c_str(), &st) == 0) {
            if (!prompts.askReplace || !prompts.askReplace(target)) {
                continue;
            }
            // Only a file is replaced, never a folder or what a link names.
            replace = S_ISREG(st.st_mode);
            if (!replace) {
                if (prompts.failed)
                    prompts.failed(target);
                continue;
            }
        }
        if (staging.empty()) {
            staging = MakeStagingFolder(folder.empty() ? "." : folder);
        }
        if (staging.empty() || ExtractInto(service, staging, entry, target, replace) != S_OK) {
            if (prompts.failed)
                prompts.failed(target);
            continue;
        }
        if (written != nullptr)
            ++*written;
    }
    return S_OK;
}

}  // namespace vantrel
