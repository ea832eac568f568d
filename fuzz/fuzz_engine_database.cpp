// Log database sections and slave database blocks from hostile bytes: the
// section reader, the slave block reader and the filter-set stream.
#include <cstddef>
#include <cstdint>

#include "ByteStream.h"
#include "DatabaseStream.h"
#include "LumbrixTran.h"
#include "TraceFilterSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static LumbrixTran* engine = new LumbrixTran;
    {
        ByteReader in(data, size);
        ReadDatabaseSection(in, *engine);
    }
    {
        ScopedDatabaseBlockVersion scoped(5, 0);
        ByteReader in(data, size);
        engine->LoadDatabaseBlock(in);
    }
    for (int32_t v : {2, 3, 5}) {
        TraceFilterSet set;
        ByteReader in(data, size);
        ReadTraceFilterSet(in, set, v, 1);
        ByteReader flags(data, size);
        ReadTraceFilterFlags(set, flags);
    }
    return 0;
}
