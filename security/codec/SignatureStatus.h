// The signature server's word for the state of a signature (a public key):
// 1 to 17, or 0 for none. Its membership tests decide what a key may be used
// for.
#pragma once

namespace vantrel {

class CSignatureStatus {
public:
    static constexpr int kLowest = 1;
    static constexpr int kHighest = 17;

    CSignatureStatus() = default;
    explicit CSignatureStatus(int value) { Set(value); }

    // Keeps the low 16 bits of `value` as a signed number when it lies in
    // 1..17, else stores 0.
    void Set(int value);
    int Get() const { return value_; }

    bool IsActive() const;              // 1
    bool IsReplacementPending() const;  // 8
    bool IsRetired() const;             // 2, 12, 13, 14
    bool AllowsPrivateKeyUse() const;   // 1, 5, 10, 11
    bool HasUsableKey() const;          // 1, 8, 9
    bool IsActiveOrTolerated() const;   // 1, 4, 7
    bool IsUsableIdentity() const;      // 1, 5
    bool IsKnown() const;               // any nonzero value but 17

    friend bool operator==(const CSignatureStatus&, const CSignatureStatus&) = default;

private:
    int value_ = 0;
};

}  // namespace vantrel
