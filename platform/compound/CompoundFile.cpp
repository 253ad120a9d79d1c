// Compound files on libgsf. No Qt header may be included here (see the header).
#include "platform/compound/CompoundFile.h"

#include <fcntl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>

#include "platform/FileIo.h"
#include "platform/PrivateTemp.h"

namespace vantrel::platform {
namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// Bounds on what a damaged or hostile file's directory can make us hold.
constexpr int kMaxDepth = 32;
// 1,048,576 elements, counted over the whole tree and not per storage.
constexpr size_t kMaxElements = 1 << 20;

// Create and Open both call this before any libgsf object is made; call_once lets several threads
// arrive together and still runs gsf_init a single time.
void EnsureGsf() {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// Compares without regard to case, for ASCII letters only: "Data" equals "DATA", while bytes from
// 0x80 up must match exactly. Child, Put and Take all use it, so a storage cannot hold two names
// that differ only in ASCII case.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// The limit of 31 counts bytes, so a UTF-8 name with characters beyond ASCII reaches it with fewer
// characters. Control characters are refused along with the four separators.
bool ValidName(std::string_view name) {
    if (name.empty() || name.size() > 31)
        return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == ':' || c == '!' || static_cast<unsigned char>(c) < 0x20) {
            return false;
        }
    }
    return true;
}

// A full disk and an exhausted quota are told apart from other faults, so that a caller can report
// lack of space.
Result FaultFromErrno(int error) {
    return error == ENOSPC || error == EDQUOT ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
}

void Unref(void* object) {
    if (object)
        g_object_unref(G_OBJECT(object));
}

// An input over our own descriptor (a duplicate, closed with the input).
GsfInput* InputOverFd(int fd, const std::string& name) {
    // The duplicate gives the stdio stream a descriptor of its own to close, so m_committedFd
    // stays open when the input goes. F_DUPFD_CLOEXEC keeps it from being inherited by a program
    // started meanwhile.
    int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return nullptr;
    FILE* file = ::fdopen(copy, "rb");
    if (!file) {
        ::close(copy);
        return nullptr;
    }
    // FALSE means the input closes the stream when it is finalized. Only when no input was made is
    // the stream still ours to close.
    GsfInput* input = gsf_input_stdio_new_FILE(name.c_str(), file, FALSE);
    if (!input)
        ::fclose(file);
    return input;
}

// The commit's sink: a stdio stream over the new file's descriptor that
// counts what it writes and, for tests, fails once a limit is reached.
struct SinkCookie {
    // Borrowed: SinkClose leaves it open, because Commit still has to fsync it after the stream is
    // closed.
    int fd = -1;
    // Counts bytes handed to the descriptor, so a part rewritten after a seek counts again; this
    // can exceed the file's size.
    uint64_t written = 0;
    std::optional<uint64_t> limit;
    // The first place to look for the cause of a failed commit, since errno may have changed by
    // the time the library calls return.
    int error = 0;
};

ssize_t SinkWrite(void* cookie, const char* data, size_t size) {
    auto* sink = static_cast<SinkCookie*>(cookie);
    // Fills the file exactly up to the limit before failing, as a full disk would: with a limit of
    // 100, 90 bytes written and 20 more asked for, 10 are written and the call reports ENOSPC.
    if (sink->limit && sink->written + size > *sink->limit) {
        size_t room = static_cast<size_t>(*sink->limit - sink->written);
        if (room > 0 && WriteExact(sink->fd, data, room))
            sink->written += room;
        sink->error = ENOSPC;
        errno = ENOSPC;
        // A cookie write function reports an error by returning 0; a negative value is not allowed
        // by fopencookie.
        return 0;
    }
    if (!WriteExact(sink->fd, data, size)) {
        sink->error = errno ? errno : EIO;
        return 0;
    }
    sink->written += size;
    return static_cast<ssize_t>(size);
}

// Needed because the compound file writer goes back to fill in its header once the rest is laid
// out. The new offset must be stored through the pointer, as stdio relies on it.
int SinkSeek(void* cookie, off64_t* position, int whence) {
    auto* sink = static_cast<SinkCookie*>(cookie);
    off64_t at = ::lseek64(sink->fd, *position, whence);
    if (at < 0)
        return -1;
    *position = at;
    return 0;
}

int SinkClose(void*) {
    return 0;
}

// Shared by all levels of one ReadTree run, so the element limit holds for the tree as a whole.
struct ReadTreeState {
    size_t elements = 0;
};

bool ReadTree(GsfInfile* infile, CompoundElement& storage, std::vector<std::string>& path,
              int depth, ReadTreeState& state,
              const std::function<void(CompoundElement&, const std::vector<std::string>&,
                                       uint64_t)>& setStream);

}  // namespace

// ---- elements ----

std::unique_ptr<CompoundElement> CompoundElement::NewStorage(std::string_view name) {
    if (!ValidName(name))
        return nullptr;
    return std::unique_ptr<CompoundElement>(new CompoundElement(std::string(name), true));
}

CompoundElement* CompoundElement::Child(std::string_view name) {
    // A linear search in insertion order; names are unique within a storage, so the first match is
    // the only one.
    for (auto& child : m_children) {
        if (SameName(child->m_name, name))
            return child.get();
    }
    return nullptr;
}

const CompoundElement* CompoundElement::Child(std::string_view name) const {
    // The cast only lets both overloads share one search; nothing is modified and the result is
    // const again.
    return const_cast<CompoundElement*>(this)->Child(name);
}

// The pointers are borrowed from the tree: they hold until the element is taken out, replaced or
// destroyed. The vector itself is a snapshot.
std::vector<const CompoundElement*> CompoundElement::Children() const {
    std::vector<const CompoundElement*> out;
    out.reserve(m_children.size());
    for (const auto& child : m_children)
        out.push_back(child.get());
    return out;
}

CompoundElement* CompoundElement::CreateStorage(std::string_view name) {
    if (!m_storage)
        return nullptr;
    auto storage = NewStorage(name);
    if (!storage)
        return nullptr;
    CompoundElement* made = storage.get();
    // An element of the same name is replaced, and destroyed with everything below it, because the
    // old one that Put returns is dropped here. The raw pointer was taken before the move and
    // stays valid, since only ownership changes hands.
    Put(std::move(storage));
    return made;
}

// Adds the element or puts it in the place of its namesake, which is handed back to the caller. On
// a stream or with a null element nothing is stored, and a passed element is destroyed on return.
std::unique_ptr<CompoundElement> CompoundElement::Put(std::unique_ptr<CompoundElement> element) {
    if (!m_storage || !element)
        return nullptr;
    for (auto& child : m_children) {
        if (SameName(child->m_name, element->m_name)) {
            // Swapping keeps the position among the children, so a replaced stream is written in
            // the same order as before.
            std::swap(child, element);
            return element;
        }
    }
    m_children.push_back(std::move(element));
    return nullptr;
}

// Detaches the element with its whole subtree. Its streams stay readable until the next commit, as
// they record where their bytes lie and not where they stand in the tree.
std::unique_ptr<CompoundElement> CompoundElement::Take(std::string_view name) {
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (SameName((*it)->m_name, name)) {
            auto taken = std::move(*it);
            m_children.erase(it);
            return taken;
        }
    }
    return nullptr;
}

Result CompoundElement::DestroyElement(std::string_view name) {
    return Take(name) ? S_OK : STG_E_FILENOTFOUND;
}

// ---- reader ----

CompoundStreamReader::CompoundStreamReader() = default;

CompoundStreamReader::~CompoundStreamReader() {
    Unref(m_input);
}

CompoundStreamReader::CompoundStreamReader(CompoundStreamReader&& other) noexcept {
    *this = std::move(other);
}

CompoundStreamReader& CompoundStreamReader::operator=(CompoundStreamReader&& other) noexcept {
    // Without this test, assigning a reader to itself would drop the input it is about to keep.
    if (this != &other) {
        Unref(m_input);
        m_input = std::exchange(other.m_input, nullptr);
        // The descriptor is borrowed from the CompoundFile, so it is neither closed here nor in
        // the destructor; only m_input is owned.
        m_fd = std::exchange(other.m_fd, -1);
        m_base = other.m_base;
        // A zero size leaves the other reader with nothing remaining, so its reads succeed with 0
        // bytes.
        m_size = std::exchange(other.m_size, 0);
        m_position = std::exchange(other.m_position, 0);
    }
    return *this;
}

Result CompoundStreamReader::Read(void* data, size_t size, size_t* read) {
    if (read)
        *read = 0;
    // Clamps the request to what is left: with 10 bytes remaining, a request for 64 yields 10. At
    // the end of the stream the result is S_OK with a count of 0, which callers must treat as the
    // end.
    size_t want = static_cast<size_t>(std::min<uint64_t>(size, Remaining()));
    if (want == 0)
        return S_OK;
    if (m_input) {
        auto* input = static_cast<GsfInput*>(m_input);
        if (!gsf_input_read(input, want, static_cast<guint8*>(data)))
            return STG_E_READFAULT;
    } else if (m_fd >= 0) {
        if (!ReadExactAt(m_fd, data, want, m_base + m_position))
            return STG_E_READFAULT;
    } else {
        return STG_E_READFAULT;
    }
    // Moves on only after a full read, so a failed read leaves the position where it was and the
    // reported count at 0.
    m_position += want;
    if (read)
        *read = want;
    return S_OK;
}

Result CompoundStreamReader::ReadExact(void* data, size_t size) {
    // Tested before reading, so a request that is too long consumes nothing.
    if (size > Remaining())
        return STG_E_READFAULT;
    size_t got = 0;
    Result r = Read(data, size, &got);
    return Failed(r) ? r : (got == size ? S_OK : STG_E_READFAULT);
}

Result CompoundStreamReader::ReadRest(std::vector<uint8_t>& out, uint64_t limit) {
    out.clear();
    // The limit is checked before the resize, so a huge size claimed by a damaged file causes no
    // allocation. At exactly the limit the stream is still read.
    if (Remaining() > limit)
        return STG_E_READFAULT;
    out.resize(static_cast<size_t>(Remaining()));
    return ReadExact(out.data(), out.size());
}

Result CompoundStreamReader::Seek(uint64_t position) {
    // The position just past the last byte is allowed; reads there return 0 bytes.
    if (position > m_size)
        return STG_E_INVALIDNAME;
    // gsf_input_seek answers TRUE on an error.
    if (m_input && gsf_input_seek(static_cast<GsfInput*>(m_input), static_cast<gsf_off_t>(position),
                                  G_SEEK_SET)) {
        return STG_E_READFAULT;
    }
    // The input keeps a position of its own, so both must move together; a temporary stream needs
    // only this one, as it is read by absolute offset.
    m_position = position;
    return S_OK;
}

// ---- writer ----

Result CompoundStreamWriter::Write(const void* data, size_t size) {
    // Null before CreateStream has set up the writer and again after Close.
    if (!m_file)
        return E_POINTER;
    // Errors stick: after one failed write the later ones fail too, and Close refuses to add the
    // stream, so a stream with a gap never reaches the tree.
    if (Failed(m_error))
        return m_error;
    // Only the newest writer appends; another one after it would overlap.
    if (m_offset + m_written != m_file->m_temporaryEnd)
        return m_error = STG_E_ACCESSDENIED;
    Result r = m_file->WriteTemporary(m_offset + m_written, data, size);
    if (Failed(r))
        return m_error = r;
    // The writer's end and the file's end move together. If two writers are both created at end 0
    // and the first writes 10 bytes, the end is 10 and the second, still at 0, is refused when it
    // writes.
    m_written += size;
    m_file->m_temporaryEnd = m_offset + m_written;
    return S_OK;
}

Result CompoundStreamWriter::Close() {
    if (!m_file)
        return E_POINTER;
    if (Failed(m_error))
        return m_error;
    // Only now does the stream enter the tree, so an older one of the same name stays readable
    // until this point. A writer dropped without Close leaves the tree as it was.
    auto stream = std::unique_ptr<CompoundElement>(new CompoundElement(m_name, false));
    stream->m_source =
        m_written ? CompoundElement::Source::Temporary : CompoundElement::Source::Empty;
    stream->m_offset = m_offset;
    stream->m_size = m_written;
    // The storage is held by plain pointer and must therefore outlive the writer.
    m_storage->Put(std::move(stream));
    // Ends the writer, so a second Close returns E_POINTER instead of adding the stream twice.
    m_file = nullptr;
    return S_OK;
}

// ---- the file ----

namespace {

bool ReadTree(GsfInfile* infile, CompoundElement& storage, std::vector<std::string>& path,
              int depth, ReadTreeState& state,
              const std::function<void(CompoundElement&, const std::vector<std::string>&,
                                       uint64_t)>& setStream) {
    // The root is level 0, so storages down to level 32 are accepted. The bound also ends the
    // recursion for a directory nested without limit.
    if (depth > kMaxDepth)
        return false;
    int count = gsf_infile_num_children(infile);
    for (int i = 0; i < count; ++i) {
        if (++state.elements > kMaxElements)
            return false;
        GsfInput* child = gsf_infile_child_by_index(infile, i);
        if (!child)
            return false;
        const char* raw = gsf_input_name(child);
        std::string name = raw ? raw : "";
        // libgsf's compound reader returns GsfInfile objects for streams as well, with a child
        // count of -1, so the type alone does not tell a storage. An empty storage has 0 children
        // and counts as one.
        bool isStorage = GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
        // Two names that SameName holds equal make the file invalid; otherwise Put would silently
        // let the second replace the first.
        bool ok = !name.empty() && !storage.Child(name);
        if (ok) {
            path.push_back(name);
            if (isStorage) {
                CompoundElement* sub = storage.CreateStorage(name);
                ok = sub && ReadTree(GSF_INFILE(child), *sub, path, depth + 1, state, setStream);
            } else {
                setStream(storage, path, static_cast<uint64_t>(gsf_input_size(child)));
            }
            // The path is shared by the whole recursion, so each push needs its pop, also when the
            // subtree failed.
            path.pop_back();
        }
        g_object_unref(child);
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

CompoundFile::~CompoundFile() {
    // Zeroes what uncommitted streams left behind; changes since the last commit are lost with the
    // object.
    ClearTemporary();
    Unref(m_infile);
}

Result CompoundFile::IsStorageFile(const std::string& path) {
    // O_NONBLOCK keeps the open from hanging on a FIFO; the fstat below then turns away what is
    // not a regular file. A link in the last place makes the open fail and gives S_FALSE.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return STG_E_FILENOTFOUND;
        if (errno == ENOTDIR)
            return STG_E_PATHNOTFOUND;
        return S_FALSE;
    }
    UniqueFd file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return S_FALSE;
    uint8_t head[sizeof(kSignature)] = {};
    // A file shorter than 8 bytes ends here and is simply not a compound file.
    if (!ReadExact(fd, head, sizeof(head)))
        return S_FALSE;
    return std::memcmp(head, kSignature, sizeof(head)) == 0 ? S_OK : S_FALSE;
}

Result CompoundFile::Lock(const std::string& path, UniqueFd& lock) {
    // The lock sits on a file of its own because each commit replaces the real one by rename,
    // which would leave a lock on the old file. The lock file is not removed afterwards.
    std::string lockPath = path + ".lock";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? STG_E_PATHNOTFOUND : STG_E_ACCESSDENIED;
    UniqueFd held(fd);
    // Does not wait. flock belongs to the open file, so opening the same path twice within one
    // process conflicts as well. The lock lasts as long as the descriptor that the CompoundFile
    // holds.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return STG_E_LOCKVIOLATION;
    lock = std::move(held);
    return S_OK;
}

Result CompoundFile::Create(const std::string& path, std::unique_ptr<CompoundFile>& out) {
    EnsureGsf();
    std::unique_ptr<CompoundFile> file(new CompoundFile());
    file->m_path = path;
    // Must come before Commit, which deletes and rewrites the ".new" file and may do so only as
    // the lock's holder.
    Result r = Lock(path, file->m_lock);
    if (Failed(r))
        return r;
    file->m_root = std::unique_ptr<CompoundElement>(new CompoundElement("Root Entry", true));
    // Writes an empty compound file at once, replacing one already at the path, so that a path
    // that cannot be written fails here and not at the first save.
    r = file->Commit();
    if (Failed(r))
        return r;
    out = std::move(file);
    return S_OK;
}

Result CompoundFile::Open(const std::string& path, std::unique_ptr<CompoundFile>& out) {
    EnsureGsf();
    Result kind = IsStorageFile(path);
    if (kind == STG_E_FILENOTFOUND || kind == STG_E_PATHNOTFOUND)
        return kind;
    // S_FALSE counts as a success code, so the test must be for S_OK and not for failure.
    if (kind != S_OK)
        return STG_E_INVALIDHEADER;
    std::unique_ptr<CompoundFile> file(new CompoundFile());
    file->m_path = path;
    Result r = Lock(path, file->m_lock);
    if (Failed(r))
        return r;
    file->m_root = std::unique_ptr<CompoundElement>(new CompoundElement("Root Entry", true));
    r = file->OpenCommitted();
    if (Failed(r))
        return r;
    std::vector<std::string> names;
    ReadTreeState state;
    // Loads only names and sizes; the contents stay in the file until OpenStream asks for them.
    bool ok = ReadTree(
        static_cast<GsfInfile*>(file->m_infile), *file->m_root, names, 0, state,
        [](CompoundElement& storage, const std::vector<std::string>& at, uint64_t size) {
            auto stream = std::unique_ptr<CompoundElement>(new CompoundElement(at.back(), false));
            stream->m_source = CompoundElement::Source::Committed;
            // The place in the committed file, which need not match the element's place in the
            // tree once it has been moved.
            stream->m_committedPath = at;
            stream->m_size = size;
            storage.Put(std::move(stream));
        });
    if (!ok)
        return STG_E_INVALIDHEADER;
    out = std::move(file);
    return S_OK;
}

Result CompoundFile::OpenCommitted() {
    // Released first, so a failure further down leaves m_infile null and OpenStream answers with a
    // read fault instead of reading an outdated file.
    Unref(std::exchange(m_infile, nullptr));
    m_committedFd.reset();
    // Opened by path again because after a commit the path leads to a new file, while the old
    // descriptor would still show the replaced one.
    int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT ? STG_E_FILENOTFOUND : STG_E_ACCESSDENIED;
    m_committedFd.reset(fd);
    GsfInput* input = InputOverFd(fd, m_path);
    if (!input)
        return STG_E_READFAULT;
    GError* error = nullptr;
    GsfInfile* infile = gsf_infile_msole_new(input, &error);
    // The infile holds its own reference to the input, so ours is given up whether or not the call
    // succeeded.
    g_object_unref(input);
    if (error)
        g_error_free(error);
    if (!infile)
        return STG_E_INVALIDHEADER;
    m_infile = infile;
    return S_OK;
}

Result CompoundFile::OpenStream(const CompoundElement& element, CompoundStreamReader& reader) {
    // Drops whatever the reader held, so after a failure it does not go on reading the earlier
    // stream.
    reader = CompoundStreamReader();
    if (element.IsStorage())
        return STG_E_ACCESSDENIED;
    reader.m_size = element.m_size;
    switch (element.m_source) {
        case CompoundElement::Source::Empty:
            return S_OK;
        case CompoundElement::Source::Temporary:
            // Lent to the reader, which depends on the temporary file staying filled; Commit
            // empties it, so such a reader must not be used across a commit.
            reader.m_fd = m_temporary.get();
            reader.m_base = element.m_offset;
            return S_OK;
        case CompoundElement::Source::Committed: {
            if (!m_infile)
                return STG_E_READFAULT;
            GsfInfile* at = static_cast<GsfInfile*>(m_infile);
            // The loop gives up one reference per step, so the root needs an extra one or m_infile
            // would be destroyed by the first lookup.
            g_object_ref(at);
            GsfInput* input = nullptr;
            for (size_t i = 0; i < element.m_committedPath.size(); ++i) {
                input = gsf_infile_child_by_name(at, element.m_committedPath[i].c_str());
                g_object_unref(at);
                if (!input)
                    return STG_E_READFAULT;
                if (i + 1 < element.m_committedPath.size()) {
                    if (!GSF_IS_INFILE(input)) {
                        g_object_unref(input);
                        return STG_E_READFAULT;
                    }
                    // The child's reference passes to `at` and is released on the next round. For
                    // the path {"A", "B"}, A is looked up in the root and released once B has been
                    // fetched from it.
                    at = GSF_INFILE(input);
                }
            }
            // An empty path leaves the input null. A size other than the one recorded means that
            // this is not the stream the tree describes.
            if (!input || static_cast<uint64_t>(gsf_input_size(input)) != element.m_size) {
                Unref(input);
                return STG_E_READFAULT;
            }
            reader.m_input = input;
            return S_OK;
        }
    }
    return STG_E_READFAULT;
}

Result CompoundFile::EnsureTemporary() {
    if (m_temporary)
        return S_OK;
    std::filesystem::path folder = PrivateTempFolder();
    if (folder.empty())
        return STG_E_ACCESSDENIED;
    // O_TMPFILE makes a file without a name, so no other process can open it by path and it
    // vanishes with the descriptor.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Without O_TMPFILE: a named file, unlinked at once.
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            std::string name =
                (folder / ("QelStg" + std::to_string(::getpid()) + "_" + std::to_string(attempt)))
                    .string();
            fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0)
                ::unlink(name.c_str());
        }
    }
    if (fd < 0)
        return FaultFromErrno(errno);
    m_temporary.reset(fd);
    m_temporaryEnd = 0;
    return S_OK;
}

Result CompoundFile::WriteTemporary(uint64_t offset, const void* data, size_t size) {
    Result r = EnsureTemporary();
    if (Failed(r))
        return r;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = ::pwrite(m_temporary.get(), bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 is treated as a full disk; without this the loop would never end.
        if (n <= 0)
            return FaultFromErrno(n < 0 ? errno : ENOSPC);
        bytes += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<size_t>(n);
    }
    return S_OK;
}

// Overwrites what the temporary file holds with zeros and empties it.
void CompoundFile::ClearTemporary() {
    if (!m_temporary)
        return;
    static const std::vector<uint8_t> zeros(kCompoundBlock, 0);
    // Reaches up to m_temporaryEnd, which also covers streams that were replaced or whose writer
    // was never closed but had moved the end.
    for (uint64_t at = 0; at < m_temporaryEnd;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(zeros.size(), m_temporaryEnd - at));
        if (::pwrite(m_temporary.get(), zeros.data(), n, static_cast<off_t>(at)) <= 0)
            break;
        at += n;
    }
    [[maybe_unused]] int ignored = ::ftruncate(m_temporary.get(), 0);
    m_temporaryEnd = 0;
}

Result CompoundFile::CreateStream(CompoundElement& storage, std::string_view name,
                                  CompoundStreamWriter& writer) {
    writer = CompoundStreamWriter();
    if (!storage.IsStorage())
        return STG_E_ACCESSDENIED;
    if (!ValidName(name))
        return STG_E_INVALIDNAME;
    // Must run before m_offset is taken, because making the temporary file sets m_temporaryEnd to
    // 0.
    Result r = EnsureTemporary();
    if (Failed(r))
        return r;
    writer.m_file = this;
    writer.m_storage = &storage;
    writer.m_name = std::string(name);
    // Space is not reserved: the stream starts at the current end, and the end moves only when
    // bytes are written.
    writer.m_offset = m_temporaryEnd;
    return S_OK;
}

Result CompoundFile::WriteStream(CompoundElement& storage, std::string_view name,
                                 std::span<const uint8_t> bytes) {
    CompoundStreamWriter writer;
    Result r = CreateStream(storage, name, writer);
    if (Succeeded(r))
        r = writer.Write(bytes);
    if (Succeeded(r))
        r = writer.Close();
    return r;
}

Result CompoundFile::ReadStream(const CompoundElement& element, std::vector<uint8_t>& out,
                                uint64_t limit) {
    CompoundStreamReader reader;
    Result r = OpenStream(element, reader);
    return Failed(r) ? r : reader.ReadRest(out, limit);
}

namespace {

// Copies the tree in memory into a new compound file, with one block buffer reused for all streams
// so that memory use does not grow with their size.
struct CommitWriter {
    CompoundFile& file;
    std::vector<uint8_t> block = std::vector<uint8_t>(kCompoundBlock);

    bool Copy(CompoundElement& stream, GsfOutput* out) {
        CompoundStreamReader reader;
        // OpenStream picks the source, so streams from the old file and from the temporary file
        // are copied alike.
        if (Failed(file.OpenStream(stream, reader)))
            return false;
        while (reader.Remaining() > 0) {
            size_t got = 0;
            // A count of 0 with bytes still remaining would make the loop endless, so it counts as
            // a failure.
            if (Failed(reader.Read(block.data(), block.size(), &got)) || got == 0)
                return false;
            if (!gsf_output_write(out, got, block.data()))
                return false;
        }
        return true;
    }

    bool Write(const CompoundElement& storage, GsfOutfile* out) {
        for (const CompoundElement* child : storage.Children()) {
            GsfOutput* sub = gsf_outfile_new_child(out, child->Name().c_str(), child->IsStorage());
            if (!sub)
                return false;
            bool ok = child->IsStorage() ? Write(*child, GSF_OUTFILE(sub))
                                         : Copy(const_cast<CompoundElement&>(*child), sub);
            // The close stands first so that it runs even after a failed copy; each child has to
            // be closed before its parent.
            ok = gsf_output_close(sub) && ok;
            g_object_unref(sub);
            if (!ok)
                return false;
        }
        return true;
    }
};

// Visits every stream with its path in the tree, which after a commit is also its path in the new
// file. Storages are only walked through.
void MarkCommitted(CompoundElement& storage, std::vector<std::string>& path,
                   const std::function<void(CompoundElement&, std::vector<std::string>&)>& mark) {
    for (const CompoundElement* child : storage.Children()) {
        auto* element = const_cast<CompoundElement*>(child);
        path.push_back(element->Name());
        if (element->IsStorage()) {
            MarkCommitted(*element, path, mark);
        } else {
            mark(*element, path);
        }
        path.pop_back();
    }
}

}  // namespace

// Writes the whole tree to a new file beside the old one and then renames it into place. The old
// file must stay intact meanwhile, as unchanged streams are copied out of it and a failed commit
// falls back on it.
Result CompoundFile::Commit() {
    std::string newPath = m_path + ".new";
    ::unlink(newPath.c_str());  // a file a crashed commit left; the lock says it is ours
    int fd = ::open(newPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return FaultFromErrno(errno);
    UniqueFd target(fd);
    // Lives on the stack while the stream points to it, so the stream has to be closed before this
    // function returns.
    SinkCookie cookie;
    cookie.fd = fd;
    cookie.limit = m_faultAfter;
    cookie_io_functions_t io{};
    io.write = SinkWrite;
    io.seek = SinkSeek;
    io.close = SinkClose;
    FILE* stream = ::fopencookie(&cookie, "w+", io);
    if (!stream)
        return STG_E_WRITEFAULT;
    ::setvbuf(stream, nullptr, _IOFBF, kCompoundBlock);

    bool ok = false;
    // TRUE leaves the stream open when the sink closes, so the flush and the close below remain
    // ours and their results can be checked.
    GsfOutput* sink = gsf_output_stdio_new_FILE(newPath.c_str(), stream, TRUE);
    if (sink) {
        GsfOutfile* outfile = gsf_outfile_msole_new(sink);
        if (outfile) {
            CommitWriter writer{*this};
            ok = writer.Write(*m_root, outfile);
            // Closing the outfile writes the directory and the header, so a failure here spoils
            // the file even when every stream was copied.
            ok = gsf_output_close(GSF_OUTPUT(outfile)) && ok;
            g_object_unref(outfile);
        }
        // The outfile closes its sink; a write error stays on the sink.
        if (!gsf_output_is_closed(sink))
            ok = gsf_output_close(sink) && ok;
        ok = ok && gsf_output_error(sink) == nullptr;
        g_object_unref(sink);
    }
    // Order matters: stdio's buffer has to reach the descriptor before fsync, and fsync must
    // succeed before the rename, or a crash could leave the path on a file with missing data.
    // Calls on the left of && run even after an earlier failure.
    ok = ::fflush(stream) == 0 && ok;
    ok = ::fclose(stream) == 0 && ok;
    ok = ok && cookie.error == 0 && ::fsync(fd) == 0;
    // Saved at once, because the close and the unlink that follow can change errno.
    int error = cookie.error ? cookie.error : errno;
    ok = target.reset() && ok;
    if (ok && ::rename(newPath.c_str(), m_path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(newPath.c_str());
        return FaultFromErrno(error);
    }
    // For /home/a/box this gives /home/a/. Without a slash find_last_of returns npos, npos + 1
    // wraps to 0 and the empty result becomes the current folder.
    std::string folder = m_path.substr(0, m_path.find_last_of('/') + 1);
    if (folder.empty())
        folder = ".";
    // The rename is an entry in the folder, so the folder needs an fsync of its own to survive a
    // power loss. Failure here is not reported, as the new file is already in place.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }

    // The tree now lives in the new file.
    Result r = OpenCommitted();
    std::vector<std::string> path;
    // Points every stream at its place in the new file, which also takes in those that were moved
    // or written since the last commit.
    MarkCommitted(*m_root, path, [](CompoundElement& stream, std::vector<std::string>& at) {
        stream.m_source =
            stream.m_size ? CompoundElement::Source::Committed : CompoundElement::Source::Empty;
        stream.m_committedPath = at;
        stream.m_offset = 0;
    });
    // Must follow both the copy and the marking: until then, new streams have their only bytes, or
    // their recorded source, in the temporary file.
    ClearTemporary();
    return r;
}

}  // namespace vantrel::platform
