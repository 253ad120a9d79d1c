/*
 * Holds the program's view hub, not owned and null until set.
 */
#include "app/model/ViewHub.h"

namespace vantrel {
namespace {
ViewHub* g_hub = nullptr;
}

ViewHub* GetViewHub() { return g_hub; }

ViewHub* SetViewHub(ViewHub* hub) {
    ViewHub* previous = g_hub;
    g_hub = hub;
    return previous;
}

}  // namespace vantrel
