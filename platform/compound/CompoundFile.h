// Compound files (structured storage): a tree of storages and streams in one
// file, read and written with libgsf.
//
// libgsf reads a compound file lazily but writes only whole files, so a
// CompoundFile keeps just the tree of names in memory. A stream's bytes stay
// where they are: in the committed file, or, once written here, in a private
// 0600 temporary file (unnamed, in the process's private temporary folder).
// Commit writes the whole tree into a new file beside the old one, copying
// every stream in 64 KiB blocks, syncs it, renames it over the old file and
// syncs the folder: the file on disk is always either the old one or the new
// one, whole. Nothing changes on disk between commits.
//
// The open document holds an exclusive lock (flock on "<path>.lock" beside
// it) for its lifetime, so a second process cannot open the same file.
//
// Element names are compared without regard to ASCII case, as structured
// storage does; a name is 1 to 31 characters and holds none of "/\:!".
//
// This header and its source include no Qt header: glib, which libgsf pulls
// in, uses the word `signals`, which Qt defines as a macro.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ResultCodes.h"
#include "platform/UniqueFd.h"

namespace vantrel::platform {

class CompoundFile;

// Bytes copied per block at commit and read per block by the copiers.
inline constexpr size_t kCompoundBlock = 64 * 1024;

// One storage or stream of the tree. Storages own their children; a stream
// knows where its bytes are and how many there are.
class CompoundElement {
public:
    // A storage that belongs to no tree yet: fill it, then Put it into one.
    static std::unique_ptr<CompoundElement> NewStorage(std::string_view name);

    const std::string& Name() const { return m_name; }
    bool IsStorage() const { return m_storage; }
    // A stream's size in bytes (0 for a storage).
    uint64_t Size() const { return m_size; }

    // Storages only. The child of that name, or null.
    CompoundElement* Child(std::string_view name);
    const CompoundElement* Child(std::string_view name) const;
    // The children, in the order they were made or read.
    std::vector<const CompoundElement*> Children() const;
    // A new, empty storage under that name, replacing any element of the
    // name. Null for a bad name or when this is a stream.
    CompoundElement* CreateStorage(std::string_view name);
    // Puts `element` in under its name; the element it replaces (or null) is
    // handed back, so a caller can put it back.
    std::unique_ptr<CompoundElement> Put(std::unique_ptr<CompoundElement> element);
    // Takes the child of that name out of the tree (null when there is none).
    std::unique_ptr<CompoundElement> Take(std::string_view name);
    // STG_E_FILENOTFOUND when there is no child of that name.
    Result DestroyElement(std::string_view name);

private:
    friend class CompoundFile;
    friend class CompoundStreamWriter;
    enum class Source { Empty, Committed, Temporary };

    CompoundElement(std::string name, bool storage) : m_name(std::move(name)), m_storage(storage) {}

    std::string m_name;
    bool m_storage = false;
    std::vector<std::unique_ptr<CompoundElement>> m_children;
    // Streams: where the bytes are. Committed: the names from the committed
    // file's root to the stream. Temporary: a range of the temporary file.
    Source m_source = Source::Empty;
    std::vector<std::string> m_committedPath;
    uint64_t m_offset = 0;
    uint64_t m_size = 0;
};

// Reads one stream, never past its size.
class CompoundStreamReader {
public:
    CompoundStreamReader();
    ~CompoundStreamReader();
    CompoundStreamReader(CompoundStreamReader&&) noexcept;
    CompoundStreamReader& operator=(CompoundStreamReader&&) noexcept;

    uint64_t Size() const { return m_size; }
    uint64_t Position() const { return m_position; }
    uint64_t Remaining() const { return m_size - m_position; }
    // Reads up to `size` bytes (fewer only at the end); `read` gets the
    // count. STG_E_READFAULT when the file gives fewer than it should.
    Result Read(void* data, size_t size, size_t* read);
    // Exactly `size` bytes; STG_E_READFAULT when fewer are left.
    Result ReadExact(void* data, size_t size);
    // The rest of the stream, at most `limit` bytes (STG_E_READFAULT when
    // more are left).
    Result ReadRest(std::vector<uint8_t>& out, uint64_t limit);
    // STG_E_INVALIDNAME past the end.
    Result Seek(uint64_t position);

private:
    friend class CompoundFile;
    void* m_input = nullptr;  // GsfInput of a committed stream
    int m_fd = -1;            // the temporary file, for a stream written since
    uint64_t m_base = 0;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
};

// Writes one stream into the temporary file; the stream takes its new bytes
// only at Close, so an abandoned writer leaves the tree as it was. One writer
// at a time per file.
class CompoundStreamWriter {
public:
    CompoundStreamWriter() = default;
    ~CompoundStreamWriter() = default;
    CompoundStreamWriter(CompoundStreamWriter&&) = default;
    CompoundStreamWriter& operator=(CompoundStreamWriter&&) = default;

    Result Write(const void* data, size_t size);
    Result Write(std::span<const uint8_t> bytes) { return Write(bytes.data(), bytes.size()); }
    // Makes the stream (replacing one of the same name) with what was written.
    Result Close();
    uint64_t Written() const { return m_written; }

private:
    friend class CompoundFile;
    CompoundFile* m_file = nullptr;
    CompoundElement* m_storage = nullptr;
    std::string m_name;
    uint64_t m_offset = 0;
    uint64_t m_written = 0;
    Result m_error = S_OK;
};

class CompoundFile {
public:
    ~CompoundFile();
    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;

    // S_OK for a compound file, S_FALSE for a file that is not one (too
    // short, another signature, a folder), STG_E_FILENOTFOUND when there is
    // nothing at the path.
    static Result IsStorageFile(const std::string& path);
    // A new, empty compound file at `path`, replacing a file there, committed
    // at once. STG_E_LOCKVIOLATION when another document holds the path.
    static Result Create(const std::string& path, std::unique_ptr<CompoundFile>& out);
    // Opens an existing compound file and reads its tree of names.
    // STG_E_FILENOTFOUND, STG_E_INVALIDHEADER (not a compound file, or one
    // libgsf cannot read), STG_E_LOCKVIOLATION.
    static Result Open(const std::string& path, std::unique_ptr<CompoundFile>& out);

    const std::string& Path() const { return m_path; }
    CompoundElement& Root() { return *m_root; }

    // A reader of the stream `element` of this file's tree.
    Result OpenStream(const CompoundElement& element, CompoundStreamReader& reader);
    // A writer of stream `name` in `storage` (of this tree or a detached one).
    Result CreateStream(CompoundElement& storage, std::string_view name,
                        CompoundStreamWriter& writer);
    // Shorthands: a whole small stream written or read in one call.
    Result WriteStream(CompoundElement& storage, std::string_view name,
                       std::span<const uint8_t> bytes);
    Result ReadStream(const CompoundElement& element, std::vector<uint8_t>& out, uint64_t limit);

    // Writes the tree as a new file beside the old, syncs, renames it over
    // the old and syncs the folder. On failure the old file is untouched and
    // the tree still refers to it (and to the temporary file): a later commit
    // can try again. STG_E_MEDIUMFULL for a full disk, else STG_E_WRITEFAULT.
    Result Commit();

    // Test seam: the writer of the next commits fails once this many bytes
    // are written (as a full disk does). Empty for no fault.
    void InjectWriteFault(std::optional<uint64_t> afterBytes) { m_faultAfter = afterBytes; }

private:
    friend class CompoundStreamWriter;
    CompoundFile() = default;

    static Result Lock(const std::string& path, UniqueFd& lock);
    Result OpenCommitted();
    Result EnsureTemporary();
    Result WriteTemporary(uint64_t offset, const void* data, size_t size);
    void ClearTemporary();

    std::string m_path;
    UniqueFd m_lock;
    UniqueFd m_committedFd;
    void* m_infile = nullptr;  // GsfInfile of the committed file
    std::unique_ptr<CompoundElement> m_root;
    UniqueFd m_temporary;
    uint64_t m_temporaryEnd = 0;
    std::optional<uint64_t> m_faultAfter;
};

}  // namespace vantrel::platform
