// Whole service messages checked byte for byte against fixtures written by
// an independent script (data/make_service_fixtures.py), so that the
// client and the services cannot share a mistake in the wire forms.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "foundation/settings/Deployment.h"
#include "security/envelope/BufferEnvelope.h"
#include "security/exchange/KeyLookupTransaction.h"
#include "security/exchange/ServiceWire.h"
#include "security/exchange/SmallTransactions.h"
#include "security/keystore/TransportKey.h"
#include "security/messages/NumberFields.h"
#include "tests/security/messages/HexFixture.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestKeys.h"

namespace vantrel {
namespace {

// A root message without its 8 filler bytes, which writers fill at random.
std::vector<uint8_t> AfterFiller(const std::vector<uint8_t>& bytes) {
    // EXPECT_GE reports a short message but goes on, so the size is tested again before stepping 8
    // bytes in. A short message comes back whole.
    EXPECT_GE(bytes.size(), 8u);
    return bytes.size() < 8 ? bytes : std::vector<uint8_t>(bytes.begin() + 8, bytes.end());
}

// Lines beginning with # are notes, and the others are joined into one hex text, so a value may
// run over several lines. A missing file fails the expectation and leaves that text empty.
std::vector<uint8_t> ServiceFixture(const std::string& name) {
    std::ifstream in(test::SourceDir() / "tests/security/exchange/data" / name);
    EXPECT_TRUE(in) << name;
    std::string line, hex;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != '#')
            hex += line;
    }
    return test::FromHex(hex);
}

using test::Words;

// Posts nothing; keeps the body the exchange would have sent.
class CapturedRequest : public testing::Test {
protected:
    void SetUp() override {
        // The exchange encodes its body and SentPlain decodes it with the same transport key text,
        // so it has to be set before anything is executed.
        ASSERT_TRUE(WriteDeploymentString(kTransportKeyTextSetting, "fixtures"));
        // The reply is no message, so Execute cannot succeed. The tests discard its result, as the
        // request is what they look at.
        capture = std::make_unique<test::UseLoopbackPoster>(
            [](test::LoopbackPoster& p) { p.cannedReply = "not an answer"; });
    }
    std::vector<uint8_t> SentPlain() {
        // Call this after exactly one Execute. It takes the transport encoding off the posted body
        // and leaves the message bytes.
        EXPECT_EQ(capture->Log().size(), 1u);
        std::vector<uint8_t> plain;
        EXPECT_EQ(DecodeTransportBody(capture->Log().back().body, plain), S_OK);
        return plain;
    }
    std::unique_ptr<test::UseLoopbackPoster> capture;
};

TEST_F(CapturedRequest, KeyLookupRequestIsTheScriptsBytes) {
    CKeyLookupTransaction lookup;
    lookup.SetSenderKey(test::TestKey("sender").PublicKey());
    // The leading blank and the capitals are deliberate: the fixture settles how such an address
    // is written on the wire.
    lookup.SetAddresses({" Bob@Example.org", "carol@example.org"});
    // Two different numbers, 32 and 31, so that fields written in the wrong order would show.
    lookup.SetMessageInfo("Ann@Example.org", Words<CBigNumber128>(32), Words<CBigNumber128>(31), "",
                          80, 0);
    // Three different values, one of them negative, so that a swap or a lost sign changes the
    // bytes.
    lookup.SetMessageCounts(3, 1234, -5);
    lookup.SetHeaderTexts("Public subject", "Private subject");
    lookup.SetOptions(kLookupOptionLookupOnly);
    (void)lookup.Execute();
    EXPECT_EQ(AfterFiller(SentPlain()), AfterFiller(ServiceFixture("key_lookup_request.hex")));
}

TEST_F(CapturedRequest, CertifiedReceiptRequestIsTheScriptsBytesUnderTheSeal) {
    // One key pair plays both parts: its public half seals the request, and its private half opens
    // it below.
    const CPrivateKeyInfo service = test::TestKey("server");
    const CPublicKeyInfo serviceKey = service.PublicKey();
    // 40 bytes counting from 0 to 39, so a shifted or shortened copy would be noticed.
    std::vector<uint8_t> sealedRequest(40);
    for (size_t i = 0; i < sealedRequest.size(); ++i)
        sealedRequest[i] = static_cast<uint8_t>(i);
    // Begins like a zip file, followed by the 56 values from 200 to 255, which makes 60 bytes.
    // Those values have the top bit set and would show a mistake with signed characters.
    std::vector<uint8_t> package = {'P', 'K', 3, 4};
    for (int b = 200; b < 256; ++b)
        package.push_back(static_cast<uint8_t>(b));
    CCertifiedReceiptTransaction receipt;
    ASSERT_EQ(
        receipt.SetRequest(Words<CBigNumber192>(50), sealedRequest.data(),
                           static_cast<uint32_t>(sealedRequest.size()), Words<CBigNumber128>(51),
                           package.data(), static_cast<uint32_t>(package.size()), &serviceKey),
        S_OK);
    (void)receipt.Execute();
    // The transport encoding is gone at this point but the seal is not, so these bytes cannot be
    // compared with the fixture yet.
    const std::vector<uint8_t> sealed = SentPlain();
    std::vector<uint8_t> plain(sealed.size());
    // The buffer is as long as the sealed input, and the call returns how much of it was filled.
    const int length =
        OpenSealedBuffer(&service, sealed.data(), plain.data(), static_cast<int>(sealed.size()),
                         static_cast<int>(plain.size()));
    // Must come before the resize: a negative result cast to size_t would ask for an enormous
    // vector.
    ASSERT_GT(length, 0);
    plain.resize(static_cast<size_t>(length));
    EXPECT_EQ(AfterFiller(plain), AfterFiller(ServiceFixture("certified_receipt_request.hex")));
}

TEST(KeyLookupResponseFixture, ReadsTheScriptsReplyAndWritesItBack) {
    const std::vector<uint8_t> bytes = ServiceFixture("key_lookup_response.hex");
    CKeyLookupResponse read;
    ASSERT_EQ(ReadElement(read, bytes), S_OK);
    ASSERT_TRUE(read.HasAuthorization());
    ASSERT_EQ(read.GetAuthorization().GetRecipientCount(), 2);
    // The fixture numbers its values apart: 40 for the signature, 41 and 43 for the keys, 42 and
    // 44 for the approvals. A value in the wrong slot cannot pass.
    EXPECT_EQ(read.GetAuthorizationSignature().Compare(Words<CBigNumber1024>(40)), 0);
    // Statuses 1 and 9 both have usable keys: each slot has its record and number.
    ASSERT_NE(read.GetRecipientKeyRecord(0), nullptr);
    ASSERT_NE(read.GetRecipientKeyRecord(1), nullptr);
    EXPECT_EQ(read.GetRecipientKeyRecord(0)->GetKey().modulus.Compare(Words<CBigNumber1024>(41)),
              0);
    EXPECT_EQ(read.GetRecipientKeyRecord(1)->GetKey().modulus.Compare(Words<CBigNumber1024>(43)),
              0);
    EXPECT_EQ(read.GetApprovalNumber(0)->Compare(Words<CBigNumber128>(42)), 0);
    EXPECT_EQ(read.GetApprovalNumber(1)->Compare(Words<CBigNumber128>(44)), 0);
    // The reply has two recipients, so slot 2 is empty and gives null.
    EXPECT_EQ(read.GetRecipientKeyRecord(2), nullptr);
    EXPECT_EQ(read.GetKeptNumber(), 7);
    EXPECT_EQ(read.GetCoverText().text, "Open the attachment with Vantrel.");

    // The services' side writes the same reply from the same values.
    CKeyLookupResponse written;
    // The authorisation goes back in as the bytes that were signed. The signature beside it
    // belongs to exactly those bytes.
    ASSERT_EQ(written.SetAuthorization(read.GetAuthorization().GetSignedBytes(),
                                       read.GetAuthorizationSignature()),
              S_OK);
    ASSERT_EQ(written.SetRecipientKey(0, read.GetRecipientKeyRecord(0)->GetKey(),
                                      *read.GetApprovalNumber(0)),
              S_OK);
    ASSERT_EQ(written.SetRecipientKey(1, read.GetRecipientKeyRecord(1)->GetKey(),
                                      *read.GetApprovalNumber(1)),
              S_OK);
    written.SetKeptNumber(7);
    written.SetCoverText("Open the attachment with Vantrel.");
    // Belongs after the setters and before WriteElement.
    ASSERT_EQ(written.BuildChildren(), S_OK);
    std::vector<uint8_t> out;
    ASSERT_EQ(WriteElement(written, out), S_OK);
    EXPECT_EQ(AfterFiller(out), AfterFiller(bytes));
}

TEST(KeyLookupResponseFixture, CoverTextIsBoundedAndPlain) {
    CKeyLookupResponse sent;
    // 5 letters, a bell, a line end of two bytes and 6000 more letters make 6008, well over the
    // bound.
    sent.SetCoverText("Hello\x07\r\n" + std::string(6000, 'y'));
    ASSERT_EQ(sent.BuildChildren(), S_OK);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(WriteElement(sent, bytes), S_OK);
    CKeyLookupResponse read;
    (void)ReadElement(read, bytes);
    // Exactly the bound, so the text is cut and not dropped. The test does not tell whether the
    // writer or the reader cuts it.
    EXPECT_EQ(read.GetCoverText().text.size(), kMaxCoverText);
    // rfind from position 0 asks whether the text starts this way. The bell has become a blank
    // while the line end is kept.
    EXPECT_EQ(read.GetCoverText().text.rfind("Hello \r\n", 0), 0u);
}

TEST(KeyLookupResponseFixture, ApprovalBeforeAnyKeyAndKeysBeyondTheSlotsAreSkipped) {
    // An approval number before the first record, then 59 records: the
    // approval is dropped and the 59th record is skipped by its length.
    const std::vector<uint8_t> fixture = ServiceFixture("key_lookup_response.hex");
    CKeyLookupResponse read;
    ASSERT_EQ(ReadElement(read, fixture), S_OK);
    CKeyLookupResponse many;
    ASSERT_EQ(many.SetAuthorization(read.GetAuthorization().GetSignedBytes(),
                                    read.GetAuthorizationSignature()),
              S_OK);
    // Fills all the slots with the same key, each with its slot number as approval, so slot 0 has
    // Words(0).
    for (size_t slot = 0; slot < CKeyLookupResponse::kKeySlots; ++slot) {
        ASSERT_EQ(many.SetRecipientKey(slot, read.GetRecipientKeyRecord(0)->GetKey(),
                                       Words<CBigNumber128>(static_cast<uint32_t>(slot))),
                  S_OK);
    }
    ASSERT_EQ(many.BuildChildren(), S_OK);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(WriteElement(many, bytes), S_OK);
    // Splice: a 204 right after the 202 field, one more record at the end.
    const std::vector<uint8_t> approval = {0x00, 0xCC, 0x00, 0x10, 9, 9, 9, 9, 9, 9,
                                           9,    9,    9,    9,    9, 9, 9, 9, 9, 9};
    // 14 bytes come before the first field: the filler, then more header with the field count at
    // 12 and 13. The signed bytes follow, then the signature field of 4 header bytes and 128 bytes
    // of number. The approval is inserted after that, ahead of the first key record.
    const size_t afterSignature = 14 + read.GetAuthorization().GetSignedBytes().size() + 132;
    bytes.insert(bytes.begin() + static_cast<long>(afterSignature), approval.begin(),
                 approval.end());
    CPublicKeyRecordElement extra;
    // Another key than the one in the slots, so it could be told apart if it landed in one.
    extra.SetKey(read.GetRecipientKeyRecord(1)->GetKey());
    ASSERT_EQ(extra.BuildChildren(), S_OK);
    std::vector<uint8_t> record;
    ASSERT_EQ(WriteElement(extra, record), S_OK);
    bytes.insert(bytes.end(), record.begin(), record.end());
    // The count is stored high byte first and grows by the two spliced fields. Both bytes are
    // rewritten because of the carry: 0x00 0xFF is 255, and 257 is 0x01 0x01.
    const uint16_t count = static_cast<uint16_t>((bytes[12] << 8 | bytes[13]) + 2);
    bytes[12] = static_cast<uint8_t>(count >> 8);
    bytes[13] = static_cast<uint8_t>(count);

    CKeyLookupResponse back;
    ASSERT_EQ(ReadElement(back, bytes), S_OK);
    ASSERT_NE(back.GetApprovalNumber(0), nullptr);
    // Slot 0 has its own number and not the nines that came before its record.
    EXPECT_EQ(back.GetApprovalNumber(0)->Compare(Words<CBigNumber128>(0)), 0);
    EXPECT_EQ(back.GetRecipientKeyRecord(1)->GetKey().modulus.Compare(
                  read.GetRecipientKeyRecord(0)->GetKey().modulus),
              0);
}

}  // namespace
}  // namespace vantrel
