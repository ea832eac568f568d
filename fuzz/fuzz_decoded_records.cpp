// Stored forms of the decoded records from hostile bytes: the first byte picks
// the record type and the log version, the rest is the stored form. A form
// that reads must write back to a form that reads to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ByteStream.h"
#include "DecodedRecords.h"

namespace {

constexpr LogVersion kVersions[] = {{1, 1}, {3, 2}, {3, 3}, {3, 4},  {3, 5}, {3, 6},
                                    {3, 7}, {3, 8}, {3, 9}, {3, 11}, {4, 0}};

template <class R> std::vector<uint8_t> Stored(const R& r) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    r.Write(w);
    return out;
}

template <class R> void Check(const uint8_t* data, size_t size, LogVersion v) {
    R rec;
    ByteReader r(data, size);
    if (!rec.Read(r, v))
        return;
    // Copies and the current form are stable.
    R copy(rec);
    const std::vector<uint8_t> once = Stored(copy);
    R back;
    ByteReader again(once);
    if (!back.Read(again, kCurrentStoredFormVersion) || !again.AtEnd() || Stored(back) != once)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const LogVersion v = kVersions[(data[0] >> 2) % (sizeof kVersions / sizeof kVersions[0])];
    switch (data[0] & 3) {
    case 0:
        Check<L1_Trace>(data + 1, size - 1, v);
        break;
    case 1:
        Check<SYS_Trace>(data + 1, size - 1, v);
        break;
    case 2:
        Check<PS_Trc_Prim>(data + 1, size - 1, v);
        break;
    default:
        Check<InfoText>(data + 1, size - 1, v);
        break;
    }
    return 0;
}
