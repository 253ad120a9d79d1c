/*
 * Checks how a status value is narrowed when it is stored and which stored values its yes-or-no
 * questions accept. The tests build CSignatureStatus from plain integers and read the outcome
 * through Get(), the questions or the comparison. A value that is not kept reads as 0 and equals a
 * default status.
 */
#include <gtest/gtest.h>

#include <set>

#include "security/codec/SignatureStatus.h"

namespace vantrel {
namespace {

TEST(SignatureStatus, SettingKeepsOnlyOneToSeventeen) {
    // Only the low 16 bits reach the range check: -65535 is 0xFFFF0001 and is held as 1, while
    // 0x1FFFF leaves 0xFFFF and is held as 0.
    const std::pair<int, int> cases[] = {
        {0, 0},     {1, 1},           {17, 17},     {18, 0},         {-1, 0},
        {65537, 1}, {65536 + 17, 17}, {0x1FFFF, 0}, {0x7FFF0005, 5}, {-65535, 1},
    };
    for (const auto& [given, held] : cases) {
        EXPECT_EQ(CSignatureStatus(given).Get(), held) << given;
        // Starting from 3 shows that a rejected value replaces the old one with 0.
        CSignatureStatus status(3);
        status.Set(given);
        EXPECT_EQ(status.Get(), held) << given;
    }
}

TEST(SignatureStatus, MembershipTests) {
    struct Test {
        const char* name;
        bool (CSignatureStatus::*test)() const;
        std::set<int> members;
    };
    std::set<int> known;
    for (int v = 1; v <= 16; ++v) {
        known.insert(v);
    }
    const Test tests[] = {
        {"IsActive", &CSignatureStatus::IsActive, {1}},
        {"IsReplacementPending", &CSignatureStatus::IsReplacementPending, {8}},
        {"IsRetired", &CSignatureStatus::IsRetired, {2, 12, 13, 14}},
        {"AllowsPrivateKeyUse", &CSignatureStatus::AllowsPrivateKeyUse, {1, 5, 10, 11}},
        {"HasUsableKey", &CSignatureStatus::HasUsableKey, {1, 8, 9}},
        {"IsActiveOrTolerated", &CSignatureStatus::IsActiveOrTolerated, {1, 4, 7}},
        {"IsUsableIdentity", &CSignatureStatus::IsUsableIdentity, {1, 5}},
        {"IsKnown", &CSignatureStatus::IsKnown, known},
    };
    for (const auto& t : tests) {
        for (int v = -1; v <= 19; ++v) {
            const CSignatureStatus status(v);
            // Membership is looked up by the stored value, so -1, 0, 18 and 19 count as 0, which
            // is in no set. 17 is stored but is not known.
            const bool expected = t.members.count(status.Get()) > 0;
            EXPECT_EQ((status.*t.test)(), expected) << t.name << " of " << v;
        }
    }
}

TEST(SignatureStatus, ComparesValues) {
    EXPECT_EQ(CSignatureStatus(5), CSignatureStatus(65536 + 5));
    EXPECT_FALSE(CSignatureStatus(5) == CSignatureStatus(6));
    EXPECT_EQ(CSignatureStatus(18), CSignatureStatus());
}

}  // namespace
}  // namespace vantrel
