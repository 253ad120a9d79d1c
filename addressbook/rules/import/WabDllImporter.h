// The sources of the address-book import: each reads another address book
// into a temporary address book of its own (a second store, in the private
// temporary folder), from which the wizard lets the user pick contacts.
//
// Every source's entry-point name maps to an importer built into the program;
// nothing is loaded at run time. Comma-separated text and LDIF files are
// read; the other formats, and the system's own address book, answer that
// they cannot be read on this system. The user's store is never closed or
// touched by an import.
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "addressbook/rules/import/ImportReaders.h"
#include "foundation/ResultCodes.h"

namespace vantrel {

class CAddressBookStore;
class IListRows;

// An entry point: fills `target` from the file at `source`; false with the
// reason (and nothing written) when it cannot.
using ImportEntryPoint = bool (*)(const std::filesystem::path& source, CAddressBookStore& target,
                                  ImportFailure& failure);

// The built-in importer of an entry-point name ("CSVImport", "LDIFImport",
// "EudoraImport", "NetscapeImport", "PABImport"); null for any other name.
ImportEntryPoint FindImportEntryPoint(std::string_view name);

struct ImportSource {
    const char* displayName;
    const char* entryPoint;  // null for the direct source
};

// The sources in the order the wizard lists them.
std::span<const ImportSource> ImportSources();

// Writes the contacts and then the groups of `book` into `target`, each once
// and without any duplicate check or box (a file may hold the same name
// twice; the wizard decides per contact). A group's members are the contacts
// its member keys name. The first failure of the store is returned.
Result WriteImportedBook(const ImportedBook& book, CAddressBookStore& target);

// Reads the whole of a file handed to an importer; false (with the reason)
// for a missing, unreadable or oversized file, or one that is no regular file.
bool ReadImportFile(const std::filesystem::path& source, std::vector<uint8_t>& out,
                    ImportFailure& failure);

// Files larger than this are refused.
inline constexpr size_t kMaxImportFileSize = 256u << 20;

class CWabDllImporter {
public:
    explicit CWabDllImporter(const ImportSource& source);
    virtual ~CWabDllImporter();
    CWabDllImporter(const CWabDllImporter&) = delete;
    CWabDllImporter& operator=(const CWabDllImporter&) = delete;

    // Calls the source's entry point on `source` into the temporary store:
    // 0 when it succeeded, -1 without an entry point or a store, 1 when the
    // importer failed (see Failure).
    virtual int Import(const std::filesystem::path& source);
    // Opens the temporary store on a fresh temporary file and imports
    // `source` into it; false (Failure says why) when either fails. The
    // direct source fails at once: the system address book cannot be read
    // here.
    virtual bool Open(const std::filesystem::path& source);
    // Every contact and group of the temporary store into `list`;
    // E_FAIL when it is not open.
    virtual Result LoadInto(IListRows* list);
    virtual std::string GetDisplayName() const;
    // Closes the temporary store and wipes its file.
    virtual void Finish();

    bool IsDirect() const { return source_.entryPoint == nullptr; }
    // Whether the source reads a file the user picks (all but the direct one).
    bool NeedsFile() const { return !IsDirect(); }
    const ImportFailure& Failure() const { return failure_; }
    // "<file>, line <n>: <reason>" (without the line when there is none), or
    // the reason alone when no file is concerned.
    std::string FailureText() const;
    CAddressBookStore* Store() { return store_.get(); }

private:
    ImportSource source_;
    ImportEntryPoint entry_ = nullptr;
    std::unique_ptr<CAddressBookStore> store_;
    std::string tempPath_;
    std::filesystem::path sourcePath_;
    ImportFailure failure_;
};

}  // namespace vantrel
