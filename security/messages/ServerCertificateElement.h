// Element 10000: the signature server's certificate. It carries the server's
// signing keys (the first one signs send authorisations), a validity period,
// a revocation list, and four signatures by the four root keys over the
// element's signed bytes.
//
// Signed bytes: the element's tag, length and content without its last 528
// bytes, which must be the four root signature leaves 10005-10008 in order.
// The reader keeps them as received; a certificate whose content does not end
// in the four signatures, or whose signed part is longer than 32,767 bytes,
// has no signed bytes and never verifies.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "security/crypto/BigNumber.h"
#include "security/crypto/KeyInfo.h"
#include "security/messages/MessageElement.h"
#include "security/messages/PublicKeyRecordElement.h"

namespace vantrel {

inline constexpr size_t kCertificateKeySlots = 4;
inline constexpr size_t kRootSignatureBytes = 4 * (4 + 128);
inline constexpr size_t kMaxKeptElementBytes = 32767;

class CServerCertificateElement : public CMessageElement {
public:
    CServerCertificateElement();

    // 0 when all four root signatures verify over the signed bytes, the
    // signed bytes begin with `expectedTag`, the first key is not the refused
    // one and is not withdrawn at `time` (a revocation list that exists but
    // cannot be read, or whose path is not known, refuses); else the first failure:
    // E_SIG_VERIFY_FAILED or a signature-check code, E_SERVICE_CERTIFICATE.
    // A verified certificate that carries more revocation records than the
    // local list replaces that list.
    Result Verify(uint16_t expectedTag, uint32_t time);

    // Key records in order (at most four); null outside them.
    const CPublicKeyRecordElement* GetKeyRecord(int index) const;
    int GetKeyCount() const { return static_cast<int>(m_keys.size()); }
    // The first key, or an empty one.
    CPublicKeyInfo GetFirstKey() const;
    // Replaces the key records (the first four are kept).
    void SetKeys(const std::vector<CPublicKeyInfo>& keys);

    uint32_t validFrom = 0;
    uint16_t validFromMilliseconds = 0;
    uint32_t validTo = 0;
    uint16_t validToMilliseconds = 0;
    uint16_t storedValue = 0;
    // N x 20 bytes in the revocation file's record format, when one is held.
    std::optional<std::vector<uint8_t>> revocations;
    std::array<CBigNumber1024, 4> rootSignatures;

    const std::vector<uint8_t>& GetSignedBytes() const { return m_signedBytes; }

    std::unique_ptr<CElementField> Clone() const override;
    // Children: 10001, the key records, 10003, 10004, 10009, 10010 (when a
    // list is held), then the root signatures 10005-10008, so that the
    // signatures are the last 528 bytes.
    Result BuildChildren() override;

protected:
    Result ReadBody(ReadCursor& in) override;
    Result ReadField(const FieldValue& value) override;
    std::unique_ptr<CMessageElement> CreateChild(uint16_t tag) override;
    Result TakeChild(std::unique_ptr<CMessageElement> child) override;

private:
    std::vector<CPublicKeyRecordElement> m_keys;
    std::vector<uint8_t> m_signedBytes;
};

}  // namespace vantrel
