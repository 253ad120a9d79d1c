/*
 * Changes the status in a stored key file by assembling a changed copy in memory and swapping it
 * in by rename. UpdateContactKeyStatus reads and parses the file, settles the cases that need no
 * rewrite, checks key id and trailer, and then either installs a waiting replacement file or hands
 * the bytes to WriteNewStatus. That function runs its file actions in a fixed order, since each
 * relies on what the earlier ones left in the temporary file. The test hook is the one piece of
 * shared state, and g_hookLock guards it.
 */
#include "security/keystore/KeyFileRewrite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/FileIo.h"
#include "security/crypto/ByteOrder.h"
#include "security/crypto/Md5.h"
#include "security/crypto/RabinWilliams.h"
#include "security/keystore/KeyFile.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/SafeFile.h"

namespace vantrel {
namespace {

std::mutex g_hookLock;
KeyFileRewriteHook g_hook;

// The hook is copied under the lock and called after the lock is released. std::mutex is not
// recursive, so a hook that calls SetKeyFileRewriteHook would deadlock if it ran inside the lock.
RewriteHookAction AtStep(KeyFileRewriteStep step) {
    KeyFileRewriteHook hook;
    {
        std::lock_guard guard(g_hookLock);
        hook = g_hook;
    }
    return hook ? hook(step) : RewriteHookAction::kContinue;
}

// E_CANCELLED stands for the crash a test simulates.
constexpr Result kStopped = E_CANCELLED;

// Links `path` into the superseded folder under a free name: both names
// then hold the file.
bool LinkAside(const std::string& path) {
    // The path must contain a slash. "/d/k" gives the folder "/d/superseded" and the first name
    // tried is "/d/superseded/k".
    size_t slash = path.rfind('/');
    std::string folder = path.substr(0, slash) + "/" + std::string(kSupersededKeyFolder);
    // A folder that is already there is the normal case after the first use, so EEXIST counts as
    // success.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    const std::string base = folder + "/" + path.substr(slash + 1);
    for (int i = 0; i < 10000; ++i) {
        // The names tried are "k", "k.1", "k.2" and so on up to "k.9999"; when all are taken the
        // function gives up with false.
        std::string target = i == 0 ? base : base + "." + std::to_string(i);
        // link() refuses an existing target, so finding a free name and taking it are one step and
        // a file set aside earlier is not overwritten.
        if (::link(path.c_str(), target.c_str()) == 0) {
            SyncFolderOf(target);
            return true;
        }
        // Errors other than a taken name would meet the next name too, so the search ends here.
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

// The key file with the new status: every byte as it was, but the first
// word of record 1304 (added when missing) and of record 1307, and the
// trailer.
struct RewrittenFile {
    std::vector<uint8_t> head;  // magic, reserved, count, records
    std::vector<uint8_t> body;  // the rest before the trailer
};

RewrittenFile Rewrite(const std::vector<uint8_t>& bytes, const KeyFileLayout& layout,
                      uint32_t status) {
    RewrittenFile out;
    out.head.assign(bytes.begin(), bytes.begin() + kKeyFileRecordsOffset);
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    bool hasStatus = false;
    for (const KeyFileRecord& record : layout.records) {
        // Where this record's content will begin in the new head. It must be taken before the
        // insert, while the size still marks the record's start; record.offset points at the
        // content, so the copy begins one record head earlier.
        const size_t start = out.head.size() + kKeyFileRecordHeadSize;
        out.head.insert(out.head.end(),
                        bytes.begin() + static_cast<long>(record.offset - kKeyFileRecordHeadSize),
                        bytes.begin() + static_cast<long>(record.offset + record.length));
        // BuildKeyFile leaves records 1304 and 1307 out of the content it signs, so new words here
        // need no new self-signature. Four bytes are overwritten and the record keeps its length
        // and any further content.
        if (record.tag == kRecordStatus && record.length >= 4) {
            StoreUint32BE(status, out.head.data() + start);
            hasStatus = true;
        } else if (record.tag == kRecordStatusTime && record.length >= 4) {
            StoreUint32BE(now, out.head.data() + start);
        }
    }
    if (!hasStatus) {
        // Tag, length and value, all big-endian: for status 2 the eight bytes are 05 18 00 04 00
        // 00 00 02, as 1304 is 0x0518.
        uint8_t record[8];
        StoreUint16BE(kRecordStatus, record);
        StoreUint16BE(4, record + 2);
        StoreUint32BE(status, record + 4);
        out.head.insert(out.head.end(), record, record + sizeof record);
        const size_t countAt = kKeyFileMagicSize + kKeyFileReservedSize;
        // The count lies behind the magic and the reserved bytes and must grow with the added
        // record, or a reader would take that record for part of the body.
        StoreUint16BE(static_cast<uint16_t>(layout.records.size() + 1), out.head.data() + countAt);
    }
    // The old digest is cut off because WriteNewStatus computes a new one. The subtraction needs
    // at least a trailer's worth of bytes, which the caller has made sure of by checking the
    // trailer.
    out.body.assign(bytes.begin() + static_cast<long>(layout.recordsEnd),
                    bytes.end() - static_cast<long>(kDigestTrailerSize));
    return out;
}

// Reads the written file back: complete, its trailer right, the status there.
bool VerifyWritten(const std::string& path, size_t size, uint32_t status) {
    std::vector<uint8_t> bytes;
    // The size is compared as well as the digest, so the file must have exactly the length that
    // was assembled.
    if (!ReadSmallFile(path, bytes, kMaxKeyFileSize) || bytes.size() != size ||
        CheckFileDigestTrailer(bytes) != 0) {
        return false;
    }
    KeyFileLayout layout;
    uint32_t stored = 0;
    const KeyFileRecord* record = nullptr;
    return ParseKeyFileLayout(bytes, layout) == 0 &&
           (record = layout.Find(kRecordStatus)) != nullptr &&
           RecordFirstWord(bytes, *record, stored) && stored == status;
}

// Writes the rewritten file beside the key file and renames it over. The
// test hook is asked before each action: kFail makes the action fail, kStop
// ends the call right after the action, as a crash would.
Result WriteNewStatus(const std::string& keyPath, const std::vector<uint8_t>& bytes,
                      const KeyFileLayout& layout, uint32_t status) {
    RewrittenFile rewritten = Rewrite(bytes, layout, status);
    // The digest runs over head and body in the order they are written, as if they were one
    // buffer.
    Md5Context context;
    Md5Init(context);
    Md5Update(context, rewritten.head.data(), static_cast<uint32_t>(rewritten.head.size()));
    Md5Update(context, rewritten.body.data(), static_cast<uint32_t>(rewritten.body.size()));
    uint8_t digest[kMd5DigestSize];
    Md5Final(digest, context);
    const size_t size = rewritten.head.size() + rewritten.body.size() + sizeof digest;

    std::string tempPath;
    platform::UniqueFd fd;
    // Runs one action under the hook. With kFail the short circuit skips the action itself; a
    // failure of either kind closes the descriptor and removes the temporary file, if one was
    // named yet. With kStop the temporary file is left behind: stopping at kRecordsWritten leaves
    // one that holds just the head.
    auto run = [&](KeyFileRewriteStep at, const std::function<bool()>& action) -> Result {
        RewriteHookAction hook = AtStep(at);
        if (hook == RewriteHookAction::kFail || !action()) {
            fd.reset();
            if (!tempPath.empty()) {
                ::unlink(tempPath.c_str());
            }
            return E_KEY_WRITE;
        }
        return hook == RewriteHookAction::kStop ? kStopped : 0;
    };
    // The lambdas share tempPath and fd by reference: the first action sets both, the writes need
    // the open descriptor, and the sync closes it before the file is read back by name. The rename
    // comes last, so nothing unverified gets the key file's name.
    const std::pair<KeyFileRewriteStep, std::function<bool()>> steps[] = {
        {KeyFileRewriteStep::kTempCreated,
         [&] { return CreateSiblingTempFile(keyPath, tempPath, fd); }},
        {KeyFileRewriteStep::kRecordsWritten,
         [&] {
             return platform::WriteExact(fd.get(), rewritten.head.data(), rewritten.head.size());
         }},
        {KeyFileRewriteStep::kBodyWritten,
         [&] {
             return platform::WriteExact(fd.get(), rewritten.body.data(), rewritten.body.size());
         }},
        {KeyFileRewriteStep::kTrailerWritten,
         [&] { return platform::WriteExact(fd.get(), digest, sizeof digest); }},
        {KeyFileRewriteStep::kSynced, [&] { return SyncAndClose(fd); }},
        {KeyFileRewriteStep::kVerified, [&] { return VerifyWritten(tempPath, size, status); }},
        {KeyFileRewriteStep::kRenamed,
         [&] { return ::rename(tempPath.c_str(), keyPath.c_str()) == 0; }},
    };
    for (const auto& [at, action] : steps) {
        if (Result result = run(at, action); result != 0) {
            return result;
        }
    }
    // A rename changes the folder and not the file, so syncing the file earlier does not make the
    // new name durable.
    SyncFolderOf(keyPath);
    return 0;
}

}  // namespace

KeyFileRewriteHook SetKeyFileRewriteHook(KeyFileRewriteHook hook) {
    std::lock_guard guard(g_hookLock);
    // After the swap the parameter holds the former hook, which is what gets returned.
    std::swap(g_hook, hook);
    return hook;
}

Result UpdateContactKeyStatus(const CBigNumber128& addressHash, const CBigNumber128& keyId,
                              const CSignatureStatus& newStatus) {
    std::string base;
    BuildKeyFilePath(addressHash, base);
    const std::string keyPath = base + kKeyFileExtension;
    const std::string backupPath = base + kBackupExtension;

    std::vector<uint8_t> bytes;
    // The errno test below relies on the value left by this read, so no other call may come
    // between them.
    if (!ReadSmallFile(keyPath, bytes, kMaxKeyFileSize)) {
        // A rewrite of an older program may have left only its backup.
        if (errno == ENOENT && FileExists(backupPath)) {
            // The call still ends with E_KEY_READ; a later call can read the file under its
            // restored name.
            RenameNoReplace(backupPath, keyPath);
        }
        return E_KEY_READ;
    }
    KeyFileLayout layout;
    if (ParseKeyFileLayout(bytes, layout) != 0) {
        return E_KEY_READ;
    }
    // A file without a status record holds status 0 (none).
    uint32_t stored = 0;
    if (const KeyFileRecord* record = layout.Find(kRecordStatus)) {
        RecordFirstWord(bytes, *record, stored);
    }
    // With the status already there nothing is rewritten, and record 1307 keeps the time of the
    // earlier change. A leftover backup has no more use then and is moved aside.
    if (CSignatureStatus(static_cast<int>(stored)) == newStatus) {
        if (FileExists(backupPath)) {
            MoveFileAside(backupPath, kSupersededKeyFolder);
        }
        return 0;
    }

    const KeyFileRecord* owner = layout.Find(kRecordOwnerAddress);
    CPublicKeyInfo publicKey;
    // The extra one is for the terminating zero, which must fit in kOwnerAddressRoom too.
    if (owner == nullptr || RecordText(bytes, *owner).size() + 1 > kOwnerAddressRoom ||
        ReadPublicKeyBlock(bytes, publicKey) != 0) {
        return E_KEY_READ;
    }
    if (publicKey.keyId != keyId) {
        return E_KEY_ID_MISMATCH;
    }
    // A damaged file is not given a fresh trailer.
    if (CheckFileDigestTrailer(bytes) != 0) {
        return E_FILE_DIGEST_BAD;
    }

    if (CSignatureStatus(static_cast<int>(stored)).IsReplacementPending()) {
        CBigNumber128 boundHash;
        std::string replacementBase;
        // The replacement's file name is derived from the old key and its owner's address, which
        // ties it to this one key. If the hash fails, replacementBase stays empty and the code
        // goes on to the plain status rewrite.
        if (ComputeAddressKeyHash(publicKey, RecordText(bytes, *owner), boundHash) == 0) {
            BuildKeyFilePath(boundHash, replacementBase);
        }
        const std::string replacement = replacementBase + kReplacementExtension;
        if (!replacementBase.empty() && FileExists(replacement)) {
            // An active status sets the replacement aside and then falls through to the rewrite; a
            // retired one installs it and returns. With other statuses the replacement stays
            // waiting and just the status is written.
            if (newStatus.IsActive()) {
                // The key stays; the waiting replacement is not wanted.
                MoveFileAside(replacement, kSupersededKeyFolder);
            } else if (newStatus.IsRetired()) {
                std::vector<uint8_t> waiting;
                if (!ReadSmallFile(replacement, waiting, kMaxKeyFileSize)) {
                    return E_KEY_READ;
                }
                // The replacement takes the contact's place only as an
                // imported key file would: intact, self-signed, and the same
                // owner's.
                std::string waitingOwner;
                CPublicKeyInfo waitingKey;
                CBigNumber128 waitingHash;
                if (VerifyForeignKeyFile(waiting, waitingOwner, waitingKey) != 0 ||
                    ComputeAddressHash(waitingOwner, &waitingHash) != 0 ||
                    waitingHash != addressHash) {
                    return E_FILE_DIGEST_BAD;
                }
                // The old key file stays reachable aside: it may hold entries
                // that old mail needs.
                RewriteHookAction hook = AtStep(KeyFileRewriteStep::kReplacementLinkedAside);
                // Linking must come before the rename, which takes the name away from the old
                // file. If the call ends in between, the key file is still the old one, and a
                // repeated call links it again under the next free name.
                if (hook == RewriteHookAction::kFail || !LinkAside(keyPath)) {
                    return E_KEY_WRITE;
                }
                if (hook == RewriteHookAction::kStop) {
                    return kStopped;
                }
                hook = AtStep(KeyFileRewriteStep::kReplacementInstalled);
                if (hook == RewriteHookAction::kFail ||
                    ::rename(replacement.c_str(), keyPath.c_str()) != 0) {
                    return E_KEY_WRITE;
                }
                if (hook == RewriteHookAction::kStop) {
                    return kStopped;
                }
                // The installed file keeps the status it came with; newStatus concerned the key it
                // replaced and is not written to it.
                SyncFolderOf(keyPath);
                return 0;
            }
        }
    }
    return WriteNewStatus(keyPath, bytes, layout, static_cast<uint32_t>(newStatus.Get()));
}

}  // namespace vantrel
