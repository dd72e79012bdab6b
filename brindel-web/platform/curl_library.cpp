/*
 * Provides the process's single table of libcurl entry points: on Windows from the linked library,
 * elsewhere bound from the shared library at run time. A function-local static Opened loads and
 * globally initialises the library on the first curl_library call, and its destructor runs the
 * global cleanup at exit.
 */
#include "curl_library.hpp"

#ifndef _WIN32
#include "loaded_library.hpp"
#endif

namespace brindel {

namespace {

#ifdef _WIN32
// Windows links libcurl with the program.
struct Opened {
    CurlLibrary api{&curl_easy_init,     &curl_easy_setopt,  &curl_easy_perform, &curl_easy_getinfo,
                    &curl_easy_strerror, &curl_easy_cleanup, &curl_slist_append, &curl_slist_free_all};
    std::string error;
    Opened() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~Opened() { curl_global_cleanup(); }
    // On Windows no error is ever set, and get returns the table unconditionally.
    const CurlLibrary* get() const { return &api; }
};
#else
#ifndef BRINDEL_CURL_SONAME
#define BRINDEL_CURL_SONAME "libcurl.so.4"
#endif

struct Opened {
    CurlLibrary api{};
    decltype(&curl_global_cleanup) global_cleanup = nullptr;
    std::string error;

    Opened() {
        void* handle = open_library(BRINDEL_CURL_SONAME, "libcurl", error);
        if (!handle) return;
        decltype(&curl_global_init) global_init = nullptr;
        // The && chain stops at the first missing symbol, leaving the later pointers unbound.
        const bool all = bind_function(handle, "curl_global_init", global_init) &&
                         bind_function(handle, "curl_global_cleanup", global_cleanup) &&
                         bind_function(handle, "curl_easy_init", api.easy_init) &&
                         bind_function(handle, "curl_easy_setopt", api.easy_setopt) &&
                         bind_function(handle, "curl_easy_perform", api.easy_perform) &&
                         bind_function(handle, "curl_easy_getinfo", api.easy_getinfo) &&
                         bind_function(handle, "curl_easy_strerror", api.easy_strerror) &&
                         bind_function(handle, "curl_easy_cleanup", api.easy_cleanup) &&
                         bind_function(handle, "curl_slist_append", api.slist_append) &&
                         bind_function(handle, "curl_slist_free_all", api.slist_free_all);
        if (!all) {
            error = "libcurl could not be loaded: " BRINDEL_CURL_SONAME " lacks a function this program uses";
            // Cleared so that the destructor does not run a global cleanup for an initialisation
            // that never happened.
            global_cleanup = nullptr;
            return;
        }
        if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            error = "libcurl could not be initialised";
            global_cleanup = nullptr;
        }
    }
    // The library itself stays mapped until the process ends.
    ~Opened() {
        if (global_cleanup) global_cleanup();
    }
    // A recorded error makes the table unavailable, even if some pointers were bound.
    const CurlLibrary* get() const { return error.empty() ? &api : nullptr; }
};
#endif

}  // namespace

const CurlLibrary* curl_library(std::string& error) {
    // Built once, on the first call; the language makes concurrent first calls wait for it, and a
    // failure is kept, not retried.
    static const Opened opened;
    if (const CurlLibrary* api = opened.get()) return api;
    error = opened.error;
    return nullptr;
}

}  // namespace brindel
