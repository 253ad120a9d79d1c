/*
 * Runs one key look-up and guards access to its reply. The setters store the inputs, so they must
 * be called before Execute, which builds a fresh request from them, signs it unless it is a plain
 * look-up, sends it and checks which recipients were answered. The reply's signature and keys are
 * checked later, on the first call of IsResponseValid, and the verdict is kept in m_verified until
 * the next Execute. IsSenderAuthorized, IsSenderApproved and FindRecipientKey all pass through
 * that check first. The address list and content hash are read again then, so they must not change
 * between sending and checking.
 */
#include "security/exchange/KeyLookupTransaction.h"

#include "security/crypto/RabinWilliams.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/KeyStore.h"

namespace vantrel {
namespace {}  // namespace

Result SignWithAddressKey(std::string_view address, std::span<const uint8_t> bytes,
                          CBigNumber1024& signature) {
    CPrivateKeyInfo key;
    CBigNumber128 keyId;
    // The loader also hands back the key's id, which signing does not need.
    Result r = LoadOwnPrivateKey(KeyPathOfAddress(address) + ".qky", key, keyId);
    if (r != S_OK) {
        return r;
    }
    return SignBufferWithKey(&key, bytes.data(), static_cast<uint32_t>(bytes.size()), &signature);
}

CKeyLookupTransaction::CKeyLookupTransaction()
    : CServiceTransaction(kServiceModeTransport, kSignatureServer) {
    m_request = std::make_unique<CKeyLookupRequest>();
    m_response = std::make_unique<CKeyLookupResponse>();
}

const CKeyLookupRequest& CKeyLookupTransaction::Request() const {
    return static_cast<const CKeyLookupRequest&>(*m_request);
}

CKeyLookupResponse& CKeyLookupTransaction::Response() {
    return static_cast<CKeyLookupResponse&>(*m_response);
}

size_t CKeyLookupTransaction::SetAddresses(const std::vector<std::string>& addresses) {
    // The cut to 50 keeps Execute within the limit of AddAddressHash. Given 60 addresses, the last
    // 10 are dropped and 50 is returned, so comparing the result with the list's size shows
    // whether some were left out.
    m_addresses.assign(addresses.begin(),
                       addresses.begin() + std::min(addresses.size(), kMaxLookupAddresses));
    return m_addresses.size();
}

void CKeyLookupTransaction::SetMessageInfo(std::string_view senderAddress,
                                           const CBigNumber128& contentHash,
                                           const CBigNumber128& secondValue,
                                           std::string_view contextText, int32_t contextInt,
                                           uint16_t contextShort) {
    m_sender = std::string(senderAddress);
    m_contentHash = contentHash;
    m_secondValue = secondValue;
    m_contextText = std::string(contextText);
    m_contextInt = contextInt;
    m_contextShort = contextShort;
}

void CKeyLookupTransaction::SetMessageCounts(uint16_t count, int32_t firstTotal,
                                             int32_t secondTotal) {
    m_count = count;
    m_firstTotal = firstTotal;
    m_secondTotal = secondTotal;
}

void CKeyLookupTransaction::SetHeaderTexts(std::string_view first, std::string_view second) {
    m_firstHeader = std::string(first);
    m_secondHeader = std::string(second);
}

void CKeyLookupTransaction::SetSenderKey(const CPublicKeyInfo& key) {
    // The id is computed from the key itself instead of being taken as it came. A non-zero id is
    // also what makes Execute use this key and not the sender's key file.
    m_senderKey = key;
    (void)ComputeKeyId(&m_senderKey);
    m_senderKeyId = m_senderKey.keyId;
}

Result CKeyLookupTransaction::Execute() {
    if (!m_request || !m_response) {
        return E_OUTOFMEMORY;
    }
    // Forgets the verdict on an earlier reply, which would otherwise be taken for the new one.
    m_verified = -1;
    auto& request = static_cast<CKeyLookupRequest&>(*m_request);
    // Starting from an empty request keeps a second run from adding to the first: 30 addresses
    // sent twice would reach 60 hashes and fail at the 51st. It also clears the old signature.
    request = CKeyLookupRequest();
    request.options = m_options;
    request.secondValue = m_secondValue;
    request.contentHash = m_contentHash;
    request.context.SetText(m_contextText.c_str());
    request.context.firstNumber = m_contextShort;
    request.context.secondNumber = m_contextInt;
    request.secondCount = m_count;
    request.firstTotal = m_firstTotal;
    request.secondTotal = m_secondTotal;
    request.firstHeader = m_firstHeader;
    request.secondHeader = m_secondHeader;

    const bool lookupOnly = (m_options & kLookupOptionLookupOnly) != 0;
    Result r = S_OK;
    // A zero id means that no key was given through SetSenderKey, so the sender's key file is
    // used.
    if (m_senderKeyId.IsZero()) {
        // The key file is read once: its key serves the sender entry here and
        // the sender's check of the reply later.
        m_ownKey.reset();
        CPublicKeyInfo own;
        r = LoadPublicKey(m_sender, own);
        if (r == S_OK) {
            (void)ComputeKeyId(&own);
            request.sender.keyId = own.keyId;
            (void)ComputeAddressHash(m_sender, &request.sender.addressHash);
            r = ComputeAddressTokenKeyHash(own, m_sender, request.sender.addressKeyHash);
            m_ownKey = own;
        }
        if (r != S_OK && lookupOnly) {
            // A look-up goes without the sender's key: the entry keeps its address.
            request.sender = CSenderEntryElement();
            (void)ComputeAddressHash(m_sender, &request.sender.addressHash);
            r = S_OK;
        }
        if (r != S_OK) {
            return r;
        }
    } else {
        request.sender.keyId = m_senderKeyId;
        (void)ComputeAddressHash(m_sender, &request.sender.addressHash);
        r = ComputeAddressTokenKeyHash(m_senderKey, m_sender, request.sender.addressKeyHash);
        if (r != S_OK) {
            return r;
        }
    }
    for (const auto& address : m_addresses) {
        CBigNumber128 hash;
        (void)ComputeAddressHash(address, &hash);
        r = request.AddAddressHash(hash);
        if (r != S_OK) {
            return r;
        }
    }
    r = request.BuildChildren();
    if (r != S_OK) {
        return r;
    }
    // The request is written here with a zero signature just to get the bytes to sign.
    // SignedRequestBytes leaves out the 8 filler bytes and the trailing field of 4 + 128 = 132
    // bytes, so putting the signature in does not alter what was signed: of 1000 bytes written,
    // the 860 from offset 8 are covered.
    if (!lookupOnly) {
        std::vector<uint8_t> written;
        r = WriteElement(request, written);
        if (r == S_OK) {
            r = SignWithAddressKey(m_sender, SignedRequestBytes(written), request.signature);
        }
        if (r != S_OK) {
            return r;
        }
    }

    r = CServiceTransaction::Execute();
    if (r != S_OK) {
        return r;
    }
    const CKeyLookupResponse& response = Response();
    if (!response.HasAuthorization()) {
        return E_SERVICE_CERTIFICATE;
    }
    const CSendAuthorizationElement& authorization = response.GetAuthorization();
    // An entry for an address that was not asked for fails the whole exchange. Fewer entries than
    // addresses are accepted here, so a missing recipient shows up only when FindRecipientKey
    // leaves its key null. This compares hashes alone and does not replace IsResponseValid.
    for (int i = 0; i < authorization.GetRecipientCount(); ++i) {
        const CBigNumber128& hash = authorization.GetRecipient(i)->addressHash;
        bool asked = false;
        for (const auto& sent : request.addressHashes) {
            asked = asked || sent == hash;
        }
        if (!asked) {
            return E_TOO_MANY_KEYS;
        }
    }
    return S_OK;
}

bool CKeyLookupTransaction::KeyRecordsMatchEntries() {
    // The key records travel outside the signed authorisation: each usable
    // entry's record must be the key the entry names (its id and its hash
    // bound to one of the addresses asked for), or the reply could seal a
    // message to a key of anyone's choosing.
    std::vector<CBigNumber128> asked(m_addresses.size());
    for (size_t i = 0; i < m_addresses.size(); ++i) {
        (void)ComputeAddressHash(m_addresses[i], &asked[i]);
    }
    const CKeyLookupResponse& response = Response();
    const CSendAuthorizationElement& authorization = response.GetAuthorization();
    for (int i = 0; i < authorization.GetRecipientCount(); ++i) {
        const CRecipientEntryElement* entry = authorization.GetRecipient(i);
        // Without a usable status no key is handed out for the entry, so there is nothing to
        // compare.
        if (!entry->status.HasUsableKey()) {
            continue;
        }
        const CPublicKeyRecordElement* record = response.GetRecipientKeyRecord(i);
        bool bound = false;
        // The address text is needed to recompute the key hash, so the loop looks for the asked
        // address behind the entry. If the entry belongs to the second of three, the first fails
        // on its hash, the second binds and the loop stops. A missing record skips the loop,
        // leaves bound false and so fails the reply.
        for (size_t a = 0; record != nullptr && !bound && a < asked.size(); ++a) {
            CBigNumber128 keyHash;
            bound = asked[a] == entry->addressHash && record->GetKey().keyId == entry->keyId &&
                    ComputeAddressTokenKeyHash(record->GetKey(), m_addresses[a], keyHash) == S_OK &&
                    keyHash == entry->addressKeyHash;
        }
        if (!bound) {
            return false;
        }
    }
    return true;
}

bool CKeyLookupTransaction::IsResponseValid() {
    CKeyLookupResponse& response = Response();
    // The costly checks run once per Execute, and a failure sticks as 0 until the next one. The
    // content hash is compared on each call, outside the kept verdict. Calling this before any
    // reply has arrived also stores 0.
    if (m_verified < 0) {
        m_verified =
            response.HasAuthorization() && response.Verify() == S_OK && KeyRecordsMatchEntries()
                ? 1
                : 0;
    }
    return m_verified == 1 && response.GetAuthorization().contentHash == m_contentHash;
}

bool CKeyLookupTransaction::IsSenderAuthorized(const CPublicKeyInfo* key) {
    if (!IsResponseValid()) {
        return false;
    }
    // Declared outside the branches because key may point to it until the function returns.
    CPublicKeyInfo own;
    if (key == nullptr) {
        if (m_ownKey) {
            key = &*m_ownKey;
        } else if (LoadPublicKey(m_sender, own) == S_OK) {
            key = &own;
        } else {
            return false;
        }
    }
    const CSendAuthorizationElement& authorization = Response().GetAuthorization();
    if (!authorization.MatchesSender(m_sender.c_str(), key)) {
        return false;
    }
    // The time in the signed authorisation counts, not the present time, so a key that has expired
    // since can still pass. Both ends are included: with creation 1000 and expiry 2000, the times
    // 1000 and 2000 pass and 2001 fails.
    const uint32_t time = authorization.authorizationTime;
    return time >= key->creation && time <= key->expiry;
}

bool CKeyLookupTransaction::IsSenderApproved() {
    return IsSenderAuthorized(nullptr) && Response().GetAuthorization().senderStatus.IsActive();
}

std::unique_ptr<CRecipientKeyRecord> CKeyLookupTransaction::FindRecipientKey(
    std::string_view address) {
    // The caller gets an object in every case and must test its key for null, not the returned
    // pointer.
    auto found = std::make_unique<CRecipientKeyRecord>();
    if (!IsResponseValid()) {
        return found;
    }
    CBigNumber128 hash;
    (void)ComputeAddressHash(address, &hash);
    const CKeyLookupResponse& response = Response();
    const CSendAuthorizationElement& authorization = response.GetAuthorization();
    for (int i = 0; i < authorization.GetRecipientCount(); ++i) {
        const CRecipientEntryElement* entry = authorization.GetRecipient(i);
        const CPublicKeyRecordElement* record = response.GetRecipientKeyRecord(i);
        // The record is also null when the entry's status has no usable key, so this one test
        // covers both cases. Going on instead of returning lets a later entry for the same address
        // still match.
        if (entry->addressHash != hash || record == nullptr) {
            continue;
        }
        const CPublicKeyInfo& key = record->GetKey();
        CBigNumber128 bound;
        if (ComputeAddressTokenKeyHash(key, address, bound) != S_OK ||
            bound != entry->addressKeyHash || key.keyId != entry->keyId) {
            continue;
        }
        // Both pointers lead into the response, so the result must not be used after this
        // transaction is destroyed.
        found->key = &key;
        found->approvalNumber = response.GetApprovalNumber(i);
        found->status = entry->status;
        return found;
    }
    return found;
}

}  // namespace vantrel
