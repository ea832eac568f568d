// The PS views' readers of record buffers on arbitrary bytes: the walk of
// the single-GPD message's peer buffer (header, descriptors, data) with its
// data search and the list's GPD suffix, the type text of a GPS record and
// the file name of a file block. Each buffer is an allocation of its exact
// length, so any read beyond it is caught; every span the walk keeps must
// lie inside the buffer and the data spans must add up to its data length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "DecodedRecords.h"
#include "PsGpdBuffers.h"
#include "PsRowFormat.h"
#include "PsSyntheticSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t n = data[0];
    ++data;
    --size;
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);

    PsGpdBuffers gpd;
    if (ParsePsGpdBuffers(bytes.get(), size, gpd)) {
        size_t total = 0;
        for (const PsGpdSpan& span : gpd.data) {
            if (span.bytes < bytes.get() || span.bytes + span.length > bytes.get() + size)
                std::abort();
            total += span.length;
        }
        for (const PsGpdSpan& span : gpd.descriptors) {
            if (span.bytes < bytes.get() || span.bytes + span.length > bytes.get() + size)
                std::abort();
        }
        if (total != gpd.dataLength)
            std::abort();
        MatchPsGpdData(gpd, n, "0x450000541A2B");
        uint8_t byte = 0;
        if (gpd.DataByte(n, byte) != (n < gpd.dataLength))
            std::abort();
    }

    // The same bytes as the buffers of records (at most 65,535 bytes each).
    const uint16_t length = static_cast<uint16_t>(size > 65535 ? 65535 : size);
    PS_Trc_Prim r;
    r.kind = kPsPrimitive;
    r.msgId = 900;
    r.SetPeerMsg(bytes.get(), length);
    r.SetLocalParam(bytes.get(), length);
    PsSyntheticSource source(0);
    PsRowFormatter formatter(source);
    formatter.GetGpdSuffix(r, 900);
    r.kind = kPsStoredKind10;
    if (PsTypeText(r).size() > 7)
        std::abort();
    PsUtf16Name(r.localParam.get(), r.localLen, n);
    r.kind = kPsFileTransfer;
    PsFormatOptions options;
    formatter.CellText(r, 0, options, kPsColMessage);
    r.kind = kPsScreenImage;
    formatter.CellText(r, 0, options, kPsColMessage);
    r.kind = kPsRawData;
    formatter.CellText(r, 0, options, kPsColMessage);
    return 0;
}
