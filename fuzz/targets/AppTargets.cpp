// The readers of the message and address-book model: the package a sender
// made (its zip archive, the header file and the certified file inside),
// the SafeHandoff list, the archive form of the recipient list and the
// binary properties of an address-book entry.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "app/message/CertifiedFile.h"
#include "app/message/MessageData.h"
#include "app/message/PackageHeader.h"
#include "app/model/EntryLists.h"
#include "app/model/SignatureInfo.h"
#include "app/model/StatusStringArray.h"
#include "foundation/archive/Archive.h"
#include "fuzz/FuzzFixture.h"
#include "fuzz/FuzzTargets.h"
#include "security/messages/MessageElement.h"
#include "security/package/PackageService.h"

namespace vantrel::fuzz {
namespace {

namespace fs = std::filesystem;

// Every file under the fixture's root but the work folder.
std::set<std::string> FilesOutsideWork() {
    // Holds paths, not contents: enough to show a file that appeared or vanished between two
    // calls.
    std::set<std::string> files;
    std::error_code ec;
    const fs::path work = fs::path(InputPath()).parent_path();
    // Uses increment(ec) instead of ++ so that a folder that cannot be read ends the walk without
    // throwing.
    for (auto it = fs::recursive_directory_iterator(FixtureRoot(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path() == work) {
            // Keeps the walk out of the work folder, where the input and the extracted entries are
            // expected to change.
            it.disable_recursion_pending();
            continue;
        }
        files.insert(it->path().string());
    }
    return files;
}

// An error counts as not empty, so a folder that is missing or cannot be read does not pass for a
// clean one.
bool FolderIsEmpty(const fs::path& folder) {
    std::error_code ec;
    return fs::is_empty(folder, ec) && !ec;
}

// A received package: listed, and every entry extracted into a fresh folder
// of its own. Nothing lands outside that folder, and a failed extraction
// leaves the folder empty.
void RunPackage(std::span<const uint8_t> data) {
    if (!WriteWholeFile(InputPath(), data)) {
        return;
    }
    // Taken before the package is opened, so whatever the service creates outside the work folder
    // shows up as a difference at the end.
    const std::set<std::string> before = FilesOutsideWork();
    const fs::path work = fs::path(InputPath()).parent_path();
    {
        // The inner block destroys the service before the files are listed again and the work
        // folder is removed.
        CPackageService service;
        std::vector<std::string> names;
        std::vector<PackageEntry> entries;
        if (service.OpenPackage(InputPath()) == 0 && service.ListEntries(entries) == 0 &&
            service.GetFileEnum(&names) == 0) {
            size_t index = 0;
            for (const std::string& name : names) {
                // Folders are numbered instead of named after the entry, so a name from the input
                // cannot shape this path and repeated names do not share a folder.
                const fs::path folder = work / ("out-" + std::to_string(index++));
                std::error_code ec;
                fs::create_directory(folder, ec);
                std::string written;
                if (service.ExtractFile(name, folder.string(), &written) == 0) {
                    // Resolves dot-dot parts and symbolic links before comparing. The file must
                    // lie directly in its folder: out-0/a.txt passes, while out-0/sub/a.txt and
                    // out-0/../a.txt are both reported.
                    const fs::path path = fs::weakly_canonical(written, ec);
                    if (ec || path.parent_path() != fs::weakly_canonical(folder, ec)) {
                        Broken("a package entry extracted outside its folder");
                    }
                } else if (!FolderIsEmpty(folder)) {
                    Broken("a failed extraction left a file behind");
                }
                // Stops after eight entries, out-0 to out-7, which bounds the work one input with
                // many entries can cause.
                if (index >= 8) {
                    break;
                }
            }
        }
    }
    if (FilesOutsideWork() != before) {
        Broken("a package wrote outside the extraction folder");
    }
    std::error_code ec;
    // RemoveWorkFiles would leave the out-N folders behind, so the whole folder goes. It is made
    // again because the next input is written into it.
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
}

std::vector<Bytes> PackageSeeds() {
    std::vector<Bytes> seeds;
    const fs::path work = fs::path(InputPath()).parent_path();
    const std::string package = (work / "seed.zip").string();
    const std::string member = (work / "report.txt").string();
    const std::string other = (work / "notes.bin").string();
    const uint8_t text[] = "a report of some length, a report of some length\n";
    Bytes binary(3000);
    for (size_t i = 0; i < binary.size(); ++i) {
        // Multiples of 7 cut to a byte: index 36 gives 252 and index 37 gives 259 - 256 = 3.
        binary[i] = static_cast<uint8_t>(i * 7);
    }
    if (WriteWholeFile(member, text) && WriteWholeFile(other, binary)) {
        for (int files = 1; files <= 2; ++files) {
            CPackageService service;
            if (service.CreatePackage(package) == 0 && service.AddFile(member) == 0 &&
                (files == 1 || service.AddFile(other, "folder/notes.bin") == 0)) {
                service.DestroyPackage();
            }
        }
    }
    // DestroyPackage removes the archive; keep it by making it again.
    {
        CPackageService service;
        if (service.CreatePackage(package) == 0 && service.AddFile(member) == 0 &&
            service.AddFile(other) == 0) {
            seeds.push_back(ReadWholeFile(package));
        }
    }
    {
        // The earlier archive is unlinked first, so the one-file package does not start at a path
        // already in use.
        CPackageService service;
        ::unlink(package.c_str());
        if (service.CreatePackage(package) == 0 && service.AddFile(member, "report.txt") == 0) {
            seeds.push_back(ReadWholeFile(package));
        }
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    // ReadWholeFile gives an empty result for a file it cannot open. Dropping those lets the seed
    // maker notice a target that is left with no seeds.
    seeds.erase(
        std::remove_if(seeds.begin(), seeds.end(), [](const Bytes& seed) { return seed.empty(); }),
        seeds.end());
    return seeds;
}

// The header file at the start of a package: what reads writes again and
// reads back the same.
void RunPackageHeader(std::span<const uint8_t> data) {
    // Failing to store the input says nothing about the reader, so the run ends quietly.
    if (!WriteWholeFile(InputPath(), data)) {
        return;
    }
    const int fd = ::open(InputPath().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    CMessageData read;
    const Result result = ReadPackageHeaderFile(fd, read);
    ::close(fd);
    // Added up even when reading failed, because texts filled in before the failure must also fit
    // within the input.
    const size_t texts = read.m_publicSubject.size() + read.m_privateSubject.size() +
                         read.m_bodyText.size() + read.m_bodyRichText.size() + read.m_from.size() +
                         read.m_to.size() + read.m_cc.size();
    if (texts > data.size()) {
        Broken("package header texts longer than the file");
    }
    if (result == 0) {
        // Opened for reading and writing because the same descriptor is written, rewound with
        // lseek and read again; without the rewind the second read would start at the end.
        const int out =
            ::open(OutputPath().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        CMessageData again;
        // Any failure in this chain counts as a broken promise, including an output file that
        // cannot be opened. Broken does not return, so the close below gets a valid descriptor.
        if (out < 0 || !WritePackageHeaderFile(out, read) || ::lseek(out, 0, SEEK_SET) != 0 ||
            ReadPackageHeaderFile(out, again) != 0 ||
            again.m_publicSubject != read.m_publicSubject ||
            again.m_privateSubject != read.m_privateSubject ||
            again.m_bodyText != read.m_bodyText || again.m_bodyRichText != read.m_bodyRichText ||
            again.m_from != read.m_from || again.m_to != read.m_to || again.m_cc != read.m_cc) {
            Broken("a package header does not read back as it was written");
        }
        ::close(out);
    }
    RemoveWorkFiles();
}

std::vector<Bytes> PackageHeaderSeeds() {
    std::vector<Bytes> seeds;
    CMessageData data;
    data.m_publicSubject = "Quarterly report";
    data.m_privateSubject = "private";
    data.m_bodyText = "Please find the report attached.\r\nRegards";
    data.m_bodyRichText = "{\\rtf1 Please}";
    data.m_from = "ann@example.org";
    data.m_to = "bob@example.org; carol@example.org";
    data.m_cc = "dave@example.org";
    // Only the sender is set, so the second seed covers a header whose other texts are empty.
    CMessageData bare;
    bare.m_from = "ann@example.org";
    for (CMessageData* header : {&data, &bare}) {
        const int fd =
            ::open(OutputPath().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 && WritePackageHeaderFile(fd, *header)) {
            // Opens the path anew and so reads from the first byte, although fd has just been
            // written to.
            seeds.push_back(ReadWholeFile(OutputPath()));
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
    RemoveWorkFiles();
    return seeds;
}

// The certified file: its header fields and the payload's offset, never
// past the file.
void RunCertifiedFile(std::span<const uint8_t> data) {
    if (!WriteWholeFile(InputPath(), data)) {
        return;
    }
    std::string from;
    std::string subject;
    CBigNumber128 digest;
    // The lengths are compared only after a successful read; texts that together fill the file
    // exactly are still accepted.
    if (ReadCertifiedFileHeader(InputPath(), &from, &subject, &digest) == 0 &&
        from.size() + subject.size() > data.size()) {
        Broken("certified file texts longer than the file");
    }
    // Starts at -1 so that a call that reports success without setting the offset is caught below.
    int offset = -1;
    // An offset equal to the size is allowed and means an empty payload: in a file of 40 bytes, 40
    // passes and 41 does not. The sign is tested first because the cast would turn a negative
    // offset into a huge one.
    if (GetCertifiedPayloadOffset(&offset, InputPath().c_str()) == 0 &&
        (offset < 0 || static_cast<size_t>(offset) > data.size())) {
        Broken("a certified payload offset past the file");
    }
    RemoveWorkFiles();
}

std::vector<Bytes> CertifiedFileSeeds() {
    std::vector<Bytes> seeds;
    const uint8_t package[] = "PK package bytes of a message";
    if (!WriteWholeFile(InputPath(), package)) {
        return seeds;
    }
    CBigNumber192 key;
    // The empty string gives a second seed with no subject text.
    for (const char* subject : {"Quarterly report", ""}) {
        // The writer reports the path of its file in out. That file is unlinked here because
        // RemoveWorkFiles handles just the two fixed paths.
        std::string out;
        if (WriteCertifiedFileFrom(InputPath(), key, "ann@example.org", subject, out) == 0) {
            seeds.push_back(ReadWholeFile(out));
            ::unlink(out.c_str());
        }
    }
    RemoveWorkFiles();
    return seeds;
}

// The SafeHandoff list a sender packs: read into a message's list, each
// recipient looked at.
void RunSafeHandoff(std::span<const uint8_t> data) {
    CMessageData message;
    if (ReadElement(message.SafeHandoffList(), data) != 0) {
        return;
    }
    // Count and lookup must agree: each index below the count has to yield a recipient.
    for (int i = 0; i < message.GetSafeHandoffCount(); ++i) {
        if (message.GetSafeHandoffRecipient(i) == nullptr) {
            Broken("a counted SafeHandoff recipient that is not there");
        }
    }
}

std::vector<Bytes> SafeHandoffSeeds() {
    std::vector<Bytes> seeds;
    CMessageData message;
    // One recipient has non-zero numbers and the next has zeros, so the seed holds both kinds.
    message.AddSafeHandoffRecipient("bob@example.org", 3600, 1);
    message.AddSafeHandoffRecipient("carol@example.org", 0, 0);
    message.SafeHandoffList().SetProperty("report.txt", "text/plain");
    std::vector<uint8_t> written;
    // BuildChildren has to succeed before the list is written; if either step fails, no seed is
    // returned.
    if (message.SafeHandoffList().BuildChildren() == 0 &&
        WriteElement(message.SafeHandoffList(), written) == 0) {
        seeds.push_back(written);
    }
    return seeds;
}

// The recipient list's archive form: what loads stores again to bytes that
// load the same.
void RunRecipientList(std::span<const uint8_t> data) {
    CArchiveReader reader(data);
    CStatusStringArray list;
    if (list.Load(reader) != 0) {
        // The list was empty before Load, so a refused input must leave it empty, with no entries
        // from a partial read.
        if (list.GetSize() != 0) {
            Broken("a refused recipient list changed the list");
        }
        return;
    }
    CArchiveWriter writer;
    list.Store(writer);
    CArchiveReader again(writer.Bytes());
    CStatusStringArray reread;
    // Bytes left in the second reader would mean that Store wrote more than Load consumes. Bytes
    // left over from the fuzzer's own input are not checked.
    if (reread.Load(again) != 0 || reread.GetSize() != list.GetSize() || again.Remaining() != 0) {
        Broken("a recipient list does not load back as it was stored");
    }
    // The sizes were found equal above, so one index is valid in both lists.
    for (int i = 0; i < list.GetSize(); ++i) {
        if (reread[i].text != list[i].text) {
            Broken("a recipient text changed through its archive");
        }
    }
}

std::vector<Bytes> RecipientListSeeds() {
    std::vector<Bytes> seeds;
    // Covers an empty list, small ones and a count of 300, which does not fit in one byte.
    for (int size : {0, 1, 3, 300}) {
        CStatusStringArray list;
        for (int i = 0; i < size; ++i) {
            // Every seventh text is long: i = 6 gives 300 times 'g', while i = 45 gives 5 + 5 = 10
            // times 't'. The two smaller lists end before the first long one.
            list.Add(CStatusString(std::string(i % 7 == 6 ? 300 : 5 + i % 40, 'a' + i % 26) +
                                   "@example.org"));
        }
        CArchiveWriter writer;
        list.Store(writer);
        seeds.push_back(writer.Take());
    }
    return seeds;
}

// The binary properties of an address-book entry, chosen by the first byte:
// the signature information block, the member ids and the date records.
void RunEntryProperties(std::span<const uint8_t> data) {
    if (data.empty()) {
        return;
    }
    const auto value = data.subspan(1);
    // Each first byte leads to some reader, so the fuzzer wastes none: 0 and 3 choose the
    // signature block, 7 the member ids and 8 the dates.
    switch (data[0] % 3) {
        case 0: {
            CSignatureInfo info;
            if (info.FromImage(value)) {
                CSignatureInfo again;
                // Compares the two written images instead of the input, so an accepted input need
                // not be byte for byte what ToImage produces.
                if (!again.FromImage(info.ToImage()) || again.ToImage() != info.ToImage()) {
                    Broken("a signature block does not read back as it was written");
                }
            }
            break;
        }
        case 1: {
            const CEntryIdList ids = CEntryIdList::FromBytes(value);
            // A partial id at the end must not be counted: with ids of 4 bytes, 10 bytes hold 2 at
            // most.
            if (ids.Count() * CEntryIdList::kIdSize > value.size()) {
                Broken("more member ids than bytes");
            }
            for (size_t i = 0; i < ids.Count(); ++i) {
                // The value is not used; the call is there so that a read out of bounds can show.
                ids.At(i);
            }
            break;
        }
        default: {
            CFixedRecordArray dates;
            if (dates.Assign(value)) {
                for (size_t i = 0; i < dates.Count(); ++i) {
                    const std::string text = dates.At(i);
                    if (text.size() > kDateRecordSize) {
                        Broken("a date record text longer than its record");
                    }
                    // Empty texts are skipped. Only a negative result is an error, since a date
                    // that occurs twice may be found at an earlier index than i.
                    if (!text.empty() && dates.Find(text) < 0) {
                        Broken("a date record is not found by its text");
                    }
                }
            }
            break;
        }
    }
}

// The value after the byte that chooses the property.
Bytes Tagged(uint8_t tag, std::span<const uint8_t> value) {
    // The extra byte in front is the one RunEntryProperties takes off with subspan(1), so a value
    // of 12 bytes becomes 13. An empty value still yields the tag alone.
    Bytes out(value.size() + 1);
    out[0] = tag;
    std::copy(value.begin(), value.end(), out.begin() + 1);
    return out;
}

std::vector<Bytes> EntryPropertiesSeeds() {
    std::vector<Bytes> seeds;
    // Tags 0, 1 and 2 are their own remainders modulo 3, so they must match the order of the cases
    // in RunEntryProperties.
    seeds.push_back(Tagged(0, CSignatureInfo().ToImage()));
    CEntryIdList ids;
    for (uint8_t i = 0; i < 3; ++i) {
        // The ids differ in their first byte, so the list holds three distinct members.
        const uint8_t id[4] = {i, 0, 0, 1};
        ids.Add(id);
    }
    seeds.push_back(Tagged(1, ids.Bytes()));
    CFixedRecordArray dates;
    dates.Add("01-02-03 PM 12-19-26");
    dates.Add("11-59-59 AM 01-01-27");
    seeds.push_back(Tagged(2, dates.Bytes()));
    return seeds;
}

}  // namespace

// The name is what FindTarget compares and what the seed maker names the folder after, so renaming
// a target parts it from seeds already written.
void AddAppTargets(std::vector<FuzzTarget>& out) {
    out.push_back({"package", RunPackage, PackageSeeds});
    out.push_back({"package_header", RunPackageHeader, PackageHeaderSeeds});
    out.push_back({"certified_file", RunCertifiedFile, CertifiedFileSeeds});
    out.push_back({"safe_handoff", RunSafeHandoff, SafeHandoffSeeds});
    out.push_back({"recipient_list", RunRecipientList, RecipientListSeeds});
    out.push_back({"entry_properties", RunEntryProperties, EntryPropertiesSeeds});
}

}  // namespace vantrel::fuzz
