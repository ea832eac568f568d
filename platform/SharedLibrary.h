#pragma once
// Loading of plug-ins (shared objects) by path: the stand-in for the Win32
// module functions. A handle is a plain copyable value; every successful
// LoadSharedLibrary takes one reference that one FreeSharedLibrary releases,
// so two loads of one library need two releases.
#include <string>

using SharedLibraryHandle = void*;

// Loads the library at path (resolving every symbol now, kept local to it).
// Null on failure, with the loader's reason in error when given.
SharedLibraryHandle LoadSharedLibrary(const std::string& path, std::string* error = nullptr);
// The address of an exported symbol, or null (also for a null handle).
void* SharedLibrarySymbol(SharedLibraryHandle library, const char* name);
// Releases one reference; nothing for a null handle.
void FreeSharedLibrary(SharedLibraryHandle library);

// The typed form of SharedLibrarySymbol for a function pointer type.
template <class Fn> Fn SharedLibraryFunction(SharedLibraryHandle library, const char* name) {
    return reinterpret_cast<Fn>(SharedLibrarySymbol(library, name));
}
