#pragma once
// A shared library opened when the program first needs it rather than at start, and its
// functions looked up by name (POSIX).

#include <dlfcn.h>

#include <string>

namespace brindel {

// Opens the library by the name the system loader knows it by; null, with why in `error`
// ("<what> could not be loaded: …"), when it cannot be.
inline void* open_library(const char* soname, const char* what, std::string& error) {
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        error = std::string(what) + " could not be loaded: " + (why ? why : soname);
    }
    return handle;
}

// Sets `out` to the library's function of that name; false when it has none.
template <typename F>
bool bind_function(void* handle, const char* name, F& out) {
    out = reinterpret_cast<F>(::dlsym(handle, name));
    return out != nullptr;
}

}  // namespace brindel
