/*
 * Decides whether a posted mail may be delivered and, if so, passes its unstuffed text to a
 * mailbox or to the registered taker. Handle decodes the headers, rebuilds the sender's key from
 * them and checks key, approval number and signature against the shared CServiceState. The
 * approval number is marked as used only after those checks and the unstuffing have succeeded, so
 * a post that fails them does not use it up.
 */
#include "services/MailRelay.h"

#include <ctime>
#include <vector>

#include "security/codec/Base64Codec.h"
#include "security/codec/SignatureStatus.h"
#include "security/crypto/KeyInfo.h"
#include "security/crypto/RabinWilliams.h"

namespace vantrel::services {
namespace {

RelayAnswer Refuse(std::string text) {
    return RelayAnswer{404, std::move(text) + "\n"};
}

// The bytes of a base64 header value when there are exactly `size` of them.
bool DecodeExact(const std::string& text, size_t size, std::vector<uint8_t>& out) {
    // An empty text fails here, which is how Handle catches an absent validity or message id
    // header. The exact size matters to the callers, which pass the bytes on to fixed-width
    // readers without a length.
    CBase64Codec codec;
    return !text.empty() && codec.Decode(text.data(), static_cast<int>(text.size()), out) == 0 &&
           out.size() == size;
}

uint64_t LittleEndian64(const std::vector<uint8_t>& bytes) {
    uint64_t value = 0;
    // Starts at the last byte, the most significant: E8 03 followed by six zero bytes gives
    // 0x03E8, that is 1000. It reads eight bytes, so the caller must have checked the size.
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | bytes[static_cast<size_t>(i)];
    }
    return value;
}

// Approvals keep hashes of the two addresses, not their texts, so a header address has to be
// hashed before it can be compared with them.
CBigNumber128 AddressHash(std::string_view address) {
    CBigNumber128 hash;
    (void)ComputeAddressHash(address, &hash);
    return hash;
}

}  // namespace

std::optional<std::string> UnstuffMessage(std::string_view data) {
    static constexpr std::string_view kEnd = "\r\n.\r\n";
    // An empty message has no line before its final dot line, so it cannot match kEnd. It yields
    // an empty string, which differs from the nullopt of an unterminated text; Handle refuses
    // both.
    if (data == ".\r\n") {
        return std::string();
    }
    if (data.size() < kEnd.size() || data.substr(data.size() - kEnd.size()) != kEnd) {
        return std::nullopt;
    }
    data.remove_suffix(3);  // keep the CR LF of the last line
    std::string out;
    out.reserve(data.size());
    bool lineStart = true;
    // Only a doubled dot at a line start loses one dot, and the second is copied without being
    // looked at again. "a\r\n..b\r\n.\r\n" becomes "a\r\n.b\r\n", a line "..." becomes "..", and a
    // single leading dot stays.
    for (size_t i = 0; i < data.size(); ++i) {
        if (lineStart && data[i] == '.' && i + 1 < data.size() && data[i + 1] == '.') {
            ++i;
        }
        out += data[i];
        lineStart = data[i] == '\n';
    }
    return out;
}

CMailRelay::CMailRelay(CServiceState& state, CMailboxes& mailboxes)
    : m_state(state), m_mailboxes(mailboxes) {}

RelayAnswer CMailRelay::Handle(const std::function<std::string(std::string_view)>& header,
                               std::string_view body) {
    const std::string rcptTo = header("qel-rcpt-to");
    const std::string mailFrom = header("qel-mail-from");
    const std::string subject = header("qel-subject");
    const std::string approvalText = header("qel-auth-approval-num");
    const std::string keyText = header("qel-auth-pub-key");
    const std::string fromText = header("qel-auth-validity-from");
    const std::string toText = header("qel-auth-validity-to");
    const std::string messageIdText = header("qel-message-id");
    const std::string signatureText = header("qel-auth-sender-sig");
    // The subject is left out of this test, so a mail without one can pass. Missing validity and
    // message id headers get past here and fail in DecodeExact below.
    if (rcptTo.empty() || mailFrom.empty() || approvalText.empty() || keyText.empty() ||
        signatureText.empty()) {
        return Refuse("The relay takes only authorised mail.");
    }
    std::vector<uint8_t> approvalBytes, modulusBytes, fromBytes, toBytes, messageIdBytes,
        signatureBytes;
    if (!DecodeExact(approvalText, 16, approvalBytes) || !DecodeExact(keyText, 128, modulusBytes) ||
        !DecodeExact(fromText, 8, fromBytes) || !DecodeExact(toText, 8, toBytes) ||
        !DecodeExact(messageIdText, 16, messageIdBytes) ||
        !DecodeExact(signatureText, 128, signatureBytes)) {
        return Refuse("The relay headers are not readable.");
    }
    CPublicKeyInfo key;
    // Modulus, creation and expiry must all be set before ComputeKeyId, since the id is derived
    // from them. The header times are in milliseconds and the key's in seconds: 1000 becomes 1.
    key.modulus.FromBytes(modulusBytes.data());
    key.creation = static_cast<uint32_t>(LittleEndian64(fromBytes) / 1000);
    key.expiry = static_cast<uint32_t>(LittleEndian64(toBytes) / 1000);
    (void)ComputeKeyId(&key);
    const std::optional<Identity> sender = m_state.FindByKeyId(key.keyId);
    // A registered key is not enough: it must belong to the address in the sender header. Both
    // sides are normalised, so spellings that the normaliser treats as equal do not cause a
    // refusal.
    if (!sender || NormalizeAddressForHash(sender->address) != NormalizeAddressForHash(mailFrom) ||
        !CSignatureStatus(sender->status).HasUsableKey()) {
        return Refuse("The sender's signature is not registered.");
    }
    const auto now = static_cast<uint32_t>(std::time(nullptr));
    // Both values are in seconds, and a mail arriving in the very second of expiry still passes.
    if (now > key.expiry) {
        return Refuse("The sender's signature has expired.");
    }
    CBigNumber128 approval;
    CBigNumber128 messageId;
    approval.FromBytes(approvalBytes.data());
    messageId.FromBytes(messageIdBytes.data());
    const auto issued = m_state.FindApproval(messageId, approval);
    // The look-up ties the number to the message id; the two hashes tie it to this recipient and
    // sender, so a number issued for one pair cannot serve another.
    if (!issued || issued->recipientHash != AddressHash(rcptTo) ||
        issued->senderHash != AddressHash(mailFrom)) {
        return Refuse("The approval number does not match this mail.");
    }
    // The order and form of the parts must match what the sender signed, or verification fails.
    // Approval, key and message id go in as the base64 texts received, while the validity values
    // and the key id go in as raw bytes.
    std::string block = rcptTo + mailFrom + subject + approvalText + keyText + messageIdText;
    block.append(fromBytes.begin(), fromBytes.end());
    block.append(toBytes.begin(), toBytes.end());
    uint8_t keyId[16];
    key.keyId.WriteBytes(keyId);
    block.append(reinterpret_cast<const char*>(keyId), sizeof keyId);
    CBigNumber1024 signature;
    signature.FromBytes(signatureBytes.data());
    if (VerifyBufferSignature(block.data(), static_cast<uint32_t>(block.size()), &signature,
                              &key) != 0) {
        return Refuse("The sender's signature does not hold.");
    }
    const std::optional<std::string> message = UnstuffMessage(body);
    if (!message || message->empty()) {
        return Refuse("The mail does not end with the end-of-data line.");
    }
    // The number is taken before the mail is stored, so that two posts of
    // one mail never both get through, and given back when the mail could
    // not be stored, so that the sender's retry does.
    if (!m_state.MarkRelayed(approval)) {
        return Refuse("This mail was relayed before.");
    }
    // This applies only when a taker has been set and the recipient is its mailbox. The taker's
    // answer goes back unchanged and nothing is written to a maildir.
    if (m_taker && !m_takerMailbox.empty() &&
        NormalizeAddressForHash(rcptTo) == NormalizeAddressForHash(m_takerMailbox)) {
        return m_taker(*message);
    }
    if (!m_mailboxes.Deliver(rcptTo, *message)) {
        (void)m_state.UnmarkRelayed(approval);
        // A storage failure answers 500, which sets it apart from the 404 of a refused mail.
        return RelayAnswer{500, "The mail could not be stored.\n"};
    }
    return RelayAnswer{200, "accepted\n"};
}

}  // namespace vantrel::services
