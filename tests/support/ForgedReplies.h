// Key look-up replies as someone on the way between the client and the
// signature server could answer them: the transport key that protects a
// reply is in every installation, so a reply may be the service's answer
// changed, or another genuine answer put in its place.
//
//   test::ForgeryMaterial m = ...;
//   test::UseLoopbackPoster forged([&](test::LoopbackPoster& p) {
//       test::ForgeLookupReplies(p, test::ReplyForgery::SubstitutedKey, m);
//   });
//
// Only the replies of key look-ups (100 -> 200) are changed; every other
// exchange goes through as it is.
#pragma once

#include <string>
#include <vector>

#include "security/crypto/BigNumber.h"
#include "security/crypto/KeyInfo.h"
#include "tests/support/LoopbackPoster.h"

namespace vantrel::test {

enum class ReplyForgery {
    ForgedSignature,  // the service's signature over the authorisation is not the service's
    ReplayedAnswer,   // a genuine answer to an earlier look-up (another package)
    SubstitutedKey,   // the key record of `victim` holds another public key
    OtherType,        // a genuine answer of another message type
    OtherRecipient,   // a genuine answer with this request's package, for `stranger` instead
};

inline constexpr ReplyForgery kAllReplyForgeries[] = {
    ReplyForgery::ForgedSignature, ReplyForgery::ReplayedAnswer, ReplyForgery::SubstitutedKey,
    ReplyForgery::OtherType, ReplyForgery::OtherRecipient};

const char* ForgeryName(ReplyForgery forgery);

struct ForgeryMaterial {
    // The identity on this machine whose signed look-ups make the genuine
    // answers (ReplayedAnswer, OtherRecipient).
    std::string requester;
    // The addresses the replayed answer was asked for.
    std::vector<std::string> addresses;
    // SubstitutedKey: whose key record is replaced, and by which key.
    std::string victim;
    CPublicKeyInfo substitute;
    // OtherRecipient: a registered address asked for instead.
    std::string stranger;
};

// Makes `poster` answer its key look-up with the forgery.
void ForgeLookupReplies(LoopbackPoster& poster, ReplyForgery forgery,
                        const ForgeryMaterial& material);

// The reply text of a signed look-up by `requester` for `addresses` with
// `contentHash`, as the service sent it; empty on failure.
std::string GenuineLookupReply(const std::string& requester,
                               const std::vector<std::string>& addresses,
                               const CBigNumber128& contentHash, const CBigNumber128& secondValue);

// The reply text of a download-site exchange, as the service sent it.
std::string GenuineDownloadSiteReply();

}  // namespace vantrel::test
