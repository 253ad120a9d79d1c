/*
 * Opens a libcurl shared object and fills a table of function pointers from it, all or nothing.
 * LoadCurlLibrary looks each name up through Bind, initialises curl and gives the table away
 * unowned; LoadCurl runs it once and hands later callers the same pointer.
 */
#include "security/transport/CurlBinding.h"

#include <dlfcn.h>

#include <memory>
#include <mutex>

namespace vantrel {
namespace {

// F is deduced from the table field, so the cast takes the signature declared there.
template <typename F>
bool Bind(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(::dlsym(library, name));
    return out != nullptr;
}

}  // namespace

const CurlApi* LoadCurlLibrary(const char* soname) {
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    auto api = std::make_unique<CurlApi>();
    bool ok = Bind(library, "curl_global_init", api->global_init) &&
              Bind(library, "curl_easy_init", api->easy_init) &&
              Bind(library, "curl_easy_cleanup", api->easy_cleanup) &&
              Bind(library, "curl_easy_reset", api->easy_reset) &&
              Bind(library, "curl_easy_setopt", api->easy_setopt) &&
              Bind(library, "curl_easy_getinfo", api->easy_getinfo) &&
              Bind(library, "curl_slist_append", api->slist_append) &&
              Bind(library, "curl_slist_free_all", api->slist_free_all) &&
              Bind(library, "curl_multi_init", api->multi_init) &&
              Bind(library, "curl_multi_add_handle", api->multi_add_handle) &&
              Bind(library, "curl_multi_remove_handle", api->multi_remove_handle) &&
              Bind(library, "curl_multi_perform", api->multi_perform) &&
              Bind(library, "curl_multi_poll", api->multi_poll) &&
              Bind(library, "curl_multi_info_read", api->multi_info_read) &&
              Bind(library, "curl_multi_cleanup", api->multi_cleanup);
    // The && chain stops at the first missing name, so global_init is called only through a
    // complete table.
    if (!ok || api->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        ::dlclose(library);
        return nullptr;
    }
    // The library stays loaded for the rest of the process.
    return api.release();
}

const CurlApi* LoadCurl() {
    // The static is initialised once even under concurrent first calls; a null result is kept too,
    // so a failed load is not retried.
    static const CurlApi* api = LoadCurlLibrary(kCurlLibraryName);
    return api;
}

}  // namespace vantrel
