/*
 * Builds and parses two small binary files kept per address: one holds a text, the other a server
 * name with a port and a mode. Each writer assembles the whole file in memory and hands it to
 * SaveFile in one call. The readers load the file, test its magic and check the stored length
 * against the bytes present before they copy any text. Field order and length rules must change in
 * a writer and its reader together.
 */
#include "security/keystore/AddressFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "security/crypto/ByteOrder.h"
#include "security/keystore/KeyFileFormat.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/SafeFile.h"

namespace vantrel {
namespace {

constexpr size_t kMaxAddressFileSize = 16u << 20;

// Cuts at the first NUL within length, so a stored length may count the NUL without it ending up
// in the string. With no NUL the whole length is taken.
std::string TextUpToNul(const uint8_t* data, size_t length) {
    const void* nul = memchr(data, 0, length);
    if (nul != nullptr) {
        length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - data);
    }
    return std::string(reinterpret_cast<const char*>(data), length);
}

// Does no size check of its own: the caller must first make sure that bytes holds at least N
// bytes.
template <size_t N>
bool HasMagic(const std::vector<uint8_t>& bytes, const std::array<uint8_t, N>& magic) {
    return std::equal(magic.begin(), magic.end(), bytes.begin());
}

}  // namespace

Result ReadEmailIdFile(std::string_view address, std::string& text) {
    std::vector<uint8_t> bytes;
    if (!ReadSmallFile(KeyPathOfAddress(address) + kEmailIdExtension, bytes, kMaxAddressFileSize)) {
        // A missing file is the normal case of an address without an ID text, so it is told apart
        // from a failed read by errno.
        return errno == ENOENT ? 0 : E_KEY_READ;
    }
    // The magic is told before the length: a foreign file is not ours even
    // when it is too short to hold a length.
    if (bytes.size() < kEmailIdMagic.size()) {
        return E_KEY_READ;
    }
    if (!HasMagic(bytes, kEmailIdMagic)) {
        return E_KEY_NOT_OURS;
    }
    if (bytes.size() < kEmailIdMagic.size() + 4) {
        return E_KEY_READ;
    }
    uint32_t length = LoadUint32BE(bytes.data() + kEmailIdMagic.size());
    // Cannot wrap, since the test above guarantees the 12 bytes of magic and length. A 20-byte
    // file leaves room 8: length 8 passes, 9 fails.
    size_t room = bytes.size() - kEmailIdMagic.size() - 4;
    if (length == 0 || length > room) {
        return E_SIG_VERIFY_FAILED;
    }
    text = TextUpToNul(bytes.data() + kEmailIdMagic.size() + 4, length);
    return 0;
}

Result WriteEmailIdFile(std::string_view address, std::string_view text) {
    if (!KeyStoreFolderKnown()) {
        return E_KEY_WRITE;
    }
    // The stored length counts the NUL, so size + 1 must still fit in 32 bits.
    if (text.size() >= 0xFFFFFFFFu) {
        return E_KEY_WRITE;
    }
    std::vector<uint8_t> bytes(kEmailIdMagic.begin(), kEmailIdMagic.end());
    uint8_t length[4];
    StoreUint32BE(static_cast<uint32_t>(text.size() + 1), length);
    bytes.insert(bytes.end(), length, length + 4);
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return SaveFile(KeyPathOfAddress(address) + kEmailIdExtension, bytes) ? 0 : E_KEY_WRITE;
}

Result WriteSmtpSetupFile(std::string_view address, std::string_view server, uint16_t port,
                          uint32_t mode) {
    if (!KeyStoreFolderKnown()) {
        return E_KEY_WRITE;
    }
    // Size + 1 must fit in 16 bits, which makes 65534 bytes the longest server name.
    if (server.size() >= 0xFFFF) {
        return E_KEY_WRITE;
    }
    std::vector<uint8_t> bytes(kSmtpSetupMagic.begin(), kSmtpSetupMagic.end());
    uint8_t field[4];
    StoreUint16BE(static_cast<uint16_t>(server.size() + 1), field);
    bytes.insert(bytes.end(), field, field + 2);
    bytes.insert(bytes.end(), server.begin(), server.end());
    bytes.push_back(0);
    StoreUint16BE(port, field);
    bytes.insert(bytes.end(), field, field + 2);
    StoreUint32BE(mode, field);
    bytes.insert(bytes.end(), field, field + 4);
    return SaveFile(KeyPathOfAddress(address) + kSmtpSetupExtension, bytes) ? 0 : E_KEY_WRITE;
}

Result ReadSmtpSetupFile(std::string_view address, std::string& server, uint16_t& port,
                         uint32_t& mode) {
    server.clear();
    port = 0;
    mode = 0;
    std::vector<uint8_t> bytes;
    if (!ReadSmallFile(KeyPathOfAddress(address) + kSmtpSetupExtension, bytes,
                       kMaxAddressFileSize)) {
        return E_KEY_READ;
    }
    const size_t head = kSmtpSetupMagic.size() + 2;
    if (bytes.size() < head || !HasMagic(bytes, kSmtpSetupMagic)) {
        return E_KEY_READ;
    }
    uint16_t length = LoadUint16BE(bytes.data() + kSmtpSetupMagic.size());
    // The 6 bytes are the port (2) and the mode (4) after the name. For "mx.test" the length is 8,
    // so 14 bytes must follow the 10-byte head, with the port at offset 18 and the mode at 20.
    if (bytes.size() - head < static_cast<size_t>(length) + 6) {
        return E_KEY_READ;
    }
    server = TextUpToNul(bytes.data() + head, length);
    // Found through the stored length, not the size of server, which may be shorter after the cut
    // at a NUL.
    port = LoadUint16BE(bytes.data() + head + length);
    mode = LoadUint32BE(bytes.data() + head + length + 2);
    return 0;
}

}  // namespace vantrel
