// The messages of the service exchanges as each side reads them (the
// requests 100, 1100 and 2100 as the server does, the replies 200, 1200,
// 1600 and 2200 as the client does) and the transport body around them.
#include <algorithm>
#include <functional>
#include <memory>

#include "fuzz/FuzzTargets.h"
#include "security/exchange/KeyLookupMessages.h"
#include "security/exchange/ServiceWire.h"
#include "security/exchange/SmallServiceMessages.h"

namespace vantrel::fuzz {
namespace {

// Gives every message type a maker with the same signature, so that plain function pointers can
// stand in one table. The caller owns the new message.
template <class Message>
std::unique_ptr<CMessageElement> Make() {
    return std::make_unique<Message>();
}

using MakeMessage = std::unique_ptr<CMessageElement> (*)();
// The order is part of the input format: the first input byte is an index here, and
// ServiceMessageSeeds builds its messages in the same order. Inserting or moving an entry changes
// which message existing inputs select, and the seeds must be reordered with it.
constexpr MakeMessage kMessages[] = {
    Make<CKeyLookupRequest>,        Make<CKeyLookupResponse>,        Make<CDownloadSiteRequest>,
    Make<CDownloadSiteResponse>,    Make<CSignatureStatusRequest>,   Make<CSignatureStatusResponse>,
    Make<CCertifiedReceiptRequest>, Make<CCertifiedReceiptResponse>,
};
constexpr size_t kMessageKinds = sizeof kMessages / sizeof kMessages[0];

// A root message starts with 8 random filler bytes.
bool SameAfterFiller(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // The size test also guards the iterators, as two messages shorter than 8 bytes could not be
    // advanced past the filler; they count as different.
    constexpr size_t kFiller = 8;
    return a.size() == b.size() && a.size() >= kFiller &&
           std::equal(a.begin() + kFiller, a.end(), b.begin() + kFiller);
}

// The first byte chooses the message; what was read writes again and reads
// back to the same bytes (but the filler).
void RunServiceMessages(std::span<const uint8_t> data) {
    if (data.empty()) {
        return;
    }
    // The remainder makes any byte a valid index: with the 8 entries above, 10 selects entry 2,
    // the download site request.
    const size_t which = data[0] % kMessageKinds;
    std::unique_ptr<CMessageElement> message = kMessages[which]();
    if (ReadElement(*message, data.subspan(1)) != 0) {
        return;
    }
    RootMessageType(data.subspan(1));
    // The cast gives null for the other message types. The indexes run from 0 to 59 whatever the
    // reply holds, so the getters are also asked for entries it may not have.
    if (auto* response = dynamic_cast<CKeyLookupResponse*>(message.get())) {
        response->Verify();
        for (int i = 0; i < 60; ++i) {
            response->GetRecipientKeyRecord(i);
            response->GetApprovalNumber(i);
        }
    }
    std::vector<uint8_t> written;
    // The children are built from the message's fields before it is written. A message that reads
    // but cannot be built or written ends the run without a report.
    if (message->BuildChildren() != 0 || WriteElement(*message, written) != 0) {
        return;
    }
    std::unique_ptr<CMessageElement> again = kMessages[which]();
    std::vector<uint8_t> rewritten;
    // The comparison is with the first writing, not with the input, so input that merely differs
    // from the writer's own form is not reported. The second object is of the same kind and starts
    // fresh.
    if (ReadElement(*again, written) != 0 || again->BuildChildren() != 0 ||
        WriteElement(*again, rewritten) != 0 || !SameAfterFiller(written, rewritten)) {
        Broken("a service message does not read back as it was written");
    }
}

std::vector<Bytes> ServiceMessageSeeds() {
    std::vector<std::unique_ptr<CMessageElement>> messages;
    auto lookup = std::make_unique<CKeyLookupRequest>();
    lookup->options = 5;
    lookup->firstHeader = "first";
    lookup->secondHeader = "second";
    lookup->AddAddressHash(CBigNumber128());
    messages.push_back(std::move(lookup));
    auto answer = std::make_unique<CKeyLookupResponse>();
    answer->SetCoverText("cover text");
    answer->SetKeptNumber(3);
    messages.push_back(std::move(answer));
    messages.push_back(std::make_unique<CDownloadSiteRequest>());
    auto site = std::make_unique<CDownloadSiteResponse>();
    site->site = "https://example.org/download";
    messages.push_back(std::move(site));
    auto status = std::make_unique<CSignatureStatusRequest>();
    status->senderAddress = "ann@example.org";
    status->contactAddress = "bob@example.org";
    status->thirdText = "third";
    messages.push_back(std::move(status));
    auto statusAnswer = std::make_unique<CSignatureStatusResponse>();
    statusAnswer->status = 1;
    messages.push_back(std::move(statusAnswer));
    auto receipt = std::make_unique<CCertifiedReceiptRequest>();
    receipt->sealedRequest = "sealed request";
    receipt->receiptPackage = "receipt package";
    messages.push_back(std::move(receipt));
    auto receiptAnswer = std::make_unique<CCertifiedReceiptResponse>();
    receiptAnswer->status = 0;
    messages.push_back(std::move(receiptAnswer));

    std::vector<Bytes> seeds;
    // The position in the vector serves as the kind byte, so it must agree with kMessages. The
    // signature status request, for example, is fifth in both and gets byte 4 in front.
    for (size_t which = 0; which < messages.size(); ++which) {
        std::vector<uint8_t> written;
        const Result built = messages[which]->BuildChildren();
        if (built == 0 && WriteElement(*messages[which], written) == 0) {
            written.insert(written.begin(), static_cast<uint8_t>(which));
            seeds.push_back(std::move(written));
        }
    }
    return seeds;
}

// A reply body as the poster receives it: Base64 of the transport-key
// stream. What opens seals and opens again to the same bytes.
void RunTransportBody(std::span<const uint8_t> data) {
    // The view carries its length, so the text needs no terminator and may hold zero bytes.
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    std::vector<uint8_t> plain;
    if (DecodeTransportBody(text, plain) != 0) {
        return;
    }
    RootMessageType(plain);
    std::string encoded;
    std::vector<uint8_t> again;
    // Only the opened bytes are compared, not the text, so the input may be encoded differently
    // from what EncodeTransportBody gives. Opening again is tried only if sealing succeeded.
    if (EncodeTransportBody(plain, encoded) != 0 || DecodeTransportBody(encoded, again) != 0 ||
        again != plain) {
        Broken("a transport body does not open to what was sealed");
    }
}

std::vector<Bytes> TransportBodySeeds() {
    std::vector<Bytes> seeds;
    for (const Bytes& message : ServiceMessageSeeds()) {
        std::string text;
        // The first byte is the kind that ServiceMessageSeeds put in front for its own runner. It
        // is no part of the message, so it is dropped before sealing.
        if (EncodeTransportBody(std::span(message).subspan(1), text) == 0) {
            seeds.emplace_back(text.begin(), text.end());
        }
    }
    return seeds;
}

}  // namespace

// The two targets take different input: service_messages expects a kind byte before the message,
// transport_body the encoded text alone. Their saved inputs are therefore not interchangeable.
void AddExchangeTargets(std::vector<FuzzTarget>& out) {
    out.push_back({"service_messages", RunServiceMessages, ServiceMessageSeeds});
    out.push_back({"transport_body", RunTransportBody, TransportBodySeeds});
}

}  // namespace vantrel::fuzz
