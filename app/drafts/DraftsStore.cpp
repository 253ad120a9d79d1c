/*
 * Keeps drafts in one compound file, with the format version and id counter under HEADER and one
 * storage per draft under DRAFTS. Open comes first: writing, loading, listing and deleting work on
 * the file it leaves in m_file and return early without one. A write builds the draft's storage
 * apart, puts it into the tree and commits; if the commit fails, the tree is put back as it was.
 * Views and list rows are updated only after a commit has succeeded. A load goes the other way,
 * through temporary files that are wiped when it fails.
 */
#include "app/drafts/DraftsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "app/drafts/DraftFormat.h"
#include "app/message/MessageRecord.h"
#include "app/seams/Clock.h"
#include "foundation/BitmapIds.h"
#include "foundation/MessageButtons.h"
#include "foundation/StringIds.h"
#include "foundation/files/TempFiles.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "platform/AsciiText.h"
#include "platform/FileIo.h"
#include "platform/strings/StringTable.h"
#include "security/envelope/FileEnvelope.h"
#include "security/keystore/KeyStore.h"
#include "security/package/PackageService.h"

namespace vantrel {

using platform::CompoundElement;
using platform::CompoundFile;
using platform::CompoundStreamReader;
using platform::CompoundStreamWriter;
using platform::kCompoundBlock;

namespace {

constexpr const char* kHeader = "HEADER";
constexpr const char* kVersion = "VERSION";
constexpr const char* kDraftId = "DRAFTID";
constexpr const char* kDrafts = "DRAFTS";
constexpr const char* kPublic = "PUBLIC";
constexpr const char* kPackage = "PACKAGE";
constexpr size_t kMaxPath = 260;
// The sealing of an encrypted draft: the version values of an own-key file.
constexpr uint16_t kSealSecond = 258;
constexpr uint16_t kSealVersion = 257;

void ShowBox(NoticeOwner owner, uint32_t caption, std::string text) {
    Notice notice;
    notice.owner = owner;
    notice.iconBitmap = kMessageIcon;
    notice.caption = std::string(LoadStringText(caption));
    notice.text = std::move(text);
    notice.buttons = kMessageButtonOk;
    notice.fallback = kMessageButtonOk;
    GetNotifier().Show(notice);
}

// The clock's parts are UTC, hence timegm and not mktime, which would apply the local zone. tm
// counts years from 1900 and months from 0, so March 2024 is 124 and 2. A time before 1970 becomes
// 0.
uint32_t NowSeconds() {
    const SystemTime now = GetClock().NowUtc();
    std::tm tm{};
    tm.tm_year = now.year - 1900;
    tm.tm_mon = now.month - 1;
    tm.tm_mday = now.day;
    tm.tm_hour = now.hour;
    tm.tm_min = now.minute;
    tm.tm_sec = now.second;
    const std::time_t seconds = ::timegm(&tm);
    return seconds < 0 ? 0 : static_cast<uint32_t>(seconds);
}

// A decimal id ("1" .. "4294967295"), or nothing.
std::optional<uint32_t> ParseId(std::string_view text) {
    // UINT32_MAX has ten digits; with longer texts refused, the sum stays far inside 64 bits and
    // the range test below can be trusted to see the true value. "0" and leading zeros pass as
    // well.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > UINT32_MAX)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

// A new name that exists nowhere: "<path>.kept", "<path>.kept2", ...
// installed without replacing anything.
Result KeepAside(const std::string& path, std::string& kept) {
    for (int n = 1; n < 1000; ++n) {
        std::string candidate = path + ".kept" + (n == 1 ? std::string() : std::to_string(n));
        // RENAME_NOREPLACE tests for the name and renames in one step, so a file already kept is
        // not overwritten. Only EEXIST leads to the next number; another error ends the search.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) ==
            0) {
            kept = candidate;
            return S_OK;
        }
        if (errno != EEXIST)
            return E_FAIL;
    }
    return E_FAIL;
}

CMessageRecord* RecordOf(const IListRows* rows, int row) {
    // A row that holds another kind of item gives null, so callers must test the result.
    return dynamic_cast<CMessageRecord*>(rows->GetItem(row));
}

int FindRow(const IListRows* rows, const std::string& id) {
    // Null rows give -1. DeleteDraft relies on this: it uses `rows` without a test of its own once
    // a row was found.
    if (!rows)
        return -1;
    for (int row = 0; row < rows->GetItemCount(); ++row) {
        const CMessageRecord* record = RecordOf(rows, row);
        if (record && EqualsNoCase(record->m_draftId, id))
            return row;
    }
    return -1;
}

// Wipes the files of `paths` that exist, once each.
void WipeAll(const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
        if (!path.empty())
            WipeFile(path);
    }
}

}  // namespace

CMessageRecord* CDraftRowList::Record(int row) const {
    return RecordOf(this, row);
}

// The number goes before the extension, but only a dot in the last path component counts as one:
// "/a/drafts.dat" with 2 gives "/a/drafts2.dat", while "/a.b/drafts" gives "/a.b/drafts2".
std::string NumberedDraftsPath(const std::string& path, int number) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const std::string digits = std::to_string(number);
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return path + digits;
    }
    return path.substr(0, dot) + digits + path.substr(dot);
}

Result ResolveDraftsFilePath(std::string& path) {
    path.clear();
    std::string base;
    if (GetDraftFilePath(base) != 0 || base.empty())
        return E_FAIL;
    // A path will do if it holds a compound file or nothing yet. Anything else is left alone and a
    // numbered neighbour is tried.
    const Result kind = CompoundFile::IsStorageFile(base);
    if (kind == S_OK || kind == STG_E_FILENOTFOUND) {
        path = base;
        return S_OK;
    }
    // The path grows as the number gains digits, so the length limit is what ends a search without
    // a hit. A numbered path that is chosen is also written to the settings.
    for (int number = 1;; ++number) {
        std::string candidate = NumberedDraftsPath(base, number);
        if (candidate.size() > kMaxPath)
            return E_FAIL;
        const Result found = CompoundFile::IsStorageFile(candidate);
        if (found == S_OK || found == STG_E_FILENOTFOUND) {
            WriteConfigString(kConfigDraftFilePath, candidate);
            path = std::move(candidate);
            return S_OK;
        }
    }
}

// An empty `path` means the configured one. A missing file is simply created, while one with a bad
// header or a refused version is first moved aside. Other open errors are returned and the file
// stays where it is.
Result CDraftsStore::Open(NoticeOwner owner, const std::string& path) {
    m_file.reset();
    m_keptPath.clear();
    m_path = path;
    if (m_path.empty()) {
        Result r = ResolveDraftsFilePath(m_path);
        if (Failed(r))
            return r;
    }
    Result r = CompoundFile::Open(m_path, m_file);
    if (r == STG_E_FILENOTFOUND)
        return Create(owner, {});
    if (r == STG_E_INVALIDHEADER)
        return Create(owner, m_path);
    if (Failed(r))
        return r;
    r = CheckHeader();
    // The reason from CheckHeader is not passed on. The caller gets the result of Create, and
    // m_keptPath tells whether an old file was set aside.
    if (Failed(r)) {
        m_file.reset();
        return Create(owner, m_path);
    }
    return S_OK;
}

Result CDraftsStore::CheckHeader() {
    CompoundElement* header = m_file->Root().Child(kHeader);
    if (!header || !header->IsStorage())
        return E_DRAFTS_VERSION_UNREADABLE;
    const CompoundElement* version = header->Child(kVersion);
    const CompoundElement* counter = header->Child(kDraftId);
    if (!version || version->IsStorage() || !counter || counter->IsStorage()) {
        return E_DRAFTS_VERSION_UNREADABLE;
    }
    std::vector<uint8_t> bytes;
    if (Failed(m_file->ReadStream(*version, bytes, 4096)))
        return E_DRAFTS_VERSION_UNREADABLE;
    const auto text = DecodeHeaderString(bytes);
    if (!text)
        return E_DRAFTS_VERSION_UNREADABLE;
    if (!EqualsNoCase(*text, kDraftsVersion))
        return E_DRAFTS_VERSION_MISMATCH;
    CompoundElement* drafts = m_file->Root().Child(kDrafts);
    if (drafts && !drafts->IsStorage())
        return E_DRAFTS_VERSION_UNREADABLE;
    // The other methods look DRAFTS up and give up without it, so a missing one is added here. No
    // commit is made for this alone; it goes along with the next one.
    if (!drafts)
        m_file->Root().CreateStorage(kDrafts);
    return S_OK;
}

// A non-empty `keepAside` is moved away before the new file takes its path, and if that move fails
// nothing is created.
Result CDraftsStore::Create(NoticeOwner owner, const std::string& keepAside) {
    m_file.reset();
    if (!keepAside.empty()) {
        Result r = KeepAside(keepAside, m_keptPath);
        if (Failed(r))
            return r;
    }
    Result r = CompoundFile::Create(m_path, m_file);
    if (Succeeded(r)) {
        CompoundElement* header = m_file->Root().CreateStorage(kHeader);
        r = m_file->WriteStream(*header, kVersion, EncodeHeaderString(kDraftsVersion));
        if (Succeeded(r))
            r = m_file->WriteStream(*header, kDraftId, EncodeHeaderString("1"));
        m_file->Root().CreateStorage(kDrafts);
        if (Succeeded(r))
            r = m_file->Commit();
        // Without a complete file m_file stays null, which makes later calls return early.
        if (Failed(r))
            m_file.reset();
    }
    // Shown even when the new file could not be made, because the old one has moved either way and
    // the user must learn its new name. The paths are escaped so that characters in them are not
    // read as markup.
    if (!m_keptPath.empty()) {
        ShowBox(owner, kStrVantrelErrorCaption,
                FormatText(LoadStringText(kStrDraftsFileKeptText),
                           {EscapeMarkup(m_path), EscapeMarkup(m_keptPath)}));
    }
    return r;
}

// Needs an open file. The new counter is only put into the tree here, and the caller's commit
// stores it. The old counter stream goes to the caller, who must put it back if the draft is not
// stored.
Result CDraftsStore::NextDraftId(std::string& id,
                                 std::unique_ptr<CompoundElement>& previousCounter) {
    CompoundElement* header = m_file->Root().Child(kHeader);
    CompoundElement* drafts = m_file->Root().Child(kDrafts);
    if (!header || !drafts)
        return E_FAIL;
    // Takes the highest of 1, the counter and each stored id plus one. Counter 5 with drafts 3 and
    // 9 gives id 10 and a new counter of 11. An unreadable counter therefore does no harm to
    // stored drafts.
    uint64_t next = 1;
    if (const CompoundElement* counter = header->Child(kDraftId)) {
        std::vector<uint8_t> bytes;
        if (Succeeded(m_file->ReadStream(*counter, bytes, 4096))) {
            if (auto text = DecodeHeaderString(bytes)) {
                if (auto value = ParseId(*text))
                    next = std::max<uint64_t>(next, *value);
            }
        }
    }
    // Never an id at or below one stored: that draft would be overwritten.
    for (const CompoundElement* child : drafts->Children()) {
        if (auto value = ParseId(child->Name()))
            next = std::max<uint64_t>(next, uint64_t{*value} + 1);
    }
    // The limit leaves room for next + 1, which must still be a 32-bit id when ParseId reads the
    // counter back.
    if (next >= UINT32_MAX)
        return E_FAIL;
    id = std::to_string(next);
    previousCounter = header->Take(kDraftId);
    const Result r =
        m_file->WriteStream(*header, kDraftId, EncodeHeaderString(std::to_string(next + 1)));
    if (Failed(r)) {
        if (previousCounter)
            header->Put(std::move(previousCounter));
        return r;
    }
    return S_OK;
}

// Builds the package as a file, seals it if asked, and copies it into the PACKAGE stream behind a
// four-byte length. `file` names whichever temporary file is to be copied and wiped.
Result CDraftsStore::WritePackage(CompoundElement& storage, CMessageRecord& draft, bool encrypted) {
    std::string package;
    // The package is the draft's copy of the attachments: none is made apart.
    Result r = draft.BuildPackage(&package, false);
    if (Failed(r))
        return r;
    std::string file = package;
    if (encrypted) {
        CPublicKeyInfo key;
        std::string sealed;
        // The key belongs to the draft's own sender, so that ReadPackage can open the result with
        // the own key.
        r = LoadPublicKey(draft.m_from, key);
        if (Succeeded(r)) {
            std::string folder;
            platform::UniqueFd made;
            r = CreateTempFile(folder, sealed, made);
        }
        if (Succeeded(r)) {
            r = SealFileToPublicKey(package, sealed, 0, draft.m_from, &key, kSealSecond,
                                    kSealVersion, nullptr, 0, nullptr);
        }
        // The plain package never outlives its sealing.
        WipeFile(package);
        if (Failed(r)) {
            // `sealed` is still empty when the key could not be loaded; WipeAll skips empty names.
            WipeAll({sealed});
            return r;
        }
        file = sealed;
    }

    // A symbolic link is refused, and type and size are asked of the opened descriptor, so they
    // belong to the file that is read below. The size must fit the 32-bit length in front of the
    // data.
    platform::UniqueFd in(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st {};
    if (!in || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) > UINT32_MAX) {
        WipeFile(file);
        return E_FAIL;
    }
    CompoundStreamWriter writer;
    r = m_file->CreateStream(storage, kPackage, writer);
    const auto length = static_cast<uint32_t>(st.st_size);
    // Lowest byte first, as ReadPackage expects: a length of 70000 is stored as 70 11 01 00.
    const uint8_t prefix[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                               static_cast<uint8_t>(length >> 16),
                               static_cast<uint8_t>(length >> 24)};
    if (Succeeded(r))
        r = writer.Write(prefix, sizeof(prefix));
    std::vector<uint8_t> block(kCompoundBlock);
    for (uint64_t left = length; Succeeded(r) && left > 0;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(block.size(), left));
        if (!platform::ReadExact(in.get(), block.data(), want)) {
            r = E_FAIL;
            break;
        }
        r = writer.Write(block.data(), want);
        left -= want;
    }
    if (Succeeded(r))
        r = writer.Close();
    // Reached after a failed copy too, so the temporary file is wiped whatever the result.
    in.reset();
    WipeFile(file);
    return r;
}

// Stores `record` under its own id, or under a new one if it has none or `saveAsNew` is set.
// `rows` is only searched for the row to refresh; a new row has to come from the view that answers
// the hint.
Result CDraftsStore::WriteDraft(CMessageRecord& record, bool encrypted, bool saveAsNew,
                                DraftRows* rows, RecordDocument* owner, ViewHub* hub) {
    if (!m_file)
        return E_FAIL;
    CompoundElement* drafts = m_file->Root().Child(kDrafts);
    CompoundElement* header = m_file->Root().Child(kHeader);
    if (!drafts || !header)
        return E_FAIL;

    std::string id;
    bool newId = false;
    std::unique_ptr<CompoundElement> previousCounter;
    CMessageRecord* listed = nullptr;
    if (record.m_draftId.empty() || saveAsNew) {
        Result r = NextDraftId(id, previousCounter);
        if (Failed(r))
            return r;
        newId = true;
    } else {
        id = record.m_draftId;
        const int row = FindRow(rows, id);
        if (row >= 0)
            listed = RecordOf(rows, row);
    }
    // Undoes NextDraftId in the tree: the old counter returns, or the new one is taken out if
    // there was none before. For a draft that kept its id there is nothing to undo.
    auto restoreCounter = [&] {
        if (!newId)
            return;
        if (previousCounter) {
            header->Put(std::move(previousCounter));
        } else {
            header->Take(kDraftId);
        }
    };

    // The draft is made apart, in a storage of its own, and takes the old
    // one's place only when it is whole.
    auto draft = std::make_unique<CMessageRecord>();
    // Work goes on in a copy, and `record` gets its id only after the commit, so a failed save
    // leaves it with the one it had.
    draft->CopyFrom(record);
    draft->m_draftId = id;
    draft->m_savedTime = NowSeconds();
    draft->m_savedTimeText.clear();
    draft->SetDraftEncrypted(encrypted);
    draft->m_storedDraft = 0;

    Result r = draft->PrepareAttachments(false);
    auto storage = CompoundElement::NewStorage(id);
    if (!storage)
        r = E_FAIL;
    if (Succeeded(r))
        r = m_file->WriteStream(*storage, kPublic, EncodeDraftPublic(*draft));
    if (Succeeded(r))
        r = WritePackage(*storage, *draft, encrypted);
    if (Succeeded(r)) {
        // Put hands back the storage it replaced. It is held until the commit is known: on failure
        // it returns to its place, and for a new draft the added storage is taken out again.
        std::unique_ptr<CompoundElement> old = drafts->Put(std::move(storage));
        r = m_file->Commit();
        if (Failed(r)) {
            if (old) {
                drafts->Put(std::move(old));
            } else {
                drafts->Take(id);
            }
        }
    }
    if (Failed(r)) {
        restoreCounter();
        return E_FAIL;
    }

    record.m_draftId = id;
    // The listed record is updated in place, so its row stays where it is. An id that no row shows
    // takes the other branch and is announced like a new draft.
    if (listed) {
        listed->CopyFrom(*draft);
        listed->SetDocument(owner);
        if (hub)
            hub->UpdateAllViews(kHintDraftReplaced, listed);
    } else {
        draft->SetDocument(owner);
        std::unique_ptr<CMessageRecord> handed = std::move(draft);
        if (hub)
            hub->UpdateAllViews(kHintDraftStored, &handed);
    }
    return S_OK;
}

// `record` names the draft by m_draftId and receives its contents. Its attachments are dropped
// before the id is checked, so even a failed load leaves it without the old ones. After a failure
// in ReadPackage it may already hold the public fields.
Result CDraftsStore::LoadDraft(CMessageRecord* record, RecordDocument* owner, NoticeOwner notices) {
    if (!record)
        return E_INVALIDARG;
    record->RemoveAllAttachments(false);
    if (record->m_draftId.empty())
        return E_INVALIDARG;
    if (!m_file)
        return E_FAIL;
    const CompoundElement* drafts = m_file->Root().Child(kDrafts);
    const CompoundElement* storage = drafts ? drafts->Child(record->m_draftId) : nullptr;
    if (!storage || !storage->IsStorage())
        return STG_E_FILENOTFOUND;
    const CompoundElement* publicPart = storage->Child(kPublic);
    const CompoundElement* package = storage->Child(kPackage);
    // Both streams are required; a draft that lacks one is reported as not found.
    if (!publicPart || publicPart->IsStorage() || !package || package->IsStorage()) {
        return STG_E_FILENOTFOUND;
    }
    std::vector<uint8_t> bytes;
    if (Failed(m_file->ReadStream(*publicPart, bytes, kMaxDraftPublicSize)))
        return E_FAIL;
    // Must come before ReadPackage, which asks the record whether the draft is encrypted and
    // matches extracted files to the attachment names set here.
    if (Failed(DecodeDraftPublic(bytes, *record)))
        return E_FAIL;
    const Result r = ReadPackage(*package, *record, notices);
    if (Failed(r))
        return r;
    record->SetDocument(owner);
    record->m_storedDraft = 0;
    return r;
}

// Copies the stream to a temporary file, opens its seal if there is one, extracts the files and
// reads the package header. On success the extracted attachments stay on disk, with their paths in
// the record's entries.
Result CDraftsStore::ReadPackage(const CompoundElement& stream, CMessageRecord& record,
                                 NoticeOwner notices) {
    std::string folder;
    Result r = CreateTempFolder(folder);
    if (Failed(r))
        return E_FAIL;
    std::string stored;
    platform::UniqueFd out;
    r = CreateTempFile(folder, stored, out);
    if (Failed(r))
        return E_FAIL;
    // Files to wipe if the load fails. A file made later must be added as soon as it exists, or a
    // failure after that would leave it behind.
    std::vector<std::string> made{stored};
    auto fail = [&](Result failure) {
        out.reset();
        WipeAll(made);
        return failure;
    };

    CompoundStreamReader reader;
    uint8_t prefix[4] = {};
    if (Failed(m_file->OpenStream(stream, reader)) || Failed(reader.ReadExact(prefix, 4))) {
        return fail(E_FAIL);
    }
    // The top byte is widened first, since shifting it by 24 as an int could reach the sign bit.
    const uint32_t length =
        prefix[0] | (prefix[1] << 8) | (prefix[2] << 16) | (uint32_t{prefix[3]} << 24);
    // The stored length is checked against what the stream still holds before copying starts.
    if (length > reader.Remaining())
        return fail(E_FAIL);
    std::vector<uint8_t> block(kCompoundBlock);
    for (uint64_t left = length; left > 0;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(block.size(), left));
        if (Failed(reader.ReadExact(block.data(), want)) ||
            !platform::WriteExact(out.get(), block.data(), want)) {
            return fail(E_FAIL);
        }
        left -= want;
    }
    // Closing can report a write error, so a failed close fails the load. It also ends the writing
    // before the file is opened again by name.
    if (!out.reset())
        return fail(E_FAIL);

    std::string package = stored;
    if (record.IsEncryptedDraft()) {
        std::string decrypted;
        platform::UniqueFd opened;
        if (Failed(CreateTempFile(folder, decrypted, opened)))
            return fail(E_FAIL);
        opened.reset();
        made.push_back(decrypted);
        r = OpenSealedFileWithOwnKey(stored, decrypted);
        // The sealed copy is no longer needed, whether or not it could be opened.
        WipeFile(stored);
        if (Failed(r))
            return fail(E_FAIL);
        package = decrypted;
    }

    std::string headerFile;
    {
        // The service lives in a block of its own, so it is gone before the package file is wiped.
        CPackageService service;
        std::vector<std::string> names;
        r = service.OpenPackage(package);
        if (Succeeded(r)) {
            r = service.GetFileEnum(&names);
            if (Succeeded(r) && names.empty())
                r = E_FAIL;
        }
        if (Failed(r)) {
            ShowBox(notices, kStrVantrelErrorCaption,
                    std::string(LoadStringText(kStrInvalidFileText)));
            return fail(r);
        }
        for (size_t i = 0; i < names.size(); ++i) {
            std::string written;
            r = service.ExtractFile(names[i], folder, &written);
            if (Failed(r))
                return fail(r);
            made.push_back(written);
            RegisterTempFile(written);
            // The first name is the package header and the rest are attachments. With three names,
            // the first goes to ReadPackageHeader and the other two get entries. One the public
            // part did not list is added without a source path.
            if (i == 0) {
                headerFile = written;
            } else if (CAttachmentEntry* entry = record.FindAttachment(names[i])) {
                entry->storedCopy = written;
            } else {
                record.AddAttachment(names[i].c_str(), written.c_str(), nullptr);
            }
        }
    }
    WipeFile(package);

    platform::UniqueFd header(::open(headerFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    r = header ? record.ReadPackageHeader(header.get()) : E_FAIL;
    header.reset();
    // The header file is wiped once read; the attachments remain, as the record refers to them.
    WipeFile(headerFile);
    if (Failed(r)) {
        // Nothing of a draft that did not load stays behind.
        for (const auto& entry : record.Attachments())
            entry->storedCopy.clear();
        return fail(E_FAIL);
    }
    return S_OK;
}

// Adds a row for each readable draft and returns how many the list accepted. Rows already there
// are not cleared. Packages are not opened, and a draft with a damaged public part is skipped
// without ending the fill.
int CDraftsStore::FillDraftList(DraftRows* rows, RecordDocument* owner) {
    if (!rows || !m_file)
        return 0;
    const CompoundElement* drafts = m_file->Root().Child(kDrafts);
    if (!drafts)
        return 0;
    int added = 0;
    for (const CompoundElement* child : drafts->Children()) {
        if (!child->IsStorage())
            continue;
        const CompoundElement* publicPart = child->Child(kPublic);
        if (!publicPart || publicPart->IsStorage())
            continue;
        std::vector<uint8_t> bytes;
        if (Failed(m_file->ReadStream(*publicPart, bytes, kMaxDraftPublicSize)))
            continue;
        auto record = std::make_unique<CMessageRecord>();
        record->SetDocument(owner);
        if (Failed(DecodeDraftPublic(bytes, *record)))
            continue;
        // 1 marks a record that came from the listing; LoadDraft and WriteDraft set 0. The id is
        // the storage's name, as the public part does not contain it.
        record->m_storedDraft = 1;
        record->m_draftId = child->Name();
        if (rows->InsertItem(std::move(record)) >= 0)
            ++added;
    }
    return added;
}

// `record` may be the list's own row, which DeleteItem destroys, so a caller must not use it after
// success unless it holds a separate record.
Result CDraftsStore::DeleteDraft(CMessageRecord& record, DraftRows* rows) {
    if (!m_file)
        return E_POINTER;
    CompoundElement* drafts = m_file->Root().Child(kDrafts);
    if (!drafts)
        return E_POINTER;
    const std::string id = record.m_draftId;
    // The storage is held until the commit succeeds, so that a failure can put it back. An element
    // of this name that is not a storage is returned at once.
    std::unique_ptr<CompoundElement> taken = drafts->Take(id);
    if (!taken || !taken->IsStorage()) {
        if (taken)
            drafts->Put(std::move(taken));
        return E_FAIL;
    }
    if (Failed(m_file->Commit())) {
        drafts->Put(std::move(taken));
        return E_FAIL;
    }
    // The row goes last, so a draft that could not be deleted from the file stays in the list. A
    // draft without a row still counts as deleted.
    const int row = FindRow(rows, id);
    if (row >= 0)
        rows->DeleteItem(row);
    return S_OK;
}

}  // namespace vantrel
