#pragma once
// The peer buffer of the downlink single-GPD packet message: an 8-byte head,
// then entries of one form: a 16-bit length of the entry's data, a type byte,
// one more byte, then the data. The first entry (type 0, at byte 8) is the
// GPD itself; after it come pairs of a buffer descriptor (type 1) and its
// data buffer (type 2). A negative length, a length beyond the bytes left, 4
// bytes or fewer left, or an entry out of turn ends the walk; everything is
// read inside the buffer only.
#include <cstddef>
#include <cstdint>

#include "ByteStream.h"

struct GpdSpan {
    const uint8_t* data = nullptr;
    size_t length = 0;
};

// Finds the GPD (into gpd) and calls visit(descriptor, data) for every
// complete pair in order until visit returns false. False when the buffer
// holds no GPD.
template <class Visit> bool WalkGpdList(const uint8_t* peer, size_t length, GpdSpan* gpd, Visit visit) {
    constexpr size_t kHead = 8;
    constexpr size_t kEntryHead = 4;
    if (!peer || length <= kHead + kEntryHead)
        return false;
    const size_t gpdLength = LoadLe16(peer + kHead);
    if (gpdLength + kHead > length || peer[kHead + 2] != 0 || kHead + kEntryHead + gpdLength > length)
        return false;
    if (gpd)
        *gpd = {peer + kHead + kEntryHead, gpdLength};
    size_t at = kHead + kEntryHead + gpdLength;
    GpdSpan descriptor;
    bool expectDescriptor = true;
    while (length - at > kEntryHead) {
        const int entryLength = static_cast<int16_t>(LoadLe16(peer + at));
        const uint8_t type = peer[at + 2];
        if (entryLength < 0 || static_cast<size_t>(entryLength) > length - at - kEntryHead)
            break;
        if (type != (expectDescriptor ? 1 : 2))
            break;
        const GpdSpan body{peer + at + kEntryHead, static_cast<size_t>(entryLength)};
        if (expectDescriptor)
            descriptor = body;
        else if (!visit(descriptor, body))
            break;
        expectDescriptor = !expectDescriptor;
        at += kEntryHead + body.length;
    }
    return true;
}
