// Replays through each fuzz target the inputs that once made it fail (kept
// in tests/fuzz/inputs/<target>/) and the seeds our writers make for it. A
// target aborts on a broken promise, and the sanitizer builds stop on any
// fault, so a passing run means every kept input is handled cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fuzz/FuzzFixture.h"
#include "fuzz/FuzzTargets.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

using fuzz::FuzzTarget;

std::vector<std::string> TargetNames() {
    std::vector<std::string> names;
    for (const FuzzTarget& target : fuzz::AllTargets()) {
        names.push_back(target.name);
    }
    return names;
}

class FuzzReplay : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        ASSERT_TRUE(fuzz::PrepareFixture(test::TestRoot()));
        target = fuzz::FindTarget(GetParam());
        ASSERT_NE(target, nullptr);
    }
    const FuzzTarget* target = nullptr;
};

TEST_P(FuzzReplay, EveryKeptInputRunsClean) {
    const auto folder = test::SourceDir() / "tests/fuzz/inputs" / GetParam();
    std::vector<std::filesystem::path> inputs;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file()) {
            inputs.push_back(entry.path());
        }
    }
    std::sort(inputs.begin(), inputs.end());
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.filename().string());
        const auto bytes = test::ReadFileBytes(input);
        target->run(bytes);
    }
}

TEST_P(FuzzReplay, EverySeedRunsClean) {
    const auto seeds = target->seeds();
    ASSERT_FALSE(seeds.empty());
    for (const auto& seed : seeds) {
        target->run(seed);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(TargetNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
}  // namespace vantrel
