// The dump-trailer reader on hostile dumps: the input is the whole dump file.
// The first byte picks the form: 0 the input as it is; 1 the input as the
// body of an information-text section behind a valid "EXTS"/"DMPV" frame;
// 2 the input as an information-text list behind a "BASC" trailer. Nothing
// may crash, hang or allocate from an unchecked length, and the file must
// stay as it was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "DumpTrailer.h"
#include "LoggingDB.h"
#include "LumbrixTran.h"

namespace {

const std::string& ScratchPath() {
    static const std::string path = [] {
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(dir) + "/fuzz_dump_trailer_" + std::to_string(getpid()) + ".dmp";
    }();
    return path;
}

std::vector<uint8_t> Frame(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes;
    if (size == 0)
        return bytes;
    ByteWriter w(&bytes);
    const uint8_t form = data[0] % 3;
    ++data;
    --size;
    if (form == 0) {
        w.Bytes(data, size);
    } else if (form == 1) {
        w.Bytes("dump");
        w.Bytes("EXTS");
        w.U32(1);
        w.U32(2);
        w.U32(static_cast<uint32_t>(size));
        w.Bytes(data, size);
        w.Bytes("DMPV");
        w.U32(1);
        w.U64(4);
    } else {
        w.Bytes("dump");
        w.Bytes(data, size);
        w.Bytes("BASC");
        w.U64(4);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static LumbrixTran* engine = new LumbrixTran;
    const std::vector<uint8_t> bytes = Frame(data, size);
    FILE* f = std::fopen(ScratchPath().c_str(), "wb");
    if (!f)
        return 0;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    {
        LoggingDB hub;
        DumpTrailer trailer(*engine, hub);
        trailer.showMessage = [](const std::string&) {};
        trailer.Read(ScratchPath());
        InfoText r;
        for (int64_t i = 0; i < hub.GetInfoDB().GetCount(); ++i)
            if (!hub.GetInfoDB().GetRecord(i, r) || r.text.size() > kMaxRestoredInfoText + 200)
                std::abort();
    }
    f = std::fopen(ScratchPath().c_str(), "rb");
    std::vector<uint8_t> after(bytes.size() + 1);
    const size_t got = f ? std::fread(after.data(), 1, after.size(), f) : 0;
    if (f)
        std::fclose(f);
    after.resize(got);
    if (after != bytes)
        std::abort();
    return 0;
}
