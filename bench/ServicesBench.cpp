// A key look-up for a full batch of 50 recipients against the services
// stand-in over loopback (wall-clock time: the service works in its own
// process), and the sum of its parts measured alone in the same run: one
// signature, the sealing (transport key and Base64, both ways), the parse of
// the reply, and 51 signature verifications. The ratio shows what the
// exchange adds to its parts (HTTP, loopback, key files, the service's
// state); repeated parsing or re-reading would show here. Beside them, in
// the same run: the service's own share (the recorded request answered in
// this process) and a bare exchange (the download site), so that the
// exchange can be read as client + service + connection.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <ctime>
#include <string>
#include <vector>

#include "bench/BenchFolders.h"
#include "bench/RatioReporter.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/crypto/Md5.h"
#include "security/crypto/RabinWilliams.h"
#include "security/exchange/KeyLookupTransaction.h"
#include "security/exchange/ServiceWire.h"
#include "security/exchange/SmallTransactions.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/KeyStore.h"
#include "services/Deployment.h"
#include "services/ServiceHandlers.h"
#include "services/ServiceState.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ServicesFixture.h"
#include "tools/minter/TrustMinter.h"
#include "tools/qelsignature/SignatureManager.h"

namespace {

using namespace vantrel;

constexpr char kSender[] = "bench.sender@example.org";
constexpr int kRecipients = 50;

uint32_t Now() {
    return static_cast<uint32_t>(std::time(nullptr));
}

struct Setup {
    std::vector<std::string> recipients;
    CPrivateKeyInfo senderKey;
    services::ServiceDeployment deployment;
    std::string requestBody;  // as posted
    std::string replyBody;    // as received
};

void PrepareLookup(CKeyLookupTransaction& lookup, const Setup& setup) {
    lookup.SetAddresses(setup.recipients);
    CBigNumber128 hash;
    (void)DigestString("package", hash);
    lookup.SetMessageInfo(kSender, hash, hash, "", 80, 0);
}

Setup& TheSetup() {
    static Setup setup = [] {
        Setup s;
        bench::UseFreshFolders();
        auto& services = test::Services();
        services.InstallClientSettings();
        CNoKeyPublisher publisher;
        std::string path;
        (void)CreateIdentity(kSender, "bench pass phrase", Now() - 60, 86400 * 365, publisher,
                             path);
        CBigNumber128 keyId;
        (void)LoadOwnPrivateKeyWithPassPhrase(path, "bench pass phrase", s.senderKey, keyId);
        services::CServiceState state;
        state.Open(services.StateFolder());
        (void)state.RegisterKey(kSender, s.senderKey.PublicKey(), 1);
        (void)services::LoadDeployment(state, s.deployment);
        for (int i = 0; i < kRecipients; ++i) {
            s.recipients.push_back("bench.recipient" + std::to_string(i) + "@example.org");
            CPublicKeyInfo key = s.senderKey.PublicKey();
            key.creation -= static_cast<uint32_t>(i + 1);
            (void)ComputeKeyId(&key);
            (void)state.RegisterKey(s.recipients.back(), key, 1);
        }
        // One exchange recorded, for the parts.
        test::UseLoopbackPoster recorder;
        CKeyLookupTransaction lookup;
        PrepareLookup(lookup, s);
        if (lookup.Execute() == S_OK && !recorder.Log().empty()) {
            s.requestBody = recorder.Log().back().body;
            s.replyBody = recorder.Log().back().reply;
        }
        return s;
    }();
    return setup;
}

void BM_KeyLookup50(benchmark::State& state) {
    Setup& setup = TheSetup();
    for (auto _ : state) {
        CKeyLookupTransaction lookup;
        PrepareLookup(lookup, setup);
        if (lookup.Execute() != S_OK || !lookup.IsSenderApproved()) {
            state.SkipWithError("the exchange failed");
            break;
        }
        for (const auto& address : setup.recipients) {
            benchmark::DoNotOptimize(lookup.FindRecipientKey(address));
        }
    }
}
BENCHMARK(BM_KeyLookup50)->Unit(benchmark::kMillisecond)->UseRealTime()->ReportAggregatesOnly();

void BM_KeyLookup50_Reference(benchmark::State& state) {
    Setup& setup = TheSetup();
    if (setup.replyBody.empty()) {
        state.SkipWithError("no recorded exchange");
        return;
    }
    std::vector<uint8_t> requestPlain, replyPlain;
    (void)DecodeTransportBody(setup.requestBody, requestPlain);
    (void)DecodeTransportBody(setup.replyBody, replyPlain);
    const auto signedPart = SignedRequestBytes(requestPlain);
    CBigNumber1024 requestSignature;
    (void)SignBufferWithKey(&setup.senderKey, signedPart.data(),
                            static_cast<uint32_t>(signedPart.size()), &requestSignature);
    const CPublicKeyInfo senderPublic = setup.senderKey.PublicKey();
    for (auto _ : state) {
        CBigNumber1024 signature;
        (void)SignBufferWithKey(&setup.senderKey, signedPart.data(),
                                static_cast<uint32_t>(signedPart.size()), &signature);
        std::string text, reply;
        std::vector<uint8_t> opened, plain;
        (void)EncodeTransportBody(requestPlain, text);
        (void)DecodeTransportBody(text, opened);
        (void)EncodeTransportBody(replyPlain, reply);
        (void)DecodeTransportBody(reply, plain);
        CKeyLookupResponse response;
        (void)ReadElement(response, plain);
        for (int i = 0; i < kRecipients + 1; ++i) {
            benchmark::DoNotOptimize(VerifyBufferSignature(signedPart.data(),
                                                           static_cast<uint32_t>(signedPart.size()),
                                                           &requestSignature, &senderPublic));
        }
    }
}
BENCHMARK(BM_KeyLookup50_Reference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ReportAggregatesOnly();

// The service's share alone: the recorded request answered in this process.
void BM_KeyLookup50ServiceSide(benchmark::State& state) {
    Setup& setup = TheSetup();
    services::CServiceState serviceState;
    serviceState.Open(test::Services().StateFolder());
    services::CServiceHandlers handlers(serviceState, setup.deployment);
    for (auto _ : state) {
        benchmark::DoNotOptimize(handlers.HandleSignatureServer(setup.requestBody));
    }
}
BENCHMARK(BM_KeyLookup50ServiceSide)->Unit(benchmark::kMillisecond)->UseRealTime();

// What one exchange costs without its work: the download-site exchange
// (a few bytes each way) over the same loopback connection set-up.
void BM_DownloadSiteExchange(benchmark::State& state) {
    (void)TheSetup();
    for (auto _ : state) {
        CDownloadSiteTransaction download;
        if (download.Execute() != S_OK) {
            state.SkipWithError("the exchange failed");
            break;
        }
    }
}
BENCHMARK(BM_DownloadSiteExchange)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return vantrel::bench::RunWithRatios(argc, argv);
}
