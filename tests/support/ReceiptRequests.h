// The sender's receipt request of a certified message, as the send step
// builds it: element 10240 signed with the sender's key, sealed to the
// certified-mail service's key. For the tests of the service and of the
// receipts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "security/crypto/BigNumber.h"
#include "security/crypto/KeyInfo.h"

namespace vantrel::test {

// The sealed request; empty when any step failed (the sender's key file must
// be on this machine and unlocked). A `signer` other than the sender signs it
// with its own key instead (a request the sender never made).
std::vector<uint8_t> SealedReceiptRequest(const CBigNumber192& messageKey,
                                          const std::string& sender, const std::string& recipient,
                                          const CBigNumber128& contentHash, uint32_t sendTime,
                                          const CPublicKeyInfo& serviceKey,
                                          const std::string& signer = "");

}  // namespace vantrel::test
