// Helper process for the registry tests: writes COUNT values named PREFIX0,
// PREFIX1, ... into HKCU "shared", one transaction each. With a third
// argument (a CLOCK_REALTIME time in milliseconds) it waits until then, so
// that several writers start together.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Registry.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        return 2;
    }
    using namespace vantrel::platform;
    const std::string prefix = argv[1];
    const int count = std::atoi(argv[2]);
    if (argc == 4) {
        const long long start = std::atoll(argv[3]);
        timespec at{static_cast<time_t>(start / 1000), static_cast<long>(start % 1000) * 1000000};
        while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &at, nullptr) != 0) {
        }
    }
    for (int i = 0; i < count; ++i) {
        const uint8_t data[4] = {static_cast<uint8_t>(i), 0, 0, 0};
        if (RegSetValue(RegistryRoot::CurrentUser, "shared", prefix + std::to_string(i),
                        RegistryType::Dword, data) != RegistryStatus::Ok) {
            std::fprintf(stderr, "write %d failed\n", i);
            return 1;
        }
    }
    return 0;
}
