/*
 * Cuts a status number down to a small range, then answers the questions about a key by comparing
 * the stored value with fixed codes. A value that Set turned into 0 fails every one of these
 * tests.
 */
#include "security/codec/SignatureStatus.h"

#include <cstdint>
#include <initializer_list>

namespace vantrel {
namespace {

bool OneOf(int value, std::initializer_list<int> values) {
    for (int v : values) {
        if (v == value) {
            return true;
        }
    }
    return false;
}

}  // namespace

void CSignatureStatus::Set(int value) {
    // The unsigned casts drop the high bits before int16_t brings the sign back: 0x10001 counts as
    // 1, while 0xFFFF becomes -1 and is stored as 0.
    const int low = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned>(value)));
    value_ = low >= kLowest && low <= kHighest ? low : 0;
}

bool CSignatureStatus::IsActive() const {
    return value_ == 1;
}
bool CSignatureStatus::IsReplacementPending() const {
    return value_ == 8;
}
bool CSignatureStatus::IsRetired() const {
    return OneOf(value_, {2, 12, 13, 14});
}
bool CSignatureStatus::AllowsPrivateKeyUse() const {
    return OneOf(value_, {1, 5, 10, 11});
}
bool CSignatureStatus::HasUsableKey() const {
    return OneOf(value_, {1, 8, 9});
}
bool CSignatureStatus::IsActiveOrTolerated() const {
    return OneOf(value_, {1, 4, 7});
}
bool CSignatureStatus::IsUsableIdentity() const {
    return OneOf(value_, {1, 5});
}
bool CSignatureStatus::IsKnown() const {
    return value_ != 0 && value_ != 17;
}

}  // namespace vantrel
