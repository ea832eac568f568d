/*
 * Guards the table readers against absurd counts and the writers against counts too large for the
 * stream's signed 32-bit field.
 */
#include "StreamCounts.h"

#include <cstdint>
#include <limits>

#include "ByteStream.h"

bool ReadStreamCount(ByteReader& in, size_t minEntryBytes, size_t& count) {
    count = 0;
    const int32_t n = in.I32();
    if (!in.Ok())
        return false;
    if (n <= 0)
        return true;
    // The product is formed in 64 bits so it cannot wrap for small entry sizes: 100 entries of 30
    // bytes need 3000.
    if (static_cast<uint64_t>(n) * minEntryBytes > in.Remaining()) {
        in.Fail();
        return false;
    }
    count = static_cast<size_t>(n);
    return true;
}

bool WriteStreamCount(ByteWriter& out, size_t count) {
    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    out.I32(static_cast<int32_t>(count));
    return true;
}
