// Signatures checked against an independent reference
// (tools/rw_crosscheck.py: Python's integers and hashlib, written from the
// format alone).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "security/crypto/RabinWilliams.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestKeys.h"
#include "tools/keygen/KeyGenerator.h"
#include "tools/keygen/KeyText.h"

namespace vantrel {
namespace {

// The exit code stays at -1 when the script could not be started or did not exit normally, so such
// a run matches neither the 0 nor the 1 that the tests expect.
struct Output {
    int exitCode = -1;
    std::string text;
};

// Puts an argument in single quotes, where the shell takes everything literally. A quote inside
// closes the text, adds an escaped quote and opens it again: it's becomes 'it'\''s'. Addresses
// with blanks, tabs or bytes above 127 thus reach the script unchanged.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

Output RunReference(const std::vector<std::string>& args) {
    std::string command =
        "/usr/bin/python3 " +
        Quote((test::SourceDir() / "tests/security/crypto/tools/rw_crosscheck.py").string());
    for (const std::string& a : args) {
        command += " " + Quote(a);
    }
    Output out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[512];
    // A line longer than 511 characters arrives in several pieces, which simply join up here.
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        out.text += buffer;
    }
    int status = pclose(pipe);
    // pclose gives a wait status and not the exit code itself; the code can be taken out only when
    // the process ended by exiting.
    out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Trailing line ends go, so that callers can compare the text exactly, as with "ok".
    while (!out.text.empty() && (out.text.back() == '\n' || out.text.back() == '\r')) {
        out.text.pop_back();
    }
    return out;
}

std::string Hex(const uint8_t* bytes, size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

// Holds the same 5000 bytes twice: in memory for the C++ side and in a file for the Python side. A
// test that changes one copy has to keep the other in mind, since a signature holds across the two
// only while they agree.
class RwCrossCheck : public testing::Test {
protected:
    void SetUp() override {
        data_.resize(5000);
        for (size_t i = 0; i < data_.size(); ++i) {
            // The product alone would repeat after 256 bytes; the shifted index breaks that up.
            // Byte 8 is 248 ^ 1 = 249, while byte 264 is 248 ^ 33 = 217.
            data_[i] = static_cast<uint8_t>((i * 31) ^ (i >> 3));
        }
        dataPath_ = (test::TestRoot() / "data.bin").string();
        test::WriteFileBytes(dataPath_, data_);
    }

    std::vector<uint8_t> data_;
    std::string dataPath_;
};

TEST_F(RwCrossCheck, OurSignaturesVerifyInTheReference) {
    const CPrivateKeyInfo key = test::TestKey("key_a");
    // Several times, so that the reference meets every square form.
    for (uint32_t time = 1600000000; time < 1600000008; ++time) {
        CBigNumber1024 signature;
        ASSERT_EQ(
            SignBlock(&key, data_.data(), static_cast<uint32_t>(data_.size()), time, &signature),
            0);
        uint8_t bytes[128];
        signature.WriteBytes(bytes);
        Output out = RunReference(
            {"verify", test::TestKeyPath("key_a"), dataPath_, Hex(bytes, sizeof(bytes))});
        EXPECT_EQ(out.exitCode, 0) << out.text;
        // The time in the reference's answer has to come out of the signature, as it is not among
        // the arguments, so this checks the embedded time too.
        EXPECT_EQ(out.text, "ok " + std::to_string(time));
    }
    // And the reference is not easily pleased.
    data_[10] ^= 1;
    // Only the file keeps the flipped bit. The copy in memory is put back before signing, so the
    // signature belongs to the original bytes while the reference reads the changed ones.
    test::WriteFileBytes(dataPath_, data_);
    CBigNumber1024 signature;
    data_[10] ^= 1;
    ASSERT_EQ(SignBlock(&key, data_.data(), static_cast<uint32_t>(data_.size()), 5, &signature), 0);
    uint8_t bytes[128];
    signature.WriteBytes(bytes);
    // Exactly 1 is asked for, so that a run that never started, which gives -1, does not count as
    // a refusal.
    EXPECT_EQ(
        RunReference({"verify", test::TestKeyPath("key_a"), dataPath_, Hex(bytes, sizeof(bytes))})
            .exitCode,
        1);
}

TEST_F(RwCrossCheck, ReferenceSignaturesVerifyHere) {
    for (const char* name : {"key_a", "key_b"}) {
        const CPrivateKeyInfo key = test::TestKey(name);
        const uint32_t dates[2] = {key.creation, key.expiry};
        // The last time lies above 2147483647, the largest signed 32-bit value, so a signed step
        // on either side would show.
        for (uint32_t time : {7u, 1700000123u, 4000000000u}) {
            Output out =
                RunReference({"sign", test::TestKeyPath(name), dataPath_, std::to_string(time)});
            ASSERT_EQ(out.exitCode, 0) << out.text;
            // 1024 bits are 128 bytes or 256 digits. The loop below relies on this length, since
            // substr throws when it starts past the end.
            ASSERT_EQ(out.text.size(), 256u) << out.text;
            std::vector<uint8_t> bytes(128);
            for (size_t i = 0; i < 128; ++i) {
                bytes[i] = static_cast<uint8_t>(std::stoi(out.text.substr(2 * i, 2), nullptr, 16));
            }
            CBigNumber1024 signature;
            ASSERT_EQ(signature.FromBytes(bytes.data()), 0);
            uint32_t signingTime = 0;
            EXPECT_EQ(VerifyBlockSignature(key.n, dates, signature, data_.data(),
                                           static_cast<uint32_t>(data_.size()), &signingTime),
                      0)
                << name << " " << time;
            EXPECT_EQ(signingTime, time);
        }
    }
}

TEST_F(RwCrossCheck, KeyIdAndAddressHashMatchTheReference) {
    for (const char* name : {"key_a", "key_b"}) {
        CPublicKeyInfo key = test::TestKey(name).PublicKey();
        uint8_t id[16];
        key.keyId.WriteBytes(id);
        Output out = RunReference({"keyid", test::TestKeyPath(name)});
        EXPECT_EQ(out.text, Hex(id, 16)) << name;
    }
    // The addresses bring outer blanks, mixed case and UTF-8 capitals outside ASCII, so both sides
    // have to normalize the text alike before hashing to get the same 16 bytes.
    for (const char* address :
         {"  Ann.Example@Example.COM \t", "bob@example.org", "\xC3\x84nne@B\xC3\x9CRO.de"}) {
        CBigNumber128 hash;
        ASSERT_EQ(ComputeAddressHash(address, &hash), 0);
        uint8_t bytes[16];
        hash.WriteBytes(bytes);
        EXPECT_EQ(RunReference({"addresshash", address}).text, Hex(bytes, 16)) << address;
    }
}

TEST_F(RwCrossCheck, GeneratedKeysHaveTheShapeTheReferenceExpects) {
    for (const char* name : {"key_a", "key_b"}) {
        Output out = RunReference({"checkkey", test::TestKeyPath(name)});
        EXPECT_EQ(out.text, "ok") << name;
    }
    CPrivateKeyInfo fresh;
    ASSERT_EQ(GenerateKeyPair(1, 2, &fresh), 0);
    const std::string path = (test::TestRoot() / "fresh.txt").string();
    const std::string text = FormatPrivateKeyText(fresh);
    test::WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
    Output out = RunReference({"checkkey", path});
    EXPECT_EQ(out.text, "ok");
    // The reference notices a key that lacks the shape.
    out = RunReference({"checkkey", test::TestKeyPath("key_low_modulus")});
    EXPECT_EQ(out.exitCode, 1);
    // The wording is checked along with the exit code, so that a script failing for another
    // reason, such as an unreadable key file, does not pass for a noticed fault.
    EXPECT_NE(out.text.find("top bits"), std::string::npos) << out.text;
}

}  // namespace
}  // namespace vantrel
