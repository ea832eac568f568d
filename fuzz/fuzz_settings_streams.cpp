// The settings' stored forms on arbitrary bytes: strings, integer vectors
// and named string lists of both layouts, read until the reader fails.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "SettingsStreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    const int32_t version = size > 0 && (data[0] & 1) ? 127 : 126;
    for (int round = 0; round < 64 && in.Ok() && !in.AtEnd(); ++round) {
        const size_t before = in.Position();
        std::string s;
        std::vector<int32_t> v;
        NamedStringList list;
        switch (in.U8() % 3) {
        case 0:
            ReadCStringFromStream(in, s);
            if (s.size() > 1023)
                std::abort();
            break;
        case 1:
            ReadIntVector(in, v);
            if (v.size() > 1024)
                std::abort();
            break;
        default:
            ReadNamedStringList(in, list, version);
            if (list.listA.size() != list.listB.size() || list.listA.size() > 1024)
                std::abort();
            break;
        }
        if (in.Ok() && in.Position() <= before)
            std::abort();
    }
    return 0;
}
