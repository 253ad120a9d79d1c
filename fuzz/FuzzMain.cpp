// The libFuzzer entry of one target, chosen when the program is built
// (VANTREL_FUZZ_TARGET_NAME). Each process makes its own fixture in a fresh
// folder under TMPDIR and removes it at exit.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz/FuzzFixture.h"
#include "fuzz/FuzzTargets.h"

namespace {

const vantrel::fuzz::FuzzTarget* g_target = nullptr;
std::string g_root;

void RemoveRoot() {
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/vantrel-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    g_root = pattern;
    std::atexit(RemoveRoot);
    g_target = vantrel::fuzz::FindTarget(VANTREL_FUZZ_TARGET_NAME);
    if (g_target == nullptr || !vantrel::fuzz::PrepareFixture(g_root)) {
        std::fprintf(stderr, "cannot prepare the fuzz target %s\n", VANTREL_FUZZ_TARGET_NAME);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_target->run({data, size});
    return 0;
}
