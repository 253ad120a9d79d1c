/*
 * Keeps a server, its port and a sealed user name and password in the registry. Writing takes the
 * credentials through BuildCredentialsRecord, the transport key and base64 to one text value;
 * reading undoes these steps in reverse and ends in ParseCredentialsRecord. Builder and parser
 * share one record layout, so a change to either needs the same change in the other. GetSettings
 * and SetSettings handle the credentials first and go on to server and port once that has
 * succeeded.
 */
#include "security/transport/ProxySettings.h"

#include <sys/random.h>

#include <cstdio>
#include <vector>

#include "security/codec/Base64Codec.h"
#include "security/keystore/PassPhraseKey.h"
#include "security/keystore/TransportKey.h"

namespace vantrel {
namespace {

constexpr size_t kFillerBytes = 8;
constexpr size_t kLengthDigits = 3;
// The most an unsealed record may hold.
constexpr uint32_t kMaxRecordBytes = 4000;

// A three-character length, right-aligned and padded with blanks.
bool ReadLength(std::string_view record, size_t& at, size_t& length) {
    // `at` must not be past the record's end: the subtraction is unsigned and would wrap to a huge
    // value.
    if (record.size() - at < kLengthDigits)
        return false;
    std::string_view field = record.substr(at, kLengthDigits);
    at += kLengthDigits;
    size_t value = 0;
    bool digits = false;
    for (char c : field) {
        // Blanks are padding up to the first digit: "  7" gives 7 and " 42" gives 42, while "4 2"
        // and a field of three blanks fail.
        if (c == ' ' && !digits)
            continue;
        if (c < '0' || c > '9')
            return false;
        digits = true;
        value = value * 10 + static_cast<size_t>(c - '0');
    }
    if (!digits)
        return false;
    length = value;
    return true;
}

// Reads one length and the text of that many bytes behind it, and leaves `at` on the next field. A
// length that runs past the record's end fails before `out` is touched.
bool ReadText(std::string_view record, size_t& at, std::string& out) {
    size_t length = 0;
    if (!ReadLength(record, at, length) || record.size() - at < length)
        return false;
    out.assign(record.substr(at, length));
    at += length;
    return true;
}

}  // namespace

// Lengths count bytes, not characters. For "ann" and "secret" the filler is followed by "  3ann
// 6secret", 23 bytes in all. "%3d" pads but does not cut, so the three-digit fields rely on the
// limit that WriteCredentials checks first.
std::string BuildCredentialsRecord(std::string_view user, std::string_view password) {
    std::string record(kFillerBytes, '\0');
    size_t filled = 0;
    while (filled < kFillerBytes) {
        // getrandom may deliver fewer bytes than asked for, so the loop continues behind those
        // already filled.
        ssize_t n = ::getrandom(record.data() + filled, kFillerBytes - filled, 0);
        if (n <= 0)
            break;  // the filler carries no meaning; zeros will do
        filled += static_cast<size_t>(n);
    }
    char length[8];
    std::snprintf(length, sizeof length, "%3d", static_cast<int>(user.size()));
    record += length;
    record += user;
    std::snprintf(length, sizeof length, "%3d", static_cast<int>(password.size()));
    record += length;
    record += password;
    return record;
}

bool ParseCredentialsRecord(std::string_view record, std::string& user, std::string& password) {
    user.clear();
    password.clear();
    if (record.size() < kFillerBytes)
        return false;
    size_t at = kFillerBytes;
    // Parsed into locals first, so a damaged password field does not leave a user name in the
    // output.
    std::string u, p;
    if (!ReadText(record, at, u) || !ReadText(record, at, p))
        return false;
    user = std::move(u);
    password = std::move(p);
    return true;
}

CServerSettings::CServerSettings(RegistryRoot root, std::string_view name)
    : keyPath_("Software\\Orvek\\" + std::string(name)), root_(root) {}

CServerSettings::~CServerSettings() {
    WipeMemory(password_.data(), password_.size());
}

bool CServerSettings::GetSettings(std::string* server, int* port, std::string* user,
                                  std::string* password) const {
    // Set before the other pointers are checked, so the caller gets port 0 even when one of them
    // is null.
    if (port != nullptr)
        *port = 0;
    if (server == nullptr || port == nullptr || user == nullptr || password == nullptr) {
        return false;
    }
    if (!ReadCredentials(user, password))
        return false;
    // Goes straight into the caller's string. When the port read below fails, the server stays
    // filled, and CRawHttpClient's constructor still uses it, with port 80.
    if (!registry_.ReadString(root_, keyPath_, kServerValue, *server))
        return false;
    uint32_t value = 0;
    if (!registry_.ReadDword(root_, keyPath_, kPortValue, value))
        return false;
    *port = static_cast<int>(value);
    return true;
}

bool CServerSettings::SetSettings(const std::string* server, int port, const std::string* user,
                                  const std::string* password) {
    if (server == nullptr)
        return false;
    if (!WriteCredentials(user, password))
        return false;
    if (!registry_.WriteString(root_, keyPath_, kServerValue, *server))
        return false;
    return registry_.WriteDword(root_, keyPath_, kPortValue, static_cast<uint32_t>(port));
}

bool CServerSettings::ReadCredentials(std::string* user, std::string* password) const {
    if (user == nullptr || password == nullptr)
        return false;
    user->clear();
    password->clear();
    std::string text;
    if (!registry_.ReadString(root_, keyPath_, kCredentialsValue, text))
        return false;
    std::vector<uint8_t> sealed;
    CBase64Codec codec;
    if (codec.Decode(text.data(), static_cast<int>(text.size()), sealed) != 0)
        return false;
    std::vector<uint8_t> plain(kMaxRecordBytes);
    uint32_t plainLength = kMaxRecordBytes;
    // plainLength goes in as the room in `plain` and is then taken as the size of the record. A
    // failed call skips the parse, so both outputs stay empty as cleared above.
    Result r = DecryptWithTransportKey(sealed.data(), static_cast<uint32_t>(sealed.size()),
                                       plain.data(), plainLength);
    bool ok =
        r == 0 && ParseCredentialsRecord(
                      std::string_view(reinterpret_cast<const char*>(plain.data()), plainLength),
                      *user, *password);
    WipeMemory(plain.data(), plain.size());
    return ok;
}

bool CServerSettings::WriteCredentials(const std::string* user, const std::string* password) {
    if (user == nullptr || password == nullptr)
        return false;
    // This limit also keeps the record readable: with at most 249 bytes together, each length fits
    // three digits and the record is at most 8 + 3 + 3 + 249 = 263 bytes, far below
    // kMaxRecordBytes.
    if (user->size() + password->size() >= kMaxCredentialsLength)
        return false;
    user_ = *user;
    password_ = *password;
    std::string record = BuildCredentialsRecord(*user, *password);
    uint32_t sealedLength = 0;
    // The first call has no output buffer and is there to learn the sealed size, so "too small" is
    // the one result that lets the method go on.
    if (EncryptWithTransportKey(nullptr, static_cast<uint32_t>(record.size()), nullptr,
                                sealedLength) != E_BUFFER_TOO_SMALL) {
        WipeMemory(record.data(), record.size());
        return false;
    }
    std::vector<uint8_t> sealed(sealedLength);
    Result r =
        EncryptWithTransportKey(reinterpret_cast<const uint8_t*>(record.data()),
                                static_cast<uint32_t>(record.size()), sealed.data(), sealedLength);
    // Wiped before the result is looked at, so success and failure are both covered.
    WipeMemory(record.data(), record.size());
    if (r != 0)
        return false;
    std::string text;
    CBase64Codec codec;
    if (codec.EncodeBlock(sealed.data(), static_cast<int>(sealedLength), text) != 0)
        return false;
    return registry_.WriteString(root_, keyPath_, kCredentialsValue, text);
}

CProxySettings::CProxySettings() : CServerSettings(RegistryRoot::CurrentUser, kProxySettingsName) {}

}  // namespace vantrel
