/*
 * Checks signing a file in place, verifying it and reading back the payload and the signer's key.
 * A signed file is the original content, then the payload, then a fixed trailer that ends in a
 * 128-byte signature over everything before it. The fixture writes a new content file and loads a
 * key before a test runs. Tests then sign the file, often alter its bytes and write them back, and
 * check the error code along with what is left on disk.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "security/crypto/ByteOrder.h"
#include "security/crypto/FileSignature.h"
#include "security/crypto/RabinWilliams.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestKeys.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::WriteFileBytes;

std::vector<uint8_t> Bytes(size_t count, uint8_t seed) {
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        // The cast keeps the low 8 bits, so the pattern repeats after 256 bytes. Another seed
        // shifts it, which tells content and payload apart.
        out[i] = static_cast<uint8_t>(seed + i * 13);
    }
    return out;
}

// Taken before and after a call, the set of names shows whether a working file was left in the
// folder.
std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

using test::FileSizeLimit;

class FileSignature : public testing::Test {
protected:
    void SetUp() override {
        key_ = test::TestKey("key_a");
        // The verifier takes the dates as a pair, creation first and expiry second.
        dates_[0] = key_.creation;
        dates_[1] = key_.expiry;
        folder_ = test::TestRoot() / "files";
        fs::create_directories(folder_);
        path_ = (folder_ / "package.zip").string();
        content_ = Bytes(70000, 3);  // more than one read block
        payload_ = Bytes(333, 9);
        WriteFileBytes(path_, content_);
    }

    std::vector<uint8_t> Signed() {
        // A fatal assertion cannot be used in a function that returns a value, so a failed signing
        // is recorded here and the test carries on.
        EXPECT_EQ(WriteSignedFileWithKey(&key_, path_, payload_.data(),
                                         static_cast<uint32_t>(payload_.size())),
                  0);
        return ReadFileBytes(path_);
    }

    CPrivateKeyInfo key_;
    uint32_t dates_[2]{};
    fs::path folder_;
    std::string path_;
    std::vector<uint8_t> content_, payload_;
};

TEST_F(FileSignature, TrailerLayout) {
    std::vector<uint8_t> file = Signed();
    ASSERT_EQ(file.size(), content_.size() + payload_.size() + kSignedFileTrailerSize);
    EXPECT_TRUE(std::equal(content_.begin(), content_.end(), file.begin()));
    const uint8_t* end = file.data() + file.size();
    // The trailer is 276 bytes: modulus 128, creation 4, expiry 4, length 4, magic 8 and signature
    // 128. The payload ends right where it begins.
    EXPECT_TRUE(std::equal(payload_.begin(), payload_.end(), end - 276 - payload_.size()));
    uint8_t modulus[128];
    key_.n.WriteBytes(modulus);
    EXPECT_TRUE(std::equal(modulus, modulus + 128, end - 276));
    EXPECT_EQ(LoadUint32BE(end - 148), key_.creation);
    EXPECT_EQ(LoadUint32BE(end - 144), key_.expiry);
    // The length counts the payload and the whole trailer, here 333 + 276 = 609, so a reader can
    // step back from the end of the file to the start of the payload.
    EXPECT_EQ(LoadUint32BE(end - 140), payload_.size() + 276);
    const uint8_t magic[8] = {0xB7, 0xF7, 0x0D, 0x8B, 0xA2, 0xA9, 0x33, 0xBB};
    EXPECT_TRUE(std::equal(magic, magic + 8, end - 136));

    // The last 128 bytes sign everything before them.
    CBigNumber1024 signature;
    ASSERT_EQ(signature.FromBytes(end - 128), 0);
    uint32_t signingTime = 0;
    // The signed part is 70000 + 333 + 148 = 70481 bytes. It includes the trailer head, so the
    // key, dates and length are covered as well.
    EXPECT_EQ(VerifyBlockSignature(key_.n, dates_, signature, file.data(),
                                   static_cast<uint32_t>(file.size() - 128), &signingTime),
              0);
    // The writer stamps the current time, hence the margin of 60 seconds for a slow run.
    EXPECT_NEAR(static_cast<double>(signingTime), static_cast<double>(CurrentTime32()), 60);
}

TEST_F(FileSignature, SignedFileVerifiesAndReadsBack) {
    const std::vector<uint8_t> file = Signed();
    const auto before = Listing(folder_);
    uint32_t signingTime = 0;
    EXPECT_EQ(VerifyFileSignature(key_.n, dates_, path_, &signingTime), 0);
    EXPECT_NE(signingTime, 0u);
    // Verification must leave the signed file and the folder as they were.
    EXPECT_EQ(ReadFileBytes(path_), file);
    EXPECT_EQ(Listing(folder_), before);

    std::vector<uint8_t> payload;
    ASSERT_EQ(ReadSignedFilePayload(path_, &payload), 0);
    EXPECT_EQ(payload, payload_);

    CPublicKeyInfo signer;
    ASSERT_EQ(ReadSignerPublicKey(path_, &signer), 0);
    CPublicKeyInfo expected = key_.PublicKey();
    EXPECT_EQ(signer.modulus.Compare(expected.modulus), 0);
    EXPECT_EQ(signer.creation, expected.creation);
    EXPECT_EQ(signer.expiry, expected.expiry);
    // The trailer stores the modulus and the dates but no key id, so the reader has to derive the
    // id from them.
    EXPECT_EQ(signer.keyId.Compare(expected.keyId), 0);
    CBigNumber128 id;
    ASSERT_EQ(GetSignerKeyId(path_, &id), 0);
    EXPECT_EQ(id.Compare(expected.keyId), 0);
}

TEST_F(FileSignature, ReplacedSignatureIsBadAndLeavesNothingBehind) {
    std::vector<uint8_t> file = Signed();
    // Another valid signature (same key, other data) in place of the real one.
    CBigNumber1024 other;
    ASSERT_EQ(SignBlock(&key_, "other", 5, 1234, &other), 0);
    // Only the final 128 bytes change. The trailer head and its magic stay intact, so the failure
    // comes from the signature and not from the layout.
    other.WriteBytes(file.data() + file.size() - 128);
    WriteFileBytes(path_, file);
    // A file of the user's that a working copy would have overwritten.
    WriteFileBytes(path_ + "_", {'m', 'i', 'n', 'e'});
    const auto before = Listing(folder_);

    uint32_t signingTime = 0;
    EXPECT_EQ(VerifyFileSignature(key_.n, dates_, path_, &signingTime), E_FILE_SIGNATURE_BAD);
    EXPECT_EQ(Listing(folder_), before);
    EXPECT_EQ(ReadFileBytes(path_), file);
    EXPECT_EQ(ReadFileBytes(path_ + "_"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
}

TEST_F(FileSignature, VerificationFailures) {
    std::vector<uint8_t> file = Signed();
    uint32_t signingTime = 0;
    const uint32_t swapped[2] = {key_.expiry, key_.creation};
    // The right modulus with exchanged dates fails just like a different key, so callers must pass
    // the dates in the order they were signed.
    EXPECT_EQ(VerifyFileSignature(key_.n, swapped, path_, &signingTime), E_FILE_SIGNATURE_BAD);
    EXPECT_EQ(VerifyFileSignature(test::TestKey("key_b").n, dates_, path_, &signingTime),
              E_FILE_SIGNATURE_BAD);

    std::vector<uint8_t> changed = file;
    changed[100] ^= 0x40;  // protected content
    WriteFileBytes(path_, changed);
    EXPECT_EQ(VerifyFileSignature(key_.n, dates_, path_, &signingTime), E_FILE_SIGNATURE_BAD);

    // 100 bytes are fewer than one signature, which is reported as a read error, while a missing
    // file gives the seek error.
    WriteFileBytes(path_, std::vector<uint8_t>(file.end() - 100, file.end()));
    EXPECT_EQ(VerifyFileSignature(key_.n, dates_, path_, &signingTime), E_KEY_READ);
    EXPECT_EQ(VerifyFileSignature(key_.n, dates_, path_ + ".missing", &signingTime), E_FILE_SEEK);
}

TEST_F(FileSignature, ExpiredKeyStillGivesTheSigningTime) {
    // The dates are changed before signing so that the trailer carries them. Signing with an
    // expired key still succeeds, and the expiry is reported by verification.
    key_.creation = 100;
    key_.expiry = 200;
    Signed();
    // dates_ was filled in SetUp from the original key and no longer matches, so the test passes
    // its own pair.
    const uint32_t dates[2] = {100, 200};
    uint32_t signingTime = 0;
    EXPECT_EQ(VerifyFileSignature(key_.n, dates, path_, &signingTime), E_KEY_EXPIRED);
    // The signing time is filled in despite the error, so a caller can still learn when the file
    // was signed.
    EXPECT_NEAR(static_cast<double>(signingTime), static_cast<double>(CurrentTime32()), 60);
}

TEST_F(FileSignature, TrailerLengthBeyondTheFile) {
    // A well-signed file whose trailer claims more bytes than there are.
    std::vector<uint8_t> file = Signed();
    file.resize(file.size() - 128);
    // Without the signature the file ends in the 4-byte length and the 8-byte magic, so the length
    // starts 12 bytes before the end.
    StoreUint32BE(static_cast<uint32_t>(file.size() + 1000), file.data() + file.size() - 12);
    WriteFileBytes(path_, file);
    // Signing again makes the signature valid over the false length, so the length itself is what
    // stops verification.
    ASSERT_EQ(SignFile(&key_, path_, 42), 0);
    uint32_t signingTime = 0;
    EXPECT_EQ(VerifyFileSignature(key_.n, dates_, path_, &signingTime), E_FILE_SEEK);
    // The vector starts with one element to show that a failed read empties it.
    std::vector<uint8_t> payload{1};
    EXPECT_EQ(ReadSignedFilePayload(path_, &payload), E_KEY_READ);
    EXPECT_TRUE(payload.empty());
}

TEST_F(FileSignature, MissingMagic) {
    // A file with an appended signature but no trailer.
    ASSERT_EQ(SignFile(&key_, path_, 42), 0);
    std::vector<uint8_t> payload;
    // The bytes where the magic belongs are plain content here, and the reader refuses them.
    EXPECT_EQ(ReadSignedFilePayload(path_, &payload), E_SIG_VERIFY_FAILED);
    CPublicKeyInfo signer;
    EXPECT_EQ(ReadSignerPublicKey(path_, &signer), E_SIG_VERIFY_FAILED);
    CBigNumber128 id;
    // The id is preset to 7 so that the check below proves a failed lookup sets it to zero.
    id.SetUint32(7);
    EXPECT_EQ(GetSignerKeyId(path_, &id), E_SIG_VERIFY_FAILED);
    EXPECT_TRUE(id.IsZero());

    WriteFileBytes(path_, {1, 2, 3});
    // Three bytes cannot hold a trailer and give the same code as a wrong magic. Only a file that
    // cannot be opened is a read error.
    EXPECT_EQ(ReadSignedFilePayload(path_, &payload), E_SIG_VERIFY_FAILED);
    EXPECT_EQ(ReadSignedFilePayload(path_ + ".missing", &payload), E_KEY_READ);
    EXPECT_EQ(ReadSignerPublicKey(path_ + ".missing", &signer), E_KEY_READ);
}

TEST_F(FileSignature, SignFileAppendsOneSignature) {
    ASSERT_EQ(SignFile(&key_, path_, 4242), 0);
    std::vector<uint8_t> file = ReadFileBytes(path_);
    // No payload and no trailer head are added, only the 128 signature bytes, and the signing time
    // is the one passed in.
    ASSERT_EQ(file.size(), content_.size() + 128);
    CBigNumber1024 signature;
    signature.FromBytes(file.data() + content_.size());
    uint32_t signingTime = 0;
    EXPECT_EQ(VerifyBlockSignature(key_.n, dates_, signature, content_.data(),
                                   static_cast<uint32_t>(content_.size()), &signingTime),
              0);
    EXPECT_EQ(signingTime, 4242u);
    EXPECT_EQ(SignFile(&key_, path_ + ".missing", 1), E_KEY_READ);
    // Signing alone does not create a missing file, unlike the writer that adds a payload.
    EXPECT_FALSE(fs::exists(path_ + ".missing"));
}

// A write that stops short reports E_KEY_WRITE and leaves the file at the
// length it had.
TEST_F(FileSignature, ShortWritesLeaveTheFileAsItWas) {
    {
        // Sixty bytes of room is less than one signature and less than the payload, so both calls
        // stop short. The second starts from the original length only if the first has restored
        // it.
        FileSizeLimit limit(content_.size() + 60);
        EXPECT_EQ(SignFile(&key_, path_, 1), E_KEY_WRITE);
        EXPECT_EQ(WriteSignedFileWithKey(&key_, path_, payload_.data(),
                                         static_cast<uint32_t>(payload_.size())),
                  E_KEY_WRITE);
    }
    EXPECT_EQ(ReadFileBytes(path_), content_);
    {
        // Room for the payload and the trailer head, not for the signature.
        FileSizeLimit limit(content_.size() + payload_.size() + 148 + 10);
        EXPECT_EQ(WriteSignedFileWithKey(&key_, path_, payload_.data(),
                                         static_cast<uint32_t>(payload_.size())),
                  E_KEY_WRITE);
    }
    EXPECT_EQ(ReadFileBytes(path_), content_);
}

TEST_F(FileSignature, WriterNeedsAKeyAndAnOpenableFile) {
    EXPECT_EQ(WriteSignedFileWithKey(nullptr, path_, payload_.data(), 3), E_NO_KEY);
    // The parent folder does not exist, so the file can be neither opened nor created.
    EXPECT_EQ(WriteSignedFileWithKey(&key_, (folder_ / "no" / "such").string(), payload_.data(), 3),
              E_KEY_READ);
    EXPECT_EQ(ReadFileBytes(path_), content_);
}

// A missing file is made private; a link at the path is never followed.
TEST_F(FileSignature, WriterCreatesAPrivateFileAndFollowsNoLink) {
    const std::string fresh = (folder_ / "fresh.pkg").string();
    ASSERT_EQ(WriteSignedFileWithKey(&key_, fresh, payload_.data(), 3), 0);
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    // Mode 0600 gives read and write to the owner and nothing to group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string link = (folder_ / "link.pkg").string();
    ASSERT_EQ(::symlink(path_.c_str(), link.c_str()), 0);
    // The link points to an existing, writable file, so the refusal is due to the link, and the
    // target keeps its content.
    EXPECT_EQ(WriteSignedFileWithKey(&key_, link, payload_.data(), 3), E_KEY_READ);
    EXPECT_EQ(ReadFileBytes(path_), content_);
}

}  // namespace
}  // namespace vantrel
