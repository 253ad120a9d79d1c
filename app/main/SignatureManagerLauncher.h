// Starts the signature manager `qelsignature` (beside this program, else on
// the search path) without waiting: with no command it opens its window to
// make a signature, with "/I" its import window.
#pragma once

namespace vantrel {

bool LaunchSignatureManager(bool import);

}  // namespace vantrel
