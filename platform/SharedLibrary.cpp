/*
 * Wraps the dynamic loader's open, lookup and close calls, answering empty paths and null
 * arguments before the loader sees them.
 */
#include "SharedLibrary.h"

#include <dlfcn.h>

SharedLibraryHandle LoadSharedLibrary(const std::string& path, std::string* error) {
    if (path.empty()) {
        if (error)
            *error = "empty path";
        return nullptr;
    }
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && error) {
        // dlerror forgets the message once it is read, so it is called just once.
        const char* reason = ::dlerror();
        *error = reason ? reason : "cannot load";
    }
    return handle;
}

void* SharedLibrarySymbol(SharedLibraryHandle library, const char* name) {
    if (!library || !name)
        return nullptr;
    return ::dlsym(library, name);
}

void FreeSharedLibrary(SharedLibraryHandle library) {
    if (library)
        ::dlclose(library);
}
