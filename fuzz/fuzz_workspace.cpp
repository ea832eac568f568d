// The workspace reader on arbitrary bytes. The first byte picks the head:
// 0 to 36 the magic and version 100 to 136, 37 to 39 the magic and a file
// without version (logging mode 0 to 2), anything else no head at all; the
// rest of the input follows. A read either succeeds or leaves the settings
// as they were; whatever it accepts, the writer stores again, and that file
// reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "RegData.h"
#include "WorkspaceFile.h"

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

std::vector<uint8_t> WithHead(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file;
    if (size == 0)
        return file;
    ByteWriter w(&file);
    const uint8_t head = data[0];
    if (head < 40) {
        w.Bytes(kWorkspaceMagic, 17);
        w.I32(head < 37 ? kWorkspaceFirstVersion + head : head - 37);
    }
    w.Bytes(data + 1, size - 1);
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file = WithHead(data, size);
    RegData settings;
    settings.fontName = "running";
    settings.comPort = 1001;
    const RegData before = settings;
    if (LoadWorkspaceBytes(file.data(), file.size(), settings, {640, 480}) != WorkspaceStatus::Ok) {
        Check(settings == before);
        return 0;
    }
    std::vector<uint8_t> first;
    ByteWriter w1(&first);
    Check(WriteWorkspace(w1, settings));

    ByteReader in(first);
    RegData again;
    Check(ReadWorkspace(in, again, settings) == WorkspaceStatus::Ok);
    std::vector<uint8_t> second;
    ByteWriter w2(&second);
    Check(WriteWorkspace(w2, again));
    Check(first == second);
    return 0;
}
