// Taking in a SafeHandoff mail with a 20 MiB package, as the pick-up does
// for every relayed or ingested mail, against its parts measured alone in
// the same run: the attachment's Base64 decoded into a file, the envelope
// opened with the mailbox's key, the signature and send authorisation
// verified, and the package stored. The ratio shows what the ingest adds
// (parsing, the held message's record and its notice); a second pass over
// the 20 MiB or a whole copy in memory would show here and in the peak.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "app/message/MessageRecord.h"
#include "app/send/MessageSender.h"
#include "bench/PeakMemory.h"
#include "bench/RatioReporter.h"
#include "foundation/files/TempFiles.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/envelope/FileEnvelope.h"
#include "security/messages/AuthorizedFile.h"
#include "services/Handoff.h"
#include "tests/app/document/DocumentTestSupport.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace vantrel;
namespace fs = std::filesystem;

// The size of the attachment's random bytes, and the payload size both benchmarks report. The
// sealed package and its Base64 text are somewhat larger.
constexpr int64_t kPackageSize = 20 << 20;

// Encodes three bytes as four characters and breaks the line after 19 groups, that is 57 bytes or
// 76 characters. Empty input gives empty text.
std::string Base64Lines(const std::vector<uint8_t>& bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Reserves the full groups, two characters per line break and 8 spare for a partial last
    // group. For 20 MiB that is 27,962,024 + 735,842 + 8 characters, which saves regrowing a large
    // string.
    text.reserve(bytes.size() / 3 * 4 + bytes.size() / 57 * 2 + 8);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Collects up to 24 bits; missing bytes stay zero and are marked with '='. The two bytes
        // 4D 61 give 0x4D6100 and the text "TWE=".
        uint32_t g = uint32_t{bytes[i]} << 16;
        if (i + 1 < bytes.size())
            g |= uint32_t{bytes[i + 1]} << 8;
        if (i + 2 < bytes.size())
            g |= bytes[i + 2];
        text += kAlphabet[(g >> 18) & 63];
        text += kAlphabet[(g >> 12) & 63];
        text += i + 1 < bytes.size() ? kAlphabet[(g >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kAlphabet[g & 63] : '=';
        // i / 3 + 1 is the number of groups written so far.
        if ((i / 3 + 1) % 19 == 0)
            text += "\r\n";
    }
    return text;
}

// Prepares, once per process, a complete mail to the mailbox and the service that takes it in. It
// goes through the sender's own steps (build, look up, sign, encrypt), so the ingest meets a
// genuine signature and envelope.
struct Mail {
    fs::path root;
    std::string text;        // the mail as it came
    std::string sealedPath;  // its attachment
    std::unique_ptr<services::CServiceState> state;
    std::unique_ptr<services::CMailboxes> mailboxes;
    // Declared after the state and the mailboxes it is constructed with, so it is destroyed before
    // them.
    std::unique_ptr<services::CHandoffService> handoff;

    Mail() {
        test::EnterFreshEnvironment();
        test::Services().InstallClientSettings();
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        root = test::TestRoot();
        const std::string sender = test::FreshAddress("bench.ann");
        const std::string dee = test::FreshAddress("bench.dee");
        // The sender's identity must exist and be in use before the package is signed in its name.
        test::MakeIdentity(sender);
        test::UseOwnIdentity(sender);
        // The envelope is sealed to this mailbox, while the record inside is addressed to the
        // final recipient.
        const std::string mailbox = GetSafeHandoffAddress();

        // Random bytes, so the package is as large as the attachment.
        std::vector<uint8_t> figures(static_cast<size_t>(kPackageSize));
        // The xorshift state must not be zero, or the bytes would all be zero.
        uint64_t x = 88172645463325252ull;
        for (auto& b : figures) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            b = static_cast<uint8_t>(x);
        }
        test::WriteFileBytes(root / "figures.bin", figures);
        figures = {};
        CMessageRecord record;
        record.m_from = sender;
        record.m_to = dee;
        record.m_publicSubject = "Quarterly figures";
        record.m_bodyText = "Dear Dee, the figures.";
        record.AddAttachment("figures.bin", nullptr, (root / "figures.bin").c_str());
        // The recipient list is built from the addresses set above, before the handoff recipient
        // is added to it.
        record.BuildRecipientList();
        record.AddSafeHandoffRecipient(dee, 3 * 86400, 1);
        std::string path;
        CKeyLookupTransaction lookup;
        // The || runs the steps in order and stops at the first failure. Each needs what came
        // before: the built file is signed in place at `path`, the lookup serves both signing and
        // encryption, and the last step fills sealedPath. Without a valid mail there is nothing to
        // measure, hence the abort.
        if (record.BuildOutgoingFile(&path, false) != 0 ||
            test::RunLookup(lookup, sender, {mailbox}, path) != 0 ||
            CMessageSender::SignPackage(&lookup, sender, path, nullptr, nullptr, 0) != 0 ||
            CMessageSender::EncryptForRecipient(&lookup, mailbox, path, &sealedPath, 256, 0x102,
                                                0x101, nullptr, nullptr, 0) != 0) {
            std::abort();
        }
        // The boundary is "----B", so its delimiter lines read "------B" with two dashes in front,
        // and the closing one has two more behind. The sealed package is the second part, after a
        // short text part.
        text = "From: " + sender + "\r\nTo: " + mailbox +
               "\r\nSubject: QEL: Quarterly figures\r\nMIME-Version: 1.0\r\n"
               "Content-Type: multipart/mixed; boundary=\"----B\"\r\n\r\n"
               "\r\n------B\r\nContent-Type: text/plain\r\n\r\ncover\r\n"
               "------B\r\nContent-Type: application/x-VantrelMessage; name=\"Quarterly.qel\"\r\n"
               "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; "
               "filename=\"Quarterly.qel\"\r\n\r\n" +
               Base64Lines(test::ReadFileBytes(sealedPath)) + "\r\n------B--\r\n";
        state = std::make_unique<services::CServiceState>();
        // The state has to be open before the service is constructed on it.
        if (!state->Open(test::Services().StateFolder()))
            std::abort();
        mailboxes = std::make_unique<services::CMailboxes>(test::Services().StateFolder());
        handoff = std::make_unique<services::CHandoffService>(
            *state, *mailboxes, test::Services().StateFolder(),
            [] { return static_cast<uint32_t>(std::time(nullptr)); });
    }
};

Mail& TheMail() {
    static Mail mail;
    return mail;
}

// Deletes the folders of the messages an ingest left held, one for each id in the outcome. The
// error code overload keeps a failed removal from throwing out of the benchmark.
void RemoveHeld(const services::IngestOutcome& outcome) {
    for (const std::string& id : outcome.ids) {
        std::error_code ec;
        fs::remove_all(test::Services().StateFolder() / "handoff" / id, ec);
    }
}

void BM_HandoffIngest_20MiB(benchmark::State& state) {
    Mail& m = TheMail();
    const long before = bench::ResetPeak();
    for (auto _ : state) {
        // The same mail text is taken in on each iteration; what it left behind is removed before
        // the next.
        const services::IngestOutcome outcome = m.handoff->IngestMail(m.text);
        if (!outcome.accepted) {
            state.SkipWithError(outcome.reason.c_str());
            break;
        }
        // Deleting the held files is not part of an ingest, so the clock stands still for it. The
        // reference does the same with its folder.
        state.PauseTiming();
        RemoveHeld(outcome);
        state.ResumeTiming();
    }
    bench::ReportPeak(state, before, kPackageSize);
}

// Runs the parts of an ingest by themselves, handing files from one to the next: attachment to
// `sealed`, envelope to `opened`, verified content to `payload`, and a copy to `stored`.
void BM_HandoffIngest_20MiB_Reference(benchmark::State& state) {
    Mail& m = TheMail();
    const long before = bench::ResetPeak();
    for (auto _ : state) {
        std::string folder;
        // A new folder per iteration, since fs::copy_file in this form throws when its target
        // already exists.
        CreateTempFolder(folder);
        const fs::path sealed = fs::path(folder) / "sealed";
        const fs::path opened = fs::path(folder) / "signed";
        const fs::path payload = fs::path(folder) / "payload";
        const fs::path stored = fs::path(folder) / "stored";
        // Evaluated left to right, so a step runs only if the file it reads was produced.
        // ExtractMailAttachment and copy_file report success as true, the two calls between them
        // as 0.
        if (!services::ExtractMailAttachment(m.text, sealed) ||
            OpenSealedFile(&m.handoff->Key(), sealed.string(), opened.string()) != 0 ||
            VerifyAuthorizedFile(opened.c_str(), payload.c_str(), nullptr) != 0 ||
            !fs::copy_file(payload, stored)) {
            state.SkipWithError("a step failed");
            break;
        }
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    bench::ReportPeak(state, before, kPackageSize);
}

// Three fixed iterations keep the run short and give both sides the same number of passes.
BENCHMARK(BM_HandoffIngest_20MiB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HandoffIngest_20MiB_Reference)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // Stands before the run so that it is in place when the first benchmark builds its mail, whose
    // constructor looks up keys, and it stays until main returns.
    test::UseLoopbackPoster poster;
    const int result = vantrel::bench::RunWithRatios(argc, argv);
    // Temporary files are wiped while the test environment still exists; leaving it comes last.
    vantrel::WipeRegisteredTempFiles();
    vantrel::test::LeaveEnvironment();
    return result;
}
