/*
 * Hands out four progress objects, one per wizard step. Each is a function-local static, built on
 * the first call and shared by later callers.
 */
#include "addressbook/wizards/rules/LookupProgress.h"

namespace vantrel {

CLookupProgress& AddContactLookupProgress() {
    static CLookupProgress progress;
    return progress;
}

CLookupProgress& ImportLookupProgress() {
    static CLookupProgress progress;
    return progress;
}

CLookupProgress& NotifyUpdateProgress() {
    static CLookupProgress progress;
    return progress;
}

CLookupProgress& NotifySendProgress() {
    static CLookupProgress progress;
    return progress;
}

}  // namespace vantrel
