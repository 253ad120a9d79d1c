// The sender, recipient, cover-text and request-context records.
#include <gtest/gtest.h>

#include "security/messages/CoverTextElement.h"
#include "security/messages/RecipientEntryElement.h"
#include "security/messages/RequestContextElement.h"
#include "security/messages/SenderEntryElement.h"
#include "tests/security/messages/HexFixture.h"

namespace vantrel {
namespace {

using test::FromHex;
using test::LoadHexFixture;

// The test words of the fixture script: seed * 0x01010101 + i * 0x11111111.
CBigNumber128 Words(uint32_t seed) {
    // Words(2) gives 02020202, 13131313, 24242424 and 35353535. The words differ from each other
    // and from seed to seed, so swapped words or swapped fields fail a comparison.
    CBigNumber128 n;
    for (uint32_t i = 0; i < 4; ++i) {
        n.Words()[i] = seed * 0x01010101u + i * 0x11111111u;
    }
    return n;
}

// Rebuilds the children from the element's fields and writes them. It also works on an element
// that was read, where the rebuilt children must take the place of the old ones.
std::vector<uint8_t> Written(CMessageElement& element) {
    EXPECT_EQ(element.BuildChildren(), S_OK);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(WriteElement(element, bytes), S_OK);
    return bytes;
}

TEST(SenderEntry, FixtureReadAndWritten) {
    const auto fixture = LoadHexFixture("sender_entry.hex");
    CSenderEntryElement read;
    ASSERT_EQ(ReadElement(read, fixture), S_OK);
    EXPECT_EQ(read.addressHash.Compare(Words(1)), 0);
    EXPECT_EQ(read.keyId.Compare(Words(2)), 0);
    EXPECT_EQ(read.addressKeyHash.Compare(Words(3)), 0);

    // A second element is filled by hand, so that the writing is tested without anything the
    // reading left behind.
    CSenderEntryElement built;
    built.addressHash = Words(1);
    built.keyId = Words(2);
    built.addressKeyHash = Words(3);
    EXPECT_EQ(Written(built), fixture);
}

TEST(SenderEntry, HashOfTheWrongLengthIsSkipped) {
    // 10081 with 15 bytes, then a good 10082.
    const auto bytes = FromHex(
        "2760 0029 0002"
        " 2761 000F 000102030405060708090A0B0C0D0E"
        " 2762 0010 00000001 00000000 00000000 00000000");
    CSenderEntryElement entry;
    // The outer length 0x0029 is 41: 2 for the count, 4 + 15 for the first field and 4 + 16 for
    // the second. Only the size of the hash is wrong. The error is reported, yet reading goes on
    // to the next field.
    EXPECT_EQ(ReadElement(entry, bytes), E_ELEMENT_LENGTH);
    EXPECT_TRUE(entry.addressHash.IsZero());
    // The first four bytes, 00000001, become word 0, each word being read high byte first.
    EXPECT_EQ(entry.keyId.Word(0), 1u);
}

TEST(RecipientEntry, FixtureReadAndWritten) {
    const auto fixture = LoadHexFixture("recipient_entry.hex");
    CRecipientEntryElement read;
    ASSERT_EQ(ReadElement(read, fixture), S_OK);
    EXPECT_EQ(read.addressHash.Compare(Words(4)), 0);
    EXPECT_EQ(read.keyId.Compare(Words(5)), 0);
    EXPECT_EQ(read.addressKeyHash.Compare(Words(6)), 0);
    EXPECT_EQ(read.status.Get(), 1);
    EXPECT_EQ(Written(read), fixture);
}

TEST(RecipientEntry, StatusOutsideOneToSeventeenReadsAsZero) {
    // Each pair is the status as sent and the value kept. Both ends, 1 and 17, are kept, and 18 is
    // the first one above the range.
    const std::pair<uint16_t, int> cases[] = {{1, 1},  {17, 17}, {18, 0},
                                              {25, 0}, {0, 0},   {0xFFFF, 0}};
    for (auto [sent, kept] : cases) {
        auto bytes = LoadHexFixture("recipient_entry.hex");
        // The status is the last two bytes of the fixture, high byte first: 25 is put in as 00 19.
        bytes[bytes.size() - 2] = static_cast<uint8_t>(sent >> 8);
        bytes[bytes.size() - 1] = static_cast<uint8_t>(sent);
        CRecipientEntryElement entry;
        // A status out of range is not a reading error; it only shows in the value kept.
        ASSERT_EQ(ReadElement(entry, bytes), S_OK);
        EXPECT_EQ(entry.status.Get(), kept) << sent;
    }
}

TEST(CoverText, FixtureRead) {
    CCoverTextElement cover;
    ASSERT_EQ(ReadElement(cover, LoadHexFixture("cover_text.hex")), S_OK);
    EXPECT_EQ(cover.text, "This mail carries a secure document.");
    EXPECT_EQ(cover.number, 3);
    // The text and number just read are built into children again, so this also checks that
    // nothing was lost or doubled.
    EXPECT_EQ(Written(cover), LoadHexFixture("cover_text.hex"));
}

TEST(RequestContext, EmptyTextGoesOutAsZeroLengthField) {
    CRequestContextElement context;
    // An empty text is a value of its own and is accepted, while the null pointer below is
    // refused.
    ASSERT_EQ(context.SetText(""), S_OK);
    context.secondNumber = 80;
    EXPECT_EQ(Written(context), LoadHexFixture("request_context.hex"));
    EXPECT_EQ(context.SetText(nullptr), ERROR_INVALID_PARAMETER);

    CRequestContextElement read;
    // The old text makes the test meaningful: if the zero-length field were ignored on reading,
    // GetText would still give "old".
    ASSERT_EQ(read.SetText("old"), S_OK);
    ASSERT_EQ(ReadElement(read, LoadHexFixture("request_context.hex")), S_OK);
    EXPECT_EQ(read.GetText(), "");
    // The first number was never set in the element written above, and it reads back as 0.
    EXPECT_EQ(read.firstNumber, 0);
    EXPECT_EQ(read.secondNumber, 80);
}

}  // namespace
}  // namespace vantrel
