// libcurl, bound at run time: one dlopen of "libcurl.so.4" that resolves
// every function the HTTP client uses. When the library or any of them is
// missing the HTTP client uses the socket client instead. The binding lives
// for the whole process; the library, once loaded, is never closed.
#pragma once

#include <curl/curl.h>

namespace vantrel {

struct CurlApi {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    void (*easy_reset)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    CURLM* (*multi_init)();
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned, int, int*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    CURLMcode (*multi_cleanup)(CURLM*);
};

inline constexpr const char* kCurlLibraryName = "libcurl.so.4";

// The process-wide binding (made once, thread-safe), or null.
const CurlApi* LoadCurl();

// Binds the named library afresh (for the tests of a missing library or
// function); null when it or a function is missing. Never cached.
const CurlApi* LoadCurlLibrary(const char* soname);

}  // namespace vantrel
