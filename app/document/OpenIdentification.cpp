/*
 * Classifies a received file and opens it with the addressee's key. Identify stores the path,
 * address, type and result that the later calls rely on, so OpenWithOwnKey needs Identify or
 * SetIdentified before it. The free functions turn results into a receipt type or a message box,
 * and ReceiptTypeForResult also decides which identification results need no box.
 */
#include "app/document/OpenIdentification.h"

#include <sys/stat.h>

#include "app/message/MessageKinds.h"
#include "foundation/StringIds.h"
#include "foundation/files/TempFiles.h"
#include "security/keystore/KeyStore.h"

namespace vantrel {

namespace {

constexpr NoticeIds kUnreadable{kStrUnreadableFileCaption, kStrUnreadableFileText};
constexpr NoticeIds kNotOurs{kStrNotAVantrelFileCaption, kStrNotAVantrelFileText};
constexpr NoticeIds kNotOnMachine{kStrSignatureNotHereCaption, kStrSignatureNotHereText};
constexpr NoticeIds kBeta{kStrUnreadableFileCaption, kStrBetaReleaseText};
constexpr NoticeIds kWrongPhrase{kStrOrvekErrorCaption, kStrWrongPhraseText};
constexpr NoticeIds kCodeNotFound{kStrIncorrectCodeCaption, kStrSignatureCodeNotFoundText};
constexpr NoticeIds kNotActivated{kStrSignatureNotActivatedCaption, kStrSignatureNotActivatedText};

}  // namespace

int ReceiptTypeForResult(Result identification) {
    switch (identification) {
        case 0:
            return kArrivedPlain;
        case I_SECUREFILE_RETURN_RECEIPT:
            return kArrivedReturnReceiptAsked;
        case I_SECUREFILE_CERTIFIED:
            return kArrivedCertified;
        case I_SECUREFILE_KIND3:
            return kArrivedReturnReceipt;
        case I_SECUREFILE_KIND4:
            return kArrivedCertifiedReceipt;
        case I_SECUREFILE_KIND5:
            return kArrivedCertifiedCopy;
        default:
            // The sentinel lies below the real types, so callers test the sign: Identify uses < 0
            // and IdentificationNotice uses >= 0.
            return -1;
    }
}

std::optional<NoticeIds> IdentificationNotice(Result identification) {
    // Usable files get no box, and neither does a newer-version file, whose result the caller has
    // to handle itself.
    if (ReceiptTypeForResult(identification) >= 0 || identification == I_SECUREFILE_NEWER) {
        return std::nullopt;
    }
    switch (identification) {
        case I_SECUREFILE_BETA:
            return kBeta;
        case E_KEY_NOT_OURS:
            return kNotOurs;
        case E_KEY_NOT_ON_MACHINE:
            return kNotOnMachine;
        default:
            return kUnreadable;
    }
}

std::optional<NoticeIds> PassPhraseNotice(Result open) {
    switch (open) {
        case 0:
            return std::nullopt;
        case E_SIG_VERIFY_FAILED:
            return kWrongPhrase;
        case E_KEY_NOT_OURS:
            return kNotOurs;
        case E_KEY_ID_MISMATCH:
        // Both results lead to the same box, so the user cannot tell a key id mismatch from a bad
        // digest.
        case E_FILE_DIGEST_BAD:
            return kCodeNotFound;
        case E_KEY_NOT_ON_MACHINE:
            return kNotOnMachine;
        case E_KEY_NOT_ACTIVATED:
            return kNotActivated;
        // A failure the user is not told of would leave the step looking as if
        // nothing happened: every other failure says the file cannot be read.
        default:
            return kUnreadable;
    }
}

Result COpenIdentification::Identify(const std::string& path) {
    // The earlier file's values are cleared first, so a failed identification cannot leave the
    // previous address or type behind.
    m_path = path;
    m_address.clear();
    m_receiptType = kArrivedPlain;
    m_fileVersion = 0;
    if (path.empty()) {
        return m_result = E_KEY_READ;
    }
    // Goes in as the newest version accepted and is read back as the file's version. 258 is 1 *
    // 256 + 2, that is 1.2.
    int16_t version = kNewestReadableVersion;
    int16_t second = 0;
    m_result = IdentifySecureFile(path, &m_address, &version, &second, nullptr, nullptr, false);
    m_fileVersion = version;
    const int type = ReceiptTypeForResult(m_result);
    // A refused file also reports the plain type, so callers must look at IdentifyResult() before
    // they trust ReceiptType().
    m_receiptType = type < 0 ? kArrivedPlain : type;
    return m_result;
}

Result COpenIdentification::OpenWithOwnKey(std::string* decrypted) const {
    decrypted->clear();
    std::string temp;
    Result result = MakeTempFileName(temp);
    if (result != 0) {
        return result;
    }
    result = OpenSealedFileWithOwnKey(m_path, temp);
    // A file whose mode cannot be restricted to its owner counts as a failed opening and goes to
    // the clean-up below, although decryption worked.
    if (result == 0 && ::chmod(temp.c_str(), 0600) != 0) {
        result = E_DECRYPT_WRITE;
    }
    if (result != 0) {
        struct stat st {};
        // The opening may have failed before it created the file, so the wipe runs if something
        // exists at that path.
        if (::lstat(temp.c_str(), &st) == 0) {
            WipeFile(temp);
        }
        return result;
    }
    *decrypted = temp;
    return 0;
}

}  // namespace vantrel
