/*
 * Keeps the process-wide view hub pointer, null until a hub is installed.
 */
#include "app/seams/ViewHub.h"

#include "app/seams/Installed.h"

namespace vantrel {
namespace {
CInstalled<ViewHub> g_hub;
}

ViewHub* GetViewHub() {
    return g_hub.Get();
}
ViewHub* SetViewHub(ViewHub* hub) {
    return g_hub.Set(hub);
}

}  // namespace vantrel
