/*
 * Keeps one current package, as a path with flags for set and existing, and opens its zip archive
 * afresh for each operation. Public calls take the lock and pass to the Locked helpers, which rely
 * on it being held. Both ways of reading an entry go through OpenEntryLocked, which checks sizes,
 * and InflateLocked, which hands blocks to a sink: a memory buffer for ReadEntry, a file for
 * ExtractLocked. A package must be set by CreatePackage or OpenPackage before the other operations
 * work. Progress and cancelling share the caller's record and the m_aborted flag.
 */
#include "security/package/PackageService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "foundation/files/FileSystem.h"
#include "foundation/files/SaveFile.h"
#include "platform/FileIo.h"
#include "platform/UniqueFd.h"

namespace vantrel {

namespace {

// Extraction reads the packed entry in blocks of kPackedBlock and writes
// the file in whole blocks of kPlainBlock (one write each).
constexpr size_t kPackedBlock = 256 * 1024;
constexpr size_t kPlainBlock = 1024 * 1024;

// Discarding drops pending changes without writing, so an early return leaves the archive on the
// disk alone. After a successful zip_close the handle is already freed and must be released from
// the pointer instead.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

// stat follows links, so a link to a regular file passes, while folders and devices do not.
bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// lstat looks at the link itself, so a dangling link still counts as present.
bool PathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// What a failed open of an existing package means to the caller.
Result OpenFailure(int zipError) {
    // A missing file and a file that is no zip archive look the same to the caller; other errors,
    // such as a failed consistency check, count as a failure.
    switch (zipError) {
        case ZIP_ER_NOENT:
        case ZIP_ER_NOZIP:
            return E_PACKAGE_NOT_FOUND;
        default:
            return E_PACKAGE_FAILED;
    }
}

// `failure` is written just when the open fails, and the returned pointer is then empty; callers
// test the pointer first.
ZipArchive OpenArchive(const std::string& path, int flags, Result& failure) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), flags, &error);
    if (archive == nullptr) {
        failure = OpenFailure(error);
    }
    return ZipArchive(archive);
}

// Opens a package to read, checked for consistency and for a believable
// number of entries.
ZipArchive OpenReceived(const std::string& path, zip_int64_t& count, Result& failure) {
    ZipArchive archive = OpenArchive(path, ZIP_RDONLY | ZIP_CHECKCONS, failure);
    if (archive) {
        count = zip_get_num_entries(archive.get(), 0);
        // The sign is tested before the cast. Resetting the archive lets callers treat a refused
        // count like a failed open.
        if (count < 0 || static_cast<uint64_t>(count) > kMaxPackageEntries) {
            failure = E_PACKAGE_FAILED;
            archive.reset();
        }
    }
    return archive;
}

// The library reports a fraction from 0 to 1, but ReportProgress takes whole numbers: 0.25 becomes
// 250000 of 1000000, shown as 25 percent. Its answer is dropped here because CancelHook carries
// the request to stop.
void ProgressHook(zip_t*, double fraction, void* state) {
    constexpr uint64_t kScale = 1000000;
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    static_cast<CPackageService*>(state)->ReportProgress(static_cast<uint64_t>(clamped * kScale),
                                                         kScale);
}

// A nonzero return makes the running zip_close give up with ZIP_ER_CANCELLED.
int CancelHook(zip_t*, void* state) {
    return static_cast<CPackageService*>(state)->CancelRequested() ? 1 : 0;
}

// A raw inflate stream, ended when it goes.
class Inflater {
public:
    // Negative window bits select raw deflate, the form used inside zip entries, with no zlib
    // header or checksum. The CRC therefore has to be checked by the code that inflates.
    Inflater() { m_ok = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK; }
    ~Inflater() {
        if (m_ok)
            inflateEnd(&m_stream);
    }
    // The zlib state belongs to one stream; a copy would end it twice.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    bool Ok() const { return m_ok; }
    z_stream& Stream() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_ok = false;
};

// An empty folder would turn into "/", the root; ExtractLocked refuses it before this is reached.
std::string FolderWithSlash(const std::string& folder) {
    if (!folder.empty() && folder.back() == '/') {
        return folder;
    }
    return folder + "/";
}

}  // namespace

// Clears what the last operation left behind, so an old cancel cannot stop the new one. A cancel
// set before the start is lost for the same reason.
void CPackageService::StartOperation(const std::string& file) {
    m_aborted = false;
    if (m_progress != nullptr) {
        m_progress->cancel = 0;
        m_progress->file = file;
    }
}

// The percent is stored before the callback so the callback can read it, and the cancel flag is
// read after it so a request made there takes effect at once. Division rounds down: 999999 of
// 1000000 gives 99. Without a record the callback is not called either.
bool CPackageService::ReportProgress(uint64_t done, uint64_t total) {
    if (m_progress == nullptr) {
        return m_aborted;
    }
    const uint64_t percent = total == 0 ? 100 : std::min<uint64_t>(done * 100 / total, 100);
    m_progress->percent = static_cast<int>(percent);
    if (m_callback) {
        m_callback();
    }
    return CancelRequested();
}

// The request is latched in m_aborted, so it holds until the next StartOperation even if the
// caller sets the record back to 0.
bool CPackageService::CancelRequested() {
    if (m_progress != nullptr && m_progress->cancel != 0) {
        m_aborted = true;
    }
    return m_aborted;
}

// Just the pointer is kept, so the record must outlive its use here or be replaced by another
// call. The lock makes this wait for an operation running on another thread.
Result CPackageService::SetCallBack(PKI* progress, PackageCallback callback) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_progress = progress;
    m_callback = std::move(callback);
    return 0;
}

// Nothing on the disk is touched yet. Forgetting the extracted files makes the numbering of
// targets start over for the new package.
Result CPackageService::CreatePackage(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (path.empty()) {
        return E_PACKAGE_NOT_FOUND;
    }
    m_path = path;
    m_set = true;
    m_exists = false;
    m_extracted.clear();
    return 0;
}

Result CPackageService::OpenPackage(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The state is set before the listing because ListLocked looks at m_set and m_exists and opens
    // m_path.
    m_path = path;
    m_set = true;
    m_exists = true;
    m_extracted.clear();
    std::vector<PackageEntry> entries;
    const Result result = ListLocked(entries);
    if (result != 0) {
        m_set = false;
        m_exists = false;
    }
    return result;
}

Result CPackageService::AddFile(const std::string& file) {
    return AddFile(file, std::string(LastPathComponent(file)));
}

Result CPackageService::AddFile(const std::string& file, const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_set) {
        return E_PACKAGE_NOT_SET;
    }
    StartOperation(file);
    if (!IsRegularFile(file) || name.empty()) {
        return E_PACKAGE_NOT_FOUND;
    }
    // A name that reduction would change, such as "a/b.txt" or "C:b.txt", is refused rather than
    // silently shortened.
    if (ReducePackageEntryName(name) != name) {
        return E_PACKAGE_FAILED;
    }
    Result failure = E_PACKAGE_FAILED;
    // The first add of a created package replaces whatever lay at its path.
    ZipArchive archive =
        OpenArchive(m_path, m_exists ? ZIP_CREATE : ZIP_CREATE | ZIP_TRUNCATE, failure);
    if (!archive) {
        return E_PACKAGE_FAILED;
    }
    zip_source_t* source = zip_source_file(archive.get(), file.c_str(), 0, -1);
    if (source == nullptr) {
        return E_PACKAGE_FAILED;
    }
    const zip_int64_t index =
        zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    // The archive owns the source once the add succeeds; after a failed add it is still ours to
    // free.
    if (index < 0) {
        zip_source_free(source);
        return E_PACKAGE_FAILED;
    }
    if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                 9) != 0) {
        return E_PACKAGE_FAILED;
    }
    // Adding so far just queued the work: the file is read and compressed inside zip_close, so the
    // hooks must be registered before it. Progress comes in steps of about one percent.
    zip_register_progress_callback_with_state(archive.get(), 0.01, ProgressHook, nullptr, this);
    zip_register_cancel_callback_with_state(archive.get(), CancelHook, nullptr, this);
    if (zip_close(archive.get()) != 0) {
        const int error = zip_error_code_zip(zip_get_error(archive.get()));
        // The archive on the disk is as it was; archive is discarded below.
        if (error == ZIP_ER_CANCELLED || m_aborted) {
            return I_PACKAGE_CANCELLED;
        }
        return E_PACKAGE_FAILED;
    }
    archive.release();
    // Set after the close has succeeded, so when a first add fails, the next one still starts with
    // an empty archive.
    m_exists = true;
    return 0;
}

Result CPackageService::RemoveFile(const std::string& entry) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_set) {
        return E_PACKAGE_NOT_SET;
    }
    StartOperation(entry);
    if (!m_exists) {
        return E_PACKAGE_NOT_FOUND;
    }
    // Just this method turns backslashes around; reading and extracting look an entry up exactly
    // as it is given.
    std::string name = entry;
    std::replace(name.begin(), name.end(), '\\', '/');
    Result failure = E_PACKAGE_FAILED;
    ZipArchive archive = OpenArchive(m_path, 0, failure);
    if (!archive) {
        return failure;
    }
    const zip_int64_t index = zip_name_locate(archive.get(), name.c_str(), ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        return E_PACKAGE_NOT_FOUND;
    }
    if (zip_delete(archive.get(), static_cast<zip_uint64_t>(index)) != 0) {
        return E_PACKAGE_FAILED;
    }
    const bool nowEmpty = zip_get_num_entries(archive.get(), 0) == 0;
    if (zip_close(archive.get()) != 0) {
        return E_PACKAGE_FAILED;
    }
    archive.release();
    // The zip library removes an archive whose last entry went.
    if (nowEmpty && !PathExists(m_path)) {
        m_exists = false;
    }
    return 0;
}

Result CPackageService::ListEntries(std::vector<std::string>* names) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<PackageEntry> entries;
    const Result result = ListLocked(entries);
    // A failed listing leaves `entries` empty, so the caller's list is emptied too.
    if (names != nullptr) {
        names->clear();
        for (auto& entry : entries) {
            names->push_back(std::move(entry.name));
        }
    }
    return result;
}

Result CPackageService::ListEntries(std::vector<PackageEntry>& entries) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return ListLocked(entries);
}

Result CPackageService::ListLocked(std::vector<PackageEntry>& entries) {
    entries.clear();
    if (!m_set) {
        return E_PACKAGE_NOT_SET;
    }
    if (!m_exists) {
        return 0;
    }
    Result failure = E_PACKAGE_FAILED;
    zip_int64_t count = 0;
    ZipArchive archive = OpenReceived(m_path, count, failure);
    if (!archive) {
        return failure;
    }
    entries.reserve(static_cast<size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // One unreadable entry fails the whole listing, and the part already gathered is dropped.
        // A missing size alone is tolerated and listed as 0.
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
            (st.valid & ZIP_STAT_NAME) == 0) {
            entries.clear();
            return E_PACKAGE_FAILED;
        }
        entries.push_back({st.name, (st.valid & ZIP_STAT_SIZE) ? st.size : 0});
    }
    return 0;
}

Result CPackageService::GetFileEnum(std::vector<std::string>* out) {
    if (out == nullptr) {
        return E_INVALIDARG;
    }
    return ListEntries(out);
}

Result CPackageService::ExtractFile(const std::string& entry, const std::string& folder,
                                    std::string* writtenPath) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return ExtractLocked(entry, folder, writtenPath);
}

// The entry of a received package, opened and checked against the bounds
// that hold before a byte of it is inflated.
struct CPackageService::CheckedEntry {
    // Must stay open while the index and `st` are in use, since both refer to this archive.
    ZipArchive archive;
    zip_uint64_t index = 0;
    zip_stat_t st{};
};

Result CPackageService::OpenEntryLocked(const std::string& entry, uint64_t limit,
                                        CheckedEntry& out) {
    if (!m_set) {
        return E_PACKAGE_NOT_SET;
    }
    StartOperation(entry);
    if (!m_exists) {
        return E_PACKAGE_NOT_FOUND;
    }
    Result failure = E_PACKAGE_FAILED;
    zip_int64_t count = 0;
    out.archive = OpenReceived(m_path, count, failure);
    if (!out.archive) {
        return failure;
    }
    const zip_int64_t index = zip_name_locate(out.archive.get(), entry.c_str(), ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        return E_PACKAGE_NOT_FOUND;
    }
    out.index = static_cast<zip_uint64_t>(index);
    zip_stat_init(&out.st);
    // Both sizes must be known, because the bounds below are worked out from them.
    if (zip_stat_index(out.archive.get(), out.index, 0, &out.st) != 0 ||
        (out.st.valid & ZIP_STAT_SIZE) == 0 || (out.st.valid & ZIP_STAT_COMP_SIZE) == 0) {
        return E_PACKAGE_FAILED;
    }
    // The most that the packed bytes could inflate to: 10 packed bytes allow 10 * 1032 + 64 =
    // 10384. The division tests for overflow first, as a wrapped product would give a far too
    // small ceiling.
    const uint64_t ceiling = out.st.comp_size > UINT64_MAX / kMaxDeflateRatio
                                 ? UINT64_MAX
                                 : out.st.comp_size * kMaxDeflateRatio + 64;
    if (out.st.size > ceiling || out.st.size > limit) {
        return E_PACKAGE_FAILED;
    }
    return 0;
}

// Passes the entry to the sink block by block, with the CRC and final length settled after the
// last one. The sink may thus have taken bytes of an entry that then fails, and callers must throw
// them away on a nonzero result.
Result CPackageService::InflateLocked(CheckedEntry& entry, const EntrySink& sink) {
    const zip_stat_t& st = entry.st;
    const uint64_t declared = st.size;
    // Deflated entries are read raw and inflated here, in whole blocks, with
    // the checksum taken on the way; other methods go through the library.
    const bool raw =
        (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE &&
        (st.valid & ZIP_STAT_CRC) &&
        (!(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method == ZIP_EM_NONE);
    // With ZIP_FL_COMPRESSED the library hands out the packed bytes as stored and leaves inflating
    // and checking to this method.
    ZipFile file(zip_fopen_index(entry.archive.get(), entry.index, raw ? ZIP_FL_COMPRESSED : 0));
    if (!file) {
        return E_PACKAGE_FAILED;
    }
    // A block never larger than the entry: a small entry takes little memory.
    std::vector<uint8_t> block(static_cast<size_t>(std::clamp<uint64_t>(declared, 1, kPlainBlock)));
    std::vector<uint8_t> packed(raw ? kPackedBlock : 0);
    uint64_t done = 0;
    // The bytes of one read of the entry, inflated when raw; false on damage.
    auto write = [&](const uint8_t* data, size_t size) {
        // Counted before the sink is called, so bytes past the declared size never reach it. With
        // 10 declared, a further 2 bytes make `done` 12 and are refused.
        done += size;
        return done <= declared && (size == 0 || sink(data, size));
    };
    // The answer can be ignored: a cancel is latched and is seen at the next check.
    ReportProgress(0, declared);
    if (raw) {
        Inflater inflater;
        if (!inflater.Ok()) {
            return E_PACKAGE_FAILED;
        }
        uLong crc = crc32(0, nullptr, 0);
        bool ended = false;
        z_stream& z = inflater.Stream();
        // Even an entry declared as 0 bytes has a block of one byte, since inflate needs room for
        // output to be valid.
        z.next_out = block.data();
        z.avail_out = static_cast<uInt>(block.size());
        // The inflated bytes gathered in `block` so far: checked and written
        // when the block is full or the stream ends.
        auto flushBlock = [&] {
            // The fill level is what avail_out has used up. An entry of 2.5 MiB is flushed as 1, 1
            // and 0.5 MiB, the last one when the stream ends. The output pointers are reset before
            // writing, as `block` still holds the data.
            const size_t produced = block.size() - z.avail_out;
            crc = crc32(crc, block.data(), static_cast<uInt>(produced));
            z.next_out = block.data();
            z.avail_out = static_cast<uInt>(block.size());
            return write(block.data(), produced);
        };
        while (!ended) {
            const zip_int64_t got = zip_fread(file.get(), packed.data(), packed.size());
            if (got <= 0) {
                return E_PACKAGE_FAILED;  // damaged, or ends before the stream
            }
            z.next_in = packed.data();
            z.avail_in = static_cast<uInt>(got);
            while (z.avail_in > 0 && !ended) {
                const int rc = inflate(&z, Z_NO_FLUSH);
                // No progress possible (Z_BUF_ERROR) is damage as well.
                if (rc != Z_OK && rc != Z_STREAM_END) {
                    return E_PACKAGE_FAILED;
                }
                ended = rc == Z_STREAM_END;
                if ((ended || z.avail_out == 0) && !flushBlock()) {
                    return E_PACKAGE_FAILED;
                }
                // More than the entry declares is damage, found before the
                // rest is inflated.
                if (done + (block.size() - z.avail_out) > declared) {
                    return E_PACKAGE_FAILED;
                }
            }
            // Checked once for each packed read. `done` leaves out bytes still waiting in the
            // block, so the percent can lag a little.
            if (ReportProgress(done, declared)) {
                return I_PACKAGE_CANCELLED;
            }
        }
        if (crc != st.crc) {
            return E_PACKAGE_FAILED;
        }
    } else {
        for (;;) {
            const zip_int64_t got = zip_fread(file.get(), block.data(), block.size());
            if (got < 0) {
                return E_PACKAGE_FAILED;
            }
            if (got == 0) {
                break;
            }
            if (!write(block.data(), static_cast<size_t>(got))) {
                return E_PACKAGE_FAILED;
            }
            if (ReportProgress(done, declared)) {
                return I_PACKAGE_CANCELLED;
            }
        }
    }
    // Catches an entry that ends early with less than it declares; too much was refused above.
    return done == declared ? 0 : E_PACKAGE_FAILED;
}

Result CPackageService::ReadEntry(const std::string& entry, uint64_t limit,
                                  std::vector<uint8_t>& out) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Zeroed before clearing, because clear alone would leave the bytes in the vector's storage.
    auto discard = [&](Result result) {
        std::fill(out.begin(), out.end(), 0);
        out.clear();
        return result;
    };
    // Run at the start too, so that a failure to open the entry also leaves `out` empty.
    discard(0);
    CheckedEntry checked;
    Result result = OpenEntryLocked(entry, limit, checked);
    if (result != 0) {
        return result;
    }
    // The declared size is within the limit and bounds what is inflated, so
    // the buffer never grows past it.
    out.reserve(static_cast<size_t>(checked.st.size));
    result = InflateLocked(checked, [&](const uint8_t* data, size_t size) {
        out.insert(out.end(), data, data + size);
        return true;
    });
    return result == 0 ? 0 : discard(result);
}

// Whether the file system of `folder` has room for `size` more bytes.
static bool FolderHasRoomFor(const std::string& folder, uint64_t size) {
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. A failed query
    // counts as no room, so a missing folder is refused here.
    struct statvfs fs {};
    return ::statvfs(folder.c_str(), &fs) == 0 &&
           size <= static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}

// Extracting "a/x.txt" and then "b/x.txt" gives "x.txt" and "x(1).txt". Extracting "b/x.txt" again
// passes over "x.txt", which belongs to the other entry, and returns "x(1).txt", its own. The
// search ends because the map is finite. The disk is not consulted, so a file this object did not
// write is no obstacle.
std::string CPackageService::ExtractTargetLocked(const std::string& entry,
                                                 const std::string& folder,
                                                 const std::string& plain) const {
    const std::string base = FolderWithSlash(folder);
    std::string target = base + plain;
    for (int n = 1;; ++n) {
        auto it = m_extracted.find(target);
        if (it == m_extracted.end() || it->second == entry) {
            return target;
        }
        target = base + NumberedFileName(plain, n);
    }
}

// Does not look at the cancel flag: the file is already in place by then.
void CPackageService::ReportDoneLocked() {
    if (m_progress != nullptr) {
        m_progress->percent = 100;
        if (m_callback) {
            m_callback();
        }
    }
}

Result CPackageService::ExtractLocked(const std::string& entry, const std::string& folder,
                                      std::string* writtenPath) {
    if (writtenPath != nullptr) {
        writtenPath->clear();
    }
    CheckedEntry checked;
    // No limit from the caller here; the free space of the folder bounds the size instead.
    const Result opened = OpenEntryLocked(entry, UINT64_MAX, checked);
    if (opened != 0) {
        return opened;
    }
    const std::string plain = ReducePackageEntryName(entry);
    if (plain.empty() || folder.empty() || !FolderHasRoomFor(folder, checked.st.size)) {
        return E_PACKAGE_FAILED;
    }
    const std::string target = ExtractTargetLocked(entry, folder, plain);
    CSaveFile out;
    if (!out.Open(target)) {
        return E_PACKAGE_FAILED;
    }
    const Result inflated = InflateLocked(checked, [&](const uint8_t* data, size_t size) {
        return platform::WriteExact(out.fd(), data, size);
    });
    // Returning before Commit is what keeps a damaged or cancelled file from taking the target's
    // name.
    if (inflated != 0) {
        return inflated;
    }
    // The file keeps the time its entry carries, as unzip does: a draft's
    // stored copy is later compared with its source file by that time.
    if ((checked.st.valid & ZIP_STAT_MTIME) != 0 && checked.st.mtime > 0) {
        // The access time is left alone. This follows the last write, which would otherwise move
        // the modification time again, and comes before Commit while the descriptor is in use.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {checked.st.mtime, 0}};
        (void)::futimens(out.fd(), times);
    }
    if (!out.Commit()) {
        return E_PACKAGE_FAILED;
    }
    // Recorded after Commit, so a failed extraction claims no name and a retry gets the same
    // target.
    m_extracted[target] = entry;
    ReportDoneLocked();
    if (writtenPath != nullptr) {
        *writtenPath = target;
    }
    return 0;
}

Result CPackageService::DestroyPackage() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_set) {
        return E_PACKAGE_NOT_SET;
    }
    Result result = 0;
    // An archive that is already gone counts as deleted. Files extracted earlier stay on the disk;
    // just the record of them is dropped.
    if (m_exists && ::unlink(m_path.c_str()) != 0 && errno != ENOENT) {
        result = E_PACKAGE_FAILED;
    }
    m_set = false;
    m_exists = false;
    m_path.clear();
    m_extracted.clear();
    return result;
}

}  // namespace vantrel
