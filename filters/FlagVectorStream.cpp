/*
 * Carries a flag vector through a byte stream as a count and a byte run, leaving errors in the
 * stream's own state.
 */
#include "FlagVectorStream.h"

#include <algorithm>
#include <string_view>

ByteWriter& WriteFlagVectorToStream(ByteWriter& out, const std::vector<bool>& flags) {
    if (out.Overflowed())
        return out;
    out.U32(static_cast<uint32_t>(flags.size()));
    uint8_t* bytes = out.Claim(flags.size());
    if (bytes) {
        for (size_t i = 0; i < flags.size(); ++i)
            bytes[i] = flags[i] ? 1 : 0;
    }
    return out;
}

ByteReader& ReadFlagVectorFromStream(ByteReader& in, std::vector<bool>& flags) {
    if (in.Failed())
        return in;
    const int32_t count = in.I32();
    if (in.Failed())
        return in;
    if (count > kMaxFlagVectorCount) {
        in.Fail();
        return in;
    }
    if (count <= 0)
        return in;
    // The whole run is taken before any flag is assigned, so a short form cannot leave flags half
    // updated.
    const std::string_view bytes = in.View(static_cast<size_t>(count));
    if (in.Failed())
        return in;
    // With 5 flags and 3 stored bytes, n is 2 less than the vector's size, and flags 3 and 4 stay.
    const size_t n = std::min(flags.size(), bytes.size());
    for (size_t i = 0; i < n; ++i)
        flags[i] = bytes[i] != 0;
    return in;
}
