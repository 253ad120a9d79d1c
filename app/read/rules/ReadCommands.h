// What the Read view's commands do with a record, without windows: the reply
// and forward records, the text export, the sender's signature checked
// again, the message id, and saving attachments out of the package.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ResultCodes.h"

namespace vantrel {

class CMessageRecord;

enum class ReplyKind { Reply, ReplyAll, Forward };

// The recipients of a reply to all: To and Cc of `shown` (without its
// sender and the own address, compared as whole trimmed tokens without
// regard to case, each address once) go back where they stood, each put in
// front of the list with "; "; To starts as the sender.
void ReplyAllRecipients(const CMessageRecord& shown, std::string* to, std::string* cc);

// The quoting header of a reply or forward; the time in local time with the
// zone's name (daylight or standard, as in force at that time).
std::string QuotingHeader(const CMessageRecord& shown);

// The text that lists the attachments under a quoted reply: for each name a
// CR LF, "[", the name and "]", after one CR LF; empty without names.
std::string AttachmentNamesText(const std::vector<std::string>& names);

// The record a reply or forward of `shown` hands to the compose view. For a
// forward the listed attachments are extracted out of the shown package into
// a fresh temporary folder (each file recorded for wiping) and attached;
// `extractFailed` is called for each that fails, and null is returned when
// the package does not open. `attachEmailId` puts the e-mail ID picture at
// the start of the new body.
std::unique_ptr<CMessageRecord> CreateReply(const CMessageRecord& shown, ReplyKind kind,
                                            const std::vector<std::string>& listed,
                                            bool attachEmailId,
                                            const std::function<void()>& extractFailed = {});

// The file name the text export suggests: the public subject with ".txt",
// "Vantrel.txt" without one; each of / : * < > | ? " \ becomes "_"; trimmed.
std::string SuggestExportName(std::string_view publicSubject);
// The export text (CR LF line ends), `iconClass` the shown status's.
std::string BuildExportText(const CMessageRecord& shown, int iconClass,
                            const std::vector<std::string>& listed);
// Writes the text beside `path` and renames it over; S_OK, or E_FAIL with
// the old file (if any) untouched.
Result WriteExportFile(const std::string& path, std::string_view text);

// The message id: the approval number as key-fingerprint text; empty when it
// cannot be made.
std::string MessageIdText(const CMessageRecord& shown);

// The sender's signature checked again with the signature server: the
// record's status type and status time are set. `errorText` receives the
// server's error text when it sent one. True when the server answered with a
// valid response.
bool VerifySenderSignature(CMessageRecord& record, std::string* errorText);

// Saving attachments. Saves entry `entry` of the package at `package` as
// exactly `chosenPath` (replacing a file there: the save dialog asked), by
// extracting it into a staging folder in the same folder and renaming it.
// Nothing is left beside the target on failure.
Result SaveSelectedAttachment(const std::string& package, const std::string& entry,
                              const std::string& chosenPath);

// Where Save All writes `entry` in `folder`: the folder and the entry's plain
// name (ReducePackageEntryName); empty when the name reduces to nothing.
std::string SaveAllTarget(const std::string& folder, std::string_view entry);

struct SaveAllPrompts {
    // `target` exists: true replaces it.
    std::function<bool(const std::string& target)> askReplace;
    // Writing `target` failed.
    std::function<void(const std::string& target)> failed;
};
// Saves every entry into `folder`, in order. An existing file is replaced
// only after askReplace said yes; otherwise the file is installed with a
// no-replace rename, so a file that appeared meanwhile stays. E_FAIL when the
// package does not open (nothing asked); else S_OK, failures reported each.
// The number of files written in `written`.
Result SaveAllAttachments(const std::string& package, const std::vector<std::string>& entries,
                          const std::string& folder, const SaveAllPrompts& prompts,
                          int* written = nullptr);

}  // namespace vantrel
