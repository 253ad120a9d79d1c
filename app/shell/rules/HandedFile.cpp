/*
 * Streams the source block by block into a new temporary file and hands back its path only after
 * every write and the final reset of the output descriptor have succeeded.
 */
#include "app/shell/rules/HandedFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

#include "foundation/files/TempFiles.h"
#include "platform/FileIo.h"
#include "platform/UniqueFd.h"

namespace vantrel {

Result CopyHandedFile(const std::string& source, std::string& copy) {
    copy.clear();
    // Never waits on a FIFO or a device: only a regular file is read.
    platform::UniqueFd in = platform::OpenRegularFile(source, O_NOFOLLOW);
    if (!in) {
        return E_FAIL;
    }
    std::string folder, path;
    platform::UniqueFd out;
    if (CreateTempFile(folder, path, out) != 0) {
        return E_UNEXPECTED;
    }
    std::vector<uint8_t> block(kHandedFileBlock);
    bool ok = true;
    for (;;) {
        const ssize_t got = platform::ReadSome(in.get(), block.data(), block.size());
        if (got == 0) {
            break;
        }
        if (got < 0 || !platform::WriteExact(out.get(), block.data(), static_cast<size_t>(got))) {
            ok = false;
            break;
        }
    }
    // The reset stands to the left of && so that it runs even after a failed copy, and its own
    // result can still fail the copy.
    ok = out.reset() && ok;
    if (!ok) {
        WipeFile(path);
        return E_UNEXPECTED;
    }
    copy = path;
    return 0;
}

}  // namespace vantrel
