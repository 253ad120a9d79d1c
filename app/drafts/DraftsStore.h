// The drafts store: one compound file per user ("<user>.dft" in the drafts
// folder) holding every unsent message the user kept.
//
//   HEADER/VERSION   "1.0" (a header string, DraftFormat.h)
//   HEADER/DRAFTID   the next draft id, decimal
//   DRAFTS/<id>/PUBLIC    the public part: what the drafts list shows
//   DRAFTS/<id>/PACKAGE   u32 length, then the message's package, sealed to
//                         the sender's own key for an encrypted draft
//
// Nothing stored is ever lost by a save: a draft is written complete into a
// storage of its own before it takes the old one's place, and the file is
// committed as a whole new file renamed over the old one; when anything
// fails the file on disk stays byte for byte as it was and the old draft
// loads as before. A drafts file that cannot be used as it is (another
// version, a damaged header) is kept aside unchanged and the user told.
//
// Plaintext of an encrypted draft never stays on the disk: the package is
// wiped as soon as it is sealed (or the save fails), and a loaded draft's
// decrypted package is wiped after its entries are extracted and on every
// failure; every such file is a 0600 file in the private temporary folder.
//
// No Qt: the user is told through the notifier, views through the view hub.
#pragma once

#include <memory>
#include <string>

#include "app/drafts/DraftRows.h"
#include "app/seams/Notifier.h"
#include "app/seams/ViewHub.h"
#include "foundation/ResultCodes.h"
#include "platform/compound/CompoundFile.h"

namespace vantrel {

class CMessageRecord;
class RecordDocument;

inline constexpr const char* kDraftsVersion = "1.0";
// A public part larger than this is damage.
inline constexpr uint64_t kMaxDraftPublicSize = 16 * 1024 * 1024;

// The drafts file's path: the default one, or, when a file that is not a
// compound file sits there, the first numbered name ("Alice1.dft", ...) that
// is missing or a compound file, which is also written to settings item 1
// "DraftFilePath". E_FAIL without a drafts folder or past 260 characters.
Result ResolveDraftsFilePath(std::string& path);

// "Alice.dft" with `number` put before its last '.', or appended.
std::string NumberedDraftsPath(const std::string& path, int number);

class CDraftsStore {
public:
    CDraftsStore() = default;
    CDraftsStore(const CDraftsStore&) = delete;
    CDraftsStore& operator=(const CDraftsStore&) = delete;

    // Opens the drafts file at `path` (ResolveDraftsFilePath when empty),
    // making a new one when there is none. A file whose header does not pass
    // is moved aside (KeptPath) and a new file made in its place; the user is
    // told once. Without a usable file the store stays closed and every
    // operation fails.
    Result Open(NoticeOwner owner, const std::string& path = {});
    bool IsOpen() const { return m_file != nullptr; }
    const std::string& Path() const { return m_path; }
    // Where a file that could not be used was kept (empty when none).
    const std::string& KeptPath() const { return m_keptPath; }

    // Stores `record` as a draft; see QelEmailDoc::WriteDraft.
    Result WriteDraft(CMessageRecord& record, bool encrypted, bool saveAsNew, DraftRows* rows,
                      RecordDocument* owner, ViewHub* hub);
    // Loads the draft the record's id names into it.
    Result LoadDraft(CMessageRecord* record, RecordDocument* owner, NoticeOwner notices);
    // Adds a row per readable draft; drafts with a damaged public part are
    // left out. The number of rows added.
    int FillDraftList(DraftRows* rows, RecordDocument* owner);
    // Removes the draft the record's id names from the file, then its row.
    // The record may be that row: it is not touched after.
    Result DeleteDraft(CMessageRecord& record, DraftRows* rows);

    // The file (tests inject faults into its commits).
    platform::CompoundFile* File() { return m_file.get(); }

private:
    Result CheckHeader();
    Result Create(NoticeOwner owner, const std::string& keepAside);
    // The next id, above every stored one; the new DRAFTID stream goes into
    // `nextCounter` for the caller to put in with the draft.
    Result NextDraftId(std::string& id, std::unique_ptr<platform::CompoundElement>& header);
    Result WritePackage(platform::CompoundElement& storage, CMessageRecord& draft, bool encrypted);
    Result ReadPackage(const platform::CompoundElement& stream, CMessageRecord& record,
                       NoticeOwner notices);

    std::string m_path;
    std::string m_keptPath;
    std::unique_ptr<platform::CompoundFile> m_file;
};

}  // namespace vantrel
