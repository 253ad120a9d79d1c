/*
 * Looks up withdrawn key ids in a local file and replaces that file when a longer list arrives.
 * The look-up and the count taken before an update both go through LoadList, which opens and reads
 * the file anew on each call, so nothing is cached in between. LoadList separates a missing file,
 * which reads as an empty list, from one that cannot be read, which the look-up reports as -1.
 */
#include "security/messages/RevocationList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/files/SaveFile.h"
#include "platform/FileIo.h"
#include "platform/UniqueFd.h"
#include "security/crypto/CryptoLibrary.h"

namespace vantrel {
namespace {

struct LoadedList {
    // False when the list could not be read: its path is not known, or a
    // file or folder is there that does not read as a file. A list that does
    // not exist reads as empty.
    bool readable = false;
    bool present = false;
    uint16_t declared = 0;
    std::vector<uint8_t> records;  // whole records only, at most `declared`
};

// Reads up to `size` bytes, fewer only at the end of the file; -1 on an error.
ssize_t ReadUpTo(int fd, uint8_t* data, size_t size) {
    // One ReadSome call may bring fewer bytes than asked for, so a short read is not yet the end
    // of the file; 0 is.
    size_t got = 0;
    while (got < size) {
        const ssize_t n = platform::ReadSome(fd, data + got, size - got);
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

LoadedList LoadList() {
    LoadedList list;
    const auto path = RevocationListPath();
    if (path.empty()) {
        return list;
    }
    platform::UniqueFd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) {
        // Only a missing path counts as an empty list; another open error, such as denied access,
        // leaves the list unreadable.
        list.readable = errno == ENOENT;
        return list;
    }
    struct stat st {};
    // A folder can be opened read-only too, so a successful open does not prove that a regular
    // file is there.
    if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return list;
    }
    list.present = true;
    uint8_t head[2];
    const ssize_t headRead = ReadUpTo(in.get(), head, sizeof head);
    if (headRead < 0) {
        return list;
    }
    list.readable = true;
    if (headRead < static_cast<ssize_t>(sizeof head)) {
        return list;  // cut short before its count: nothing listed, nothing counted
    }
    // Low byte first: 03 01 gives 0x0103, which is 259 records or 5180 bytes to read.
    list.declared = static_cast<uint16_t>(head[0] | (head[1] << 8));
    list.records.resize(size_t{list.declared} * kRevocationRecordSize);
    const ssize_t got = ReadUpTo(in.get(), list.records.data(), list.records.size());
    if (got < 0) {
        list.readable = false;
        list.records.clear();
        return list;
    }
    // A partial record at the end is dropped: with 3 records declared and 47 bytes read, 40 bytes
    // remain, which is two records.
    list.records.resize(static_cast<size_t>(got) -
                        static_cast<size_t>(got) % kRevocationRecordSize);
    return list;
}

}  // namespace

int ReadRevocationList(const uint8_t keyId[16], uint32_t* time, uint16_t* count) {
    if (count != nullptr) {
        *count = 0;
    }
    const LoadedList list = LoadList();
    if (!list.readable) {
        return -1;
    }
    if (count != nullptr && list.records.size() == size_t{list.declared} * kRevocationRecordSize &&
        list.present) {
        *count = list.declared;
    }
    for (size_t at = 0; at < list.records.size(); at += kRevocationRecordSize) {
        const uint8_t* record = list.records.data() + at;
        // The first record with this id decides, even if a later one repeats it. Unlike the count,
        // its time is stored high byte first, so 00 00 01 00 is 256.
        if (std::memcmp(record, keyId, 16) == 0) {
            if (time != nullptr) {
                *time = (static_cast<uint32_t>(record[16]) << 24) |
                        (static_cast<uint32_t>(record[17]) << 16) |
                        (static_cast<uint32_t>(record[18]) << 8) | record[19];
            }
            return 1;
        }
    }
    return 0;
}

size_t HeldRevocationRecords() {
    return LoadList().records.size() / kRevocationRecordSize;
}

Result UpdateRevocationList(std::span<const uint8_t> records) {
    // The upper limit is there because the file stores the count in two bytes.
    if (records.size() % kRevocationRecordSize != 0 ||
        records.size() / kRevocationRecordSize > 0xFFFF) {
        return ERROR_INVALID_PARAMETER;
    }
    const size_t offered = records.size() / kRevocationRecordSize;
    // The whole records present are compared, not the declared count: a file that declares 5 but
    // holds 3 is replaced by a list of 4.
    if (offered <= HeldRevocationRecords()) {
        return S_OK;
    }
    const auto path = RevocationListPath();
    if (path.empty()) {
        return E_FAIL;
    }
    std::vector<uint8_t> bytes(2 + records.size());
    bytes[0] = static_cast<uint8_t>(offered & 0xFF);
    bytes[1] = static_cast<uint8_t>(offered >> 8);
    std::memcpy(bytes.data() + 2, records.data(), records.size());

    if (!SaveFile(path, bytes)) {
        return E_FAIL;
    }
    return S_OK;
}

}  // namespace vantrel
