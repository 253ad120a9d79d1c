/*
 * Turns addresses, own-address hashes and envelope headers into key file paths and reads what
 * those files hold. The own-key calls start from the process-wide own address hash, derive or
 * fetch the pass-phrase key, unlock the private key with it, use it once and wipe it. Public
 * look-ups need no pass phrase. The listing also repairs file names as it goes, so it changes the
 * data folder. The one thing kept between calls is the pass-phrase key cached in PassPhraseSource,
 * so a thread without the prompt can sign only after a pass phrase was read or given elsewhere.
 */
#include "security/keystore/KeyStore.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "foundation/settings/SettingsStore.h"
#include "security/crypto/ByteOrder.h"
#include "security/crypto/FileSignature.h"
#include "security/envelope/FileEnvelope.h"
#include "security/envelope/StreamFormat.h"
#include "security/keystore/KeyFile.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/PassPhraseKey.h"
#include "security/keystore/PassPhraseSource.h"
#include "security/keystore/SafeFile.h"

namespace vantrel {
namespace {

// Envelope kinds (the low word of the magic) that IdentifySecureFile looks at.
constexpr uint32_t kSecureFileKindReturnReceipt = 0x215D5782;
constexpr uint32_t kSecureFileKindCertified = 0x215D5792;
constexpr uint32_t kSecureFileKindOld = 0x215D4772;
// Return-receipt and certified files of this version came from a beta.
constexpr int16_t kSecureFileBetaVersion = 256;

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The "e" in the mode sets close-on-exec, so a child process started meanwhile does not inherit
// the open key file.
FilePtr OpenStream(const std::string& path) {
    return FilePtr(std::fopen(path.c_str(), "rbe"));
}

// A zero own hash gives the data folder's path plus the extension; when that does not open, the
// load ends in E_KEY_NOT_ON_MACHINE.
std::string OwnKeyFilePath() {
    std::string path;
    BuildKeyFilePath(OwnAddressHash(), path);
    return path + kKeyFileExtension;
}

// keyId works in both directions: zero asks for the newest entry and comes back with its id.
// Reusing the same variable for a second load therefore asks for that one entry, no longer for the
// newest.
Result LoadWithKey(std::FILE* file, const uint8_t passKey[kPassPhraseKeySize], CPrivateKeyInfo& out,
                   CBigNumber128& keyId) {
    return ReadPrivateKeyFile(keyId, out, passKey, file, keyId.IsZero());
}

// An empty pass phrase still counts as given; only nullopt falls back to the prompt or the cache.
Result LoadOwnKey(CPrivateKeyInfo& key, CBigNumber128& keyId,
                  std::optional<std::string_view> passPhrase = std::nullopt) {
    return passPhrase ? LoadOwnPrivateKeyWithPassPhrase(OwnKeyFilePath(), *passPhrase, key, keyId)
                      : LoadOwnPrivateKey(OwnKeyFilePath(), key, keyId);
}

// Clears a private key when it goes out of scope.
struct PrivateKeyHolder {
    CPrivateKeyInfo key;
    // Runs on early returns too, so whatever a failed load left in the key is wiped as well.
    ~PrivateKeyHolder() { WipePrivateKey(key); }
};

// What one key file gives the listing.
struct ListedFile {
    std::string address;
    // Empty when the record is missing or its first word cannot be read, which keeps a stored 0
    // apart from no value.
    std::optional<uint32_t> status, statusTime, value1306;
};

// Reads the whole file into memory and finds its records by tag. Each failure becomes E_KEY_READ,
// so the listing has one code for a file it must skip; missing status records are not failures, a
// missing owner is.
Result ReadListedFile(const std::string& path, ListedFile& out) {
    FilePtr file = OpenStream(path);
    if (!file) {
        return E_KEY_READ;
    }
    std::vector<uint8_t> bytes;
    if (ReadKeyFileBytes(file.get(), bytes) != 0) {
        return E_KEY_READ;
    }
    KeyFileLayout layout;
    if (ParseKeyFileLayout(bytes, layout) != 0) {
        return E_KEY_READ;
    }
    const KeyFileRecord* owner = layout.Find(kRecordOwnerAddress);
    if (owner == nullptr) {
        return E_KEY_READ;
    }
    out.address = RecordText(bytes, *owner);
    // The 1 is the closing NUL: an owner text must fit kOwnerAddressRoom together with it.
    if (out.address.size() + 1 > kOwnerAddressRoom) {
        return E_KEY_READ;
    }
    auto firstWord = [&](uint16_t tag) -> std::optional<uint32_t> {
        uint32_t value = 0;
        const KeyFileRecord* record = layout.Find(tag);
        if (record != nullptr && RecordFirstWord(bytes, *record, value)) {
            return value;
        }
        return std::nullopt;
    };
    out.status = firstWord(kRecordStatus);
    out.statusTime = firstWord(kRecordStatusTime);
    out.value1306 = firstWord(kRecordValues1306);
    return 0;
}

// Collects the names before anything is done with them, because ListKeyFiles renames and moves
// files in this same folder, and changes during readdir could show an entry twice or not at all.
// Sorting makes the result independent of directory order. A folder that does not open gives an
// empty list.
std::vector<std::string> KeyFileNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return names;
    }
    const std::string_view prefix = kKeyFilePrefix;
    const std::string_view extension = kKeyFileExtension;
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        // The strict comparison demands at least one character between prefix and extension:
        // "EM_.qky" has 7 and is refused, 8 is the least that passes.
        if (name.size() > prefix.size() + extension.size() && name.starts_with(prefix) &&
            name.ends_with(extension)) {
            struct stat st {};
            std::string path = folder + "/" + std::string(name);
            // lstat does not follow links, so a symbolic link with a key file's name is left out,
            // as is a folder.
            if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                names.emplace_back(name);
            }
        }
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

Result LoadOwnPrivateKey(const std::string& keyFilePath, CPrivateKeyInfo& out,
                         CBigNumber128& keyId) {
    // Opened before the prompt is read, so a missing key file leaves the cached key as it was.
    FilePtr file = OpenStream(keyFilePath);
    if (!file) {
        return E_KEY_NOT_ON_MACHINE;
    }
    uint8_t passKey[kPassPhraseKeySize];
    std::string passPhrase;
    if (ReadPassPhrasePrompt(passPhrase)) {
        DeriveKeyFromPassPhrase(passPhrase, passKey);
        WipeMemory(passPhrase.data(), passPhrase.size());
        // Stored before LoadWithKey has tried it, so a mistyped pass phrase replaces the key
        // cached earlier, for other threads too.
        StoreCachedPassPhraseKey(passKey);
    } else if (!LoadCachedPassPhraseKey(passKey)) {
        return E_NO_PASSPHRASE_PROMPT;
    }
    Result result = LoadWithKey(file.get(), passKey, out, keyId);
    WipeMemory(passKey, sizeof passKey);
    return result;
}

Result LoadOwnPrivateKeyWithPassPhrase(const std::string& keyFilePath, std::string_view passPhrase,
                                       CPrivateKeyInfo& out, CBigNumber128& keyId) {
    FilePtr file = OpenStream(keyFilePath);
    if (!file) {
        return E_KEY_NOT_ON_MACHINE;
    }
    uint8_t passKey[kPassPhraseKeySize];
    // The same limit that ReadPassPhrasePrompt applies, so a text gives the same key whether typed
    // or passed in.
    DeriveKeyFromPassPhrase(LimitPassPhrase(passPhrase), passKey);
    StoreCachedPassPhraseKey(passKey);
    Result result = LoadWithKey(file.get(), passKey, out, keyId);
    WipeMemory(passKey, sizeof passKey);
    return result;
}

Result LoadPublicKey(std::string_view address, CPublicKeyInfo& out) {
    FilePtr file = OpenStream(KeyPathOfAddress(address) + kKeyFileExtension);
    if (!file) {
        return E_KEY_NOT_ON_MACHINE;
    }
    return ReadPublicKeyBlock(file.get(), out);
}

Result GetAddressKeyIds(std::string_view address, CBigNumber128& keyId,
                        CBigNumber128& addressKeyHash, CBigNumber128& addressHash) {
    CPublicKeyInfo key;
    // Any load failure becomes E_KEY_READ, even a missing file. E_KEY_NOT_ON_MACHINE from this
    // function means that the address-bound hash could not be computed.
    if (LoadPublicKey(address, key) != 0) {
        return E_KEY_READ;
    }
    ComputeKeyId(&key);
    keyId = key.keyId;
    // keyId is already written when this fails, so callers must go by the result and not by the
    // outputs.
    if (ComputeAddressKeyHash(key, address, addressKeyHash) != 0) {
        return E_KEY_NOT_ON_MACHINE;
    }
    ComputeAddressHash(address, &addressHash);
    return 0;
}

// Each file is read, brought to its owner's name if needed, and then listed. The value arrays are
// not parallel to addresses: if the first of two files lacks record 1304, statuses[0] belongs to
// addresses[1].
Result ListKeyFiles(std::vector<std::string>& addresses, std::vector<uint32_t>* statuses,
                    std::vector<uint32_t>* statusTimes, std::vector<uint32_t>* values1306) {
    addresses.clear();
    for (std::vector<uint32_t>* values : {statuses, statusTimes, values1306}) {
        if (values != nullptr) {
            values->clear();
        }
    }
    std::string folder;
    // An unknown data folder counts as a store without keys, not as an error.
    if (GetDataFolder(folder) != 0) {
        return 0;
    }
    // The first error stays whatever the files after it give.
    Result result = 0;
    const auto keep = [&result](Result error) {
        if (result == 0) {
            result = error;
        }
    };
    for (const std::string& name : KeyFileNames(folder)) {
        const std::string path = folder + "/" + name;
        ListedFile listed;
        const Result read = ReadListedFile(path, listed);
        if (read != 0) {
            keep(read);
            continue;
        }
        // The two paths are compared as text, so KeyPathOfAddress has to spell the folder exactly
        // as this loop does, or every file would look misnamed.
        const std::string rightPath = KeyPathOfAddress(listed.address) + kKeyFileExtension;
        if (rightPath != path) {
            // The file may hold entries that old mail needs: it is never
            // deleted. The owner's own file wins and is listed for itself;
            // without one this file takes its name.
            if (FileExists(rightPath)) {
                if (!MoveFileAside(path, kMisnamedKeyFolder)) {
                    keep(E_KEY_WRITE);
                }
                continue;
            }
            // The owner's file may have appeared since the FileExists test; a rename that does not
            // replace then fails instead of overwriting it.
            if (!RenameNoReplace(path, rightPath)) {
                keep(E_KEY_WRITE);
                continue;
            }
            SyncFolderOf(rightPath);
        }
        if (std::find(addresses.begin(), addresses.end(), listed.address) != addresses.end()) {
            continue;
        }
        addresses.push_back(listed.address);
        if (statuses != nullptr && listed.status) {
            statuses->push_back(*listed.status);
        }
        if (statusTimes != nullptr && listed.statusTime) {
            statusTimes->push_back(*listed.statusTime);
        }
        if (values1306 != nullptr && listed.value1306) {
            values1306->push_back(*listed.value1306);
        }
    }
    // One unreadable file alone gives E_SIG_VERIFY_FAILED; the same file beside a readable one
    // gives E_KEY_READ and a list of one.
    if (addresses.empty() && Failed(result)) {
        return E_SIG_VERIFY_FAILED;
    }
    return result;
}

Result SignBufferWithOwnKeyId(uint8_t* buffer, uint32_t length, CBigNumber1024& signature) {
    // Besides refusing null, this keeps the start of the slot, buffer + length - kKeyIdSize, from
    // falling before the buffer.
    if (buffer == nullptr || length < kKeyIdSize) {
        return E_KEY_ID_SLOT_USED;
    }
    // All zeros mark the slot as free. With length 100 and a 16-byte id, bytes 84 to 99 are
    // tested. Doing it before the load means that a refused buffer neither reads the prompt nor
    // changes the cached key.
    if (std::any_of(buffer + length - kKeyIdSize, buffer + length,
                    [](uint8_t byte) { return byte != 0; })) {
        return E_KEY_ID_SLOT_USED;
    }
    PrivateKeyHolder holder;
    CBigNumber128 keyId;
    Result result = LoadOwnKey(holder.key, keyId);
    if (result != 0) {
        return result;
    }
    return SignBufferWithKeyId(buffer, length, &signature, &holder.key, &keyId);
}

Result SignBufferWithOwnKey(const void* data, uint32_t length, CBigNumber1024& signature) {
    PrivateKeyHolder holder;
    CBigNumber128 keyId;
    Result result = LoadOwnKey(holder.key, keyId);
    if (result != 0) {
        return result;
    }
    // The current time goes into the call, so signing the same data again later need not give the
    // same signature.
    return SignBlock(&holder.key, data, length, static_cast<uint32_t>(std::time(nullptr)),
                     &signature);
}

Result WriteSignedFile(const std::string& path, const void* data, uint32_t length,
                       std::optional<std::string_view> passPhrase) {
    PrivateKeyHolder holder;
    CBigNumber128 keyId;
    // The key is unlocked before the path is touched, so a wrong pass phrase leaves an existing
    // file there unchanged. A pass phrase given here also replaces the cached key.
    Result result = LoadOwnKey(holder.key, keyId, passPhrase);
    if (result != 0) {
        return result;
    }
    return WriteSignedFileWithKey(&holder.key, path.c_str(), data, length);
}

// Checks the header in stages and fills the outputs on the way, so some may be set although an
// error is returned. The address comes last, from the key file of the addressee.
Result IdentifySecureFile(const std::string& path, std::string* address, int16_t* version,
                          int16_t* second, CBigNumber128* addressHash, CBigNumber128* keyId,
                          bool acceptOldKind) {
    FilePtr file = OpenStream(path);
    if (!file) {
        return E_KEY_READ;
    }
    uint8_t header[kFileEnvelopeBlockOffset];
    // A short read is not yet an error: the stages below each test got for just the bytes they
    // use, so a short foreign file can still be told apart as E_KEY_NOT_OURS.
    size_t got = std::fread(header, 1, sizeof header, file.get());
    file.reset();
    if (got < kKeyFileMagicSize) {
        return E_KEY_READ;
    }
    const uint32_t high = LoadUint32BE(header);
    const uint32_t kind = LoadUint32BE(header + 4);
    const bool oldKind = acceptOldKind && kind == kSecureFileKindOld;
    if (high != kMagicHigh ||
        (!oldKind && (kind < kEnvelopeKindFirst || kind > kEnvelopeKindLast))) {
        return E_KEY_NOT_OURS;
    }
    Result result = oldKind ? I_SECUREFILE_OLD : IdentifyResultForKind(kind);

    // Both ids lie before the version, so a file cut off right after them still hands them out
    // before the E_KEY_READ below.
    if (got < kFileEnvelopeVersionOffset) {
        return E_KEY_READ;
    }
    CBigNumber128 fileKeyId, fileAddressHash;
    fileKeyId.FromBytes(header + kFileEnvelopeIdsOffset);
    fileAddressHash.FromBytes(header + kFileEnvelopeIdsOffset + kKeyIdSize);
    if (keyId != nullptr) {
        *keyId = fileKeyId;
    }
    if (addressHash != nullptr) {
        *addressHash = fileAddressHash;
    }

    if (got < kFileEnvelopeVersionOffset + 2 || (second != nullptr && got < sizeof header)) {
        return E_KEY_READ;
    }
    const int16_t fileVersion =
        static_cast<int16_t>(LoadUint16BE(header + kFileEnvelopeVersionOffset));
    if (version != nullptr) {
        // Must be read before *version is overwritten. A caller that knows 5 gets
        // I_SECUREFILE_NEWER for a file of version 7; passing 0 or less turns the comparison off.
        const int16_t known = *version;
        *version = fileVersion;
        if (known > 0 && known < fileVersion) {
            result = I_SECUREFILE_NEWER;
        }
    }
    if (second != nullptr) {
        *second = static_cast<int16_t>(LoadUint16BE(header + kFileEnvelopeSecondOffset));
    }
    // Tested after the version comparison so that beta wins over newer. Both return before the key
    // file is looked up, which leaves address as the caller had it.
    if ((kind == kSecureFileKindReturnReceipt || kind == kSecureFileKindCertified) &&
        fileVersion == kSecureFileBetaVersion) {
        return I_SECUREFILE_BETA;
    }
    if (result == I_SECUREFILE_NEWER) {
        return result;
    }

    // A zero hash names no key file: its path would be the data folder's own.
    if (fileAddressHash.IsZero()) {
        return E_KEY_NOT_ON_MACHINE;
    }
    std::string keyPath;
    BuildKeyFilePath(fileAddressHash, keyPath);
    FilePtr keyFile = OpenStream(keyPath + kKeyFileExtension);
    if (!keyFile) {
        return E_KEY_NOT_ON_MACHINE;
    }
    // Read into a local, so *address changes only when the key file's header was read
    // successfully.
    std::string owner;
    Result headerResult = ReadKeyFileHeader(keyFile.get(), owner, kOwnerAddressRoom, true);
    if (headerResult != 0) {
        return headerResult;
    }
    if (address != nullptr) {
        *address = owner;
    }
    return result;
}

}  // namespace vantrel
