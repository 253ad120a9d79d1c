// Opening a received 64 MiB message as the document does it (identify,
// open the envelope with the own key, verify the signature and its
// authorisation, unpack the header, load the record), against the sum of
// its steps measured alone in the same run: OpenSealedFileWithOwnKey, the
// signature check and ExtractFile of the header. Peak memory growth is
// reported for both.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/document/OpenIdentification.h"
#include "app/document/QelEmailDoc.h"
#include "bench/PeakMemory.h"
#include "bench/RatioReporter.h"
#include "foundation/files/TempFiles.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/crypto/Md5.h"
#include "security/envelope/FileEnvelope.h"
#include "security/keystore/KeyStore.h"
#include "security/keystore/PassPhraseSource.h"
#include "security/messages/AuthorizedFile.h"
#include "security/package/PackageService.h"
#include "tests/security/keystore/KeyStoreTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestKeys.h"
#include "tools/minter/TrustMinter.h"

namespace {

namespace fs = std::filesystem;
using namespace vantrel;

// Builds one sealed message on first use and opens it repeatedly in two ways: through QelEmailDoc,
// with Wizard answering in place of a user, and through the single steps called directly. Message
// sets up keys and trust roots, then writes the package, the signed file and the sealed file, each
// from the one before. It also holds the pass phrase prompt that both ways of opening rely on.
// main cleans up only after the last benchmark has run.
constexpr size_t kAttachmentSize = 64u << 20;
constexpr char kBob[] = "bob@example.org";
constexpr char kAnn[] = "ann@example.org";
constexpr char kPhrase[] = "bench phrase";

// Gives the phrase that Message protects Bob's key file with, so the key can be opened with nobody
// at the keyboard.
class Phrase : public IPassPhrasePrompt {
public:
    std::string PassPhraseText() const override { return kPhrase; }
};

class Wizard : public OpenWizardPort {
public:
    bool ChooseMessageFile(NoticeOwner, std::string*) override { return false; }
    bool RunOpenWizard(NoticeOwner, const std::string& path, OpenWizardAnswer* answer) override {
        COpenIdentification id;
        // The order matters: a negative receipt type ends the attempt before any decryption.
        // Otherwise OpenWithOwnKey puts the decrypted file into the answer, and the address and
        // type are read from the same identification afterwards.
        if (ReceiptTypeForResult(id.Identify(path)) < 0 ||
            id.OpenWithOwnKey(&answer->decryptedFile) != 0) {
            return false;
        }
        answer->ownAddress = id.Address();
        answer->kind = id.AnsweredType(true);
        return true;
    }
};

// The received message, made once: a record with one 64 MiB attachment
// (half text, half random bytes), packed, signed with a minted
// authorisation and sealed to Bob, whose key file is on this machine.
struct Message {
    std::string sealed;
    Phrase phrase;

    // Any step here that reports failure aborts the process, since without a valid message neither
    // benchmark would measure anything.
    Message() {
        test::EnterFreshEnvironment();
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        const std::array<CPrivateKeyInfo, 4> roots = {
            test::TestKey("root1"), test::TestKey("root2"), test::TestKey("root3"),
            test::TestKey("root4")};
        const CPrivateKeyInfo server = test::TestKey("server");
        const CPrivateKeyInfo sender = test::TestKey("sender");
        // These are the same four roots that sign the certificate below, and the same server key
        // that it lists and that mints the authorisation. Changing one side alone breaks the chain
        // the signature check follows.
        minter::InstallTrustRoots(roots, server.PublicKey());
        const CPrivateKeyInfo bobKey = test::TestKey(0, test::DayAgo(), test::InAYear());
        test::WriteOwnKeyFile(kBob, {bobKey}, kPhrase);
        // The prompt is registered by address, so this object must stay where it is while messages
        // are opened; TheMessage keeps it in a static.
        SetPassPhrasePrompt(&phrase);

        const fs::path root = test::TestRoot();
        std::vector<uint8_t> bytes(kAttachmentSize);
        uint32_t x = 0x2468ACE1;
        static const char kWords[] = "the quarterly figures of the board, signed and sealed. ";
        for (size_t i = 0; i < bytes.size(); ++i) {
            x = x * 1103515245 + 12345;
            // Blocks of 65536 bytes alternate: bytes 0 to 65535 are text, 65536 to 131071 random,
            // and so on. The generator advances on text bytes too. The - 1 leaves out the
            // terminating zero of kWords.
            bytes[i] = (i / 65536) % 2 == 0 ? static_cast<uint8_t>(kWords[i % (sizeof kWords - 1)])
                                            : static_cast<uint8_t>(x >> 24);
        }
        test::WriteFileBytes(root / "figures.bin", bytes);
        bytes.clear();
        // clear alone keeps the capacity; this asks for the 64 MiB back before the package is
        // built and read into memory.
        bytes.shrink_to_fit();
        CMessageRecord record;
        record.m_from = kAnn;
        record.m_to = kBob;
        record.m_publicSubject = "Figures";
        record.m_bodyText = "The figures.";
        record.AddAttachment("figures.bin", nullptr, (root / "figures.bin").c_str());
        std::string package;
        if (record.BuildPackage(&package) != 0)
            std::abort();
        std::vector<uint8_t> content = test::ReadFileBytes(package);

        minter::CertificateTerms certificate;
        certificate.serverKeys = {server.PublicKey()};
        certificate.validFrom = 1700000000;
        certificate.validTo = 2000000000;
        minter::AuthorizationTerms a;
        minter::MintCertificate(roots, certificate, a.certificate);
        a.time = CurrentTime32();
        uint8_t digest[kMd5DigestSize];
        // The digest covers exactly the bytes that go into the signed package below, so content
        // must not change between here and MintSignedPackage.
        DigestBuffer(content.data(), static_cast<uint32_t>(content.size()), digest);
        a.contentHash.FromBytes(digest);
        a.senderAddress = kAnn;
        a.senderKey = sender.PublicKey();
        a.recipients.push_back({kBob, bobKey.PublicKey(), 1});
        minter::MintedAuthorization minted;
        if (minter::MintSendAuthorization(server, a, minted) != 0)
            std::abort();
        const std::string signedPath = (root / "message.signed").string();
        if (minter::MintSignedPackage(signedPath, content, minted.EmbeddedData(), sender) != 0)
            std::abort();
        content.clear();
        content.shrink_to_fit();
        sealed = (root / "message.qel").string();
        CPublicKeyInfo pub = bobKey.PublicKey();
        // Sealed to the public half of the key written to Bob's key file above, which is what lets
        // the own-key opening succeed.
        if (SealFileToPublicKey(signedPath, sealed, 0, kBob, &pub, 259, 258, nullptr, 0, nullptr) !=
            0)
            std::abort();
        // The benchmarks read only the sealed file, so these intermediates can go.
        fs::remove(signedPath);
        fs::remove(root / "figures.bin");
    }
};

Message& TheMessage() {
    // Built on the first call and shared by both benchmarks, whichever runs first.
    static Message message;
    return message;
}

void BM_OpenMessage_64MiB(benchmark::State& state) {
    Message& m = TheMessage();
    Wizard wizard;
    // Taken after TheMessage, so the large buffers used to make the message do not count towards
    // the peak growth.
    const long before = bench::ResetPeak();
    for (auto _ : state) {
        QelEmailDoc doc;
        doc.SetOpenWizardPort(&wizard);
        doc.OpenPendingMessage();
        // Opening without an error is not enough: the signature must also be rated good, or the
        // run would time a path that skipped or failed the check.
        if (doc.OpenMessage(nullptr, m.sealed.c_str()) != 0 ||
            doc.CurrentRecord().m_signatureStatusType != kStatusGood) {
            state.SkipWithError("the message did not open as good");
            break;
        }
        // Each pass leaves files of the message's size, so they are removed before the next one.
        // This happens inside the timed loop, as the wiping in the reference does.
        doc.CurrentRecord().RemoveAllAttachments(true);
        WipeFile(doc.CurrentRecord().m_packagePath);
    }
    bench::ReportPeak(state, before, kAttachmentSize);
}

void BM_OpenMessage_64MiB_Reference(benchmark::State& state) {
    Message& m = TheMessage();
    const long before = bench::ResetPeak();
    for (auto _ : state) {
        std::string opened, payload, folder, header;
        MakeTempFileName(opened);
        MakeTempFileName(payload);
        CreateTempFolder(folder);
        CPackageService package;
        std::vector<std::string> names;
        // Each step feeds the next: the sealed file becomes opened, its verified content becomes
        // payload, and payload is read as a package whose first entry is extracted as the header.
        // The || chain stops at the first failure, so no step works on the output of a failed one.
        if (OpenSealedFileWithOwnKey(m.sealed, opened) != 0 ||
            VerifySignedFile(opened.c_str(), payload.c_str()) != 0 ||
            package.OpenPackage(payload) != 0 || package.GetFileEnum(&names) != 0 ||
            package.ExtractFile(names.front(), folder, &header) != 0) {
            state.SkipWithError("a step failed");
            break;
        }
        WipeFile(opened);
        WipeFile(payload);
        WipeFile(header);
    }
    bench::ReportPeak(state, before, kAttachmentSize);
}

// Wall-clock time is used because much of the work is file access, and time spent waiting for it
// would not show as CPU time.
BENCHMARK(BM_OpenMessage_64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenMessage_64MiB_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const int result = vantrel::bench::RunWithRatios(argc, argv, true);
    // The registered files are wiped while the test environment is still in place; the result is
    // kept so that this happens before the process returns it.
    vantrel::WipeRegisteredTempFiles();
    vantrel::test::LeaveEnvironment();
    return result;
}
