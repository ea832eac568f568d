#pragma once
// Names from outside texts (target-database entries, trace lines) made into
// one component of a path, so that a file built from them stays in its folder.
#include <string>

// '/', '\\', NUL and control characters become '_', and so do "." and ".."
// as a whole. An empty text stays empty.
std::string SafePathComponent(const std::string& text);
