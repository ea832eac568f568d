#pragma once
// Where Traceloom finds the symbol library libsymvault.so: only by absolute
// path, beside the running executable (never through the loader's search).
#include <string>

inline constexpr const char* kSymvaultFileName = "libsymvault.so";

// The library's path: the folder set below, else the executable's folder.
std::string SymvaultPath();
// Another folder for the library ("" restores the executable's folder).
void SetSymvaultFolder(const std::string& folder);
