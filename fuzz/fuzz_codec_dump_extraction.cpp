// The extraction of the database and the codec library from a dump's
// extension block (RuzIruLibrary::CheckDumpFileVersion) on hostile dumps. The
// first byte picks the form: 0 the input as the whole dump; 1 the input
// behind a valid "DMPV" trailer that points at its start. Nothing may crash,
// hang or copy more than the file holds, and the extracted files are never
// larger than the dump.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "RuzIruLibrary.h"

namespace {

struct NoHost : RuzIruHost {
    bool HasDocument() const override { return false; }
    std::string DocumentPath() const override { return {}; }
    std::string LogFilePath() const override { return {}; }
    bool ReadLogLibrary(std::vector<uint8_t>&) const override { return false; }
    const TargetTypeDB* Database() const override { return nullptr; }
    bool AllowCarriedLibrary(const std::string&) override { return false; }
    void ShowMessage(const std::string&) override {}
    void ReleaseDetailDecoders() override {}
    void RebindDetailDecoders() override {}
};

const std::string& ScratchPath() {
    static const std::string path = [] {
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(dir) + "/fuzz_codec_dump_" + std::to_string(getpid()) + ".dmp";
    }();
    return path;
}

int64_t SizeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::vector<uint8_t> bytes;
    ByteWriter w(&bytes);
    const bool framed = data[0] % 2 == 1;
    w.Bytes(data + 1, size - 1);
    if (framed) {
        w.Bytes(reinterpret_cast<const uint8_t*>("DMPV"), 4);
        w.U32(1);
        w.U64(0);
    }
    FILE* f = std::fopen(ScratchPath().c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    NoHost host;
    RuzIruLibrary library(host);
    std::string database, codec;
    library.CheckDumpFileVersion(ScratchPath(), database);
    library.GetDumpTempPaths(database, codec);
    if (SizeOf(database) + SizeOf(codec) > static_cast<int64_t>(bytes.size()))
        __builtin_trap();
    library.Shutdown();
    std::remove(ScratchPath().c_str());
    return 0;
}
