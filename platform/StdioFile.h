#pragma once
// A stdio stream that closes itself.
#include <cstdio>
#include <memory>

struct StdioFileCloser {
    void operator()(FILE* f) const {
        if (f)
            std::fclose(f);
    }
};
using StdioFile = std::unique_ptr<FILE, StdioFileCloser>;
