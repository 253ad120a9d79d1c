/*
 * Builds the fixtures the drafts tests start from and reads their results back. Identities and
 * records go in through the program's own calls, while the stored bytes are decoded here by a
 * small bounds-checked cursor, so a mistake in the program's reader cannot hide the same mistake
 * in its writer. The patterned attachment bytes serve twice, as file content and as the needle the
 * folder scan looks for. The notifier replaces the installed one for its own lifetime and puts it
 * back when destroyed.
 */
#include "tests/app/drafts/DraftsTestSupport.h"

#include <algorithm>
#include <ctime>
#include <fstream>

#include "security/crypto/KeyInfo.h"
#include "security/keystore/KeyStore.h"
#include "tests/support/TestEnvironment.h"
#include "tools/qelsignature/SignatureManager.h"

namespace vantrel::test {

std::string MakeDraftIdentity(const std::string& address, const std::string& phrase) {
    CNoKeyPublisher publisher;
    std::string path;
    // The time handed over lies one minute before the clock, and the period beside it is
    // 63,072,000 seconds, two years of 365 days.
    const auto now = static_cast<uint32_t>(std::time(nullptr)) - 60;
    if (CreateIdentity(address, phrase, now, 2 * 365 * 86400u, publisher, path) != 0)
        return {};
    // The loaded key and its id are dropped; the load is done for its effect and to prove that the
    // phrase opens the new file. Either failure gives an empty path, so callers should check for
    // that.
    CPrivateKeyInfo key;
    CBigNumber128 keyId;
    if (LoadOwnPrivateKeyWithPassPhrase(path, phrase, key, keyId) != 0)
        return {};
    return path;
}

std::vector<uint8_t> PatternBytes(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    // Adding 1 as unsigned keeps the start value from being zero: seed 255 gives 256, not a
    // wrapped 0. A zero state would stay zero through every shift and xor below, and the pattern
    // would be all zeros.
    uint64_t x = 0x9E3779B97F4A7C15ull * (seed + 1u);
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = static_cast<uint8_t>(x);
    }
    return bytes;
}

std::unique_ptr<CMessageRecord> MakeDraftRecord(const std::vector<size_t>& attachmentSizes) {
    auto made = std::make_unique<CMessageRecord>();
    CMessageRecord& record = *made;
    record.m_from = kDraftAddress;
    record.m_to = "bob@example.org";
    record.m_cc = "carol@example.org";
    record.m_publicSubject = "Quarterly figures";
    record.m_privateSubject = "The private subject";
    record.m_bodyText = "The body text of the draft: ZEBRA-PLAINTEXT-BODY-7731";
    record.m_bodyRichText = "{\\rtf1 ZEBRA-PLAINTEXT-BODY-7731}";
    record.m_emailIdPicturePosition = 12;
    for (size_t i = 0; i < attachmentSizes.size(); ++i) {
        const std::string name = "attachment" + std::to_string(i + 1) + ".bin";
        const auto file = TestRoot() / "sources" / name;
        // Seeds start at 1 and follow the index, so neighbouring attachments differ in content. A
        // test can rebuild the second one with PatternBytes(size, 2).
        MakeFile(file, PatternBytes(attachmentSizes[i], static_cast<uint8_t>(i + 1)));
        record.AddAttachment(name.c_str(), nullptr, file.c_str());
    }
    return made;
}

namespace {

// Reads little-endian values in sequence. It refers to the caller's bytes without copying them, so
// they must outlive it. A read that would pass the end returns false, and the parsers then give up
// on the whole input.
struct Cursor {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    bool U8(uint8_t& v) {
        if (at + 1 > bytes.size())
            return false;
        v = bytes[at++];
        return true;
    }
    bool U16(uint16_t& v) {
        if (at + 2 > bytes.size())
            return false;
        v = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (at + 4 > bytes.size())
            return false;
        // The top byte is widened before its shift, because shifting a byte of 0x80 or more by 24
        // as a signed int would not fit.
        v = bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
            (uint32_t{bytes[at + 3]} << 24);
        at += 4;
        return true;
    }
    // The length grows in steps: one byte, then 16 bits if that byte is 0xFF, then 32 bits if
    // those are 0xFFFF. The bytes FF 2C 01 announce 300 characters, and a single 05 announces
    // five.
    bool Str(std::string& s) {
        uint8_t b = 0;
        if (!U8(b))
            return false;
        uint32_t n = b;
        if (b == 0xFF) {
            uint16_t w = 0;
            if (!U16(w))
                return false;
            n = w;
            if (w == 0xFFFF && !U32(n))
                return false;
        }
        if (at + n > bytes.size())
            return false;
        s.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n));
        at += n;
        return true;
    }
};

}  // namespace

std::optional<PublicFields> ParsePublic(const std::vector<uint8_t>& bytes) {
    Cursor in{bytes};
    PublicFields f;
    uint32_t count = 0, picture = 0, marker = 0;
    if (!in.U32(f.savedTime) || !in.Str(f.to) || !in.Str(f.from) || !in.Str(f.subject) ||
        !in.Str(f.flag) || !in.U32(count) || !in.U32(picture) || !in.U32(marker)) {
        return std::nullopt;
    }
    f.count = static_cast<int32_t>(count);
    f.picture = static_cast<int32_t>(picture);
    f.marker = static_cast<int32_t>(marker);
    // The marker decides which tails follow: from 1 the name and source pairs, from 2 the Cc as
    // well. With marker 0 the count is kept but no pairs are read, and cc stays unset, which
    // differs from a Cc that is present but empty.
    if (f.marker >= 1) {
        for (int32_t i = 0; i < f.count; ++i) {
            std::string name, source;
            if (!in.Str(name) || !in.Str(source))
                return std::nullopt;
            f.attachments.emplace_back(name, source);
        }
    }
    if (f.marker >= 2) {
        std::string cc;
        if (!in.Str(cc))
            return std::nullopt;
        f.cc = cc;
    }
    // Leftover bytes fail the parse, so a field too many is noticed as surely as one too few.
    if (in.at != bytes.size())
        return std::nullopt;
    return f;
}

std::optional<std::pair<uint32_t, std::string>> ParseHeaderString(
    const std::vector<uint8_t>& bytes) {
    Cursor in{bytes};
    uint32_t n = 0;
    // The count is in bytes and must cover exactly what follows it. "AB" with its terminator is 6
    // bytes after the 4 of the count, 10 in all, and comes back as 6 and "AB".
    if (!in.U32(n) || 4 + static_cast<size_t>(n) != bytes.size())
        return std::nullopt;
    std::string text;
    for (size_t i = 4; i + 1 < bytes.size(); i += 2) {
        if (bytes[i + 1] != 0)
            return std::nullopt;
        if (bytes[i] == 0) {
            // A terminator is accepted only as the last unit; text after it rejects the string.
            if (i + 2 != bytes.size())
                return std::nullopt;
            break;
        }
        text += static_cast<char>(bytes[i]);
    }
    return std::make_pair(n, text);
}

bool FileHolds(const std::filesystem::path& file, const std::vector<uint8_t>& needle) {
    const size_t n = std::min<size_t>(needle.size(), 256);
    // An empty needle would match at the start of any file, so it is answered with false before
    // the search.
    if (n == 0)
        return false;
    const auto bytes = ReadFileBytes(file);
    return std::search(bytes.begin(), bytes.end(), needle.begin(),
                       needle.begin() + static_cast<long>(n)) != bytes.end();
}

bool FolderHolds(const std::filesystem::path& folder, const std::vector<uint8_t>& needle) {
    std::error_code error;
    if (!std::filesystem::exists(folder, error))
        return false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file() && FileHolds(entry.path(), needle))
            return true;
    }
    return false;
}

bool UnzipTestPasses(const std::filesystem::path& file) {
    const std::string command = "unzip -tq '" + file.string() + "' >/dev/null 2>&1";
    // The result is true only when the command ends with status 0, so a machine without unzip
    // gives false as well.
    return std::system(command.c_str()) == 0;
}

RecordingNotifier::RecordingNotifier() {
    // The former notifier is kept for the destructor, so nested recorders must end in reverse
    // order of their making.
    previous_ = SetNotifier(this);
}
RecordingNotifier::~RecordingNotifier() {
    SetNotifier(previous_);
}

unsigned RecordingNotifier::Show(const Notice& notice) {
    // The notice is recorded before an answer is picked, so boxes that get the fallback are in the
    // list too. Queued answers are used up first in, first out.
    shown.push_back(notice);
    if (answers.empty())
        return notice.fallback;
    const unsigned answer = answers.front();
    answers.pop_front();
    return answer;
}

}  // namespace vantrel::test
