// Helper process for the temporary-file tests: a run that puts a secret in
// its temporary folder, says where (by writing the path into the file named
// by its argument) and then waits to be killed, so that it never runs its
// exit sweep.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "foundation/files/TempFiles.h"
#include "platform/FileIo.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    std::string folder;
    std::string path;
    vantrel::platform::UniqueFd file;
    if (vantrel::CreateTempFile(folder, path, file, "txt") != 0) {
        return 1;
    }
    static const char kSecret[] = "decrypted attachment";
    if (!vantrel::platform::WriteExact(file.get(), kSecret, sizeof kSecret - 1) || !file.reset()) {
        return 1;
    }
    const std::string report = argv[1];
    const std::string partial = report + ".part";
    std::FILE* out = std::fopen(partial.c_str(), "w");
    if (!out || std::fputs(path.c_str(), out) < 0 || std::fclose(out) != 0 ||
        std::rename(partial.c_str(), report.c_str()) != 0) {
        return 1;
    }
    for (;;) {
        pause();
    }
}
