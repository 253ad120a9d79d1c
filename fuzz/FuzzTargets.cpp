/*
 * Collects the targets of all groups into one table, built on first use, and finds a target in it
 * by name. A new group has to be added to that table to be found.
 */
#include "fuzz/FuzzTargets.h"

#include <cstdio>
#include <cstdlib>

namespace vantrel::fuzz {

const std::vector<FuzzTarget>& AllTargets() {
    static const std::vector<FuzzTarget> targets = [] {
        std::vector<FuzzTarget> all;
        AddEnvelopeTargets(all);
        AddCodecTargets(all);
        AddSignatureTargets(all);
        AddKeyStoreTargets(all);
        AddMessageTargets(all);
        AddExchangeTargets(all);
        AddTransportTargets(all);
        AddAppTargets(all);
        AddServicesTargets(all);
        AddRtfTargets(all);
        AddMarkupTargets(all);
        return all;
    }();
    return targets;
}

const FuzzTarget* FindTarget(std::string_view name) {
    for (const FuzzTarget& target : AllTargets()) {
        if (name == target.name) {
            // Points into a static vector that is const once built, so it stays valid.
            return &target;
        }
    }
    return nullptr;
}

void Broken(const char* what) {
    std::fprintf(stderr, "fuzz target: %s\n", what);
    // abort raises SIGABRT, which libFuzzer reports as a crash.
    std::abort();
}

}  // namespace vantrel::fuzz
