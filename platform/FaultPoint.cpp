/*
 * Keeps the step hook in one process-wide atomic pointer, so it can be swapped while another
 * thread is reading it.
 */
#include "platform/FaultPoint.h"

#include <atomic>

namespace vantrel::platform {
namespace {

std::atomic<FileSystemStepHook> g_hook{nullptr};

}  // namespace

FileSystemStepHook SetFileSystemStepHook(FileSystemStepHook hook) {
    return g_hook.exchange(hook);
}

void FileSystemStep() {
    if (FileSystemStepHook hook = g_hook.load(std::memory_order_relaxed)) {
        hook();
    }
}

}  // namespace vantrel::platform
