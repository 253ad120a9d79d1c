/*
 * Builds a receipt request, signs it and seals it to the service's key, returning empty bytes as
 * soon as a step fails. The element is written twice: first to obtain the bytes to sign, then with
 * the signature in place, and that second form is sealed.
 */
#include "tests/support/ReceiptRequests.h"

#include <span>

#include "security/envelope/BufferEnvelope.h"
#include "security/exchange/KeyLookupTransaction.h"
#include "security/keystore/KeyStore.h"
#include "security/messages/MessageElement.h"
#include "security/messages/PublicKeyRecordElement.h"
#include "security/messages/ReceiptRequestElement.h"

namespace vantrel::test {

std::vector<uint8_t> SealedReceiptRequest(const CBigNumber192& messageKey,
                                          const std::string& sender, const std::string& recipient,
                                          const CBigNumber128& contentHash, uint32_t sendTime,
                                          const CPublicKeyInfo& serviceKey,
                                          const std::string& signer) {
    CReceiptRequestElement request;
    request.SetMessageKey(messageKey);
    request.SetSenderAddress(sender.c_str());
    request.SetRecipientAddress(recipient.c_str());
    request.SetSubject("Contract");
    request.SetSendTime(sendTime);
    request.SetContentHash(contentHash);
    request.SetOptionWord(0x32);
    // Follows the send time: 1000 gives 11000.
    request.SetExpiryTime(sendTime + 10000);
    CPublicKeyRecordElement key;
    CPublicKeyInfo senderKey;
    if (LoadPublicKey(sender, senderKey) != S_OK)
        return {};
    // The enclosed key is the sender's even when another signer is named, so the signature then
    // does not come from this key.
    key.SetKey(senderKey);
    request.SetSenderKey(&key);
    std::vector<uint8_t> bytes;
    if (request.BuildChildren() != S_OK || WriteElement(request, bytes) != S_OK)
        return {};
    // Signed without its signature field (the last 132 bytes).
    CBigNumber1024 signature;
    // Of 500 written bytes, for example, the first 368 are signed.
    if (SignWithAddressKey(signer.empty() ? sender : signer,
                           std::span(bytes).first(bytes.size() - 132), signature) != S_OK) {
        return {};
    }
    request.SetSignature(signature);
    // The children were built before the signature was set, so they are built again.
    if (request.BuildChildren() != S_OK || WriteElement(request, bytes) != S_OK)
        return {};
    uint32_t size = 0;
    // Called without an output buffer to learn the size; here "too small" is the expected result
    // and anything else a failure.
    if (SealBufferToKey(bytes.data(), static_cast<uint32_t>(bytes.size()), 10240, 0x101, nullptr,
                        &size, &serviceKey, 0) != E_BUFFER_TOO_SMALL) {
        return {};
    }
    std::vector<uint8_t> sealed(size);
    if (SealBufferToKey(bytes.data(), static_cast<uint32_t>(bytes.size()), 10240, 0x101,
                        sealed.data(), &size, &serviceKey, 0) != S_OK) {
        return {};
    }
    sealed.resize(size);
    return sealed;
}

}  // namespace vantrel::test
