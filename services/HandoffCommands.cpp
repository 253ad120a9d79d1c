/*
 * Runs the ingest, list and fetch commands against a CHandoffService and turns each outcome into
 * an exit code. RunHandoffCommand checks that the mailbox is ready, then picks the command by its
 * word and exact argument count. Results go to stdout and messages to stderr, so a script can read
 * the held ids, the list or a fetched body undisturbed.
 */
#include "services/HandoffCommands.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace vantrel::services {
namespace {

namespace fs = std::filesystem;

int Ingest(CHandoffService& handoff, const std::string& mailFile) {
    const int fd = ::open(mailFile.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // An empty file is refused here because mmap fails for a length of zero.
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size == 0) {
        if (fd >= 0)
            ::close(fd);
        std::fprintf(stderr, "vantrel-services: %s cannot be read\n", mailFile.c_str());
        return 1;
    }
    // The mail is mapped, never copied whole into memory.
    void* map = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    // A mapping outlives its descriptor, so the close above is right whether or not mmap
    // succeeded.
    if (map == MAP_FAILED) {
        return 1;
    }
    // The view points straight into the mapping, so the unmapping has to wait until IngestMail
    // returns. The outcome owns its strings and stays usable afterwards.
    const IngestOutcome outcome = handoff.IngestMail(
        std::string_view(static_cast<const char*>(map), static_cast<size_t>(info.st_size)));
    ::munmap(map, static_cast<size_t>(info.st_size));
    if (!outcome.accepted) {
        return 1;
    }
    for (const std::string& id : outcome.ids) {
        std::printf("held %s\n", id.c_str());
    }
    return 0;
}

int List(CHandoffService& handoff) {
    for (const HeldMessage& held : handoff.List()) {
        // The lock is tested first: five failures print "locked" even if the message was picked up
        // earlier, while four failures and a pick-up print "picked up".
        const char* state = held.failures >= kHandoffMaxFailures ? "locked"
                            : held.pickedUp                      ? "picked up"
                                                                 : "held";
        std::printf("%s\t%s\t%u\t%s\n", held.id.c_str(), held.recipient.c_str(), held.expires,
                    state);
    }
    return 0;
}

int Fetch(CHandoffService& handoff, const std::string& id, const std::string& code,
          const fs::path& out) {
    CHandoffService::Picked picked;
    // The pick-up comes before the output folder is touched, so a refused code leaves nothing on
    // disk.
    switch (handoff.PickUp(id, code, &picked)) {
        case PickupResult::Ok:
            break;
        case PickupResult::WrongCode:
            std::fprintf(stderr, "vantrel-services: wrong code\n");
            return 3;
        case PickupResult::Locked:
            std::fprintf(stderr, "vantrel-services: locked\n");
            return 4;
        case PickupResult::Gone:
            std::fprintf(stderr, "vantrel-services: no longer held\n");
            return 5;
        case PickupResult::Unknown:
            std::fprintf(stderr, "vantrel-services: no such message\n");
            return 6;
        case PickupResult::Failed:
            return 1;
    }
    std::error_code ec;
    // The error is not tested here: a folder that could not be made shows up when the first
    // attachment is opened.
    fs::create_directories(out, ec);
    for (const auto& [name, bytes] : picked.files) {
        const fs::path path = out / name;
        // The "x" mode fails on an existing file, so nothing is overwritten; two attachments of
        // the same name also end the command with 1.
        std::FILE* file = std::fopen(path.c_str(), "wbx");
        const bool ok =
            file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file != nullptr)
            std::fclose(file);
        if (!ok) {
            std::fprintf(stderr, "vantrel-services: %s cannot be written\n", path.c_str());
            return 1;
        }
    }
    // The body comes last, so stdout stays empty when an attachment could not be written. Writing
    // by size lets zero bytes through.
    std::fwrite(picked.body.data(), 1, picked.body.size(), stdout);
    return 0;
}

}  // namespace

int RunHandoffCommand(CHandoffService& handoff, const std::vector<std::string>& args) {
    if (!handoff.IsReady()) {
        std::fprintf(stderr,
                     "vantrel-services: the state holds no SafeHandoff mailbox; run "
                     "provision\n");
        return 1;
    }
    // The arguments start at the command word, so "ingest" without a file has size 1 and falls
    // through to the usage code.
    if (args.size() == 2 && args[0] == "ingest") {
        return Ingest(handoff, args[1]);
    }
    if (args.size() == 1 && args[0] == "list") {
        return List(handoff);
    }
    if (args.size() == 5 && args[0] == "fetch" && args[3] == "--out") {
        return Fetch(handoff, args[1], args[2], args[4]);
    }
    return kHandoffUsage;
}

}  // namespace vantrel::services
