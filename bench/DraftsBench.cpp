// The drafts store against the plain way of doing the same work, in one run:
//   WriteDraft of a record whose package is 20 MiB, into a drafts file that
//   already holds 0, 5 or 10 such drafts, against building the package and a
//   bare libgsf write of the same tree plus fsync;
//   the same encrypted, against building, SealFileToPublicKey and the write;
//   LoadDraft against the bare read of the stream and ExtractFile of its
//   entries;
//   a small save (no attachment) into files of 0, 5 and 10 big drafts, to
//   show how a save grows with the file (every commit writes the whole file).
// Peak memory growth is reported for every write (peak_growth_MiB); the
// 10-draft file is some 200 MiB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <unistd.h>

#include <filesystem>

#include "app/drafts/DraftFormat.h"
#include "app/drafts/DraftsStore.h"
#include "app/message/MessageRecord.h"
#include "bench/PeakMemory.h"
#include "bench/RatioReporter.h"
#include "foundation/files/TempFiles.h"
#include "platform/FileIo.h"
#include "security/envelope/FileEnvelope.h"
#include "security/keystore/KeyStore.h"
#include "security/keystore/PassPhraseSource.h"
#include "security/package/PackageService.h"
#include "tests/security/keystore/KeyStoreTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using namespace vantrel;

// 20u << 20 is 20,971,520 bytes. The size goes into the attachment file that big records point to,
// and is the payload size reported by both load benchmarks.
constexpr size_t kAttachmentSize = 20u << 20;
constexpr char kAnn[] = "ann@example.org";
constexpr char kPhrase[] = "bench phrase";

// An xorshift generator with a fixed seed, so two runs work on identical bytes. The state must
// start nonzero: shifts and XORs of zero give zero again, and the output would be a run of zeros.
std::vector<uint8_t> RandomBytes(size_t size) {
    std::vector<uint8_t> bytes(size);
    uint64_t x = 0x243F6A8885A308D3ull;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Takes bits 24 to 31 of the 64-bit state as the next byte.
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

// The fixture shared by the benchmarks here, reached through TheWorld(). It holds the attachment
// on disk, the public key for sealing and the encoded public part, so that these are prepared once
// and stay out of the timed loops.
struct World {
    fs::path root;
    std::string attachment;
    std::string small;
    CPublicKeyInfo key;
    std::vector<uint8_t> publicPart;

    World() {
        // Comes first, because the root folder and the files made below belong to the environment
        // entered here.
        test::EnterFreshEnvironment();
        root = test::TestRoot();
        attachment = (root / "big.bin").string();
        test::WriteFileBytes(attachment, RandomBytes(kAttachmentSize));
        const CPrivateKeyInfo own = test::TestKey(0, test::DayAgo(), test::InAYear());
        const std::string keyFile = test::WriteOwnKeyFile(kAnn, {own}, kPhrase);
        CPrivateKeyInfo unlocked;
        CBigNumber128 keyId;
        LoadOwnPrivateKeyWithPassPhrase(keyFile, kPhrase, unlocked, keyId);
        // Only the public half is kept, which is what Reference needs to seal a package.
        key = own.PublicKey();
        auto record = Record(true);
        // Encoded once from a big record, so that FillFile and BareWrite put the same PUBLIC bytes
        // into their drafts.
        publicPart = EncodeDraftPublic(*record);
        // libgsf has to be initialised before its types are used. BareWrite calls TheWorld()
        // before its first libgsf call and so comes after this.
        gsf_init();
    }

    // Makes a new record owned by the caller. With `big` it refers to the attachment file by path;
    // without it the record has a body only, which is what the small save measures.
    std::unique_ptr<CMessageRecord> Record(bool big) const {
        auto record = std::make_unique<CMessageRecord>();
        record->m_from = kAnn;
        record->m_to = "bob@example.org";
        record->m_publicSubject = "bench";
        record->m_bodyText = "body";
        if (big)
            record->AddAttachment("big.bin", nullptr, attachment.c_str());
        return record;
    }

    // The package a big record builds (made once per call).
    std::string Package() const {
        auto record = Record(true);
        std::string package;
        record->BuildOutgoingFile(&package, true);
        return package;
    }

    // A drafts file at `path` of `count` big drafts (ids 1..count), written
    // with the store's own layout.
    void FillFile(const std::string& path, int count) const {
        // Starts from no file, so drafts left by an earlier benchmark under the same name are not
        // counted. A missing file is no error for fs::remove.
        fs::remove(path);
        CDraftsStore store;
        store.Open(nullptr, path);
        const std::string package = Package();
        // The package is built once and its bytes are reused for each draft, so filling a file of
        // ten costs one build.
        const auto bytes = test::ReadFileBytes(package);
        // The PACKAGE stream starts with the package length as four bytes, lowest first: a length
        // of 0x01400000 is stored as 00 00 40 01. CopyInto writes the same prefix, and the load
        // reference skips it.
        std::vector<uint8_t> stream(4);
        for (int i = 0; i < 4; ++i)
            stream[i] = static_cast<uint8_t>(bytes.size() >> (8 * i));
        stream.insert(stream.end(), bytes.begin(), bytes.end());
        // Used without a null check, so this relies on Open having set up DRAFTS in the new file,
        // as the lookup of HEADER below does.
        auto* drafts = store.File()->Root().Child("DRAFTS");
        // Nothing is committed inside the loop. As a commit writes the whole file, one at the end
        // replaces `count` growing ones.
        for (int id = 1; id <= count; ++id) {
            auto* draft = drafts->CreateStorage(std::to_string(id));
            store.File()->WriteStream(*draft, "PUBLIC", publicPart);
            store.File()->WriteStream(*draft, "PACKAGE", stream);
        }
        auto* header = store.File()->Root().Child("HEADER");
        // DRAFTID holds the next free number, one past the last draft. With 5 drafts it is 6, so
        // the record that Write saves next does not land on an existing draft.
        store.File()->WriteStream(*header, "DRAFTID",
                                  EncodeHeaderString(std::to_string(count + 1)));
        store.File()->Commit();
        // The bytes are in the store by now, so the temporary package can go.
        WipeFile(package);
    }
};

// Built on the first call and kept until exit. The benchmark functions call it ahead of their
// timed loops, so the setup is not measured.
World& TheWorld() {
    static World world;
    return world;
}

// Copies a file into a libgsf output in 64 KiB blocks, after a u32 length.
bool CopyInto(GsfOutput* out, const std::string& file) {
    platform::UniqueFd in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    // Seeking to the end yields the size but leaves the offset there, hence the seek back before
    // the first read.
    const off_t size = ::lseek(in.get(), 0, SEEK_END);
    ::lseek(in.get(), 0, SEEK_SET);
    // The casts keep the low 32 bits of the size, lowest byte first, in the layout FillFile uses.
    const uint8_t prefix[4] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                               static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
    bool ok = gsf_output_write(out, 4, prefix);
    // One block serves the whole copy, so memory use does not depend on the size of the package.
    std::vector<uint8_t> block(64 * 1024);
    // The last block is cut to what is left: 150,000 bytes go as 65,536, 65,536 and 18,928. An
    // empty file writes the prefix alone.
    for (off_t left = size; ok && left > 0;) {
        const size_t n =
            static_cast<size_t>(std::min<off_t>(left, static_cast<off_t>(block.size())));
        // The && keeps a block that was not read in full from being written; `ok` then ends the
        // loop.
        ok = platform::ReadExact(in.get(), block.data(), n) &&
             gsf_output_write(out, n, block.data());
        left -= static_cast<off_t>(n);
    }
    return ok;
}

// FALSE asks libgsf for a stream rather than a storage. The stream is closed before its reference
// is dropped, and the parent has to be still open at that point.
void WriteStream(GsfOutfile* parent, const char* name, const std::vector<uint8_t>& bytes) {
    GsfOutput* out = gsf_outfile_new_child(parent, name, FALSE);
    gsf_output_write(out, bytes.size(), bytes.data());
    gsf_output_close(out);
    g_object_unref(out);
}

// The bare libgsf write of a drafts file of `count` drafts whose packages are
// all `package`, then fsync.
void BareWrite(const std::string& path, int count, const std::string& package) {
    // Supplies the public part, and by building the world on first use also guarantees that
    // gsf_init has run.
    const World& world = TheWorld();
    // "w+b" truncates, so each call writes a complete new file instead of growing the last one.
    FILE* file = std::fopen(path.c_str(), "w+b");
    // TRUE keeps the FILE open when the sink is closed. BareWrite still needs it for the flush,
    // the fsync and the fclose at the end.
    GsfOutput* sink = gsf_output_stdio_new_FILE(path.c_str(), file, TRUE);
    GsfOutfile* root = gsf_outfile_msole_new(sink);
    GsfOutput* header = gsf_outfile_new_child(root, "HEADER", TRUE);
    WriteStream(GSF_OUTFILE(header), "VERSION", EncodeHeaderString("1.0"));
    WriteStream(GSF_OUTFILE(header), "DRAFTID", EncodeHeaderString(std::to_string(count + 1)));
    // Storages are closed from the inside out: streams, then the storage around them, then the
    // root.
    gsf_output_close(header);
    g_object_unref(header);
    GsfOutput* drafts = gsf_outfile_new_child(root, "DRAFTS", TRUE);
    // The package is read from disk again for each draft, so a file of 11 drafts reads it 11 times
    // but holds one block of it in memory.
    for (int id = 1; id <= count; ++id) {
        GsfOutput* draft =
            gsf_outfile_new_child(GSF_OUTFILE(drafts), std::to_string(id).c_str(), TRUE);
        WriteStream(GSF_OUTFILE(draft), "PUBLIC", world.publicPart);
        GsfOutput* stream = gsf_outfile_new_child(GSF_OUTFILE(draft), "PACKAGE", FALSE);
        CopyInto(stream, package);
        gsf_output_close(stream);
        g_object_unref(stream);
        gsf_output_close(draft);
        g_object_unref(draft);
    }
    gsf_output_close(drafts);
    g_object_unref(drafts);
    // Closing the root completes the compound file with its directory and allocation tables, so it
    // must come after the children and before the flush.
    gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
    g_object_unref(sink);
    // fsync sees only what the kernel has. Bytes still in the stdio buffer must be flushed first,
    // or they would miss the sync.
    std::fflush(file);
    ::fsync(::fileno(file));
    std::fclose(file);
}

// Ours: the record saved again as draft `existing + 1` of a file that holds
// `existing` other big drafts (the file keeps its size between iterations).
void Write(benchmark::State& state, int existing, bool encrypted, bool big) {
    World& world = TheWorld();
    const std::string path = (world.root / "bench.dft").string();
    // Sets up the starting size. It holds whole packages in memory, which is one reason the peak
    // is reset further down and not here.
    world.FillFile(path, existing);
    CDraftsStore store;
    store.Open(nullptr, path);
    auto record = world.Record(big);
    // An untimed first save adds the record's draft. The timed saves then replace it, so an
    // `existing` of 5 means 6 drafts in the file during each iteration.
    store.WriteDraft(*record, encrypted, false, nullptr, nullptr, nullptr);
    const long before = bench::ResetPeak();
    for (auto _ : state) {
        // Zero means success. The break is needed because SkipWithError marks the run as failed
        // but does not leave the loop.
        if (store.WriteDraft(*record, encrypted, false, nullptr, nullptr, nullptr) != 0) {
            state.SkipWithError("WriteDraft failed");
            break;
        }
    }
    // The size passed on is that of the finished file, read after the last save.
    bench::ReportPeak(state, before, static_cast<int64_t>(fs::file_size(path)));
}

// The plain counterpart of Write. The package is built inside the loop, because the store's side
// has to build it for each save too.
void Reference(benchmark::State& state, int existing, bool encrypted) {
    World& world = TheWorld();
    const std::string path = (world.root / "bare.dft").string();
    const long before = bench::ResetPeak();
    for (auto _ : state) {
        std::string package = world.Package();
        // Names the file that goes into the drafts: the package itself, or its sealed form when
        // encrypting.
        std::string written = package;
        if (encrypted) {
            std::string folder, sealed;
            platform::UniqueFd made;
            CreateTempFile(folder, sealed, made);
            // Closes the descriptor; the file is wanted here for its path, which the sealing call
            // writes to.
            made.reset();
            SealFileToPublicKey(package, sealed, 0, kAnn, &world.key, 258, 257, nullptr, 0,
                                nullptr);
            // The plain package is no longer needed once sealed. In the unencrypted case `written`
            // still names it, and the wipe after BareWrite removes it.
            WipeFile(package);
            written = sealed;
        }
        // One more than `existing`, to match the file Write has after its untimed first save.
        BareWrite(path, existing + 1, written);
        WipeFile(written);
    }
    bench::ReportPeak(state, before, static_cast<int64_t>(fs::file_size(path)));
}

void BM_WriteDraft(benchmark::State& state, int existing) {
    Write(state, existing, false, true);
}
void BM_WriteDraft_Reference(benchmark::State& state, int existing) {
    Reference(state, existing, false);
}
void BM_WriteEncryptedDraft(benchmark::State& state, int existing) {
    Write(state, existing, true, true);
}
void BM_WriteEncryptedDraft_Reference(benchmark::State& state, int existing) {
    Reference(state, existing, true);
}
// The saved record has no attachment, but the drafts already in the file are the big ones, so the
// time shows the cost of the file around it. No reference is registered for this one.
void BM_SmallSave(benchmark::State& state, int existing) {
    Write(state, existing, false, false);
}

// Loads draft 1 of a one-draft file. The file is left in place, as the reference below copies it.
void BM_LoadDraft(benchmark::State& state) {
    World& world = TheWorld();
    const std::string path = (world.root / "load.dft").string();
    world.FillFile(path, 1);
    CDraftsStore store;
    store.Open(nullptr, path);
    const long before = bench::ResetPeak();
    for (auto _ : state) {
        // A new record for each iteration, so attachments from the previous load do not add up.
        CMessageRecord record;
        // Selects the draft by its id; FillFile numbers from 1, so "1" is the one draft there.
        record.m_draftId = "1";
        record.m_draftFlag = "U";
        if (store.LoadDraft(&record, nullptr, nullptr) != 0) {
            state.SkipWithError("LoadDraft failed");
            break;
        }
        // Loading leaves a stored copy of the attachment on disk. Wiping it here keeps 20 MiB per
        // iteration from piling up, and the reference wipes its extracted files inside the loop as
        // well.
        for (const auto& entry : record.Attachments())
            WipeFile(entry->storedCopy);
    }
    bench::ReportPeak(state, before, kAttachmentSize);
}

// The stream read into a file, then every entry extracted.
void BM_LoadDraft_Reference(benchmark::State& state) {
    World& world = TheWorld();
    const std::string path = (world.root / "load.dft").string();
    std::unique_ptr<platform::CompoundFile> file;
    fs::copy_file(path, path + ".copy", fs::copy_options::overwrite_existing);
    platform::CompoundFile::Open(path + ".copy", file);
    // Points into the tree owned by `file`, which therefore has to outlive the loop.
    const auto* package = file->Root().Child("DRAFTS")->Child("1")->Child("PACKAGE");
    const long before = bench::ResetPeak();
    std::vector<uint8_t> block(64 * 1024);
    for (auto _ : state) {
        std::string folder, stored;
        CreateTempFolder(folder);
        platform::UniqueFd out;
        CreateTempFile(folder, stored, out);
        platform::CompoundStreamReader reader;
        file->OpenStream(*package, reader);
        // Skips the four-byte length, so that the file written out is the bare package and can be
        // opened as one.
        reader.Seek(4);
        while (reader.Remaining() > 0) {
            size_t got = 0;
            // `got` may be less than the block near the end of the stream, so the write uses it
            // and not the block size.
            reader.Read(block.data(), block.size(), &got);
            platform::WriteExact(out.get(), block.data(), got);
        }
        // The output is closed before the package service opens the same file by its path.
        out.reset();
        CPackageService service;
        std::vector<std::string> names;
        service.OpenPackage(stored);
        service.GetFileEnum(&names);
        for (const auto& name : names) {
            std::string written;
            service.ExtractFile(name, folder, &written);
            WipeFile(written);
        }
        WipeFile(stored);
    }
    bench::ReportPeak(state, before, kAttachmentSize);
}

// The number is pasted into the case name, so 5 becomes BM_WriteDraft/5_drafts; it has to be a
// literal, not an expression or constant. Two fixed iterations bound the time spent on big files,
// and real time includes waiting for the disk.
#define DRAFTS_BENCH(name, existing)                     \
    BENCHMARK_CAPTURE(name, existing##_drafts, existing) \
        ->Unit(benchmark::kMillisecond)                  \
        ->Iterations(2)                                  \
        ->UseRealTime()
// The last line has no semicolon, since the place of use supplies it.
#define DRAFTS_BENCH_SET(name) \
    DRAFTS_BENCH(name, 0);     \
    DRAFTS_BENCH(name, 5);     \
    DRAFTS_BENCH(name, 10)

DRAFTS_BENCH_SET(BM_WriteDraft);
DRAFTS_BENCH_SET(BM_WriteDraft_Reference);
DRAFTS_BENCH_SET(BM_WriteEncryptedDraft);
DRAFTS_BENCH_SET(BM_WriteEncryptedDraft_Reference);
DRAFTS_BENCH_SET(BM_SmallSave);
// Has to stay registered ahead of its reference. That one copies the load.dft made here, and
// fs::copy_file throws when the source is missing.
BENCHMARK(BM_LoadDraft)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LoadDraft_Reference)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
