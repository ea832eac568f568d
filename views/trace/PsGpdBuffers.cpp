/*
 * Splits a peer buffer into a header, descriptor spans and data spans, and compares hex text with
 * the data spans as if they were one run of bytes. ParsePsGpdBuffers has to run first, since
 * DataByte and MatchPsGpdData work on the spans and the dataLength it fills. The spans point into
 * the caller's buffer and copy nothing, so that buffer must outlive the PsGpdBuffers.
 */
#include "PsGpdBuffers.h"

#include <cctype>

namespace {

constexpr size_t kHeaderAt = 8;
constexpr size_t kEntryHead = 4;

// Low byte first. The sign is kept so that the callers can reject a negative length before it is
// cast to size_t, where it would become huge.
int16_t Int16At(const uint8_t* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

} // namespace

bool PsGpdBuffers::DataByte(size_t i, uint8_t& byte) const {
    // i shrinks by the length of each span passed, so it is relative to the current one; an empty
    // span is passed over. With spans of 3 and 5 bytes, i = 4 becomes 1 in the second.
    for (const PsGpdSpan& span : data) {
        if (i < span.length) {
            byte = span.bytes[i];
            return true;
        }
        i -= span.length;
    }
    return false;
}

bool ParsePsGpdBuffers(const uint8_t* bytes, size_t length, PsGpdBuffers& out) {
    out = PsGpdBuffers();
    if (!bytes || length < kHeaderAt + kEntryHead)
        return false;
    const int16_t h = Int16At(bytes + kHeaderAt);
    const size_t left = length - kHeaderAt;
    // The length is compared with what is left by subtraction, which cannot wrap because left is
    // known to exceed 4.
    if (h < 0 || left <= 4 || bytes[kHeaderAt + 2] != 0 || static_cast<size_t>(h) > left - kEntryHead)
        return false;
    out.header = {bytes + kHeaderAt + kEntryHead, static_cast<size_t>(h)};
    size_t at = kHeaderAt + kEntryHead + static_cast<size_t>(h);
    uint8_t expected = 1; // a descriptor, then its data
    while (at < length) {
        const size_t rest = length - at;
        if (rest <= kEntryHead)
            break;
        const int16_t d = Int16At(bytes + at);
        // A bad entry ends the walk but not the parse. Since d fits in the rest, at never passes
        // length, and it grows by at least 4 a round even when d is 0.
        if (d < 0 || static_cast<size_t>(d) > rest - kEntryHead || bytes[at + 2] != expected)
            break;
        const PsGpdSpan span{bytes + at + kEntryHead, static_cast<size_t>(d)};
        if (expected == 1) {
            out.descriptors.push_back(span);
        } else {
            out.data.push_back(span);
            out.dataLength += span.length;
        }
        expected = expected == 1 ? 2 : 1;
        at += kEntryHead + static_cast<size_t>(d);
    }
    return true;
}

std::string PsHexText(const uint8_t* bytes, size_t length) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

bool MatchPsGpdData(const PsGpdBuffers& buffers, size_t n, std::string_view value) {
    if (value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X'))
        value.remove_prefix(2);
    if (value.empty() || n >= buffers.dataLength)
        return false;
    static const char kDigits[] = "0123456789ABCDEF";
    size_t position = 0; // characters of value compared
    for (size_t i = n; i < buffers.dataLength && position < value.size(); ++i) {
        uint8_t byte = 0;
        if (!buffers.DataByte(i, byte))
            return false;
        for (char digit : {kDigits[byte >> 4], kDigits[byte & 15]}) {
            // A value with an odd number of digits ends on the high half of a byte: "0x1a2"
            // matches the bytes 1A 2F. A value longer than the remaining data fails at the final
            // return.
            if (position == value.size())
                break;
            if (std::toupper(static_cast<unsigned char>(value[position])) != digit)
                return false;
            ++position;
        }
    }
    return position == value.size();
}
