// The drafts store on real files: olefile reads what it writes, `unzip -t`
// checks the packages, a failing save leaves the file byte for byte as it
// was, a file it cannot use is kept aside, and no plaintext of an encrypted
// draft is left on the disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/drafts/DraftFormat.h"
#include "app/drafts/DraftsStore.h"
#include "foundation/files/TempFiles.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/PrivateTemp.h"
#include "security/envelope/FileEnvelope.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/KeyStore.h"
#include "security/keystore/PassPhraseSource.h"
#include "tests/app/drafts/DraftsTestSupport.h"
#include "tests/support/OleReader.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::OleStream;
using test::OleTree;

// Exercises CDraftsStore against real files, mostly by writing a draft and reading the result back
// by two ways. One goes through the store itself, where the list gives the public part and
// LoadDraft the package; the other opens the file with a separate reader, so an error shared by
// the store's writing and reading still shows. Damage is made by writing streams straight into the
// compound file, by hand-made files or by an injected write fault. The last test needs no file and
// checks how results of the pass-phrase check turn into message boxes.
class RecordingHub final : public ViewHub {
public:
    void UpdateAllViews(int hint, void* object) override {
        hints.push_back(hint);
        if (hint == kHintDraftStored) {
            // The object is a pointer to the sender's unique_ptr. Moving from it hands the record
            // over to this list, which owns it from then on.
            auto* handed = static_cast<std::unique_ptr<CMessageRecord>*>(object);
            if (keep)
                rows.InsertItem(std::move(*handed));
        }
    }
    std::vector<int> hints;
    bool keep = true;
    CDraftRowList rows;
};

// Opens a store on a file of its own in the test folder before each test, next to a draft identity
// whose key file the encrypted drafts need. The helpers read the file by path with the outside
// reader, so they see what has been committed and not what the store holds in memory.
class DraftsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        keyFile = test::MakeDraftIdentity();
        ASSERT_FALSE(keyFile.empty());
        path = (test::TestRoot() / "drafts.dft").string();
        ASSERT_EQ(store.Open(nullptr, path), S_OK);
    }

    std::string Id(const std::unique_ptr<CMessageRecord>& record) { return record->m_draftId; }
    std::vector<uint8_t> Stream(const std::string& name) {
        auto bytes = OleStream(path, name);
        // A missing stream and an empty one look the same to the caller; the parse or size check
        // that follows has to catch it.
        return bytes ? *bytes : std::vector<uint8_t>{};
    }
    std::string Counter() {
        auto parsed = test::ParseHeaderString(Stream("HEADER/DRAFTID"));
        // The question mark equals no counter value, so an unreadable header fails the comparison
        // with a clear text.
        return parsed ? parsed->second : "?";
    }
    // The package bytes of a draft, as olefile reads them, into a file.
    fs::path PackageFile(const std::string& id) {
        auto bytes = Stream("DRAFTS/" + id + "/PACKAGE");
        EXPECT_GE(bytes.size(), 4u);
        // The stream starts with the package length in four bytes, lowest first: 5, 0, 0, 0 means
        // that five bytes follow and the stream is 9 long. The top byte is widened to unsigned
        // before its shift, since a value of 128 or more moved up by 24 bits does not fit a signed
        // int.
        const uint32_t length =
            bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (uint32_t{bytes[3]} << 24);
        EXPECT_EQ(length + 4u, bytes.size());
        auto file = test::TestRoot() / ("package" + id + ".bin");
        test::WriteFileBytes(file, std::vector<uint8_t>(bytes.begin() + 4, bytes.end()));
        return file;
    }
    // Loads a draft in the two steps a view would use: the row from the list supplies the public
    // fields, then LoadDraft fills in the rest. If the list has no such id, LoadDraft runs on a
    // record that carries just the id, which is how the tests reach damaged drafts.
    std::unique_ptr<CMessageRecord> Loaded(const std::string& id, Result* result = nullptr) {
        auto record = std::make_unique<CMessageRecord>();
        record->m_draftId = id;
        // This list ends with the function, so the match is copied out of it and not pointed to.
        CDraftRowList rows;
        store.FillDraftList(&rows, nullptr);
        for (int i = 0; i < rows.GetItemCount(); ++i) {
            if (rows.Record(i)->m_draftId == id)
                record->CopyFrom(*rows.Record(i));
        }
        const Result r = store.LoadDraft(record.get(), nullptr, nullptr);
        if (result)
            *result = r;
        return record;
    }

    std::string keyFile;
    std::string path;
    CDraftsStore store;
    RecordingHub hub;
    test::RecordingNotifier notifier;
};

TEST_F(DraftsStoreTest, NewFileHoldsTheHeaderOlefileReads) {
    auto tree = OleTree(path);
    ASSERT_TRUE(tree);
    EXPECT_TRUE((*tree)["HEADER"].storage);
    EXPECT_TRUE((*tree)["DRAFTS"].storage);
    auto version = test::ParseHeaderString(Stream("HEADER/VERSION"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->first, 8u);  // "1.0" in UTF-16LE with its NUL
    EXPECT_EQ(version->second, "1.0");
    // The counter holds the next id to give, not the last one given.
    EXPECT_EQ(Counter(), "1");
}

TEST_F(DraftsStoreTest, IdsRunOneThenTwoAndAreNeverReused) {
    auto first = test::MakeDraftRecord({});
    // The second argument asks for encryption and the third for storing as a new draft even if the
    // record already has an id.
    ASSERT_EQ(store.WriteDraft(*first, false, false, &hub.rows, nullptr, &hub), S_OK);
    EXPECT_EQ(Id(first), "1");
    EXPECT_EQ(Counter(), "2");
    auto second = test::MakeDraftRecord({});
    ASSERT_EQ(store.WriteDraft(*second, false, false, &hub.rows, nullptr, &hub), S_OK);
    EXPECT_EQ(Id(second), "2");
    EXPECT_EQ(hub.hints, (std::vector<int>{kHintDraftStored, kHintDraftStored}));

    // Deleting the draft with the highest id must not turn the counter back: it stays at 3, the
    // next draft takes 3 and the counter moves to 4.
    ASSERT_EQ(store.DeleteDraft(*second, &hub.rows), S_OK);
    EXPECT_EQ(hub.rows.GetItemCount(), 1);
    auto third = test::MakeDraftRecord({});
    ASSERT_EQ(store.WriteDraft(*third, false, false, &hub.rows, nullptr, &hub), S_OK);
    EXPECT_EQ(Id(third), "3");
    EXPECT_EQ(Counter(), "4");
}

TEST_F(DraftsStoreTest, ResaveReplacesAndSaveAsNewStoresAgain) {
    auto record = test::MakeDraftRecord({100});
    ASSERT_EQ(store.WriteDraft(*record, false, false, &hub.rows, nullptr, &hub), S_OK);
    // The record now carries id 1 from the first save, so the same call replaces that draft and
    // its row.
    record->m_publicSubject = "Changed subject";
    ASSERT_EQ(store.WriteDraft(*record, false, false, &hub.rows, nullptr, &hub), S_OK);
    EXPECT_EQ(Id(record), "1");
    EXPECT_EQ(hub.hints.back(), kHintDraftReplaced);
    EXPECT_EQ(hub.rows.GetItemCount(), 1);
    EXPECT_EQ(hub.rows.Record(0)->m_publicSubject, "Changed subject");

    // Saving as new gives the record id 2 and leaves draft 1 in the file with its last content.
    ASSERT_EQ(store.WriteDraft(*record, false, true, &hub.rows, nullptr, &hub), S_OK);
    EXPECT_EQ(Id(record), "2");
    EXPECT_EQ(hub.hints.back(), kHintDraftStored);
    auto tree = OleTree(path);
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->count("DRAFTS/1/PUBLIC"));
    EXPECT_TRUE(tree->count("DRAFTS/2/PUBLIC"));
    EXPECT_EQ(Loaded("1")->m_publicSubject, "Changed subject");
}

TEST_F(DraftsStoreTest, UnencryptedDraftIsAPackageAndLoadsBack) {
    auto record = test::MakeDraftRecord({3000, 70000});
    ASSERT_EQ(store.WriteDraft(*record, false, false, &hub.rows, nullptr, &hub), S_OK);

    auto fields = test::ParsePublic(Stream("DRAFTS/1/PUBLIC"));
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->to, "bob@example.org");
    EXPECT_EQ(fields->from, test::kDraftAddress);
    EXPECT_EQ(fields->subject, "Quarterly figures");
    // "U" marks an unencrypted draft; the encrypted one in the next test has "E".
    EXPECT_EQ(fields->flag, "U");
    EXPECT_EQ(fields->count, 2);
    EXPECT_EQ(fields->picture, 12);
    EXPECT_EQ(fields->marker, 1);
    ASSERT_EQ(fields->attachments.size(), 2u);
    EXPECT_EQ(fields->attachments[0].first, "attachment1.bin");
    EXPECT_EQ(fields->attachments[0].second, record->Attachments()[0]->sourceFile);
    // The Cc text is not in the public part, yet it is there after loading below, so it has to
    // travel inside the package.
    EXPECT_FALSE(fields->cc);
    // A rough lower bound, enough to show that a real clock time was stored and not zero or a
    // small number.
    EXPECT_GT(fields->savedTime, 1600000000u);
    EXPECT_TRUE(test::UnzipTestPasses(PackageFile("1")));

    Result r = E_FAIL;
    auto loaded = Loaded("1", &r);
    ASSERT_EQ(r, S_OK);
    EXPECT_EQ(loaded->m_bodyText, record->m_bodyText);
    EXPECT_EQ(loaded->m_cc, "carol@example.org");
    EXPECT_EQ(loaded->m_privateSubject, "The private subject");
    EXPECT_EQ(loaded->m_emailIdPicturePosition, 12);
    // Rows in the list have 1 here; loading the draft sets it to 0.
    EXPECT_EQ(loaded->m_storedDraft, 0u);
    ASSERT_EQ(loaded->Attachments().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded->Attachments()[i]->sourceFile, record->Attachments()[i]->sourceFile);
        // The loaded attachment is a file of its own, compared with the source by content.
        EXPECT_EQ(test::ReadFileBytes(loaded->Attachments()[i]->storedCopy),
                  test::ReadFileBytes(record->Attachments()[i]->sourceFile));
    }
}

TEST_F(DraftsStoreTest, EncryptedDraftNeedsThePhraseAndLeavesNoPlaintext) {
    auto record = test::MakeDraftRecord({5000, 90000});
    const auto body = std::vector<uint8_t>(record->m_bodyText.begin(), record->m_bodyText.end());
    // These are the same bytes that MakeDraftRecord puts into its two attachments, built again so
    // that they can be searched for.
    const auto first = test::PatternBytes(5000, 1);
    const auto second = test::PatternBytes(90000, 2);
    ASSERT_EQ(store.WriteDraft(*record, true, false, &hub.rows, nullptr, &hub), S_OK);

    EXPECT_EQ(test::ParsePublic(Stream("DRAFTS/1/PUBLIC"))->flag, "E");
    EnvelopeHeader header;
    EXPECT_EQ(ReadEnvelopeHeader(PackageFile("1").string(), header), S_OK);
    // Both places matter: the drafts file must hold the sealed form, and the private temp folder
    // must keep nothing of the plain package made on the way.
    for (const auto* needle : {&body, &first, &second}) {
        EXPECT_FALSE(test::FileHolds(path, *needle));
        EXPECT_FALSE(test::FolderHolds(platform::PrivateTempFolder(), *needle));
    }

    // A wrong phrase cached: nothing decrypted stays.
    CPrivateKeyInfo key;
    CBigNumber128 keyId;
    ASSERT_NE(LoadOwnPrivateKeyWithPassPhrase(keyFile, "wrong phrase", key, keyId), S_OK);
    Result r = S_OK;
    // The returned record is dropped; the result and the temp folder are what count here.
    Loaded("1", &r);
    EXPECT_EQ(r, E_FAIL);
    for (const auto* needle : {&body, &first, &second}) {
        EXPECT_FALSE(test::FolderHolds(platform::PrivateTempFolder(), *needle));
    }

    // Loading the key with the right phrase replaces the wrong one, so the same draft opens
    // without any change to the file.
    ASSERT_EQ(LoadOwnPrivateKeyWithPassPhrase(keyFile, test::kDraftPhrase, key, keyId), S_OK);
    auto loaded = Loaded("1", &r);
    ASSERT_EQ(r, S_OK);
    EXPECT_EQ(loaded->m_bodyText, record->m_bodyText);
    ASSERT_EQ(loaded->Attachments().size(), 2u);
    EXPECT_EQ(test::ReadFileBytes(loaded->Attachments()[0]->storedCopy), first);
    EXPECT_EQ(test::ReadFileBytes(loaded->Attachments()[1]->storedCopy), second);
}

// Every way a re-save can fail leaves the file as it was and the old draft.
TEST_F(DraftsStoreTest, FailedResaveLeavesTheFileByteIdentical) {
    // One way to break a save: spoil runs just before the write, undo right after it, so that the
    // next row starts from a working setup.
    struct Row {
        const char* name;
        bool encrypted;
        std::function<void(CMessageRecord&)> spoil;
        std::function<void()> undo;
    };
    auto record = test::MakeDraftRecord({2000, 300000});
    ASSERT_EQ(store.WriteDraft(*record, false, false, &hub.rows, nullptr, &hub), S_OK);
    const std::string moved = keyFile + ".away";
    // The faults at 4096 and 204800 bytes lie below the 300000 bytes of the second attachment, so
    // the write breaks off part-way. The fault at 0 bytes covers a write that fails at its very
    // start.
    const std::vector<Row> rows = {
        {"an attachment removed", false,
         [](CMessageRecord& r) { fs::remove(r.Attachments()[1]->sourceFile); }, [] {}},
        {"the writer failing after 0 bytes", false,
         [&](CMessageRecord&) { store.File()->InjectWriteFault(0); }, [] {}},
        {"the writer failing after 4 KiB", false,
         [&](CMessageRecord&) { store.File()->InjectWriteFault(4096); }, [] {}},
        {"the writer failing after 200 KiB", true,
         [&](CMessageRecord&) { store.File()->InjectWriteFault(200 * 1024); }, [] {}},
        {"the sealing failing", true, [&](CMessageRecord&) { fs::rename(keyFile, moved); },
         [&] { fs::rename(moved, keyFile); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Made anew in each round, because the first row deletes the file of one attachment.
        auto changed = test::MakeDraftRecord({2000, 300000});
        // With the id of the stored draft this is a re-save; without it the store would add a
        // second draft.
        changed->m_draftId = "1";
        changed->m_publicSubject = "A subject that must not arrive";
        const auto before = test::ReadFileBytes(path);
        row.spoil(*changed);
        EXPECT_EQ(store.WriteDraft(*changed, row.encrypted, false, &hub.rows, nullptr, &hub),
                  E_FAIL);
        // The fault is taken away before the draft is read back, and so is the moved key file, so
        // that what follows tests the file and not the fault.
        store.File()->InjectWriteFault(std::nullopt);
        row.undo();
        EXPECT_EQ(test::ReadFileBytes(path), before);
        // No half-written neighbour may stay beside the drafts file after a failure.
        EXPECT_FALSE(fs::exists(path + ".new"));
        Result r = E_FAIL;
        auto loaded = Loaded("1", &r);
        ASSERT_EQ(r, S_OK);
        EXPECT_EQ(loaded->m_publicSubject, "Quarterly figures");
        // The list must agree with the file, so the row may change only once the save has gone
        // through.
        EXPECT_EQ(hub.rows.Record(0)->m_publicSubject, "Quarterly figures");
    }
    // A new draft that fails takes no id with it.
    auto fresh = test::MakeDraftRecord({10});
    store.File()->InjectWriteFault(100);
    EXPECT_EQ(store.WriteDraft(*fresh, false, false, &hub.rows, nullptr, &hub), E_FAIL);
    store.File()->InjectWriteFault(std::nullopt);
    // An id left in the record after a failure would make the next try look like a re-save of a
    // draft that does not exist.
    EXPECT_TRUE(fresh->m_draftId.empty());
    ASSERT_EQ(store.WriteDraft(*fresh, false, false, &hub.rows, nullptr, &hub), S_OK);
    // Draft 1 is taken, and the failed try used up no number, so the retry gets 2 and not 3.
    EXPECT_EQ(fresh->m_draftId, "2");
}

TEST_F(DraftsStoreTest, DeletedDraftLeavesNoneOfItsBytes) {
    auto keep = test::MakeDraftRecord({1000});
    ASSERT_EQ(store.WriteDraft(*keep, false, false, &hub.rows, nullptr, &hub), S_OK);
    auto gone = test::MakeDraftRecord({});
    gone->m_bodyText = "GONE-BODY-" + std::string(5000, 'q');
    // The seed differs from those of the usual attachments, so a match in the file could come from
    // this draft alone.
    const auto goneAttachment = test::PatternBytes(80000, 42);
    test::MakeFile(test::TestRoot() / "gone.bin", goneAttachment);
    gone->AddAttachment("gone.bin", nullptr, (test::TestRoot() / "gone.bin").c_str());
    ASSERT_EQ(store.WriteDraft(*gone, false, false, &hub.rows, nullptr, &hub), S_OK);
    ASSERT_EQ(store.DeleteDraft(*gone, &hub.rows), S_OK);
    EXPECT_FALSE(OleTree(path)->count("DRAFTS/2"));
    EXPECT_FALSE(test::FileHolds(path, goneAttachment));
    // The draft is already gone, so a second delete reports a failure instead of passing silently.
    EXPECT_EQ(store.DeleteDraft(*gone, &hub.rows), E_FAIL);
    Result r = E_FAIL;
    // The draft that stays must still load after the other one's space has been given up.
    Loaded("1", &r);
    EXPECT_EQ(r, S_OK);
}

// Drafts files written by hand, the way damage and other versions look.
void WriteHandMadeFile(const std::string& path, const std::vector<uint8_t>& version,
                       bool withCounter) {
    std::unique_ptr<platform::CompoundFile> file;
    ASSERT_EQ(platform::CompoundFile::Create(path, file), S_OK);
    auto* header = file->Root().CreateStorage("HEADER");
    // An empty vector means that the VERSION stream is left out, not written with no bytes.
    if (!version.empty()) {
        ASSERT_EQ(file->WriteStream(*header, "VERSION", version), S_OK);
    }
    if (withCounter) {
        // The counter is 5 and the draft below has id 4, so the two agree and the counter is not
        // what is wrong with the file.
        ASSERT_EQ(file->WriteStream(*header, "DRAFTID", EncodeHeaderString("5")), S_OK);
    }
    auto* draft = file->Root().CreateStorage("DRAFTS")->CreateStorage("4");
    const std::vector<uint8_t> junk = {1, 2, 3};
    ASSERT_EQ(file->WriteStream(*draft, "PUBLIC", junk), S_OK);
    ASSERT_EQ(file->Commit(), S_OK);
}

TEST_F(DraftsStoreTest, FileItCannotUseIsKeptAsideAndANewOneMade) {
    struct Row {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const std::vector<Row> rows = {
        {"version 2.0",
         [](const std::string& p) { WriteHandMadeFile(p, EncodeHeaderString("2.0"), true); }},
        {"no VERSION stream", [](const std::string& p) { WriteHandMadeFile(p, {}, true); }},
        {"no DRAFTID stream",
         [](const std::string& p) { WriteHandMadeFile(p, EncodeHeaderString("1.0"), false); }},
        {"a damaged header string",
         [](const std::string& p) {
             // The length field says 200 but a single two-byte character follows.
             WriteHandMadeFile(p, {200, 0, 0, 0, '1', 0}, true);
         }},
        {"a compound file libgsf cannot read",
         [](const std::string& p) {
             auto bytes = test::PatternBytes(2048, 7);
             const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
             // With the signature in front the file passes for a compound file, and what fails is
             // reading the rest. A file without it is handled differently, as the test of the
             // default path shows.
             std::copy(std::begin(signature), std::end(signature), bytes.begin());
             test::MakeFile(p, bytes);
         }},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string other =
            (test::TestRoot() / ("other" + std::to_string(++n) + ".dft")).string();
        row.make(other);
        // Taken before the store opens the file, since afterwards this path holds the new one.
        const auto original = test::ReadFileBytes(other);
        notifier.shown.clear();
        CDraftsStore second;
        // Opening succeeds in spite of the damage, because the store goes on with a fresh file at
        // the same path. The old bytes move to KeptPath, and a single box names that path to the
        // user.
        ASSERT_EQ(second.Open(nullptr, other), S_OK);
        ASSERT_FALSE(second.KeptPath().empty());
        EXPECT_EQ(test::ReadFileBytes(second.KeptPath()), original);
        ASSERT_EQ(notifier.shown.size(), 1u);
        EXPECT_NE(notifier.shown[0].text.find(second.KeptPath()), std::string::npos);
        auto version = test::ParseHeaderString(*OleStream(other, "HEADER/VERSION"));
        EXPECT_EQ(version->second, "1.0");
        CDraftRowList list;
        // Draft 4 of the old file is not carried over; the new file starts empty.
        EXPECT_EQ(second.FillDraftList(&list, nullptr), 0);
        // The next start finds the new file good and tells nothing.
        ASSERT_EQ(second.Open(nullptr, (test::TestRoot() / "elsewhere.dft").string()), S_OK);
        // The second store has moved to another path by now, so this one opens the new file by
        // itself. The box count staying at 1 shows that the damage is reported once and not at
        // each start.
        CDraftsStore third;
        ASSERT_EQ(third.Open(nullptr, other), S_OK);
        EXPECT_TRUE(third.KeptPath().empty());
        EXPECT_EQ(notifier.shown.size(), 1u);
    }
}

TEST_F(DraftsStoreTest, NonCompoundFileAtTheDefaultPathGivesTheNumberedName) {
    std::string defaultPath;
    ASSERT_EQ(GetDraftFilePath(defaultPath), 0);
    EXPECT_EQ(defaultPath.substr(defaultPath.size() - 4), ".dft");
    std::string resolved;
    // Nothing lies at the default path yet, so it is used as it is.
    ASSERT_EQ(ResolveDraftsFilePath(resolved), S_OK);
    EXPECT_EQ(resolved, defaultPath);

    test::MakeFile(defaultPath, {'n', 'o', 't', ' ', 'o', 'l', 'e'});
    ASSERT_EQ(ResolveDraftsFilePath(resolved), S_OK);
    // The number goes before the extension: a path ending in "drafts.dft" would become one ending
    // in "drafts1.dft".
    const std::string numbered = defaultPath.substr(0, defaultPath.size() - 4) + "1.dft";
    EXPECT_EQ(resolved, numbered);
    std::string setting;
    ASSERT_EQ(ReadConfigString(kConfigDraftFilePath, setting), 0);
    // The chosen name is written to the settings, so that a later start comes back to the same
    // file.
    EXPECT_EQ(setting, numbered);
    {
        // The block closes this store before the next one opens the same file.
        CDraftsStore atDefault;
        ASSERT_EQ(atDefault.Open(nullptr), S_OK);
        EXPECT_EQ(atDefault.Path(), numbered);
        auto record = test::MakeDraftRecord({});
        ASSERT_EQ(atDefault.WriteDraft(*record, false, false, nullptr, nullptr, nullptr), S_OK);
    }
    // The next start finds the same file with its draft.
    CDraftsStore again;
    ASSERT_EQ(again.Open(nullptr), S_OK);
    EXPECT_EQ(again.Path(), numbered);
    CDraftRowList list;
    EXPECT_EQ(again.FillDraftList(&list, nullptr), 1);
    // The foreign file is left alone at its place with its seven bytes.
    EXPECT_EQ(test::ReadFileBytes(defaultPath).size(), 7u);
    // The dot belongs to the folder, not to the file name, so the number is added at the end.
    EXPECT_EQ(NumberedDraftsPath("/a.b/c", 3), "/a.b/c3");
}

TEST_F(DraftsStoreTest, PublicPartRows) {
    auto record = test::MakeDraftRecord({});
    // WriteDraft is not used here, so the time and the flag are set by hand before encoding.
    record->m_savedTime = 77;
    record->m_draftFlag = "U";
    auto encoded = EncodeDraftPublic(*record);
    auto fields = test::ParsePublic(encoded);
    ASSERT_TRUE(fields);
    // No attachments: count 0, the picture position, marker 1, nothing more.
    EXPECT_EQ(fields->count, 0);
    EXPECT_EQ(fields->picture, 12);
    EXPECT_EQ(fields->marker, 1);

    // With no attachments the marker is the last four bytes. The helper cuts it off and puts
    // another one there, lowest byte first, followed by whatever tail the case needs.
    auto withMarker = [&](uint32_t marker, std::vector<uint8_t> tail) {
        std::vector<uint8_t> bytes(encoded.begin(), encoded.end() - 4);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(marker >> (8 * i)));
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    {
        // Marker 0: nothing follows, whatever bytes are there.
        CMessageRecord read;
        ASSERT_EQ(
            DecodeDraftPublic(withMarker(0, {9, 'n', 'o', 't', ' ', 'r', 'e', 'a', 'd'}), read),
            S_OK);
        EXPECT_TRUE(read.Attachments().empty());
        EXPECT_EQ(read.m_to, "bob@example.org");
    }
    {
        // Marker 2: the Cc text follows the (empty) list.
        CMessageRecord read;
        // The tail is a length byte of 3 and then three characters, which gives "cc@".
        ASSERT_EQ(DecodeDraftPublic(withMarker(2, {3, 'c', 'c', '@'}), read), S_OK);
        EXPECT_EQ(read.m_cc, "cc@");
        EXPECT_EQ(read.m_publicSubject, "Quarterly figures");
    }
    {
        // Cut before the marker, or a count the bytes cannot hold: damaged.
        CMessageRecord read;
        // Two bytes less leave half of the four-byte marker.
        EXPECT_EQ(DecodeDraftPublic(std::vector<uint8_t>(encoded.begin(), encoded.end() - 2), read),
                  E_FAIL);
        std::vector<uint8_t> huge = encoded;
        // The count, the picture position and the marker take four bytes each at the end, so the
        // count starts 12 bytes before it.
        const size_t countAt = encoded.size() - 12;
        // Filling the three low bytes turns the count of 0 into 0x00FFFFFF, or 16777215
        // attachments, and the top byte stays 0 so the number is positive. Decoding has to refuse
        // it, as only eight bytes follow.
        huge[countAt] = huge[countAt + 1] = huge[countAt + 2] = 0xFF;
        EXPECT_EQ(DecodeDraftPublic(huge, read), E_FAIL);
    }
}

TEST_F(DraftsStoreTest, DamagedPublicPartIsLeftOutOfTheList) {
    for (int i = 0; i < 3; ++i) {
        auto record = test::MakeDraftRecord({});
        ASSERT_EQ(store.WriteDraft(*record, false, false, nullptr, nullptr, nullptr), S_OK);
    }
    // Written past the store's own methods, straight into its open file, which is how a stored
    // draft gets damaged without closing the store.
    auto* two = store.File()->Root().Child("DRAFTS")->Child("2");
    // A length byte of 200 with one character after it, so reading the text would run past the
    // end.
    const std::vector<uint8_t> damaged = {1, 0, 0, 0, 200, 'x'};
    ASSERT_EQ(store.File()->WriteStream(*two, "PUBLIC", damaged), S_OK);
    ASSERT_EQ(store.File()->Commit(), S_OK);
    CDraftRowList list;
    EXPECT_EQ(store.FillDraftList(&list, nullptr), 2);
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.Record(0)->m_draftId, "1");
    // The damaged draft is skipped and the ones after it are still listed, in order of id.
    EXPECT_EQ(list.Record(1)->m_draftId, "3");
    EXPECT_EQ(list.Record(1)->m_storedDraft, 1u);
    Result r = S_OK;
    // Draft 2 is not in the list, so this asks LoadDraft for it by id alone.
    Loaded("2", &r);
    EXPECT_EQ(r, E_FAIL);
}

TEST_F(DraftsStoreTest, DraftIdBelowAStoredIdIsPassedOver) {
    auto record = test::MakeDraftRecord({});
    ASSERT_EQ(store.WriteDraft(*record, false, false, nullptr, nullptr, nullptr), S_OK);
    auto* header = store.File()->Root().Child("HEADER");
    // Puts the counter back to 1 although draft 1 exists. Taking the counter at its word would
    // overwrite that draft, so the store has to move on to the next free id, 2.
    ASSERT_EQ(store.File()->WriteStream(*header, "DRAFTID", EncodeHeaderString("1")), S_OK);
    ASSERT_EQ(store.File()->Commit(), S_OK);
    auto next = test::MakeDraftRecord({});
    next->m_publicSubject = "second";
    ASSERT_EQ(store.WriteDraft(*next, false, false, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(next->m_draftId, "2");
    EXPECT_EQ(Loaded("1")->m_publicSubject, "Quarterly figures");
}

// A hand-made draft whose package is damaged or too long for its stream.
TEST_F(DraftsStoreTest, DamagedPackagesFailAndLeaveNothingBehind) {
    auto record = test::MakeDraftRecord({});
    ASSERT_EQ(store.WriteDraft(*record, false, false, nullptr, nullptr, nullptr), S_OK);
    auto* draft = store.File()->Root().Child("DRAFTS")->Child("1");
    struct Row {
        const char* name;
        std::vector<uint8_t> package;
        bool invalidBox;
    };
    std::vector<uint8_t> notZip = {5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'};
    // The length reads 0x7FFFFFFF, or 2147483647, while two bytes follow. It has to be checked
    // against the stream before it is used for a size or a copy.
    std::vector<uint8_t> tooLong = {0xFF, 0xFF, 0xFF, 0x7F, 'P', 'K'};
    // The box appears only when the length is right and the content is not a zip; the two broken
    // lengths fail without one.
    const std::vector<Row> rows = {{"not a zip", notZip, true},
                                   {"a length past the stream", tooLong, false},
                                   {"no length", {1, 2}, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // There is no commit: Loaded reads through the same store, which sees the changed stream
        // at once.
        ASSERT_EQ(store.File()->WriteStream(*draft, "PACKAGE", row.package), S_OK);
        notifier.shown.clear();
        Result r = S_OK;
        Loaded("1", &r);
        EXPECT_TRUE(Failed(r));
        EXPECT_EQ(notifier.shown.size(), row.invalidBox ? 1u : 0u);
        if (row.invalidBox && !notifier.shown.empty()) {
            EXPECT_EQ(notifier.shown[0].caption, "Vantrel Error");
        }
        // The list of recorded temp files covers what was made while unpacking, so a file still on
        // the disk means that a failed load did not clean up.
        for (const auto& file : RecordedTempFiles())
            EXPECT_FALSE(fs::exists(file)) << file;
    }
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// A package (made elsewhere) with two entries that reduce to one file name:
// each gets a file of its own.
TEST_F(DraftsStoreTest, EntriesReducingToOneNameNeverOverwriteEachOther) {
    auto record = test::MakeDraftRecord({4000});
    ASSERT_EQ(store.WriteDraft(*record, false, false, nullptr, nullptr, nullptr), S_OK);
    const fs::path package = PackageFile("1");
    const auto other = test::PatternBytes(3000, 99);
    const fs::path otherFile = test::TestRoot() / "other.bin";
    test::WriteFileBytes(otherFile, other);
    // Python's zipfile in append mode adds the second entry, "sub/attachment1.bin", beside the
    // "attachment1.bin" that the store wrote. The paths go in as arguments, so the script text
    // does not change with the test folder.
    const std::string command =
        "/usr/bin/python3 -c \"import sys, zipfile; "
        "zipfile.ZipFile(sys.argv[1], 'a').write(sys.argv[2], 'sub/attachment1.bin')\" '" +
        package.string() + "' '" + otherFile.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Read after the command has run, so the length put in front below matches the grown package.
    auto bytes = test::ReadFileBytes(package);
    std::vector<uint8_t> stream(4);
    for (int i = 0; i < 4; ++i)
        stream[i] = static_cast<uint8_t>(bytes.size() >> (8 * i));
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    auto* draft = store.File()->Root().Child("DRAFTS")->Child("1");
    ASSERT_EQ(store.File()->WriteStream(*draft, "PACKAGE", stream), S_OK);

    Result r = E_FAIL;
    auto loaded = Loaded("1", &r);
    ASSERT_EQ(r, S_OK);
    // The public part still names one attachment, so the second one comes from the package itself.
    ASSERT_EQ(loaded->Attachments().size(), 2u);
    const auto& first = *loaded->Attachments()[0];
    const auto& second = *loaded->Attachments()[1];
    EXPECT_NE(first.storedCopy, second.storedCopy);
    // The first file must keep its own 4000 bytes; had the second entry been unpacked to the same
    // name, its 3000 bytes would be found here.
    EXPECT_EQ(test::ReadFileBytes(first.storedCopy), test::PatternBytes(4000, 1));
    EXPECT_EQ(test::ReadFileBytes(second.storedCopy), other);
    EXPECT_EQ(fs::path(second.storedCopy).parent_path(), fs::path(first.storedCopy).parent_path());
}

}  // namespace
}  // namespace vantrel

#include "app/drafts/SaveDraftRules.h"
#include "foundation/StringIds.h"

namespace vantrel {
namespace {

// What the pass-phrase step of the save-as-draft wizard makes of a check.
TEST(DraftPassPhraseAnswerTest, ResultsAndTheirBoxes) {
    // What the wizard step does with one result: go on, or show a box with this caption, text and
    // buttons and perhaps return to the phrase field.
    struct Row {
        Result check;
        bool accepted;
        uint32_t caption, text;
        unsigned buttons;
        bool refocus;
    };
    // A key that is not activated is accepted here, while opening a file with that result gives a
    // notice. A missing prompt is treated like a wrong phrase, with the same box and refocus,
    // because typing again can help; for a key that is absent or unreadable it cannot, so there is
    // no refocus.
    const Row rows[] = {
        {S_OK, true, 0, 0, 0, false},
        {E_KEY_NOT_ACTIVATED, true, 0, 0, 0, false},
        {E_SIG_VERIFY_FAILED, false, kStrOrvekErrorCaption, kStrWrongPhraseText, 0x200, true},
        {E_KEY_NOT_ON_MACHINE, false, kStrSignatureErrorCaption, kStrSignatureNotFoundText, 0x100,
         false},
        {E_KEY_READ, false, kStrSignatureErrorCaption, kStrSignatureUnreadableText, 0x100, false},
        {E_NO_PASSPHRASE_PROMPT, false, kStrOrvekErrorCaption, kStrWrongPhraseText, 0x200, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.check);
        const DraftPhraseAnswer answer = AnswerDraftPassPhrase(row.check);
        EXPECT_EQ(answer.accepted, row.accepted);
        EXPECT_EQ(answer.caption, row.caption);
        EXPECT_EQ(answer.text, row.text);
        EXPECT_EQ(answer.buttons, row.buttons);
        EXPECT_EQ(answer.refocus, row.refocus);
    }
}

}  // namespace
}  // namespace vantrel
