// The package service: the program's only door to zip archives.
//
// A message's body and attachments travel as one zip archive, the package.
// The service creates or opens one package at a time, adds a file (deflate at
// level 9, the path dropped from the entry name, no folder entries), removes
// an entry, lists the entries, extracts one entry into a folder and deletes
// the package. Adds and extractions report progress through the caller's
// progress record and callback, through which the caller can also cancel.
//
// Received packages come from outside, so extraction trusts nothing in them:
// an entry's name is reduced to a plain file name before anything touches the
// disk, the bytes inflated are bounded (see ExtractFile), and every path is
// explicit: the process's current folder is never changed.
//
// Each service object runs one operation at a time (a second thread waits);
// its progress record and callback are its own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/ResultCodes.h"
#include "security/package/PackageNames.h"

namespace vantrel {

// The progress record, owned by the caller.
struct PKI {
    // The file or entry being processed (set by the service).
    std::string file;
    // 0 to 100 (set by the service).
    int percent = 0;
    // Set nonzero by the caller's callback to stop the running add or
    // extraction; the service clears it when an add, remove or extract starts.
    int cancel = 0;
};

// Called after each progress update, on the thread running the operation.
using PackageCallback = std::function<void()>;

// One entry of a listing.
struct PackageEntry {
    std::string name;
    uint64_t size = 0;  // uncompressed
};

// More entries than this and a package is refused as damaged.
inline constexpr uint64_t kMaxPackageEntries = 65535;
// Deflate cannot expand data more than this many times (plus a few bytes):
// an entry that inflates beyond it is damaged or hostile.
inline constexpr uint64_t kMaxDeflateRatio = 1032;

class CPackageService {
public:
    CPackageService() = default;
    ~CPackageService() = default;
    CPackageService(const CPackageService&) = delete;
    CPackageService& operator=(const CPackageService&) = delete;

    // 0 (package set, the archive not existing yet); E_PACKAGE_NOT_FOUND for
    // an empty path. An existing file at the path is replaced by the first add.
    Result CreatePackage(const std::string& path);
    // The ListEntries result; package set and archive exists, both cleared
    // again when the listing fails.
    Result OpenPackage(const std::string& path);
    // Adds (or replaces) the entry named after the file's last component.
    // 0; E_PACKAGE_NOT_SET; I_PACKAGE_CANCELLED (the archive as it was);
    // E_PACKAGE_NOT_FOUND when the file does not exist; E_PACKAGE_FAILED.
    Result AddFile(const std::string& file);
    // The same under a given entry name, which must be a plain file name
    // (E_PACKAGE_FAILED otherwise).
    Result AddFile(const std::string& file, const std::string& entryName);
    // The entry name with every "\" read as "/". 0; E_PACKAGE_NOT_SET;
    // E_PACKAGE_NOT_FOUND (no archive, or no such entry); E_PACKAGE_FAILED.
    Result RemoveFile(const std::string& entry);
    // Extracts one entry into `folder`, under ReducePackageEntryName(entry).
    // An earlier file of that name is replaced, unless this object wrote it
    // for a different entry of the package: then the name gets "(1)", "(2)",
    // ... before its extension. The path written goes to `writtenPath`.
    // The entry's declared size must fit the free space of the folder's file
    // system, and the inflated bytes may pass neither the declared size nor
    // kMaxDeflateRatio times the compressed size.
    // 0; E_PACKAGE_NOT_SET; E_PACKAGE_NOT_FOUND (no archive, or no such
    // entry); I_PACKAGE_CANCELLED; E_PACKAGE_FAILED (a name that reduces to
    // nothing, a bound passed, damaged data, a write error). Nothing of a
    // failed or cancelled extraction stays on the disk.
    Result ExtractFile(const std::string& entry, const std::string& folder,
                       std::string* writtenPath = nullptr);
    // Reads one entry into `out`, inflated in blocks, never more than
    // `limit` bytes: an entry declaring more, or inflating past what it
    // declares, is refused before its bytes are kept. The same bounds as
    // ExtractFile otherwise. 0; E_PACKAGE_NOT_SET; E_PACKAGE_NOT_FOUND;
    // I_PACKAGE_CANCELLED; E_PACKAGE_FAILED. `out` is empty (and what was
    // read zeroed) after a failure.
    Result ReadEntry(const std::string& entry, uint64_t limit, std::vector<uint8_t>& out);
    // The entry names, then the ListEntries result; E_INVALIDARG for null.
    Result GetFileEnum(std::vector<std::string>* out);
    // 0; E_PACKAGE_NOT_SET; E_PACKAGE_FAILED when the archive exists and
    // cannot be deleted. The package is forgotten in every case.
    Result DestroyPackage();
    // 0. Null arguments switch progress reporting off.
    Result SetCallBack(PKI* progress, PackageCallback callback);
    // 0 (also an empty list for a package whose archive does not exist yet);
    // E_PACKAGE_NOT_SET; E_PACKAGE_NOT_FOUND (no zip archive there);
    // E_PACKAGE_FAILED (damaged, or more than kMaxPackageEntries entries).
    Result ListEntries(std::vector<std::string>* names);
    Result ListEntries(std::vector<PackageEntry>& entries);

    const std::string& PackagePath() const { return m_path; }
    bool IsSet() const { return m_set; }
    bool ArchiveExists() const { return m_exists; }

    // Called by the zip library's hooks and the extraction loop: stores the
    // percent (100 when total is 0), calls the callback; true asks to stop.
    bool ReportProgress(uint64_t done, uint64_t total);
    // True once the caller's record asked to cancel the running operation.
    bool CancelRequested();

private:
    Result ListLocked(std::vector<PackageEntry>& entries);
    Result ExtractLocked(const std::string& entry, const std::string& folder,
                         std::string* writtenPath);
    // Where an entry is extracted to: its plain name in `folder`, numbered
    // when this object put a file of another entry there.
    std::string ExtractTargetLocked(const std::string& entry, const std::string& folder,
                                    const std::string& plain) const;
    // 100 percent to the caller's record and its callback, when set.
    void ReportDoneLocked();
    void StartOperation(const std::string& file);
    struct CheckedEntry;
    // Gets bytes inflated in order; false stops the inflation as failed.
    using EntrySink = std::function<bool(const uint8_t* data, size_t size)>;
    Result OpenEntryLocked(const std::string& entry, uint64_t limit, CheckedEntry& out);
    Result InflateLocked(CheckedEntry& entry, const EntrySink& sink);

    // Recursive, so that a progress callback may ask this object again.
    std::recursive_mutex m_mutex;
    std::string m_path;
    bool m_set = false;
    bool m_exists = false;
    bool m_aborted = false;
    PKI* m_progress = nullptr;
    PackageCallback m_callback;
    // Files this object extracted: path -> entry name.
    std::map<std::string, std::string> m_extracted;
};

}  // namespace vantrel
