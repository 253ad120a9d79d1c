// What the drafts tests share: an identity with its key file, records with
// attachments, an independent parse of a drafts file's streams (olefile for
// the file, our own reading of the public part's bytes), and the scan for
// plaintext left in the temporary folder.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/message/MessageRecord.h"
#include "app/seams/Notifier.h"

namespace vantrel::test {

inline constexpr const char* kDraftAddress = "ann@example.org";
inline constexpr const char* kDraftPhrase = "correct horse battery";

// Makes the identity's key file (once per test: the folders are fresh) and
// caches its pass-phrase key. The key file's path.
std::string MakeDraftIdentity(const std::string& address = kDraftAddress,
                              const std::string& phrase = kDraftPhrase);

// A record from the identity with a body, a Cc and attachments of these sizes
// (files under the test root, patterned so every byte run is unique).
std::unique_ptr<CMessageRecord> MakeDraftRecord(const std::vector<size_t>& attachmentSizes);
std::vector<uint8_t> PatternBytes(size_t size, uint8_t seed);

// The public part as the table lays it out, read here field by field.
struct PublicFields {
    uint32_t savedTime = 0;
    std::string to, from, subject, flag;
    int32_t count = 0, picture = 0, marker = 0;
    std::vector<std::pair<std::string, std::string>> attachments;
    std::optional<std::string> cc;
};
std::optional<PublicFields> ParsePublic(const std::vector<uint8_t>& bytes);
// A header string read here: its u32 count and the UTF-16LE text (ASCII).
std::optional<std::pair<uint32_t, std::string>> ParseHeaderString(
    const std::vector<uint8_t>& bytes);

// True when `needle` (its first 256 bytes, or all when shorter) occurs in
// any file under `folder`.
bool FolderHolds(const std::filesystem::path& folder, const std::vector<uint8_t>& needle);
bool FileHolds(const std::filesystem::path& file, const std::vector<uint8_t>& needle);

// `unzip -t` of a file.
bool UnzipTestPasses(const std::filesystem::path& file);

// Answers boxes from a queue (the fallback when empty) and records them.
class RecordingNotifier final : public Notifier {
public:
    RecordingNotifier();
    ~RecordingNotifier() override;
    unsigned Show(const Notice& notice) override;

    std::deque<unsigned> answers;
    std::vector<Notice> shown;

private:
    Notifier* previous_;
};

}  // namespace vantrel::test
