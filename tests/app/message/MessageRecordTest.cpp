// The message record: recipients, SafeHandoff and unsigned lists, copies,
// attachments and the signature-status table.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/message/MessageRecord.h"
#include "app/seams/Notifier.h"
#include "foundation/files/TempFiles.h"
#include "foundation/settings/Deployment.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Records every box it is asked to show and answers its fallback.
struct Notices : Notifier {
    // The constructor installs the object and remembers the notifier it replaces, so nested
    // instances must be destroyed in reverse order.
    Notices() { previous = SetNotifier(this); }
    ~Notices() override { SetNotifier(previous); }
    unsigned Show(const Notice& notice) override {
        // Caption and text are copied into strings, so a test can read them after the notice
        // itself is gone.
        shown.push_back({notice.caption, notice.text, notice.buttons});
        return notice.fallback;
    }
    struct Shown {
        std::string caption, text;
        unsigned flags;
    };
    std::vector<Shown> shown;
    Notifier* previous = nullptr;
};

struct RecipientCase {
    const char* to;
    const char* cc;
    Result result;
    std::vector<std::string> addresses;
    size_t notices;
};

TEST(MessageRecordTest, BuildRecipientListSplitsToAndCc) {
    // In the last row both bad addresses, one in To and one in Cc, bring up a box each. The good
    // one between them is still kept, so an error result does not mean an empty list.
    const RecipientCase cases[] = {
        {"ann@x.com; bob@y.org;;", "", 0, {"ann@x.com", "bob@y.org"}, 0},
        {"", "", E_NO_RECIPIENTS, {}, 0},
        {"", "cy@z.net", 0, {"cy@z.net"}, 0},  // Cc alone
        {"ann@x.com", "cy@z.net;  dee@z.net", 0, {"ann@x.com", "cy@z.net", "dee@z.net"}, 0},
        {"  ann@x.com;  ", "  ", 0, {"ann@x.com"}, 0},
        {"not-an-address; bob@y.org", "<b>@", E_APP_BAD_ADDRESS, {"bob@y.org"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        // A new recorder for each case starts the count of boxes at zero.
        Notices notices;
        CMessageRecord record;
        record.m_to = c.to;
        record.m_cc = c.cc;
        EXPECT_EQ(record.BuildRecipientList(), c.result);
        EXPECT_EQ(record.m_addresses, c.addresses);
        // The flag is set even when the list is empty or an address was refused, so it does not
        // stand for success.
        EXPECT_TRUE(record.m_resolved);
        EXPECT_EQ(notices.shown.size(), c.notices);
    }
}

TEST(MessageRecordTest, AnInvalidAddressIsShownEscapedInTheBadAddressBox) {
    Notices notices;
    CMessageRecord record;
    EXPECT_EQ(record.AddRecipient("<B>boss"), E_APP_BAD_ADDRESS);
    ASSERT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(notices.shown[0].caption, "Email Address Error");
    // The outer pair of tags makes the address bold. The "<" that belongs to the address is
    // doubled so that it is shown as text and not read as a tag.
    EXPECT_NE(notices.shown[0].text.find("<B><<B>boss </B>"), std::string::npos);
    EXPECT_EQ(notices.shown[0].flags, 256u);
    // A refused address is not added to the list.
    EXPECT_EQ(record.GetAddressCount(), 0);
}

TEST(MessageRecordTest, SafeHandoffRecipientsMatchWholeAddressesOnly) {
    CMessageRecord record;
    record.m_secondTo = "jimbob@x.com; Bob@X.com; ann@y.org";
    record.m_cc = "cy@z.net";
    // The caller passes kHandoffWasCc, but the address is found in To, so the stored flags are
    // just 1.
    EXPECT_EQ(record.AddSafeHandoffRecipient("bob@x.com", 86400, kHandoffWasCc | 1), 0);
    EXPECT_EQ(record.m_secondTo, "jimbob@x.com; ann@y.org");
    // Here the address comes from Cc, and the record itself adds kHandoffWasCc to the 4 passed in.
    EXPECT_EQ(record.AddSafeHandoffRecipient("cy@z.net", 3600, 4), 0);
    // "z.net" is also the tail of an address in Cc. It is skipped with a result of 0, so four
    // calls leave three entries.
    EXPECT_EQ(record.AddSafeHandoffRecipient("z.net", 3600, 0), 0);     // invalid
    EXPECT_EQ(record.AddSafeHandoffRecipient("bob@x.co", 3600, 0), 0);  // in neither
    ASSERT_EQ(record.GetSafeHandoffCount(), 3);
    const auto& list = record.SafeHandoffList();
    EXPECT_EQ(list.GetAt(0)->GetFlags(), 1);
    EXPECT_EQ(list.GetAt(0)->GetSeconds(), 86400u);
    EXPECT_EQ(list.GetAt(1)->GetFlags(), 4 | kHandoffWasCc);
    EXPECT_EQ(list.GetAt(2)->GetFlags(), 0);
    EXPECT_STREQ(record.GetSafeHandoffRecipient(1), "cy@z.net");
    // An index equal to the count gives null.
    EXPECT_EQ(record.GetSafeHandoffRecipient(3), nullptr);
}

TEST(MessageRecordTest, UnsignedRecipientsSkipEmptyAndInvalidAddresses) {
    CMessageRecord record;
    // Skipped addresses also return 0, so a caller can tell from the count, not from the result,
    // whether one was added.
    EXPECT_EQ(record.AddUnsignedRecipient(""), 0);
    EXPECT_EQ(record.AddUnsignedRecipient("nobody"), 0);
    EXPECT_EQ(record.AddUnsignedRecipient("ann@x.com"), 0);
    ASSERT_EQ(record.GetUnsignedCount(), 1);
    EXPECT_STREQ(record.GetUnsignedRecipient(0), "ann@x.com");
    EXPECT_EQ(record.GetUnsignedRecipient(1), nullptr);
}

TEST(MessageRecordTest, SignatureStatusMapsToTheRecordsStatusType) {
    // Each pair is a status and the type expected for it. Values outside the known range have a
    // type too: 250 gives 2, as 17 does, and -4 gives 1, as 0 does.
    const std::pair<short, int> table[] = {
        {0, 1},   {12, 1},  {1, 10},  {8, 10}, {9, 10},  {2, 0},  {3, 12},
        {4, 12},  {5, 13},  {6, 14},  {7, 15}, {16, 15}, {10, 3}, {11, 9},
        {13, 16}, {14, 17}, {15, 18}, {17, 2}, {250, 2}, {-4, 1},
    };
    CMessageRecord record;
    for (const auto& [status, type] : table) {
        // One record serves all the pairs, so each call has to replace the type left by the one
        // before.
        record.SetSignatureStatus(status);
        EXPECT_EQ(record.m_signatureStatusType, type) << status;
    }
}

TEST(MessageRecordTest, BodyHashIsTheMd5OfTheUtf8Text) {
    // The first digest is that of empty input. The second literal is split after \x9F because a
    // hex escape takes in every hex digit that follows, and the "e" of the text would become part
    // of it.
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e aus K\xC3\xB6ln \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC",
         "c5e5b4b2b11c2efeac6430637c5c7213"},
    };
    for (const auto& [body, hex] : vectors) {
        CMessageRecord record;
        record.m_bodyText = body;
        CBigNumber128 digest;
        ASSERT_EQ(record.HashBodyText(&digest), 0);
        uint8_t bytes[16];
        digest.WriteBytes(bytes);
        std::string text;
        for (uint8_t b : bytes) {
            static const char* digits = "0123456789abcdef";
            // The high half of the byte comes first, so 0xd4 is written "d4".
            text += digits[b >> 4];
            text += digits[b & 15];
        }
        EXPECT_EQ(text, hex);
    }
    // Without a place for the digest the call fails instead of writing through null.
    EXPECT_EQ(CMessageRecord().HashBodyText(nullptr), E_SIG_VERIFY_FAILED);
}

TEST(MessageRecordTest, CopyFromSkipsWhatBelongsToOneSend) {
    CMessageRecord source;
    source.m_to = "ann@x.com";
    // m_secondTo, m_replyHeader, the key, the input size and the resolved list are filled in so
    // that their absence from the copy means something.
    source.m_secondTo = "kept out";
    source.m_cc = "bob@y.org";
    source.m_bodyText = "body";
    source.m_draftId = "draft-7";
    source.m_replyHeader = "On Monday...";
    source.m_deliveryFlags = kDeliveryCertifiedReceipt;
    source.m_emailIdPicturePosition = 12;
    source.m_receiptKind = kReceiptKindCertified;
    source.m_messageKey.SetUint32(77);
    source.m_inputSize = 100;
    source.m_addresses = {"ann@x.com"};
    source.m_resolved = true;
    source.AddAttachment("a.txt", "/tmp/a", "/home/a.txt");
    source.AddSafeHandoffRecipient("cy@z.net", 60, 0);
    source.AddUnsignedRecipient("dee@z.net");

    CMessageRecord copy;
    // The target starts with entries of its own. The counts of one further down show that copying
    // replaces them and does not append.
    copy.AddAttachment("old.txt", "", "");
    copy.AddUnsignedRecipient("old@z.net");
    ASSERT_EQ(copy.CopyFrom(source), 0);
    EXPECT_EQ(copy.m_to, "ann@x.com");
    EXPECT_EQ(copy.m_cc, "bob@y.org");
    EXPECT_EQ(copy.m_bodyText, "body");
    EXPECT_EQ(copy.m_draftId, "draft-7");
    EXPECT_TRUE(copy.m_secondTo.empty());
    EXPECT_TRUE(copy.m_replyHeader.empty());
    EXPECT_EQ(copy.m_deliveryFlags, kDeliveryCertifiedReceipt);
    EXPECT_EQ(copy.m_emailIdPicturePosition, 12);
    EXPECT_EQ(copy.m_receiptKind, kReceiptKindCertified);
    // The delivery choices above are carried over, but the key, the size and the resolved list
    // start empty, so they have to be made afresh for the copy.
    EXPECT_TRUE(copy.m_messageKey.IsZero());
    EXPECT_EQ(copy.m_inputSize, 0u);
    EXPECT_TRUE(copy.m_addresses.empty());
    EXPECT_FALSE(copy.m_resolved);
    ASSERT_EQ(copy.Attachments().size(), 1u);
    // The entries are compared by content, not by address.
    EXPECT_EQ(*copy.Attachments()[0], *source.Attachments()[0]);
    EXPECT_EQ(copy.GetAttachmentCount(), 1);
    EXPECT_STREQ(copy.GetSafeHandoffRecipient(0), "cy@z.net");
    EXPECT_EQ(copy.GetSafeHandoffCount(), 1);
    ASSERT_EQ(copy.GetUnsignedCount(), 1);
    EXPECT_STREQ(copy.GetUnsignedRecipient(0), "dee@z.net");
}

TEST(MessageRecordTest, AttachmentsAreFoundIgnoringCaseAndCountedWithTheStoredCount) {
    CMessageRecord record;
    record.m_storedAttachmentCount = 3;
    EXPECT_EQ(record.GetAttachmentCount(), 3);
    // Null paths are accepted when an attachment has just a name.
    record.AddAttachment("Report.DOC", nullptr, nullptr);
    EXPECT_EQ(record.FindAttachment("report.doc"), record.Attachments()[0].get());
    // A name that is merely the beginning of another does not match.
    EXPECT_EQ(record.FindAttachment("report.do"), nullptr);
    std::unique_ptr<CPtrEnumerator> walk;
    ASSERT_EQ(record.GetAttachmentEnum(&walk), 0);
    CAttachmentEntry* item = nullptr;
    // Items are handed out singly. A request for two is refused without moving on, so the next
    // call still returns the first attachment.
    EXPECT_EQ(walk->Next(2, &item), E_INVALIDARG);
    ASSERT_EQ(walk->Next(1, &item), 0);
    EXPECT_EQ(item->displayName, "Report.DOC");
    // The end is reported as success with a null item, so a loop must test the item and not the
    // result.
    ASSERT_EQ(walk->Next(1, &item), 0);
    EXPECT_EQ(item, nullptr);
    EXPECT_NE(record.GetAttachmentEnum(nullptr), 0);
}

TEST(MessageRecordTest, WipingAReceivedMessagesAttachmentsRemovesThePackageOnceOnly) {
    const fs::path package = test::TestRoot() / "decrypted.zip";
    const fs::path source = test::TestRoot() / "mine.txt";
    test::WriteFileBytes(package, {1, 2, 3});
    test::WriteFileBytes(source, {4});
    CMessageRecord record;
    // The first two attachments share one stored file and have no source path. The first removal
    // takes the file away, and the second must not turn its absence into an error.
    record.AddAttachment("a.txt", package.c_str(), nullptr);
    record.AddAttachment("b.txt", package.c_str(), nullptr);
    // Here the stored copy is the user's own source file, which wiping has to leave in place.
    record.AddAttachment("mine.txt", source.c_str(), source.c_str());
    EXPECT_EQ(record.RemoveAllAttachments(true), 0);
    EXPECT_FALSE(fs::exists(package));
    EXPECT_TRUE(fs::exists(source));
    EXPECT_EQ(record.GetAttachmentCount(), 0);
}

// The drafts file keeps the flag as a letter: "E" or "e" is an encrypted
// draft, anything else a plain one, and a plain draft is written "U".
TEST(MessageRecordTest, TheDraftFlagLetterSaysWhetherTheDraftIsEncrypted) {
    CMessageRecord record;
    record.SetDraftEncrypted(true);
    EXPECT_TRUE(record.IsEncryptedDraft());
    record.m_draftFlag = "e";
    EXPECT_TRUE(record.IsEncryptedDraft());
    // The old letter is overwritten directly, since an unknown letter must read as a plain draft.
    record.m_draftFlag = "X";
    EXPECT_FALSE(record.IsEncryptedDraft());
    record.SetDraftEncrypted(false);
    EXPECT_EQ(record.m_draftFlag, "U");
}

}  // namespace
}  // namespace vantrel
