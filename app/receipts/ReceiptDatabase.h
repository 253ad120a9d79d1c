// The receipt databases: what was done for the receipts a received message
// asked for, so that opening the same message again neither mails a second
// return receipt nor asks the certified-mail service again.
//
// Two files in the data folder, flat arrays of fixed-size records without a
// header, sorted ascending by their 20-byte key (unsigned bytes):
//
//   "CertifiedReceipt.qdb"  44 bytes: key (20) + the released message key
//                           (24 bytes, byte form), byte i XORed with key
//                           byte i mod 20
//   "ReturnReceipt.qdb"     20 bytes: key (20)
//
// Key for (time T, number N, addresses A and B):
//   bytes 0-3   T, u32 big-endian
//   bytes 4-19  MD5 of N's 16 bytes (byte form), the UTF-8 bytes of A and of
//               B (no terminators) and kReceiptConstant
//
// The masking keeps the released keys out of plain sight only; the files are
// private to the user (0600). A new file is written whole to a temporary
// file, synced and renamed into place. A change to an existing file (the
// inserted record and the tail after it, or one overwritten record) is first
// written, synced, to a journal beside it ("<file>.jnl", with a digest of
// its contents), then into the file, which is synced before the journal is
// removed; a journal found on opening is replayed when whole and dropped
// otherwise, so a crash leaves either the old or the new file. The journal:
//   "VRCJNL01" | offset u64 | length L u64 | L bytes | MD5 of all before it
// (integers big-endian). A file whose
// length is not a whole number of records is damaged: a store keeps a copy
// of it in the side folder "damaged" beside it and replaces it (through a
// temporary file, renamed over it) with every whole record that is in order,
// then stores as usual.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "security/crypto/BigNumber.h"

namespace vantrel {

inline constexpr char kCertifiedReceiptFile[] = "CertifiedReceipt.qdb";
inline constexpr char kReturnReceiptFile[] = "ReturnReceipt.qdb";
inline constexpr size_t kReceiptKeySize = 20;
inline constexpr size_t kCertifiedRecordSize = 44;
inline constexpr size_t kReturnRecordSize = 20;
// Records read at a time by a search, from the end of the file backwards.
inline constexpr size_t kReceiptChunkRecords = 500;
// The side folder that keeps a damaged file's old bytes.
inline constexpr char kDamagedReceiptFolder[] = "damaged";

// The program's receipt constant: ends the digest input of every key. It
// must never change while receipt databases are kept.
inline constexpr uint8_t kReceiptConstant[16] = {0x51, 0x45, 0x4C, 0x2D, 0x52, 0x43, 0x50, 0x54,
                                                 0x9E, 0x37, 0x79, 0xB9, 0x7F, 0x4A, 0x7C, 0x15};

using ReceiptKey = std::array<uint8_t, kReceiptKeySize>;

// The record key for (time, number, first address, second address). The
// addresses are hashed whole, however long.
ReceiptKey MakeReceiptKey(uint32_t time, const CBigNumber128& number, std::string_view first,
                          std::string_view second);

// What a search found.
enum class ReceiptSearchStatus {
    kFound,     // the record is at `index` (and copied out)
    kNotFound,  // a record with the key belongs at `index`
    kDamaged,   // the length is not a whole number of records
    kIoError,   // the file could not be measured or read
};

struct ReceiptSearchResult {
    ReceiptSearchStatus status = ReceiptSearchStatus::kIoError;
    uint64_t index = 0;  // in records
};

// Searches the sorted file open on `fd` for `key` (the first 20 bytes of a
// record of `recordSize` bytes). The last 500 records are read first, as
// new receipts usually carry the latest times; an older key is found by
// halving over the records before them, then its 500 records are read.
// The first records the halving reads are kept for later searches while the
// file's length and times stay the same, and checked against the chunk read.
// `record` (recordSize bytes) receives the record found; may be null.
ReceiptSearchResult FindReceiptRecord(int fd, size_t recordSize, const ReceiptKey& key,
                                      uint8_t* record);

// Results of the stores.
inline constexpr int kReceiptStored = 0;
inline constexpr int kReceiptNoFile = -1;        // no data folder, or the file does not open
inline constexpr int kReceiptSearchFailed = -2;  // the search failed; nothing written
inline constexpr int kReceiptCreateFailed = -3;  // the file (or its repair) cannot be written
inline constexpr int kReceiptWriteFailed = -4;   // the insert or overwrite failed, or the
                                                 // file is out of order

// The accessor for either file, in the data folder (or a folder given).
class CReceiptDatabase {
public:
    CReceiptDatabase() = default;
    // Files in `folder` instead of the data folder.
    explicit CReceiptDatabase(std::string folder) : m_folder(std::move(folder)) {}

    // Set by a look-up or store that meets a damaged file.
    bool IsDamaged() const { return m_damaged; }
    void ClearDamaged() { m_damaged = false; }

    // True and the stored key when the receipt is recorded. A missing or
    // damaged file, or any failure, is false.
    bool LookupCertifiedReceipt(uint32_t time, const CBigNumber128& approvalNumber,
                                std::string_view sender, std::string_view ownAddress,
                                CBigNumber192* key);
    // Records the receipt with its key (a recorded one is overwritten).
    int StoreCertifiedReceipt(uint32_t time, const CBigNumber128& approvalNumber,
                              std::string_view sender, std::string_view ownAddress,
                              const CBigNumber192& key);

    bool LookupReturnReceipt(uint32_t time, const CBigNumber128& bodyDigest,
                             std::string_view sender, std::string_view ownAddress);
    // Records the receipt (a recorded one stays as it is).
    int StoreReturnReceipt(uint32_t time, const CBigNumber128& bodyDigest, std::string_view sender,
                           std::string_view ownAddress);

    // The path of a database file; empty without a data folder.
    std::string PathOf(std::string_view fileName) const;

    // The record-level operations under the stores and look-ups.
    bool Lookup(std::string_view fileName, size_t recordSize, const ReceiptKey& key,
                uint8_t* record);
    int Store(std::string_view fileName, size_t recordSize, const uint8_t* record,
              bool overwriteFound);

private:
    std::string m_folder;
    bool m_damaged = false;
};

}  // namespace vantrel
