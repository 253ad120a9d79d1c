// The signature manager `qelsignature`: found once per run by looking for
// its program, started detached with no command (create a signature) or with
// "/I" (import one).
#pragma once

#include <QString>

namespace vantrel {

// The program's path: the one beside the running program, in
// ../libexec/vantrel/ of an installed layout or in the build tree's
// tools/qelsignature/, else the first on the search path; empty when there
// is none. Looked up once per run.
QString SignatureManagerPath();
// The look-up itself, for a program in `programFolder`.
QString FindSignatureManager(const QString& programFolder);
bool IsSignatureManagerInstalled();

// Starts it without waiting; false when it is missing or does not start.
bool StartSignatureManager(bool import);

// Test seam: the path the look-up answers from now on (empty: not
// installed), or, with `reset`, a fresh look-up next time. Returns the
// number of look-ups made so far.
int SetSignatureManagerPathForTesting(const QString& path, bool reset = false);

}  // namespace vantrel
