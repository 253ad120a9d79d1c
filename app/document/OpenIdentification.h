// The logic of the open wizard without its windows: what a received file is
// (its identification result and receipt type), which box answers a result,
// and the opening of the file with the addressee's own key into a private
// temporary file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/ResultCodes.h"

namespace vantrel {

// The newest secure-file version this program reads (1.2).
inline constexpr int16_t kNewestReadableVersion = 258;

// A message box by its string ids.
struct NoticeIds {
    uint32_t caption = 0;
    uint32_t text = 0;
    bool operator==(const NoticeIds&) const = default;
};

// The receipt type of an identification result, or -1 for a result that
// ends the wizard.
int ReceiptTypeForResult(Result identification);

// The box that refuses a file by its identification result (beta files,
// files not ours, no signature on this machine, anything else unreadable).
// Results that have a receipt type and I_SECUREFILE_NEWER have none.
std::optional<NoticeIds> IdentificationNotice(Result identification);

// The box that answers a failed opening with the pass phrase; none for 0.
std::optional<NoticeIds> PassPhraseNotice(Result open);

class COpenIdentification {
public:
    // Identifies `path` (the newest version known: kNewestReadableVersion; old
    // kinds refused). An empty path is E_KEY_READ. Fills Address(),
    // ReceiptType() and FileVersion().
    Result Identify(const std::string& path);

    // Opens the identified file with the private key of its addressee (the
    // pass phrase from the prompt or the cache) into a new 0600 file of the
    // private temporary folder, recorded for wiping. 0 and the file in
    // *decrypted; on failure nothing of the plaintext is left.
    Result OpenWithOwnKey(std::string* decrypted) const;

    // The type handed to the document: a return receipt the user declined
    // to send opens as a plain message.
    int AnsweredType(bool sendReceipt) const {
        return m_receiptType == 1 && !sendReceipt ? 0 : m_receiptType;
    }

    // Takes a file as identified elsewhere (a window showing a known file).
    void SetIdentified(const std::string& path, const std::string& address, int receiptType) {
        m_path = path;
        m_address = address;
        m_receiptType = receiptType;
        m_result = 0;
    }

    const std::string& Path() const { return m_path; }
    const std::string& Address() const { return m_address; }
    int ReceiptType() const { return m_receiptType; }
    Result IdentifyResult() const { return m_result; }
    // The version the file header carries (the one found newer for
    // I_SECUREFILE_NEWER).
    int16_t FileVersion() const { return m_fileVersion; }

private:
    std::string m_path;
    std::string m_address;
    int m_receiptType = 0;
    Result m_result = E_KEY_READ;
    int16_t m_fileVersion = 0;
};

}  // namespace vantrel
