/*
 * Turns the reply to a key look-up into a forged one through two hooks on a LoopbackPoster. The
 * body hook decodes what goes out and keeps the request if it is a look-up; the reply hook reads
 * that shared request and puts the chosen forgery in the reply's place. Some forgeries take the
 * received answer apart and reassemble it with a change, others run a second transaction through a
 * poster of its own and hand back what that one received. The body has to pass before the reply,
 * or the reply is left as it is.
 */
#include "tests/support/ForgedReplies.h"

#include <memory>
#include <optional>

#include "security/exchange/KeyLookupTransaction.h"
#include "security/exchange/ServiceWire.h"
#include "security/exchange/SmallTransactions.h"
#include "security/keystore/KeyIds.h"
#include "security/messages/ElementTags.h"

namespace vantrel::test {
namespace {

// The reply a poster of its own handed back for `transaction`.
std::string ReplyOf(CServiceTransaction& transaction) {
    // The transaction takes ownership of the poster, so the log is shared to stay readable from
    // here. This poster gets no hooks, which lets a reply hook call this function without running
    // into itself.
    auto log = std::make_shared<std::vector<PostRecord>>();
    transaction.SetPoster(std::make_unique<LoopbackPoster>(log));
    if (transaction.Execute() != S_OK || log->empty()) {
        return {};
    }
    // If the transaction posted more than once, the last reply counts.
    return log->back().reply;
}

// The genuine answer rebuilt with another signature and, for `victim`,
// another key; the reply text.
std::string Rebuild(const std::string& genuineReply, bool spoilSignature, const std::string& victim,
                    const CPublicKeyInfo& substitute) {
    // A step that fails, here or further down, makes the function return the genuine text
    // unchanged.
    std::vector<uint8_t> plain;
    CKeyLookupResponse genuine;
    if (DecodeTransportBody(genuineReply, plain) != S_OK || ReadElement(genuine, plain) != S_OK ||
        !genuine.HasAuthorization()) {
        return genuineReply;
    }
    const CSendAuthorizationElement& authorization = genuine.GetAuthorization();
    CBigNumber1024 signature = genuine.GetAuthorizationSignature();
    if (spoilSignature) {
        // Flipping the lowest bit keeps the number's size but makes it differ for any input: a
        // word of 6 becomes 7, and 7 becomes 6.
        signature.Words()[0] ^= 1;
    }
    CBigNumber128 victimHash;
    if (!victim.empty()) {
        (void)ComputeAddressHash(victim, &victimHash);
    }
    CKeyLookupResponse forged;
    // The signed bytes go over as they are instead of being encoded again, so a signature that was
    // not spoiled still belongs to exactly these bytes.
    Result r = forged.SetAuthorization(authorization.GetSignedBytes(), signature);
    for (int i = 0; r == S_OK && i < authorization.GetRecipientCount(); ++i) {
        // Records are matched to recipients by index; a recipient without a record gets an empty
        // key, so the later ones keep their places.
        const CPublicKeyRecordElement* record = genuine.GetRecipientKeyRecord(i);
        CPublicKeyInfo key = record != nullptr ? record->GetKey() : CPublicKeyInfo();
        // The check for an empty victim is repeated because victimHash was then never computed and
        // must not be compared.
        if (!victim.empty() &&
            authorization.GetRecipient(i)->addressHash.Compare(victimHash) == 0) {
            key = substitute;
        }
        const CBigNumber128* approval = genuine.GetApprovalNumber(i);
        r = forged.SetRecipientKey(static_cast<size_t>(i), key,
                                   approval != nullptr ? std::optional(*approval) : std::nullopt);
    }
    // Carried over so that the signature and the victim's key stay the only intended differences
    // from the genuine answer.
    forged.SetCoverText(genuine.GetCoverText().text);
    forged.SetKeptNumber(genuine.GetKeptNumber());
    std::string reply;
    if (r == S_OK)
        r = forged.BuildChildren();
    if (r == S_OK)
        r = WriteElement(forged, plain);
    if (r == S_OK)
        r = EncodeTransportBody(plain, reply);
    return r == S_OK ? reply : genuineReply;
}

}  // namespace

const char* ForgeryName(ReplyForgery forgery) {
    switch (forgery) {
        case ReplyForgery::ForgedSignature:
            return "forged signature";
        case ReplyForgery::ReplayedAnswer:
            return "replayed answer";
        case ReplyForgery::SubstitutedKey:
            return "substituted key";
        case ReplyForgery::OtherType:
            return "other type";
        case ReplyForgery::OtherRecipient:
            return "other recipient";
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return "?";
}

std::string GenuineLookupReply(const std::string& requester,
                               const std::vector<std::string>& addresses,
                               const CBigNumber128& contentHash, const CBigNumber128& secondValue) {
    CKeyLookupTransaction lookup;
    lookup.SetAddresses(addresses);
    lookup.SetMessageInfo(requester, contentHash, secondValue, "", 80, 0);
    return ReplyOf(lookup);
}

std::string GenuineDownloadSiteReply() {
    CDownloadSiteTransaction download;
    return ReplyOf(download);
}

void ForgeLookupReplies(LoopbackPoster& poster, ReplyForgery forgery,
                        const ForgeryMaterial& material) {
    // What the look-up asked, seen on its way out; empty for other exchanges.
    auto asked = std::make_shared<std::optional<CKeyLookupRequest>>();
    // The body is only read here. Both hooks hold the same pointer, so the request stored by this
    // one is what the reply hook finds, even after this function has returned.
    poster.editBody = [asked](std::string& body) {
        std::vector<uint8_t> plain;
        CKeyLookupRequest request;
        if (DecodeTransportBody(body, plain) == S_OK &&
            RootMessageType(plain) == kMsgKeyLookupRequest && ReadElement(request, plain) == S_OK) {
            *asked = request;
        }
    };
    // The material is captured by copy, so the caller's object need not outlive the poster.
    poster.editReply = [asked, forgery, material](std::string& reply) {
        if (!asked->has_value()) {
            return;
        }
        const CKeyLookupRequest& request = **asked;
        switch (forgery) {
            case ReplyForgery::ForgedSignature:
                reply = Rebuild(reply, true, {}, {});
                break;
            case ReplyForgery::SubstitutedKey:
                reply = Rebuild(reply, false, material.victim, material.substitute);
                break;
            case ReplyForgery::ReplayedAnswer: {
                // One flipped bit gives a different content hash while the second value stays that
                // of the request, so the answer is genuine but made for other content.
                CBigNumber128 earlier = request.contentHash;
                earlier.Words()[0] ^= 1;
                reply = GenuineLookupReply(material.requester, material.addresses, earlier,
                                           request.secondValue);
                break;
            }
            case ReplyForgery::OtherType:
                reply = GenuineDownloadSiteReply();
                break;
            case ReplyForgery::OtherRecipient:
                // The reverse of the replay: both values are those of the request, and only the
                // address asked for differs.
                reply = GenuineLookupReply(material.requester, {material.stranger},
                                           request.contentHash, request.secondValue);
                break;
        }
    };
}

}  // namespace vantrel::test
