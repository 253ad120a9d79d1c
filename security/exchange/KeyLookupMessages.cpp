/*
 * Converts the key lookup request and its response between member fields and tagged child
 * elements. For writing, BuildChildren lays the fields out as children in a fixed order. For
 * reading, ReadBody resets the object, then ReadField takes the plain values while CreateChild and
 * TakeChild handle the nested records. The request rebuilds its children after a read, whereas the
 * response keeps them as read. In the response the key records, approval numbers and recipients of
 * the authorisation belong together by slot index, and Verify checks the signed authorisation and
 * its time against the usable keys.
 */
#include "security/exchange/KeyLookupMessages.h"

#include "security/exchange/ServiceTransaction.h"
#include "security/messages/NumberFields.h"

namespace vantrel {
namespace {

// An element already in its written form (tag, length, content), written as
// it stands: the signed authorisation goes out as the bytes it was signed
// over, without being rebuilt or copied field by field.
class CWrittenElement final : public CElementField {
public:
    // The bytes are copied, so the element does not depend on the life of the buffer they came
    // from.
    CWrittenElement(uint16_t tag, ElementKind kind, std::span<const uint8_t> bytes)
        : CElementField(tag, kind), m_bytes(bytes.begin(), bytes.end()) {}
    std::unique_ptr<CElementField> Clone() const override {
        return std::make_unique<CWrittenElement>(*this);
    }
    Result Write(WriteCursor& out) const override { return WritePiece(out, m_bytes); }
    // This element serves writing only. When a message is read, the authorisation becomes a
    // CSendAuthorizationElement instead.
    Result Read(ReadCursor&) override { return E_ELEMENT_STATE; }

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace

// Each known delivery bit is translated on its own, as the two sets of flags are numbered
// independently. Flags of 0x06 give kLookupOptionReturnReceipt | kLookupOptionCopyToMe, and bits
// without a counterpart, such as 0x08, are dropped.
uint16_t LookupOptionsFromDeliveryFlags(uint32_t flags) {
    uint16_t options = 0;
    if (flags & 0x01)
        options |= kLookupOptionRecordFlag;
    if (flags & 0x02)
        options |= kLookupOptionReturnReceipt;
    if (flags & 0x10)
        options |= kLookupOptionTracking;
    if (flags & 0x04)
        options |= kLookupOptionCopyToMe;
    return options;
}

CKeyLookupRequest::CKeyLookupRequest() : CMessageElement(0, kMsgKeyLookupRequest) {
    RequireBuildBeforeWrite();
}

// Both callers and ReadField add hashes through here, so one limit holds for built and received
// requests. Order is kept and duplicates are not merged.
Result CKeyLookupRequest::AddAddressHash(const CBigNumber128& hash) {
    if (addressHashes.size() >= kMaxLookupAddresses) {
        return E_TOO_MANY_KEYS;
    }
    addressHashes.push_back(hash);
    return S_OK;
}

std::unique_ptr<CElementField> CKeyLookupRequest::Clone() const {
    return std::make_unique<CKeyLookupRequest>(*this);
}

// Starts from an empty list, so it can be run again after fields have changed. The first failure
// skips the remaining additions and is the result returned.
Result CKeyLookupRequest::BuildChildren() {
    ClearChildren();
    Result r = AddShortChild(kTagLookupOptions, options);
    if (r == S_OK)
        r = AddRecordChild(sender);
    if (r == S_OK)
        r = AddNumberChild<CBigValueField>(kTagLookupSecondValue, NumberBytes<16>(secondValue));
    if (r == S_OK)
        r = AddNumberChild<CBigValueField>(kTagLookupContentHash, NumberBytes<16>(contentHash));
    // The count precedes the hashes and is taken from the list itself, so the two agree in what is
    // written.
    if (r == S_OK)
        r = AddShortChild(kTagLookupHashCount, static_cast<uint16_t>(addressHashes.size()));
    for (const auto& hash : addressHashes) {
        if (r == S_OK)
            r = AddNumberChild<CBigValueField>(kTagLookupAddressHash, NumberBytes<16>(hash));
    }
    if (r == S_OK)
        r = AddRecordChild(context);
    if (r == S_OK)
        r = AddShortChild(kTagLookupReserved, 0);
    if (r == S_OK)
        r = AddShortChild(kTagLookupSecondCount, secondCount);
    if (r == S_OK)
        r = AddIntChild(kTagLookupFirstTotal, firstTotal);
    if (r == S_OK)
        r = AddIntChild(kTagLookupSecondTotal, secondTotal);
    if (r == S_OK)
        r = AddBytesChild(kTagLookupFirstHeader, firstHeader);
    if (r == S_OK)
        r = AddBytesChild(kTagLookupSecondHeader, secondHeader);
    // The signature must stay the last child: SignedRequestBytes finds the signed part by cutting
    // a field of fixed size off the end. A child added after it would shift that cut.
    if (r == S_OK)
        r = AddNumberChild<CWideValueField>(kTagLookupSignature, NumberBytes<128>(signature));
    MarkBuilt();
    return r;
}

// The reset matters when an object is used for a second read: hashes are appended, so those of the
// previous request would otherwise remain, and so would its too-many mark.
Result CKeyLookupRequest::ReadBody(ReadCursor& in) {
    *this = CKeyLookupRequest();
    return CMessageElement::ReadBody(in);
}

Result CKeyLookupRequest::ReadField(const FieldValue& value) {
    switch (value.tag) {
        case kTagLookupOptions:
            options = value.AsShort();
            break;
        case kTagLookupSecondValue:
            LoadNumber(secondValue, value.bytes);
            break;
        case kTagLookupContentHash:
            LoadNumber(contentHash, value.bytes);
            break;
        case kTagLookupAddressHash: {
            CBigNumber128 hash;
            LoadNumber(hash, value.bytes);
            // A hash beyond the limit is dropped and only noted here. Reading goes on to the end,
            // and FinishRead reports the error.
            if (AddAddressHash(hash) != S_OK) {
                m_tooManyHashes = true;
            }
            break;
        }
        case kTagLookupSecondCount:
            secondCount = value.AsShort();
            break;
        case kTagLookupFirstTotal:
            firstTotal = value.AsInt();
            break;
        case kTagLookupSecondTotal:
            secondTotal = value.AsInt();
            break;
        case kTagLookupFirstHeader:
            firstHeader = value.AsText();
            break;
        case kTagLookupSecondHeader:
            secondHeader = value.AsText();
            break;
        case kTagLookupSignature:
            LoadNumber(signature, value.bytes);
            break;
        // Unknown tags are passed over without an error. The hash count and the reserved field end
        // here as well: the number of hashes follows from the hash elements actually read.
        default:
            break;
    }
    return S_OK;
}

std::unique_ptr<CMessageElement> CKeyLookupRequest::CreateChild(uint16_t tag) {
    if (tag == kTagSenderEntry)
        return std::make_unique<CSenderEntryElement>();
    if (tag == kTagRequestContext)
        return std::make_unique<CRequestContextElement>();
    return nullptr;
}

// The concrete type decides where the child goes. If an entry of the same kind comes twice, the
// later one replaces the earlier.
Result CKeyLookupRequest::TakeChild(std::unique_ptr<CMessageElement> child) {
    if (auto* entry = dynamic_cast<CSenderEntryElement*>(child.get())) {
        sender = std::move(*entry);
    } else if (auto* ctx = dynamic_cast<CRequestContextElement*>(child.get())) {
        context = std::move(*ctx);
    }
    return S_OK;
}

// Rebuilding from the fields lets a request that was read be written again. Elements with unknown
// tags are not part of the rebuilt form. Too many hashes takes precedence over the result of the
// build.
Result CKeyLookupRequest::FinishRead() {
    Result r = BuildChildren();
    return m_tooManyHashes ? E_TOO_MANY_KEYS : r;
}

// Returns a view into written, without the first 8 bytes and the signature field at the end, so it
// is valid only as long as that buffer. With 100 bytes between the two, the span starts at index 8
// and has 100 bytes. The size test keeps the subtraction from wrapping, and an empty span means
// there is nothing to sign or check.
std::span<const uint8_t> SignedRequestBytes(std::span<const uint8_t> written) {
    if (written.size() < 8 + kRequestSignatureFieldSize) {
        return {};
    }
    return written.subspan(8, written.size() - 8 - kRequestSignatureFieldSize);
}

// ---------------------------------------------------------------------------

CKeyLookupResponse::CKeyLookupResponse() : CMessageElement(0, kMsgKeyLookupResponse) {
    RequireBuildBeforeWrite();
}

std::unique_ptr<CElementField> CKeyLookupResponse::Clone() const {
    return std::make_unique<CKeyLookupResponse>(*this);
}

// A slot counts only if the authorisation lists a recipient at the same index whose status has a
// usable key. The presence of a key record alone is not enough, which is why both getters ask here
// first.
bool CKeyLookupResponse::SlotUsable(int index) const {
    if (index < 0 || index >= static_cast<int>(kKeySlots)) {
        return false;
    }
    const CRecipientEntryElement* entry = m_authorization.GetRecipient(index);
    return entry != nullptr && entry->status.HasUsableKey();
}

// The pointer leads into this object, so it must not be kept across a new read or a
// SetRecipientKey on the same slot.
const CPublicKeyRecordElement* CKeyLookupResponse::GetRecipientKeyRecord(int index) const {
    if (!SlotUsable(index) || !m_keys[index]) {
        return nullptr;
    }
    return &*m_keys[index];
}

const CBigNumber128* CKeyLookupResponse::GetApprovalNumber(int index) const {
    if (!SlotUsable(index) || !m_approvals[index]) {
        return nullptr;
    }
    return &*m_approvals[index];
}

Result CKeyLookupResponse::Verify() {
    // Cleared first, so that each early return leaves the response unverified even if an earlier
    // call had succeeded.
    m_verified = false;
    if (!m_hasAuthorization) {
        return E_SERVICE_CERTIFICATE;
    }
    Result r = m_authorization.Verify(m_signature);
    if (r != S_OK) {
        return r;
    }
    const uint32_t time = m_authorization.authorizationTime;
    // The index runs over the recipients of the authorisation. Those without a usable key, without
    // a record or beyond the last slot give null and have no window to check.
    for (int i = 0; i < m_authorization.GetRecipientCount(); ++i) {
        const CPublicKeyRecordElement* record = GetRecipientKeyRecord(i);
        if (record == nullptr) {
            continue;
        }
        const CPublicKeyInfo& key = record->GetKey();
        // Both ends belong to the window: with creation 100 and expiry 200, the times 100 and 200
        // pass while 99 and 201 are refused.
        if (time < key.creation || time > key.expiry) {
            return kAuthorizationTimeOutsideWindow;
        }
    }
    m_verified = true;
    return S_OK;
}

// This only parses the element and stores the signature beside it, the signature itself being
// tested in Verify. If parsing fails, the response counts as having no authorisation.
Result CKeyLookupResponse::SetAuthorization(std::span<const uint8_t> element,
                                            const CBigNumber1024& signature) {
    Result r = ReadElement(m_authorization, element);
    m_hasAuthorization = (r == S_OK);
    m_signature = signature;
    return r;
}

// Slots are to be filled from 0 without gaps, because BuildChildren stops at the first empty one.
// Passing no approval removes a number set earlier for that slot.
Result CKeyLookupResponse::SetRecipientKey(size_t slot, const CPublicKeyInfo& key,
                                           const std::optional<CBigNumber128>& approval) {
    if (slot >= kKeySlots) {
        return ERROR_INVALID_PARAMETER;
    }
    CPublicKeyRecordElement record;
    record.SetKey(key);
    m_keys[slot] = record;
    m_approvals[slot] = approval;
    return S_OK;
}

Result CKeyLookupResponse::BuildChildren() {
    ClearChildren();
    Result r = S_OK;
    if (m_hasAuthorization) {
        // The signature covers exactly these bytes, so without them the build fails with
        // E_ELEMENT_STATE and does not encode the fields anew.
        const std::vector<uint8_t>& written = m_authorization.GetSignedBytes();
        r = written.empty() ? E_ELEMENT_STATE
                            : AdoptChild(std::make_unique<CWrittenElement>(
                                  m_authorization.GetTag(), m_authorization.GetKind(), written));
        if (r == S_OK) {
            r = AddNumberChild<CWideValueField>(kTagLookupAuthorizationSignature,
                                                NumberBytes<128>(m_signature));
        }
    }
    for (size_t slot = 0; slot < kKeySlots && r == S_OK; ++slot) {
        // A reader numbers the slots by counting records, so a key written after a gap would land
        // in the wrong slot. With slots 0 and 2 filled, only slot 0 is written.
        if (!m_keys[slot]) {
            break;
        }
        r = AddRecordChild(*m_keys[slot]);
        // The approval number has to follow its key record directly, since it carries no slot
        // index and the reader gives it to the record read last.
        if (r == S_OK && m_approvals[slot]) {
            r = AddNumberChild<CBigValueField>(kTagLookupApprovalNumber,
                                               NumberBytes<16>(*m_approvals[slot]));
        }
    }
    if (r == S_OK)
        r = AddShortChild(kTagLookupKeptNumber, m_keptNumber);
    if (r == S_OK)
        r = AddRecordChild(m_coverText);
    if (r == S_OK)
        r = AddRecordChild(m_context);
    MarkBuilt();
    return r;
}

// Starting afresh sets the record counter back, so that the first key goes to slot 0 again, and
// discards keys, approvals and the verified state of an earlier message.
Result CKeyLookupResponse::ReadBody(ReadCursor& in) {
    *this = CKeyLookupResponse();
    return CMessageElement::ReadBody(in);
}

Result CKeyLookupResponse::ReadField(const FieldValue& value) {
    switch (value.tag) {
        case kTagLookupAuthorizationSignature:
            LoadNumber(m_signature, value.bytes);
            break;
        case kTagLookupApprovalNumber:
            // It belongs to the key record read last; one before any is skipped.
            if (m_keysRead > 0 && m_keysRead <= static_cast<int>(kKeySlots)) {
                CBigNumber128 number;
                LoadNumber(number, value.bytes);
                m_approvals[m_keysRead - 1] = number;
            }
            break;
        case kTagLookupKeptNumber:
            m_keptNumber = value.AsShort();
            break;
        default:
            break;
    }
    return S_OK;
}

std::unique_ptr<CMessageElement> CKeyLookupResponse::CreateChild(uint16_t tag) {
    switch (tag) {
        case kTagSendAuthorization:
            return std::make_unique<CSendAuthorizationElement>();
        case kTagPublicKeyRecord:
            // Records beyond the last slot are skipped by their length.
            if (m_keysRead >= static_cast<int>(kKeySlots)) {
                // The counter goes on past the last slot so that an approval number following a
                // skipped record is skipped too. If it stopped at kKeySlots, ReadField would put
                // that number into the last slot, over the one that belongs there.
                ++m_keysRead;
                return nullptr;
            }
            return std::make_unique<CPublicKeyRecordElement>();
        case kTagCoverText:
            return std::make_unique<CCoverTextElement>();
        case kTagRequestContext:
            return std::make_unique<CRequestContextElement>();
        default:
            return nullptr;
    }
}

Result CKeyLookupResponse::TakeChild(std::unique_ptr<CMessageElement> child) {
    if (auto* auth = dynamic_cast<CSendAuthorizationElement*>(child.get())) {
        m_authorization = std::move(*auth);
        // Says only that an authorisation arrived. Whether its signature holds is known after
        // Verify.
        m_hasAuthorization = true;
    } else if (auto* key = dynamic_cast<CPublicKeyRecordElement*>(child.get())) {
        // The index is in range because CreateChild makes a key record only while m_keysRead is
        // below kKeySlots.
        m_keys[m_keysRead] = std::move(*key);
        ++m_keysRead;
    } else if (auto* cover = dynamic_cast<CCoverTextElement*>(child.get())) {
        // Copied and not moved, as the next line still reads the text from cover. That line then
        // replaces the text with a form bounded by kMaxCoverText.
        m_coverText = *cover;
        m_coverText.text = BoundedReplyText(cover->text, kMaxCoverText);
    } else if (auto* ctx = dynamic_cast<CRequestContextElement*>(child.get())) {
        m_context = std::move(*ctx);
    }
    return S_OK;
}

Result CKeyLookupResponse::FinishRead() {
    // A response that was read is sent on by nobody; its children stay as read.
    return S_OK;
}

}  // namespace vantrel
