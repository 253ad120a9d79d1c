// A record through its package and its three outgoing forms and back: the
// header file, the certified file, the SafeHandoff file, with `unzip -t` as
// the outside judge of every package.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/message/CertifiedFile.h"
#include "app/message/ContentType.h"
#include "app/message/MessageRecord.h"
#include "app/message/PackageHeader.h"
#include "foundation/archive/Archive.h"
#include "foundation/files/TempFiles.h"
#include "foundation/settings/RegistryAccess.h"
#include "platform/PrivateTemp.h"
#include "security/envelope/TripleDesStream.h"
#include "security/messages/MessageElement.h"
#include "security/package/PackageService.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TestRoot;
using test::WriteFileBytes;

fs::path MakeFile(const fs::path& path, std::vector<uint8_t> bytes) {
    // The folders are made first, because attachments with the same file name need separate ones.
    fs::create_directories(path.parent_path());
    WriteFileBytes(path, bytes);
    return path;
}

std::vector<uint8_t> Text(std::string_view text) {
    return {text.begin(), text.end()};
}

bool UnzipAccepts(const std::string& path) {
    const std::string command = "unzip -tq '" + path + "' >/dev/null 2>&1";
    // The -t option tests the archive without unpacking it, and an exit status of 0 means that
    // unzip found no errors.
    return std::system(command.c_str()) == 0;
}

// A record with every field the header carries and attachments whose names
// collide.
void FillRecord(CMessageRecord& record) {
    // The subject has 70004 characters, more than a 16-bit length can express, so the header must
    // be able to store longer strings.
    record.m_publicSubject = std::string(70000, 'S') + " end";
    record.m_privateSubject = "private: the quarterly figures";
    // Line ends and a character outside ASCII have to come back byte for byte.
    record.m_bodyText = "Dear team,\r\nplease find the reports attached.\r\n\xE2\x80\x94 Ann";
    record.m_bodyRichText = "{\\rtf1\\ansi Dear team,\\par please find {\\b the reports}.}";
    record.m_from = "ann@x.com";
    record.m_to = "bob@y.org; team";  // a group's nickname travels as typed
    record.m_cc = "cy@z.net";
    const fs::path in = TestRoot() / "in";
    // The path returned by MakeFile is a temporary. It lives until the end of the whole statement,
    // so its c_str() is valid during the call.
    record.AddAttachment("report.doc", nullptr,
                         MakeFile(in / "one/report.doc", Text("first report")).c_str());
    // This differs from the first name just by a capital and still counts as a collision.
    record.AddAttachment("Report.doc", nullptr,
                         MakeFile(in / "two/Report.doc", Text("second report")).c_str());
    // The backslash path must be cut down to its last part, which then collides as the third
    // "report.doc".
    record.AddAttachment("C:\\old\\report.doc", nullptr,
                         MakeFile(in / "three/report.doc", Text("third report")).c_str());
    record.AddAttachment("sub/notes", nullptr,
                         MakeFile(in / "notes", Text("no extension")).c_str());
}

void ExpectSameHeader(const CMessageRecord& a, const CMessageRecord& b) {
    EXPECT_EQ(a.m_publicSubject, b.m_publicSubject);
    EXPECT_EQ(a.m_privateSubject, b.m_privateSubject);
    EXPECT_EQ(a.m_bodyText, b.m_bodyText);
    EXPECT_EQ(a.m_bodyRichText, b.m_bodyRichText);
    EXPECT_EQ(a.m_from, b.m_from);
    EXPECT_EQ(a.m_to, b.m_to);
    EXPECT_EQ(a.m_cc, b.m_cc);
}

// Opens a package, reads its first entry as the header into `record` and
// extracts the attachments; their names and bytes.
std::vector<std::pair<std::string, std::string>> ReadPackage(const std::string& package,
                                                             CMessageRecord& record) {
    CPackageService service;
    EXPECT_EQ(service.OpenPackage(package), 0);
    std::vector<std::string> names;
    EXPECT_EQ(service.ListEntries(&names), 0);
    const fs::path out = TestRoot() / "unpacked";
    // The folder is emptied first so that files from an earlier unpacking cannot pass for entries
    // of this package.
    fs::remove_all(out);
    fs::create_directories(out);
    std::vector<std::pair<std::string, std::string>> attachments;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string written;
        EXPECT_EQ(service.ExtractFile(names[i], out, &written), 0);
        // The header is recognised by its place alone: entry 0 is read into the record, and the
        // entries after it are taken as attachments.
        if (i == 0) {
            const int fd = ::open(written.c_str(), O_RDONLY);
            EXPECT_EQ(record.ReadPackageHeader(fd), 0);
            ::close(fd);
        } else {
            const auto bytes = ReadFileBytes(written);
            attachments.push_back({names[i], std::string(bytes.begin(), bytes.end())});
        }
    }
    return attachments;
}

// The number goes before the extension, and each name keeps its own capitals. The second and third
// colliding names become "Report(1).doc" and "report(2).doc", and the folder part "sub/" is gone.
const std::vector<std::pair<std::string, std::string>> kExpectedAttachments = {
    {"report.doc", "first report"},
    {"Report(1).doc", "second report"},
    {"report(2).doc", "third report"},
    {"notes", "no extension"},
};

TEST(OutgoingFilesTest, TheBarePackageCarriesTheHeaderFirstAndUniqueAttachmentNames) {
    CMessageRecord record;
    FillRecord(record);
    std::string path;
    ASSERT_EQ(record.BuildOutgoingFile(&path, false), 0);
    EXPECT_TRUE(UnzipAccepts(path));
    EXPECT_EQ(record.m_packageSize, fs::file_size(path));
    // A lower bound: the long subject alone passes 70000 bytes, and each of the four attachments
    // holds more than 10.
    EXPECT_GT(record.m_inputSize, 70000u + 4 * 10);

    CMessageRecord back;
    // The header carries no reply header, so reading one has to clear what the record held before.
    back.m_replyHeader = "stale reply";
    EXPECT_EQ(ReadPackage(path, back), kExpectedAttachments);
    ExpectSameHeader(record, back);
    EXPECT_TRUE(back.m_replyHeader.empty());
    // The unique name is written back to the record and does not exist in the package alone.
    EXPECT_EQ(record.Attachments()[1]->displayName, "Report(1).doc");
    // The copies are recorded for the wipe at exit.
    const auto recorded = RecordedTempFiles();
    for (const auto& entry : record.Attachments()) {
        // Every stored copy made by the build must be in the list of recorded files, or it would
        // stay on disk.
        EXPECT_NE(std::find(recorded.begin(), recorded.end(), entry->storedCopy), recorded.end());
    }
}

TEST(OutgoingFilesTest, ACertifiedMessageIsSealedWithTheRecordsKey) {
    CMessageRecord record;
    FillRecord(record);
    record.m_deliveryFlags = kDeliveryTrackingOnly;
    std::string path;
    ASSERT_EQ(record.BuildOutgoingFile(&path, false), 0);
    // The record had no key before. The build creates one and leaves it here, which is what lets
    // the test open the file again.
    EXPECT_FALSE(record.m_messageKey.IsZero());

    std::string from, subject;
    CBigNumber128 digest;
    ASSERT_EQ(ReadCertifiedFileHeader(path, &from, &subject, &digest), 0);
    EXPECT_EQ(from, record.m_from);
    EXPECT_EQ(subject, record.m_publicSubject);
    // The file holds a digest of the key, not the key itself, and Compare gives 0 when the two are
    // equal.
    EXPECT_EQ(digest.Compare(CertifiedKeyDigest(record.m_messageKey)), 0);

    int offset = 0;
    ASSERT_EQ(GetCertifiedPayloadOffset(&offset, path.c_str()), 0);
    // The parts are the version, two strings each with a four-byte length, the digest's length,
    // its 16 bytes and the payload's length. With 9 characters of sender and 70004 of subject this
    // makes 4 + 13 + 70008 + 4 + 16 + 4 = 70049.
    EXPECT_EQ(offset, static_cast<int>(4 + (4 + from.size()) + (4 + subject.size()) + 4 + 16 + 4));
    const std::string package = (TestRoot() / "payload.zip").string();
    // The output path comes first and the sealed file second. Decryption starts at the offset,
    // past the plain header.
    ASSERT_EQ(DecryptFileWithKey(package, path, record.m_messageKey, offset), 0);
    EXPECT_TRUE(UnzipAccepts(package));
    CMessageRecord back;
    EXPECT_EQ(ReadPackage(package, back), kExpectedAttachments);
    ExpectSameHeader(record, back);

    // Another key does not open it.
    CBigNumber192 wrong = record.m_messageKey;
    // DES ignores the parity bits, so flipping one would leave an equivalent key that still opens
    // the file. Bit 1 changes the key itself.
    wrong.Words()[0] ^= 0x02;  // bit 0 of each byte is a DES parity bit
    EXPECT_NE(DecryptFileWithKey((TestRoot() / "wrong.zip").string(), path, wrong, offset), 0);
}

TEST(OutgoingFilesTest, SafeHandoffWinsOverCertifiedAndListsEachAttachmentsType) {
    // The type is registered by the test, so the result does not depend on what the machine knows
    // about ".doc".
    CRegistryAccess().WriteString(RegistryRoot::ClassesRoot, ".doc", "Content Type",
                                  "application/msword");
    CMessageRecord record;
    FillRecord(record);
    // Both forms are asked for at once. The key that stays zero below shows that the certified
    // form was not built.
    record.m_deliveryFlags = kDeliveryCertifiedReceipt;
    ASSERT_EQ(record.AddSafeHandoffRecipient("dee@w.org", 7 * 86400, kHandoffPickupReceipt), 0);
    std::string path;
    ASSERT_EQ(record.BuildOutgoingFile(&path, false), 0);
    EXPECT_TRUE(record.m_messageKey.IsZero());

    const auto bytes = ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 4u);
    // The list starts with a two-byte tag and a two-byte length, high byte first, and the length
    // leaves out these four bytes. Length bytes 1 and 2 would mean 4 + 258 = 262 bytes in all.
    const size_t listLength = 4 + (size_t(bytes[2]) << 8 | bytes[3]);
    ASSERT_EQ((uint16_t(bytes[0]) << 8 | bytes[1]), kSafeHandoffListTag);
    CNamedListElement list;
    ASSERT_EQ(ReadElement(list, std::span(bytes.data(), listLength)), 0);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0)->GetText(), "dee@w.org");
    EXPECT_EQ(list.GetAt(0)->GetSeconds(), 7u * 86400);
    const CPropertyBagElement* bag = list.GetProperties();
    ASSERT_NE(bag, nullptr);
    // There is one property per attachment, with its unique name as the name and its content type
    // as the value.
    ASSERT_EQ(bag->GetCount(), 4u);
    EXPECT_EQ(bag->GetAt(0)->GetName(), "report.doc");
    EXPECT_EQ(bag->GetAt(0)->GetValue(), "application/msword");
    EXPECT_EQ(bag->GetAt(3)->GetName(), "notes");
    // A name without an extension has no type but is still listed, with an empty value.
    EXPECT_EQ(bag->GetAt(3)->GetValue(), "");
    // The record's own list gained no properties.
    EXPECT_EQ(record.SafeHandoffList().GetProperties()->GetCount(), 0u);

    const std::string package = (TestRoot() / "handoff.zip").string();
    // Whatever follows the list is the package itself, unsealed, so cutting off the list leaves an
    // ordinary zip file.
    WriteFileBytes(package, std::vector<uint8_t>(bytes.begin() + long(listLength), bytes.end()));
    EXPECT_TRUE(UnzipAccepts(package));
    CMessageRecord back;
    EXPECT_EQ(ReadPackage(package, back), kExpectedAttachments);
    ExpectSameHeader(record, back);
}

TEST(OutgoingFilesTest, AMissingSourceFailsTheBuildAndLeavesNoPackage) {
    CMessageRecord record;
    record.m_to = "bob@y.org";
    // This path is never created, so the build fails when it needs the source.
    record.AddAttachment("gone.txt", nullptr, (TestRoot() / "gone.txt").c_str());
    std::string path = "stale";
    EXPECT_EQ(record.BuildOutgoingFile(&path, false), E_FAIL);
    // The output path is cleared on failure, so the caller cannot go on with an old one.
    EXPECT_TRUE(path.empty());
    for (const auto& item : fs::recursive_directory_iterator(platform::PrivateTempFolder())) {
        EXPECT_NE(item.path().extension(), ".zip") << item.path();
        // The walk covers the whole private folder, so any regular file in it counts, including
        // one that was there before this build.
        EXPECT_FALSE(item.is_regular_file()) << item.path();
    }
}

// Writes a header by hand: the six strings and then whatever `tail` holds.
std::string HandHeader(const std::vector<uint8_t>& tail, bool whole = true) {
    const std::string path = (TestRoot() / "header.bin").string();
    CArchiveWriter out;
    // The strings are written in the order the reader expects. To comes last, so the tail starts
    // where the optional part of the header begins.
    for (const char* s : {"$$$XXX$$$XXXQELISGOODQELISGOOD", "public", "private", "body",
                          "from@x.com", "to@y.org"}) {
        out.WriteString(s);
    }
    for (uint8_t b : tail)
        out.WriteU8(b);
    std::vector<uint8_t> bytes = out.Take();
    if (!whole)
        bytes.resize(20);
    WriteFileBytes(path, bytes);
    return path;
}

struct HeaderCase {
    const char* name;
    std::vector<uint8_t> tail;
    bool whole;
    Result result;
    const char* rich;
    const char* cc;
};

TEST(OutgoingFilesTest, HeaderReaderTakesOptionalStringsByCountAndRefusesDamage) {
    // The tail is a four-byte count, low byte first, and then strings with a one-byte length. E8
    // 03 is therefore 1000, which is refused, while 3 is accepted and the bytes after the second
    // string are ignored. When Cc is missing, the rich text already read stays in the record
    // despite the error.
    const HeaderCase cases[] = {
        {"ends after To", {}, true, 0, "", ""},
        {"count 0", {0, 0, 0, 0}, true, 0, "", ""},
        {"count 1", {1, 0, 0, 0, 2, 'r', 't'}, true, 0, "rt", ""},
        {"count 2", {2, 0, 0, 0, 2, 'r', 't', 2, 'c', 'c'}, true, 0, "rt", "cc"},
        {"count 3 reads two", {3, 0, 0, 0, 1, 'r', 1, 'c', 9}, true, 0, "r", "c"},
        {"count 1000", {0xE8, 0x03, 0, 0, 1, 'r', 1, 'c'}, true, E_FAIL, "", ""},
        {"count cut", {2, 0}, true, E_FAIL, "", ""},
        {"Cc missing", {2, 0, 0, 0, 1, 'r'}, true, E_FAIL, "r", ""},
        {"rich text claims 4 GiB",
         {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         true,
         E_FAIL,
         "",
         ""},
        {"cut in the body", {}, false, E_FAIL, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = HandHeader(c.tail, c.whole);
        CMessageRecord record;
        // Every case expects this value to be gone, even when the file breaks off in its first
        // string, so the reader must clear the field before it reads.
        record.m_cc = "stale";
        const int fd = ::open(path.c_str(), O_RDONLY);
        EXPECT_EQ(record.ReadPackageHeader(fd), c.result);
        ::close(fd);
        EXPECT_EQ(record.m_bodyRichText, c.rich);
        EXPECT_EQ(record.m_cc, c.cc);
        // In a whole header To comes before the tail, so it is kept even when the tail is refused.
        // The shortened file never gets that far.
        if (c.whole) {
            EXPECT_EQ(record.m_to, "to@y.org");
        }
    }
}

// A certified file laid out by hand.
std::string HandCertified(uint32_t version, uint32_t digestLength, int payloadDelta) {
    const std::string path = (TestRoot() / "certified.bin").string();
    CArchiveWriter out;
    auto bytes = [&](std::string_view text) {
        for (char c : text)
            out.WriteU8(static_cast<uint8_t>(c));
    };
    // The layout is the version, the sender, the subject, the digest and the payload, and each
    // part after the version has its length in front.
    out.WriteU32(version);
    out.WriteU32(4);
    bytes("a@bc");
    out.WriteU32(2);
    bytes("hi");
    out.WriteU32(digestLength);
    bytes(std::string(digestLength, '\xAB'));
    // The payload really has 8 bytes. A delta of 1 claims 9, more than the file holds.
    out.WriteU32(static_cast<uint32_t>(8 + payloadDelta));
    bytes("payload!");
    WriteFileBytes(path, out.Bytes());
    return path;
}

// The two readers differ in the last row: the header can be read although the payload's length is
// wrong, but the offset is refused because it depends on that length.
TEST(OutgoingFilesTest, CertifiedHeadersOfAnotherVersionOrDigestLengthAreDamaged) {
    struct Case {
        uint32_t version, digestLength;
        int payloadDelta;
        Result header, offset;
    } cases[] = {
        {3, 16, 0, 0, 0},
        {2, 16, 0, E_UNEXPECTED, E_FAIL},
        {3, 20, 0, E_UNEXPECTED, E_FAIL},
        {3, 8, 0, E_UNEXPECTED, E_FAIL},
        {3, 16, 1, 0, E_FAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.version << "/" << c.digestLength << "/" << c.payloadDelta);
        const std::string path = HandCertified(c.version, c.digestLength, c.payloadDelta);
        // The old sender must be wiped when the header is refused, so that a caller never shows it
        // as if it came from this file.
        std::string from = "stale", subject;
        CBigNumber128 digest;
        EXPECT_EQ(ReadCertifiedFileHeader(path, &from, &subject, &digest), c.header);
        EXPECT_EQ(from, c.header == 0 ? "a@bc" : "");
        int offset = -1;
        EXPECT_EQ(GetCertifiedPayloadOffset(&offset, path.c_str()), c.offset);
        // The good file gives 4 + 8 + 6 + 4 + 16 + 4 = 42. A failure sets the offset to 0 and does
        // not leave the -1 from above.
        EXPECT_EQ(offset, c.offset == 0 ? 4 + 8 + 6 + 4 + 16 + 4 : 0);
    }
}

TEST(OutgoingFilesTest, ContentTypesComeFromTheRegistryThenTheMimeDatabase) {
    // The registered type is deliberately not the usual one for PDF, so the answer shows that the
    // registry is asked first.
    CRegistryAccess().WriteString(RegistryRoot::ClassesRoot, ".pdf", "Content Type",
                                  "application/x-house-pdf");
    EXPECT_EQ(GetContentType("minutes.pdf"), "application/x-house-pdf");
    // The extension is matched without regard to case.
    EXPECT_EQ(GetContentType("photo.PNG"), "image/png");
    EXPECT_EQ(GetContentType("letter.txt"), "text/plain");
    // With no extension, or with one that is unknown, the result is an empty string and not some
    // general type.
    EXPECT_EQ(GetContentType("notes"), "");
    EXPECT_EQ(GetContentType("archive.nosuchextension"), "");
}

}  // namespace
}  // namespace vantrel
