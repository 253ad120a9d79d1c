// Writes the seed corpus of every target, made by our own writers:
//   fuzz_seeds FOLDER      FOLDER/<target>/seed-NN for each target
//   fuzz_seeds --list      the names of the targets, one a line
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz/FuzzFixture.h"
#include "fuzz/FuzzTargets.h"

// Exit status: 2 for wrong usage, 1 when the fixture, a target's seeds or a write failed,
// otherwise 0.
int main(int argc, char** argv) {
    using namespace vantrel::fuzz;
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER | --list\n");
        return 2;
    }
    // Answered before the fixture is made, so listing creates no folders.
    if (std::string(argv[1]) == "--list") {
        for (const FuzzTarget& target : AllTargets()) {
            std::printf("%s\n", target.name);
        }
        return 0;
    }
    // Copied into root before PrepareFixture points TMPDIR inside the fixture; a relative value is
    // passed over for /tmp.
    const char* base = std::getenv("TMPDIR");
    std::string root = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") +
                       "/vantrel-fuzz-seeds-XXXXXX";
    // mkdtemp fills in the X's within root itself, so PrepareFixture receives the real folder
    // name.
    if (mkdtemp(root.data()) == nullptr || !PrepareFixture(root)) {
        std::fprintf(stderr, "cannot prepare the fuzz fixture\n");
        return 1;
    }
    int status = 0;
    for (const FuzzTarget& target : AllTargets()) {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / target.name;
        // Not tested here: a folder that could not be made shows up as a failed write below.
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        const auto seeds = target.seeds();
        if (seeds.empty()) {
            std::fprintf(stderr, "%s: no seeds\n", target.name);
            // Marks the run as failed but goes on, so the other targets still get their seeds.
            status = 1;
        }
        for (size_t i = 0; i < seeds.size(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "seed-%02zu", i);
            if (!WriteWholeFile((folder / name).string(), seeds[i])) {
                status = 1;
            }
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return status;
}
