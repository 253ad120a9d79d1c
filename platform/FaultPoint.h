// A test seam for crash safety. The writers whose files must survive a crash
// at any moment (the receipt databases, the crash-safe file replacement)
// call FileSystemStep after each of their file-system calls. Without a hook
// it does nothing; a test sets one that ends the process at the n-th step,
// as a crash would, and then checks what the files say.
#pragma once

namespace vantrel::platform {

using FileSystemStepHook = void (*)();

// Sets the hook (null: none); returns the previous one.
FileSystemStepHook SetFileSystemStepHook(FileSystemStepHook hook);

// Called after a file-system call of a crash-safe writer.
void FileSystemStep();

}  // namespace vantrel::platform
