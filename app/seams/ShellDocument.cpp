/*
 * Holds the process-wide document pointer without owning it; installing returns the previous one
 * so a caller can restore it.
 */
#include "app/seams/ShellDocument.h"

namespace vantrel {

namespace {
ShellDocument* g_document = nullptr;
}  // namespace

ShellDocument* GetShellDocument() {
    return g_document;
}

ShellDocument* SetShellDocument(ShellDocument* document) {
    ShellDocument* previous = g_document;
    g_document = document;
    return previous;
}

}  // namespace vantrel
