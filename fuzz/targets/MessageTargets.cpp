// The tag-length-value elements and records of service answers and
// packages, the revocation list, and a received package checked against its
// send authorisation.
#include <unistd.h>

#include <functional>
#include <memory>

#include "fuzz/FuzzFixture.h"
#include "fuzz/FuzzTargets.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/crypto/Md5.h"
#include "security/messages/AuthorizedFile.h"
#include "security/messages/CoverTextElement.h"
#include "security/messages/ListItemElement.h"
#include "security/messages/MessageElement.h"
#include "security/messages/NameValueElement.h"
#include "security/messages/NamedListElement.h"
#include "security/messages/PropertyBagElement.h"
#include "security/messages/PublicKeyRecordElement.h"
#include "security/messages/ReceiptRequestElement.h"
#include "security/messages/RecipientEntryElement.h"
#include "security/messages/RequestContextElement.h"
#include "security/messages/RevocationList.h"
#include "security/messages/SendAuthorizationElement.h"
#include "security/messages/SenderEntryElement.h"
#include "security/messages/ServerCertificateElement.h"
#include "security/messages/ServerErrorMessage.h"
#include "tests/security/messages/HexFixture.h"
#include "tools/minter/TrustMinter.h"

namespace vantrel::fuzz {
namespace {

// The element classes, chosen by the input's first byte, with the fixture
// that seeds each.
struct ElementKind {
    std::function<std::unique_ptr<CMessageElement>()> make;
    const char* fixture;  // null: none of its own
};

template <class Element>
std::unique_ptr<CMessageElement> Make() {
    return std::make_unique<Element>();
}

const std::vector<ElementKind>& ElementKinds() {
    static const std::vector<ElementKind> kinds = {
        {Make<CMessageElement>, nullptr},
        {Make<CCoverTextElement>, "cover_text.hex"},
        {Make<CListItemElement>, nullptr},
        {Make<CNameValueElement>, nullptr},
        {Make<CNamedListElement>, "named_list.hex"},
        {Make<CPropertyBagElement>, nullptr},
        {Make<CPublicKeyRecordElement>, "public_key_record.hex"},
        {Make<CReceiptRequestElement>, "receipt_request.hex"},
        {Make<CRecipientEntryElement>, "recipient_entry.hex"},
        {Make<CRequestContextElement>, "request_context.hex"},
        {Make<CSendAuthorizationElement>, "send_authorization.hex"},
        {Make<CSenderEntryElement>, "sender_entry.hex"},
        {Make<CServerCertificateElement>, "certificate.hex"},
        {Make<CServerErrorMessage>, "server_error.hex"},
    };
    return kinds;
}

// Reads the rest of the input as the chosen element; what was read can be
// written again and read back.
void RunElements(std::span<const uint8_t> data) {
    if (data.empty()) {
        return;
    }
    const auto& kinds = ElementKinds();
    const size_t which = data[0] % kinds.size();
    std::unique_ptr<CMessageElement> element = kinds[which].make();
    if (ReadElement(*element, data.subspan(1)) != 0) {
        return;
    }
    std::string error;
    element->GetErrorText(&error);
    if (auto* certificate = dynamic_cast<CServerCertificateElement*>(element.get())) {
        certificate->Verify(10000, 1800000000);
        certificate->GetFirstKey();
    }
    std::vector<uint8_t> written;
    if (WriteElement(*element, written) != 0) {
        return;
    }
    std::unique_ptr<CMessageElement> again = kinds[which].make();
    ReadElement(*again, written);
}

std::vector<Bytes> ElementSeeds() {
    std::vector<Bytes> seeds;
    const auto& kinds = ElementKinds();
    for (size_t which = 0; which < kinds.size(); ++which) {
        if (kinds[which].fixture == nullptr) {
            continue;
        }
        std::unique_ptr<CMessageElement> element = kinds[which].make();
        std::vector<uint8_t> written;
        if (ReadElement(*element, test::LoadHexFixture(kinds[which].fixture)) != 0 ||
            WriteElement(*element, written) != 0) {
            continue;
        }
        written.insert(written.begin(), static_cast<uint8_t>(which));
        seeds.push_back(written);
        // The same bytes offered to the plain container.
        written[0] = 0;
        seeds.push_back(written);
    }
    return seeds;
}

// The list file as found on disk: the key of its first record (or of none)
// is looked up, the records counted, and the list grown from the same bytes.
void RunRevocation(std::span<const uint8_t> data) {
    const std::string path = RevocationListPath();
    if (path.empty() || !WriteWholeFile(path, data)) {
        return;
    }
    uint8_t keyId[16] = {};
    if (data.size() >= 2 + kRevocationRecordSize) {
        std::copy(data.begin() + 2, data.begin() + 18, keyId);
    }
    uint32_t time = 0;
    uint16_t count = 0;
    ReadRevocationList(keyId, &time, &count);
    const size_t held = HeldRevocationRecords();
    if (held > 0 && held * kRevocationRecordSize + 2 > data.size()) {
        Broken("more revocation records than the file holds");
    }
    const size_t whole = data.size() / kRevocationRecordSize * kRevocationRecordSize;
    if (UpdateRevocationList(data.first(whole)) == 0 && HeldRevocationRecords() < held) {
        Broken("the revocation list was shortened");
    }
    ::unlink(path.c_str());
}

std::vector<Bytes> RevocationSeeds() {
    std::vector<Bytes> seeds;
    const std::string path = RevocationListPath();
    for (size_t records : {1, 3}) {
        Bytes list(records * kRevocationRecordSize);
        for (size_t i = 0; i < list.size(); ++i) {
            list[i] = static_cast<uint8_t>(i * 13 + records);
        }
        ::unlink(path.c_str());
        if (UpdateRevocationList(list) == 0) {
            seeds.push_back(ReadWholeFile(path));
        }
    }
    ::unlink(path.c_str());
    return seeds;
}

// An input that starts with this byte is not a package but its parts,
// u16 content length (big-endian), content, embedded data: the target signs
// them into a package with the fixture's signer key, so that what lies behind
// the file's signature (the authorisation and its checks) is reached too.
constexpr uint8_t kSignedParts = 'S';

bool WriteSignedParts(std::span<const uint8_t> data, Bytes& content) {
    if (data.size() < 3) {
        return false;
    }
    const size_t length = (size_t{data[1]} << 8) | data[2];
    if (data.size() < 3 + length) {
        return false;
    }
    content.assign(data.begin() + 3, data.begin() + 3 + static_cast<std::ptrdiff_t>(length));
    const Bytes embedded(data.begin() + 3 + static_cast<std::ptrdiff_t>(length), data.end());
    return minter::MintSignedPackage(InputPath(), content, embedded, SignerKey()) == 0;
}

// A received package: whatever it holds, a package is accepted only when its
// payload is the protected content before the trailer (the content signed,
// for parts).
void RunAuthorizedFile(std::span<const uint8_t> data) {
    const bool parts = !data.empty() && data[0] == kSignedParts;
    Bytes content;
    if (parts ? !WriteSignedParts(data, content) : !WriteWholeFile(InputPath(), data)) {
        return;
    }
    const Bytes package = ReadWholeFile(InputPath());
    uint32_t signingTime = 0;
    if (VerifyAuthorizedFile(InputPath().c_str(), OutputPath().c_str(), &signingTime) == 0) {
        const Bytes payload = ReadWholeFile(OutputPath());
        if (payload.size() >= package.size() ||
            !std::equal(payload.begin(), payload.end(), package.begin()) ||
            (parts && payload != content)) {
            Broken("an accepted package's payload is not its protected content");
        }
    }
    RemoveWorkFiles();
}

std::vector<Bytes> AuthorizedFileSeeds() {
    std::array<CPrivateKeyInfo, 4> roots;
    for (int i = 0; i < 4; ++i) {
        roots[static_cast<size_t>(i)] = RootKey(i);
    }
    std::vector<Bytes> seeds;
    for (bool withRevocations : {false, true}) {
        minter::CertificateTerms certificate;
        certificate.serverKeys = {ServerKey().PublicKey()};
        certificate.validFrom = 1700000000;
        certificate.validTo = 2000000000;
        if (withRevocations) {
            certificate.revocations = Bytes(2 * kRevocationRecordSize, 0x42);
        }
        const Bytes content(withRevocations ? 700 : 90, 0x5E);
        minter::AuthorizationTerms terms;
        if (minter::MintCertificate(roots, certificate, terms.certificate) != 0) {
            continue;
        }
        terms.time = 1800000000;
        uint8_t digest[kMd5DigestSize];
        DigestBuffer(content.data(), static_cast<uint32_t>(content.size()), digest);
        terms.contentHash.FromBytes(digest);
        terms.senderAddress = "ann@example.org";
        terms.senderKey = SignerKey().PublicKey();
        terms.recipients.push_back({kOwnAddress, OwnKey().PublicKey(), 1});
        minter::MintedAuthorization minted;
        if (minter::MintSendAuthorization(ServerKey(), terms, minted) == 0 &&
            minter::MintSignedPackage(InputPath(), content, minted.EmbeddedData(), SignerKey()) ==
                0) {
            seeds.push_back(ReadWholeFile(InputPath()));
            // The same as parts, for the target to sign.
            Bytes parts = {kSignedParts, static_cast<uint8_t>(content.size() >> 8),
                           static_cast<uint8_t>(content.size())};
            parts.insert(parts.end(), content.begin(), content.end());
            const Bytes embedded = minted.EmbeddedData();
            parts.insert(parts.end(), embedded.begin(), embedded.end());
            seeds.push_back(parts);
        }
    }
    RemoveWorkFiles();
    return seeds;
}

}  // namespace

void AddMessageTargets(std::vector<FuzzTarget>& out) {
    out.push_back({"elements", RunElements, ElementSeeds});
    out.push_back({"revocation", RunRevocation, RevocationSeeds});
    out.push_back({"authorized_file", RunAuthorizedFile, AuthorizedFileSeeds});
}

}  // namespace vantrel::fuzz
