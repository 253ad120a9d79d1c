// The program's last word on a fault nobody caught: an uncaught exception or
// a fatal signal writes one line to standard error and ends the process with
// exit code 1. No window is opened: the program's state is unknown by then.
// An uncaught exception first wipes the recorded temporary files (the
// decrypted copies of an open); a fatal signal cannot safely do so much.
#pragma once

namespace vantrel {

// Installs the handlers, keeping the previous ones.
void InstallTerminateHandler();
// Puts the previous handlers back.
void RestoreTerminateHandler();

}  // namespace vantrel
