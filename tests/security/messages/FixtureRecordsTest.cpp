// Whole elements from the fixture script: the public-key record, the
// certificate, the send authorisation and the receipt request are parsed by
// our reader and (where this system writes them) reproduced byte for byte.
#include <gtest/gtest.h>

#include "security/messages/PublicKeyRecordElement.h"
#include "security/messages/ReceiptRequestElement.h"
#include "security/messages/SendAuthorizationElement.h"
#include "security/messages/ServerCertificateElement.h"
#include "tests/security/messages/HexFixture.h"

namespace vantrel {
namespace {

using test::LoadHexFixture;

using test::Words;

// Builds the key that the fixtures hold for a seed. Keys of different seeds share both times and
// differ in the modulus. The id is computed last, when the other fields are set; a key changed
// afterwards would need it computed again.
CPublicKeyInfo FixtureKey(uint32_t seed) {
    CPublicKeyInfo key;
    key.modulus = Words<CBigNumber1024>(seed);
    key.creation = 1700000000;
    key.expiry = 1900000000;
    EXPECT_EQ(ComputeKeyId(&key), S_OK);
    return key;
}

// Writes a record from its fields. BuildChildren has to run first because WriteElement puts out
// the children and not the fields. The parameter is not const since building changes the element.
std::vector<uint8_t> Built(CMessageElement& element) {
    EXPECT_EQ(element.BuildChildren(), S_OK);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(WriteElement(element, bytes), S_OK);
    return bytes;
}

TEST(PublicKeyRecord, FixtureReadWithItsKeyIdAndWritten) {
    const auto fixture = LoadHexFixture("public_key_record.hex");
    CPublicKeyRecordElement record;
    ASSERT_EQ(ReadElement(record, fixture), S_OK);
    const CPublicKeyInfo expected = FixtureKey(7);
    EXPECT_EQ(record.GetKey().modulus.Compare(expected.modulus), 0);
    EXPECT_EQ(record.GetKey().creation, 1700000000u);
    EXPECT_EQ(record.GetKey().expiry, 1900000000u);
    // The id obtained by reading must equal the one ComputeKeyId gives for the same modulus and
    // times.
    EXPECT_EQ(record.GetKey().keyId.Compare(expected.keyId), 0);

    CPublicKeyRecordElement built;
    built.SetKey(expected);
    EXPECT_EQ(Built(built), fixture);
}

TEST(PublicKeyRecord, MillisecondsOfTheTimesAreDropped) {
    auto bytes = LoadHexFixture("public_key_record.hex");
    // 10062's value is the 8 bytes after the modulus leaf and its header.
    const size_t creation = 6 + 132 + 4;
    // The last millisecond of the second: rounding would give 1700000001, while cutting off gives
    // 1700000000. The key id must not change with the dropped part either, or the same key would
    // be looked up under another id.
    PutUint64BE(bytes.data() + creation, 1700000000ull * 1000 + 999);
    CPublicKeyRecordElement record;
    ASSERT_EQ(ReadElement(record, bytes), S_OK);
    EXPECT_EQ(record.GetKey().creation, 1700000000u);
    EXPECT_EQ(record.GetKey().keyId.Compare(FixtureKey(7).keyId), 0);
}

TEST(Certificate, FixtureReadAndWrittenWithTheSignaturesLast) {
    const auto fixture = LoadHexFixture("certificate.hex");
    CServerCertificateElement certificate;
    ASSERT_EQ(ReadElement(certificate, fixture), S_OK);
    ASSERT_EQ(certificate.GetKeyCount(), 2);
    EXPECT_EQ(certificate.GetKeyRecord(1)->GetKey().keyId.Compare(FixtureKey(8).keyId), 0);
    // The index is zero-based, so 2 is just past the last of two keys and yields null.
    EXPECT_EQ(certificate.GetKeyRecord(2), nullptr);
    EXPECT_EQ(certificate.validFrom, 1700000000u);
    EXPECT_EQ(certificate.validTo, 1950000000u);
    EXPECT_EQ(certificate.storedValue, 5);
    // Presence is kept apart from content: a certificate without the field has no value here,
    // which differs from an empty list of bytes.
    ASSERT_TRUE(certificate.revocations.has_value());
    EXPECT_EQ(certificate.revocations->size(), 40u);
    EXPECT_EQ(certificate.revocations->at(5), 5);
    // The four root signatures were made from seeds 21 to 24, so a swapped pair would be noticed.
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(certificate.rootSignatures[k].Compare(Words<CBigNumber1024>(21 + k)), 0);
    }
    // The signatures cannot cover themselves. The signed part runs from the element's tag up to
    // the first signature, with the length field as it stands for the whole element. This holds
    // because the signatures come last, so a field written after them would break it.
    EXPECT_EQ(certificate.GetSignedBytes(),
              std::vector<uint8_t>(fixture.begin(), fixture.end() - kRootSignatureBytes));
    EXPECT_EQ(Built(certificate), fixture);
}

TEST(Authorisation, FixtureReadAndPassedOnByteForByte) {
    const auto fixture = LoadHexFixture("send_authorization.hex");
    CSendAuthorizationElement authorization;
    ASSERT_EQ(ReadElement(authorization, fixture), S_OK);
    EXPECT_EQ(authorization.authorizationTime, 1800000000u);
    // Unlike the key record's times, this one keeps its milliseconds.
    EXPECT_EQ(authorization.authorizationMilliseconds, 125);
    EXPECT_EQ(authorization.contentHash.Compare(Words<CBigNumber128>(9)), 0);
    EXPECT_EQ(authorization.sender.keyId.Compare(Words<CBigNumber128>(2)), 0);
    EXPECT_EQ(authorization.senderStatus.Get(), 1);
    EXPECT_EQ(authorization.secondTime, 1800000100u);
    // The count stated in the element is a field of its own, separate from the number of recipient
    // entries actually read. Here both are 2.
    EXPECT_EQ(authorization.recipientCountField, 2);
    ASSERT_EQ(authorization.GetRecipientCount(), 2);
    EXPECT_EQ(authorization.GetRecipient(1)->status.Get(), 9);
    EXPECT_EQ(authorization.certificate.GetKeyCount(), 2);
    // The server's signature is not part of the element, so the signed bytes are the whole of it.
    EXPECT_EQ(authorization.GetSignedBytes(), fixture);

    std::vector<uint8_t> written;
    // No BuildChildren call comes before this write: an authorisation that was read can be passed
    // on as it is, with the bytes its signature was made over.
    ASSERT_EQ(WriteElement(authorization, written), S_OK);
    EXPECT_EQ(written, fixture);
    std::vector<uint8_t> shortBuffer(fixture.size() - 1);
    WriteCursor out(shortBuffer);
    EXPECT_EQ(authorization.Write(out), ERROR_INVALID_PARAMETER);
    // The total reports the full size needed even though the buffer is one byte short.
    EXPECT_EQ(out.total, fixture.size());

    // Read after its tag, as a package's embedded data is.
    CSendAuthorizationElement afterTag;
    // Skips the two tag bytes, which the caller has already consumed in this form. The signed
    // bytes must contain the tag all the same, since the signature covers the element from its
    // start.
    ReadCursor in(std::span<const uint8_t>(fixture).subspan(2));
    ASSERT_EQ(afterTag.ReadAfterTag(in), S_OK);
    EXPECT_EQ(afterTag.GetSignedBytes(), fixture);
}

TEST(Authorisation, ReadingReplacesEveryFieldOfAnEarlierRead) {
    // Only what the new element carries may be taken as read from it: nothing
    // of an earlier authorisation or its certificate is left behind.
    CMessageElement bare(kTagSendAuthorization);
    bare.AddChild(CTimeField(kTagAuthTime, 5, 0));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(WriteElement(bare, bytes), S_OK);

    CSendAuthorizationElement authorization;
    ASSERT_EQ(ReadElement(authorization, LoadHexFixture("send_authorization.hex")), S_OK);
    // The same object is read into again. Absent fields do not make the read fail but come out as
    // zero or empty, so success alone does not show that a field was present.
    ASSERT_EQ(ReadElement(authorization, bytes), S_OK);
    EXPECT_EQ(authorization.authorizationTime, 5u);
    EXPECT_TRUE(authorization.contentHash.IsZero());
    EXPECT_TRUE(authorization.sender.keyId.IsZero());
    EXPECT_EQ(authorization.senderStatus.Get(), 0);
    EXPECT_EQ(authorization.secondTime, 0u);
    EXPECT_EQ(authorization.recipientCountField, 0);
    EXPECT_EQ(authorization.GetRecipientCount(), 0);
    EXPECT_EQ(authorization.certificate.GetKeyCount(), 0);
    EXPECT_EQ(authorization.certificate.validTo, 0u);
    // The signed bytes are replaced too. Were the old ones kept, a signature over the earlier
    // authorisation would seem to fit the new fields.
    EXPECT_EQ(authorization.GetSignedBytes(), bytes);

    CMessageElement bareCertificate(kTagCertificate);
    bareCertificate.AddChild(CShortField(kTagCertStoredValue, 9));
    ASSERT_EQ(WriteElement(bareCertificate, bytes), S_OK);
    CServerCertificateElement certificate;
    ASSERT_EQ(ReadElement(certificate, LoadHexFixture("certificate.hex")), S_OK);
    ASSERT_EQ(ReadElement(certificate, bytes), S_OK);
    EXPECT_EQ(certificate.storedValue, 9);
    EXPECT_EQ(certificate.validFrom, 0u);
    EXPECT_EQ(certificate.validTo, 0u);
    EXPECT_EQ(certificate.GetKeyCount(), 0);
    EXPECT_FALSE(certificate.revocations.has_value());
    for (const auto& signature : certificate.rootSignatures) {
        EXPECT_TRUE(signature.IsZero());
    }
    // This element is 12 bytes long and carries no root signatures, so there is no signed part to
    // give, and the one from the earlier read is gone.
    EXPECT_TRUE(certificate.GetSignedBytes().empty());
}

// Sets the fields to the values in the fixture, so the bytes built from them can be compared with
// it. Seeds and times must stay in step with the fixture.
CReceiptRequestElement FixtureRequest() {
    CReceiptRequestElement request;
    EXPECT_EQ(request.SetMessageKey(Words<CBigNumber192>(11)), S_OK);
    EXPECT_EQ(request.SetSenderAddress("ann@example.org"), S_OK);
    EXPECT_EQ(request.SetRecipientAddress("bob@example.org"), S_OK);
    EXPECT_EQ(request.SetSubject("Quarterly report"), S_OK);
    EXPECT_EQ(request.SetSendTime(1800000000), S_OK);
    EXPECT_EQ(request.SetContentHash(Words<CBigNumber128>(12)), S_OK);
    EXPECT_EQ(request.SetOptionWord(0x32), S_OK);
    EXPECT_EQ(request.SetExpiryTime(1800000000 + 10000), S_OK);
    // This record ends with the function while the returned request is still used, so the request
    // must not depend on the pointer passed to SetSenderKey.
    CPublicKeyRecordElement key;
    key.SetKey(FixtureKey(13));
    EXPECT_EQ(request.SetSenderKey(&key), S_OK);
    EXPECT_EQ(request.SetSignature(Words<CBigNumber1024>(14)), S_OK);
    return request;
}

TEST(ReceiptRequest, BuiltAsTheFixtureAndReadBack) {
    const auto fixture = LoadHexFixture("receipt_request.hex");
    CReceiptRequestElement request = FixtureRequest();
    EXPECT_EQ(Built(request), fixture);

    CReceiptRequestElement read;
    ASSERT_EQ(ReadElement(read, fixture), S_OK);
    EXPECT_EQ(read.GetMessageKey().Compare(Words<CBigNumber192>(11)), 0);
    EXPECT_EQ(read.GetSenderAddress(), "ann@example.org");
    EXPECT_EQ(read.GetRecipientAddress(), "bob@example.org");
    EXPECT_EQ(read.GetSubject(), "Quarterly report");
    EXPECT_EQ(read.GetSendTime(), 1800000000u);
    EXPECT_EQ(read.GetExpiryTime(), 1800010000u);
    EXPECT_EQ(read.GetOptionWord(), 0x32);
    // The sender key is handed out as a pointer that may be null, so the test stops here before it
    // is followed.
    ASSERT_NE(read.GetSenderKey(), nullptr);
    EXPECT_EQ(read.GetSenderKey()->GetKey().keyId.Compare(FixtureKey(13).keyId), 0);
    EXPECT_EQ(read.GetSignature().Compare(Words<CBigNumber1024>(14)), 0);
}

TEST(ReceiptRequest, CloneKeepsItsOwnKeyRecordAndNullsAreRefused) {
    CReceiptRequestElement request = FixtureRequest();
    // The clone is taken before the request gets another key. If the two shared one key record,
    // the clone would show key 99 below and build different bytes.
    auto clone = request.Clone();
    CPublicKeyRecordElement other;
    other.SetKey(FixtureKey(99));
    ASSERT_EQ(request.SetSenderKey(&other), S_OK);
    // Clone returns the base element type, so the cast is needed to reach the receipt request's
    // own getters.
    auto* copy = static_cast<CReceiptRequestElement*>(clone.get());
    EXPECT_EQ(copy->GetSenderKey()->GetKey().keyId.Compare(FixtureKey(13).keyId), 0);
    EXPECT_EQ(Built(*copy), LoadHexFixture("receipt_request.hex"));

    EXPECT_EQ(request.SetSenderKey(nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(request.SetSubject(nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(request.SetSenderAddress(nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(request.SetRecipientAddress(nullptr), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vantrel
