#include "app/receipts/ReceiptDatabase.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <span>
#include <vector>

#include "foundation/files/FileSystem.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/FaultPoint.h"
#include "platform/FileIo.h"
#include "platform/UniqueFd.h"
#include "security/crypto/Md5.h"
#include "security/keystore/SafeFile.h"

namespace vantrel {
namespace {

using platform::FileSystemStep;
using platform::UniqueFd;

constexpr char kJournalSuffix[] = ".jnl";
constexpr uint8_t kJournalMagic[8] = {'V', 'R', 'C', 'J', 'N', 'L', '0', '1'};
constexpr size_t kJournalHeader = 8 + 8 + 8;  // magic, offset, length
// The longest journal read back: the tail of the largest file we write.
constexpr size_t kJournalLimit = size_t{1} << 31;

void PutU64(uint8_t* out, uint64_t v) {
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<uint8_t>(v);
        v >>= 8;
    }
}

uint64_t GetU64(const uint8_t* in) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | in[i];
    return v;
}

int CompareKey(const uint8_t* record, const ReceiptKey& key) {
    return std::memcmp(record, key.data(), kReceiptKeySize);
}

ReceiptKey KeyOf(const uint8_t* record) {
    ReceiptKey key;
    std::memcpy(key.data(), record, kReceiptKeySize);
    return key;
}

bool Fsync(int fd) {
    const bool synced = ::fsync(fd) == 0;
    FileSystemStep();
    return synced;
}

// The journal of `path`: offset, bytes, and a digest over both.
bool WriteJournal(const std::string& path, uint64_t offset, const uint8_t* data, size_t length) {
    std::vector<uint8_t> bytes(kJournalHeader + length + kMd5DigestSize);
    std::memcpy(bytes.data(), kJournalMagic, 8);
    PutU64(bytes.data() + 8, offset);
    PutU64(bytes.data() + 16, length);
    std::memcpy(bytes.data() + kJournalHeader, data, length);
    DigestBuffer(bytes.data(), static_cast<uint32_t>(kJournalHeader + length),
                 bytes.data() + kJournalHeader + length);
    const std::string journal = path + kJournalSuffix;
    UniqueFd fd(
        ::open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    FileSystemStep();
    bool written = fd && platform::WriteExact(fd.get(), bytes.data(), bytes.size());
    FileSystemStep();
    if (!written || !SyncAndClose(fd)) {
        ::unlink(journal.c_str());
        return false;
    }
    return SyncFolderOf(journal);
}

bool DropJournal(const std::string& path) {
    const std::string journal = path + kJournalSuffix;
    const bool removed = ::unlink(journal.c_str()) == 0 || errno == ENOENT;
    FileSystemStep();
    if (!removed)
        return false;
    return SyncFolderOf(journal);
}

// Writes `data` at `offset` of the file and syncs it.
bool WriteAt(int fd, uint64_t offset, const uint8_t* data, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n =
            ::pwrite(fd, data + done, length - done, static_cast<off_t>(offset + done));
        FileSystemStep();
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return Fsync(fd);
}

// A change through the journal: journal, file, journal removed.
bool JournalledWrite(const std::string& path, int fd, uint64_t offset, const uint8_t* data,
                     size_t length) {
    if (!WriteJournal(path, offset, data, length))
        return false;
    if (!WriteAt(fd, offset, data, length))
        return false;  // the journal stays for the next open
    return DropJournal(path);
}

// Replays or drops a journal left by an interrupted change. False when a
// whole journal could not be applied (the file may be half changed).
bool RecoverJournal(const std::string& path, int fd) {
    const std::string journal = path + kJournalSuffix;
    std::vector<uint8_t> bytes;
    if (!ReadSmallFile(journal, bytes, kJournalLimit)) {
        return errno == ENOENT || DropJournal(path);
    }
    bool whole = bytes.size() >= kJournalHeader + kMd5DigestSize &&
                 std::memcmp(bytes.data(), kJournalMagic, 8) == 0;
    uint64_t offset = 0, length = 0;
    if (whole) {
        offset = GetU64(bytes.data() + 8);
        length = GetU64(bytes.data() + 16);
        whole = length == bytes.size() - kJournalHeader - kMd5DigestSize;
    }
    if (whole) {
        uint8_t digest[kMd5DigestSize];
        DigestBuffer(bytes.data(), static_cast<uint32_t>(kJournalHeader + length), digest);
        whole = std::memcmp(digest, bytes.data() + kJournalHeader + length, kMd5DigestSize) == 0;
    }
    // A journal that is not whole was cut short before the file was touched.
    if (whole && !WriteAt(fd, offset, bytes.data() + kJournalHeader, length))
        return false;
    return DropJournal(path);
}

bool JournalExists(const std::string& path) {
    struct stat st {};
    return ::lstat((path + kJournalSuffix).c_str(), &st) == 0;
}

// Opens the database (a pending journal recovered first). Locked shared for
// reading, exclusive for writing. The file locked is the one the name gives
// once the lock is held: a repair by another process may have put a new
// file in its place meanwhile.
UniqueFd OpenDatabase(const std::string& path, bool write) {
    for (;;) {
        const bool recover = JournalExists(path);
        const int flags = (write || recover ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC;
        UniqueFd fd(::open(path.c_str(), flags));
        FileSystemStep();
        if (!fd)
            return fd;
        const bool locked = ::flock(fd.get(), write || recover ? LOCK_EX : LOCK_SH) == 0;
        FileSystemStep();
        if (!locked)
            return UniqueFd();
        if (!IsSameFile(fd.get(), path))
            continue;
        if (JournalExists(path) && !RecoverJournal(path, fd.get()))
            return UniqueFd();
        return fd;
    }
}

bool ReadRecords(int fd, uint64_t index, size_t count, size_t recordSize, uint8_t* out) {
    return count == 0 || platform::ReadExactAt(fd, out, count * recordSize, index * recordSize);
}

// The first records of the chunks of the files searched lately, learned by
// the halving of earlier searches, so that a later search of an unchanged
// file reads none of them again. A file counts as unchanged while its
// device, inode, length and times are; whatever a search takes from here is
// checked against the records it reads from the file in any case.
class ChunkHeadCache {
public:
    // The first key of chunk `index` of the file behind `st`, read from `fd`
    // unless known. `fromCache` is set when it was not read now.
    // With `useCache` false the head is read and nothing is kept.
    bool Head(int fd, const struct stat& st, size_t recordSize, uint64_t chunks, uint64_t index,
              bool useCache, ReceiptKey& head, bool& fromCache) {
        std::lock_guard<std::mutex> lock(m_mutex);
        Entry* entry = useCache ? EntryFor(st, recordSize, chunks) : nullptr;
        if (entry != nullptr && entry->known[index]) {
            head = entry->heads[index];
            fromCache = true;
            return true;
        }
        std::vector<uint8_t> probe(recordSize);
        if (!ReadRecords(fd, index * kReceiptChunkRecords, 1, recordSize, probe.data())) {
            return false;
        }
        head = KeyOf(probe.data());
        if (entry != nullptr) {
            entry->heads[index] = head;
            entry->known[index] = true;
        }
        return true;
    }

    // Forgets the file behind `st` (what was kept proved wrong).
    void Forget(const struct stat& st) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Entry& entry : m_entries) {
            if (entry.dev == st.st_dev && entry.ino == st.st_ino)
                entry = Entry{};
        }
    }

private:
    // Files of more chunks than this are not kept (20 bytes a chunk).
    static constexpr uint64_t kMaxChunks = uint64_t{1} << 16;

    struct Entry {
        bool used = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        struct timespec mtime {};
        struct timespec ctime {};
        size_t recordSize = 0;
        std::vector<ReceiptKey> heads;
        std::vector<bool> known;
    };

    static bool SameTime(const struct timespec& a, const struct timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }

    Entry* EntryFor(const struct stat& st, size_t recordSize, uint64_t chunks) {
        if (chunks > kMaxChunks)
            return nullptr;
        for (Entry& entry : m_entries) {
            if (entry.used && entry.dev == st.st_dev && entry.ino == st.st_ino) {
                if (entry.size != st.st_size || !SameTime(entry.mtime, st.st_mtim) ||
                    !SameTime(entry.ctime, st.st_ctim) || entry.recordSize != recordSize ||
                    entry.heads.size() != chunks) {
                    Reset(entry, st, recordSize, chunks);
                }
                return &entry;
            }
        }
        Entry& entry = m_entries[m_next];
        m_next = (m_next + 1) % m_entries.size();
        Reset(entry, st, recordSize, chunks);
        return &entry;
    }

    static void Reset(Entry& entry, const struct stat& st, size_t recordSize, uint64_t chunks) {
        entry.used = true;
        entry.dev = st.st_dev;
        entry.ino = st.st_ino;
        entry.size = st.st_size;
        entry.mtime = st.st_mtim;
        entry.ctime = st.st_ctim;
        entry.recordSize = recordSize;
        entry.heads.assign(static_cast<size_t>(chunks), ReceiptKey{});
        entry.known.assign(static_cast<size_t>(chunks), false);
    }

    std::mutex m_mutex;
    std::array<Entry, 4> m_entries;  // both files, in the data folder and one more
    size_t m_next = 0;
};

ChunkHeadCache& ChunkHeads() {
    static ChunkHeadCache cache;
    return cache;
}

// Every whole record of a damaged file that keeps the order.
bool ReadRepairedRecords(int fd, size_t recordSize, std::vector<uint8_t>& out) {
    out.clear();
    std::vector<uint8_t> record(recordSize);
    for (uint64_t index = 0;; ++index) {
        if (!platform::ReadExactAt(fd, record.data(), recordSize, index * recordSize)) {
            return true;  // the end, or the partial record at it
        }
        if (!out.empty() && std::memcmp(out.data() + out.size() - recordSize, record.data(),
                                        kReceiptKeySize) >= 0) {
            continue;
        }
        out.insert(out.end(), record.begin(), record.end());
    }
}

}  // namespace

ReceiptKey MakeReceiptKey(uint32_t time, const CBigNumber128& number, std::string_view first,
                          std::string_view second) {
    ReceiptKey key{};
    key[0] = static_cast<uint8_t>(time >> 24);
    key[1] = static_cast<uint8_t>(time >> 16);
    key[2] = static_cast<uint8_t>(time >> 8);
    key[3] = static_cast<uint8_t>(time);
    uint8_t numberBytes[16];
    number.WriteBytes(numberBytes);
    Md5Context md5;
    Md5Init(md5);
    Md5Update(md5, numberBytes, sizeof numberBytes);
    for (std::string_view text : {first, second}) {
        while (!text.empty()) {
            const uint32_t part = static_cast<uint32_t>(std::min<size_t>(text.size(), 1u << 30));
            Md5Update(md5, reinterpret_cast<const uint8_t*>(text.data()), part);
            text.remove_prefix(part);
        }
    }
    Md5Update(md5, kReceiptConstant, sizeof kReceiptConstant);
    Md5Final(key.data() + 4, md5);
    return key;
}

namespace {

// The search; `useCache` false reads every first record it halves over.
ReceiptSearchResult FindRecord(int fd, size_t recordSize, const ReceiptKey& key, uint8_t* record,
                               bool useCache) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 0)
        return {ReceiptSearchStatus::kIoError, 0};
    const uint64_t length = static_cast<uint64_t>(st.st_size);
    if (length % recordSize != 0)
        return {ReceiptSearchStatus::kDamaged, 0};
    const uint64_t total = length / recordSize;
    if (total == 0)
        return {ReceiptSearchStatus::kNotFound, 0};

    // The last 500 records first; an older key's place is in the 500-record
    // chunk (counted from the start) whose first record is the last one not
    // greater than the key, found by halving over the chunks' first records.
    uint64_t first = total > kReceiptChunkRecords ? total - kReceiptChunkRecords : 0;
    size_t count = static_cast<size_t>(total - first);
    std::vector<uint8_t> chunk(count * recordSize);
    if (!ReadRecords(fd, first, count, recordSize, chunk.data())) {
        return {ReceiptSearchStatus::kIoError, 0};
    }
    if (first > 0 && CompareKey(chunk.data(), key) > 0) {
        const uint64_t lastFirst = first;
        const uint64_t chunks = (first + kReceiptChunkRecords - 1) / kReceiptChunkRecords;
        bool cached = false;              // a first record was taken from an earlier search
        uint64_t low = 0, high = chunks;  // chunks before `low` start not above the key
        while (low < high) {
            const uint64_t mid = low + (high - low) / 2;
            ReceiptKey head;
            if (!ChunkHeads().Head(fd, st, recordSize, chunks, mid, useCache, head, cached)) {
                return {ReceiptSearchStatus::kIoError, 0};
            }
            if (std::memcmp(head.data(), key.data(), kReceiptKeySize) > 0) {
                high = mid;
            } else {
                low = mid + 1;
            }
        }
        if (low == 0) {
            if (cached) {
                // The file's own first record must be above the key.
                if (!ReadRecords(fd, 0, 1, recordSize, chunk.data())) {
                    return {ReceiptSearchStatus::kIoError, 0};
                }
                if (CompareKey(chunk.data(), key) <= 0) {
                    ChunkHeads().Forget(st);
                    return FindRecord(fd, recordSize, key, record, false);
                }
            }
            return {ReceiptSearchStatus::kNotFound, 0};
        }
        first = (low - 1) * kReceiptChunkRecords;
        count = static_cast<size_t>(std::min<uint64_t>(kReceiptChunkRecords, lastFirst - first));
        // With first records from an earlier search, the chunk is read with
        // the record after it, and both must bound the key.
        const size_t next = cached && first + count < lastFirst ? 1 : 0;
        if (chunk.size() < (count + next) * recordSize)
            chunk.resize((count + next) * recordSize);
        if (!ReadRecords(fd, first, count + next, recordSize, chunk.data())) {
            return {ReceiptSearchStatus::kIoError, 0};
        }
        if (cached && (CompareKey(chunk.data(), key) > 0 ||
                       (next == 1 && CompareKey(chunk.data() + count * recordSize, key) <= 0))) {
            ChunkHeads().Forget(st);
            return FindRecord(fd, recordSize, key, record, false);
        }
    }
    // The first record of the chunk greater than the key.
    size_t low = 0, high = count;
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (CompareKey(chunk.data() + mid * recordSize, key) > 0) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    if (low > 0 && CompareKey(chunk.data() + (low - 1) * recordSize, key) == 0) {
        if (record != nullptr)
            std::memcpy(record, chunk.data() + (low - 1) * recordSize, recordSize);
        return {ReceiptSearchStatus::kFound, first + low - 1};
    }
    return {ReceiptSearchStatus::kNotFound, first + low};
}

}  // namespace

ReceiptSearchResult FindReceiptRecord(int fd, size_t recordSize, const ReceiptKey& key,
                                      uint8_t* record) {
    return FindRecord(fd, recordSize, key, record, true);
}

std::string CReceiptDatabase::PathOf(std::string_view fileName) const {
    std::string folder = m_folder;
    if (folder.empty() && (GetDataFolder(folder) != 0 || folder.empty()))
        return {};
    return folder + "/" + std::string(fileName);
}

bool CReceiptDatabase::Lookup(std::string_view fileName, size_t recordSize, const ReceiptKey& key,
                              uint8_t* record) {
    const std::string path = PathOf(fileName);
    if (path.empty())
        return false;
    UniqueFd fd = OpenDatabase(path, false);
    if (!fd)
        return false;
    const ReceiptSearchResult found = FindReceiptRecord(fd.get(), recordSize, key, record);
    if (found.status == ReceiptSearchStatus::kDamaged)
        m_damaged = true;
    return found.status == ReceiptSearchStatus::kFound;
}

int CReceiptDatabase::Store(std::string_view fileName, size_t recordSize, const uint8_t* record,
                            bool overwriteFound) {
    const std::string path = PathOf(fileName);
    if (path.empty())
        return kReceiptNoFile;
    const std::string folder = path.substr(0, path.rfind('/'));
    const int made = CreateDirectoryPath(folder);
    FileSystemStep();
    if (made != 1) {
        return kReceiptCreateFailed;
    }
    const std::span<const uint8_t> one(record, recordSize);
    UniqueFd fd = OpenDatabase(path, true);
    if (!fd) {
        if (errno != ENOENT)
            return kReceiptNoFile;
        // The first record makes the file.
        if (SaveFile(path, one, SaveMode::kNoReplace)) {
            m_damaged = false;
            return kReceiptStored;
        }
        if (errno != EEXIST)
            return kReceiptCreateFailed;
        fd = OpenDatabase(path, true);  // made meanwhile by another instance
        if (!fd)
            return kReceiptNoFile;
    }
    const ReceiptKey key = KeyOf(record);
    ReceiptSearchResult found = FindReceiptRecord(fd.get(), recordSize, key, nullptr);
    if (found.status == ReceiptSearchStatus::kDamaged) {
        // Repaired: the old bytes kept aside, the whole records in order kept.
        // The damaged file keeps its name until the repaired one replaces
        // it, so a crash at any moment leaves one or the other, and the lock
        // is held until then.
        std::vector<uint8_t> repaired;
        if (!ReadRepairedRecords(fd.get(), recordSize, repaired))
            return kReceiptCreateFailed;
        if (!KeepFileAside(path, kDamagedReceiptFolder) || !SaveFile(path, repaired)) {
            return kReceiptCreateFailed;
        }
        fd.reset();
        m_damaged = false;
        fd = OpenDatabase(path, true);
        if (!fd)
            return kReceiptNoFile;
        found = FindReceiptRecord(fd.get(), recordSize, key, nullptr);
    }
    m_damaged = false;
    switch (found.status) {
        case ReceiptSearchStatus::kFound:
            if (!overwriteFound)
                return kReceiptStored;
            return JournalledWrite(path, fd.get(), found.index * recordSize, record, recordSize)
                       ? kReceiptStored
                       : kReceiptWriteFailed;
        case ReceiptSearchStatus::kNotFound:
            break;
        default:
            return kReceiptSearchFailed;
    }
    // Insert: the record, then the tail that was at its place.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return kReceiptWriteFailed;
    const uint64_t offset = found.index * recordSize;
    const uint64_t tailLength = static_cast<uint64_t>(st.st_size) - offset;
    std::vector<uint8_t> bytes(recordSize + tailLength);
    std::memcpy(bytes.data(), record, recordSize);
    if (tailLength > 0) {
        if (!platform::ReadExactAt(fd.get(), bytes.data() + recordSize, tailLength, offset)) {
            return kReceiptWriteFailed;
        }
        const int order = std::memcmp(bytes.data() + recordSize, record, kReceiptKeySize);
        if (order == 0)
            return kReceiptStored;
        if (order < 0)
            return kReceiptWriteFailed;  // the file is out of order
    }
    return JournalledWrite(path, fd.get(), offset, bytes.data(), bytes.size())
               ? kReceiptStored
               : kReceiptWriteFailed;
}

bool CReceiptDatabase::LookupCertifiedReceipt(uint32_t time, const CBigNumber128& approvalNumber,
                                              std::string_view sender, std::string_view ownAddress,
                                              CBigNumber192* key) {
    const ReceiptKey recordKey = MakeReceiptKey(time, approvalNumber, sender, ownAddress);
    uint8_t record[kCertifiedRecordSize];
    if (!Lookup(kCertifiedReceiptFile, kCertifiedRecordSize, recordKey, record))
        return false;
    uint8_t value[24];
    for (size_t i = 0; i < sizeof value; ++i) {
        value[i] = record[kReceiptKeySize + i] ^ recordKey[i % kReceiptKeySize];
    }
    if (key != nullptr)
        key->FromBytes(value);
    std::memset(value, 0, sizeof value);
    return true;
}

int CReceiptDatabase::StoreCertifiedReceipt(uint32_t time, const CBigNumber128& approvalNumber,
                                            std::string_view sender, std::string_view ownAddress,
                                            const CBigNumber192& key) {
    const ReceiptKey recordKey = MakeReceiptKey(time, approvalNumber, sender, ownAddress);
    uint8_t record[kCertifiedRecordSize];
    std::memcpy(record, recordKey.data(), kReceiptKeySize);
    key.WriteBytes(record + kReceiptKeySize);
    for (size_t i = 0; i < 24; ++i)
        record[kReceiptKeySize + i] ^= recordKey[i % kReceiptKeySize];
    return Store(kCertifiedReceiptFile, kCertifiedRecordSize, record, true);
}

bool CReceiptDatabase::LookupReturnReceipt(uint32_t time, const CBigNumber128& bodyDigest,
                                           std::string_view sender, std::string_view ownAddress) {
    return Lookup(kReturnReceiptFile, kReturnRecordSize,
                  MakeReceiptKey(time, bodyDigest, sender, ownAddress), nullptr);
}

int CReceiptDatabase::StoreReturnReceipt(uint32_t time, const CBigNumber128& bodyDigest,
                                         std::string_view sender, std::string_view ownAddress) {
    const ReceiptKey recordKey = MakeReceiptKey(time, bodyDigest, sender, ownAddress);
    return Store(kReturnReceiptFile, kReturnRecordSize, recordKey.data(), false);
}

}  // namespace vantrel
