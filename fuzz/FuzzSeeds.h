#pragma once
// The seed corpus of a fuzz target, made by the program's own writers: a
// target that defines its seeds calls WriteSeedsIfAsked from
// LLVMFuzzerInitialize. With LUMBRIX_FUZZ_WRITE_SEEDS naming a folder the
// target writes its seeds there and ends; otherwise nothing happens.
//
//   LUMBRIX_FUZZ_WRITE_SEEDS=fuzz/corpus/<target> fuzz-build/bin/<target>
//
// Also Check, and a scratch file per process for readers that take a path.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace fuzz_seeds {

// A property of the reader that must hold: the run stops here otherwise.
inline void Check(bool ok) {
    if (!ok)
        std::abort();
}

using Writer = std::function<void(const std::string& name, const std::string& bytes)>;

inline void WriteSeedsIfAsked(const std::function<void(const Writer&)>& seeds) {
    const char* folder = std::getenv("LUMBRIX_FUZZ_WRITE_SEEDS");
    if (!folder || !*folder)
        return;
    ::mkdir(folder, 0755);
    int written = 0;
    seeds([&](const std::string& name, const std::string& bytes) {
        const std::string path = std::string(folder) + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            std::exit(1);
        }
        ++written;
    });
    std::fprintf(stderr, "%d seeds written to %s\n", written, folder);
    std::exit(0);
}

// A private folder of this process in /dev/shm (else /tmp), made once.
inline const std::string& ScratchFolder() {
    static const std::string folder = [] {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/lumbrix_fuzz_XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }();
    return folder;
}

// Writes bytes to a file of the scratch folder; its path.
inline std::string ScratchFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = ScratchFolder() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

inline std::string ScratchFile(const std::string& name, const std::string& text) {
    return ScratchFile(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

} // namespace fuzz_seeds
