/*
 * Holds the program's signature service, not owned and null until set; the setter returns the
 * previous one.
 */
#include "app/model/SignatureService.h"

namespace vantrel {
namespace {
SignatureService* g_service = nullptr;
}

SignatureService* GetSignatureService() { return g_service; }

SignatureService* SetSignatureService(SignatureService* service) {
    SignatureService* previous = g_service;
    g_service = service;
    return previous;
}

}  // namespace vantrel
