/*
 * Keeps the process-wide signature service pointer, with no default behind it, so callers must
 * handle null.
 */
#include "app/seams/SignatureService.h"

#include "app/seams/Installed.h"

namespace vantrel {
namespace {
CInstalled<SignatureService> g_service;
}

SignatureService* GetSignatureService() {
    return g_service.Get();
}
SignatureService* SetSignatureService(SignatureService* service) {
    return g_service.Set(service);
}

}  // namespace vantrel
