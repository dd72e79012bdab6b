#pragma once
// libcurl, opened on the first request that needs it. Only the service and the tutor speak HTTP;
// loaded with the program, libcurl and the TLS, SSH and LDAP libraries it brings cost every
// start about 20 ms and 7 MB before the first screen.

#include <curl/curl.h>

#include <string>

namespace brindel {

struct CurlLibrary {
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

// The library, opened and initialised once for the process (thread-safe); null, with the reason
// in `error`, when it cannot be opened.
const CurlLibrary* curl_library(std::string& error);

}  // namespace brindel
