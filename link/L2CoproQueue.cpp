/*
 * Cuts a byte stream into records framed by sync words and hands the good ones to a callback, with
 * marker units for broken records and for words found outside a record. Feed appends to a fixed
 * buffer and runs a state machine over whole words: 4 and 5 look for a sync, 0 expects the header,
 * 1 to 3 take payload and checksum. Offsets such as unitStart_ and garbageStart_ index that
 * buffer, so they hold only until Feed moves the unfinished rest to its front.
 */
#include "L2CoproQueue.h"

#include <cstring>

#include "ByteStream.h"

L2CoproQueue::L2CoproQueue(uint32_t queueId, void* owner, L2CoproUnitCallback unit)
    : queueId_(queueId), buffer_(new uint8_t[kCapacity]), owner_(owner), unit_(unit) {}

void L2CoproQueue::Emit(int from, int to) {
    if (unit_ && to > from)
        unit_(owner_, queueId_, buffer_.get() + from, to - from);
}

void L2CoproQueue::EmitMarker(uint8_t code, uint32_t word) {
    // The unit lives on the stack, so the callback must use or copy the bytes before it returns.
    uint8_t unit[8] = {0x5A, 0xA5, 0x00, code};
    StoreLe32(unit + 4, word);
    if (unit_)
        unit_(owner_, queueId_, unit, 8);
}

// Garbage words counted since the last record go out as one E6 unit.
void L2CoproQueue::EmitGarbage(int end) {
    if (garbageWords_ == 0)
        return;
    const int bytes = end - garbageStart_;
    std::unique_ptr<uint8_t[]> unit(new uint8_t[static_cast<size_t>(8 + bytes)]);
    uint8_t head[4] = {0x5A, 0xA5, 0x00, 0xE6};
    std::memcpy(unit.get(), head, 4);
    StoreLe32(unit.get() + 4, (queueId_ << 24) | static_cast<uint32_t>(garbageWords_ * 4));
    std::memcpy(unit.get() + 8, buffer_.get() + garbageStart_, static_cast<size_t>(bytes));
    if (unit_)
        unit_(owner_, queueId_, unit.get(), 8 + bytes);
    garbageWords_ = 0;
}

void L2CoproQueue::StartUnit(int at, uint32_t sync) {
    EmitGarbage(at);
    unitStart_ = at;
    check_ = static_cast<uint8_t>(sync >> 24);
    xor_ = 0;
    state_ = 0;
}

void L2CoproQueue::Feed(const uint8_t* bytes, int length) {
    const int take = length < kCapacity - fill_ ? length : kCapacity - fill_;
    if (take > 0) {
        std::memcpy(buffer_.get() + fill_, bytes, static_cast<size_t>(take));
        fill_ += take;
    }
    const uint32_t q = queueId_ << 24;
    for (; scan_ + 4 <= fill_; scan_ += 4) {
        const int at = scan_;
        const uint32_t w = LoadLe32(buffer_.get() + at);
        switch (state_) {
        case 4:
        case 5:
            if (IsSync(w)) {
                StartUnit(at, w);
            } else {
                if (garbageWords_ == 0)
                    garbageStart_ = at;
                ++garbageWords_;
            }
            break;
        case 0: {
            if (check_ == 0) { // a two-word record
                Emit(unitStart_, at + 4);
                state_ = 5;
                break;
            }
            const uint8_t b0 = static_cast<uint8_t>(w), b1 = static_cast<uint8_t>(w >> 8),
                          b2 = static_cast<uint8_t>(w >> 16), b3 = static_cast<uint8_t>(w >> 24);
            if (b2 != 0)
                EmitMarker(0xE9, (static_cast<uint32_t>(check_) << 24) | (static_cast<uint32_t>(b2) << 16));
            // The length is rounded up to whole words, so 6 becomes 8. With check_ 0x12 and b2
            // zero, that length needs b3 to be 0x12 ^ 0 ^ 0 ^ 0xF9 = 0xEB.
            remaining_ = ((w & 0xFFFF) + 3) & ~3u;
            if (b3 == static_cast<uint8_t>(check_ ^ b2 ^ b1 ^ static_cast<uint8_t>(~b0))) {
                state_ = 1;
            } else {
                EmitMarker(0xE7, q);
                state_ = 5;
            }
            break;
        }
        case 1:
        case 3:
            // In state 3 with nothing remaining, the next word is the checksum whatever it looks
            // like. Straight after the header a sync or filler still keeps its own meaning.
            if (remaining_ == 0 && (state_ == 3 || (!IsSync(w) && w != kFillerWord))) {
                // The checksum word.
                if (w == xor_)
                    Emit(unitStart_, at + 4);
                else
                    EmitMarker(0xE8, q);
                state_ = 4;
            } else if (IsSync(w)) {
                EmitMarker(state_ == 1 ? 0xE4 : 0xE5, q);
                StartUnit(at, w);
            } else if (w == kFillerWord) {
                xor_ ^= w;
                state_ = 2;
            } else {
                remaining_ -= 4;
                xor_ ^= w;
                state_ = 3;
            }
            break;
        // The word after a filler is payload even if it looks like a sync. The filler itself went
        // into xor_ but took nothing from remaining_.
        case 2:
            if (remaining_ >= 4)
                remaining_ -= 4;
            xor_ ^= w;
            state_ = 3;
            break;
        default:
            state_ = 5;
            break;
        }
    }
    // This must precede the move below, because garbageStart_ is not shifted with the buffer.
    // Garbage that spans two Feed calls therefore goes out as two units.
    EmitGarbage(scan_);
    // Drop what lies before the unit being built; a unit that fills the whole
    // queue can never complete and is dropped as well.
    int keep = (state_ == 4 || state_ == 5) ? scan_ : unitStart_;
    if (keep == 0 && fill_ == kCapacity) {
        keep = scan_;
        state_ = 5;
    }
    if (keep > 0) {
        std::memmove(buffer_.get(), buffer_.get() + keep, static_cast<size_t>(fill_ - keep));
        fill_ -= keep;
        scan_ -= keep;
        unitStart_ = unitStart_ >= keep ? unitStart_ - keep : 0;
    }
}
