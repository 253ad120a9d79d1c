// The main of every library test program. Each test runs with XDG_CONFIG_HOME,
// XDG_DATA_HOME, HOME and TMPDIR pointing into a fresh folder of its own, so
// registry hives, profile folders and temporary files never meet another
// test's or the user's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TestEnvironment.h"

namespace {

class IsolateEachTest : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { vantrel::test::EnterFreshEnvironment(); }
    void OnTestEnd(const testing::TestInfo&) override { vantrel::test::LeaveEnvironment(); }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new IsolateEachTest);
    return RUN_ALL_TESTS();
}
