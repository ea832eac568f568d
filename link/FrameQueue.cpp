/*
 * Takes a stream of 32-bit words apart into the frames of several interleaved queues.
 * PrimaryQueueFeeder joins record payloads into aligned words and passes them to
 * FrameQueueSet::ProcessWord, where header words select a queue or start a side record and data
 * words go to the current FrameQueue. Parse there is a byte-wise state machine that keeps its
 * state between calls and emits a frame once its last byte is in. An error in one queue empties
 * all of them, and the feeder then goes on one byte further along. Outputs are called in the
 * middle of this work with pointers to buffers that are reused afterwards.
 */
#include "FrameQueue.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ByteStream.h"
#include "RecordTime.h"

namespace {
constexpr uint32_t kHeaderTag = 0xE5CF;
constexpr uint32_t kMarkerWord = 0xE5CFFEDC;
constexpr uint32_t kKeepQueueId = 0xBBBBBBBB;

// The kinds Parse can start a frame with. A kind added here needs its own layout there, because
// state 1 treats whatever is not 0x56 to 0x59 or 0xA6 as 0x60.
bool IsFrameHeader(uint8_t b) {
    return b == 0x56 || b == 0x57 || b == 0x58 || b == 0x59 || b == 0xA6 || b == 0x60;
}

// Lowest byte first, so that a head word such as 0xB0E20456 starts with its kind byte: 56 04 E2
// B0.
void PutWord(std::vector<uint8_t>& out, uint32_t w) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(w >> (8 * i)));
}
} // namespace

// ---------------------------------------------------------------- FrameQueue

FrameQueue::FrameQueue(uint32_t id, void* owner, QueueTraceOutput trace, void* qbrContext,
                       QueueSideOutput qbr, QueueDiagnostic diagnostic)
    : id_(id), buffer_(new uint8_t[kCapacity]), owner_(owner), trace_(trace), qbrContext_(qbrContext),
      qbr_(qbr), diagnostic_(diagnostic) {}

void FrameQueue::Diagnostic(const char* format, ...) {
    if (!diagnostic_)
        return;
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    diagnostic_(0, text, 0);
}

// The checksum and length fields can stay as they are, since the next header byte and the length
// states set them anew.
int FrameQueue::Clear() {
    const int held = fill_;
    fill_ = unitStart_ = 0;
    completedEnd_ = -1;
    state_ = 0;
    return held;
}

// A negative or zero count takes nothing. What does not fit is dropped here, and the caller can
// tell from accepted being less than count.
void FrameQueue::Feed(const uint8_t* bytes, int count, int* accepted, bool* completed, bool* error) {
    *completed = false;
    *error = false;
    const int room = kCapacity - fill_;
    if (count >= room && count > 0)
        Diagnostic("Queue 0x%x: Full ( size == %d)\n", id_, kCapacity);
    const int take = count < room ? count : room;
    if (take > 0)
        std::memcpy(buffer_.get() + fill_, bytes, static_cast<size_t>(take));
    *accepted = take;
    // Parsing starts at the first new byte, as the older ones have already gone through the state
    // machine and would be counted twice.
    const int from = fill_;
    fill_ += take;
    Parse(from, completed, error);
}

// Needs completedEnd_ to be set. The output gets a pointer into buffer_, which Parse compacts
// later, so the bytes must be used or copied within the call.
void FrameQueue::EmitUnit() {
    const uint8_t* start = buffer_.get() + unitStart_;
    const int length = completedEnd_ - unitStart_;
    if (completedKind_ == 0x60) {
        if (qbr_)
            qbr_(qbrContext_, start, length);
    } else if (trace_) {
        trace_(owner_, start, length);
    }
    unitStart_ = completedEnd_;
    completedEnd_ = -1;
}

// Every byte of a frame before its sum goes through a word assembler whose
// lowest byte lane is XORed into CRC2.
void FrameQueue::WordByte(uint8_t b) {
    if (wordBytes_ == 0)
        wordLow_ = b;
    // The header bytes 56 04 E2 B0, for example, change crc2_ by 0x56 alone.
    if (++wordBytes_ == 4) {
        crc2_ ^= wordLow_;
        wordBytes_ = 0;
    }
}

// States: 0 kind byte; 1 to 5 length bytes (8 bits for 0x56 and 0x58, 24 for 0x57 and 0x59, 16 for
// 0xA6 and 0x60); 7 and 6 further header bytes; 8 the header check; 9 to 11 payload; 12 the
// four-byte sum. On entry unitStart_ is 0, because the previous call moved the unfinished frame to
// the front.
void FrameQueue::Parse(int from, bool* completed, bool* error) {
    auto complete = [&](int at) {
        completedEnd_ = at + 1;
        completedKind_ = kind_;
        *completed = true;
        state_ = 0;
    };
    // The bytes of the broken frame stay in the buffer; it is ProcessWord that clears the queues
    // when it sees the error.
    auto fail = [&] {
        *error = true;
        state_ = 0;
    };
    // After the header check: where the payload goes, or the end of a frame
    // without payload.
    auto afterCheck = [&](int at) {
        // These two kinds have no trailing sum, so their payload bypasses WordByte.
        if (kind_ == 0xA6 || kind_ == 0x60) {
            state_ = kind_ == 0xA6 ? 10 : 11;
            if (remaining_ == 0)
                complete(at);
        } else {
            state_ = 9;
            // Without payload, 0x56 and 0x57 still wait for their sum, while 0x58 and 0x59 end
            // with the header check.
            if (remaining_ == 0)
                state_ = (kind_ == 0x56 || kind_ == 0x57) ? 12 : 0;
            if (remaining_ == 0 && state_ == 0)
                complete(at);
        }
    };
    // A frame longer than the queue could never complete and would block it.
    auto fits = [&](uint32_t headerBytes, uint32_t trailer) {
        // An exact fit is allowed: the longest payload is 65,524 bytes for 0x57 (8 + 65,524 + 4 =
        // 65,536), 65,528 for 0x59 and 65,532 for 0xA6 and 0x60.
        if (static_cast<uint64_t>(headerBytes) + remaining_ + trailer <= static_cast<uint64_t>(kCapacity))
            return true;
        Diagnostic("Queue 0x%x: Frame of %u bytes does not fit the queue\n", id_, remaining_);
        fail();
        return false;
    };
    for (int i = from; i < fill_; ++i) {
        const uint8_t b = buffer_[static_cast<size_t>(i)];
        switch (state_) {
        case 0:
            if (!IsFrameHeader(b)) {
                Diagnostic("Queue 0x%x: Expect a header character but encounter unknown chars: 0x%x\n", id_,
                           b);
                *error = true;
                break;
            }
            // completedEnd_ can hold one finished frame, so that one has to go out before a second
            // can complete within the same call. This also makes unitStart_ the position of the
            // new header.
            if (completedEnd_ >= 0)
                EmitUnit();
            kind_ = b;
            crc1_ = b;
            crc2_ = 0;
            wordBytes_ = 0;
            sum_ = 0;
            sumBytes_ = 0;
            WordByte(b);
            state_ = 1;
            break;
        case 1:
            crc1_ ^= b;
            WordByte(b);
            length_ = b;
            if (kind_ == 0x56 || kind_ == 0x58) {
                // No fits() check is needed here: an 8-bit length gives at most 4 + 252 + 4 bytes.
                remaining_ = length_;
                if (length_ % 4 != 0) {
                    Diagnostic("Queue 0x%x: Length of SHORT PS incorrect\n", id_);
                    fail();
                } else {
                    state_ = 6;
                }
            } else if (kind_ == 0x57 || kind_ == 0x59) {
                state_ = 2;
            } else {
                state_ = kind_ == 0xA6 ? 4 : 5;
            }
            break;
        case 2:
            crc1_ ^= b;
            WordByte(b);
            length_ |= static_cast<uint32_t>(b) << 8;
            state_ = 3;
            break;
        case 3:
            crc1_ ^= b;
            WordByte(b);
            length_ |= static_cast<uint32_t>(b) << 16;
            remaining_ = length_;
            if (length_ % 4 != 0) {
                Diagnostic("Queue 0x%x: Length of SHORT PS incorrect\n", id_);
                fail();
            } else if (fits(8, kind_ == 0x57 ? 4 : 0)) {
                state_ = 7;
                // Two bytes in state 7, one in state 6 and the check byte fill the long header up
                // to 8 bytes.
                extra_ = 2;
            }
            break;
        case 4:
        case 5:
            crc1_ ^= b;
            WordByte(b);
            length_ |= static_cast<uint32_t>(b) << 8;
            remaining_ = length_;
            if (fits(4, 0))
                state_ = 8;
            break;
        case 7:
            crc1_ ^= b;
            WordByte(b);
            if (--extra_ == 0)
                state_ = 6;
            break;
        case 6:
            crc1_ ^= b;
            WordByte(b);
            state_ = 8;
            break;
        case 8:
            WordByte(b);
            // crc1_ is the XOR of the header bytes before the check. For 56 04 E2 B0 it is 0x56 ^
            // 0x04 ^ 0xE2 = 0xB0, which matches.
            if (b != crc1_) {
                Diagnostic("Queue 0x%x: CRC1 error (0x%x,0x%x)\n", id_, crc1_, b);
                fail();
                break;
            }
            afterCheck(i);
            break;
        case 9:
            WordByte(b);
            if (--remaining_ == 0) {
                if (wordBytes_ != 0) {
                    Diagnostic("Queue 0x%x: Read PS Length incorrect\n", id_);
                    *error = true;
                }
                if (kind_ == 0x56 || kind_ == 0x57)
                    state_ = 12;
                else
                    complete(i);
            }
            break;
        case 10:
        case 11:
            if (--remaining_ == 0)
                complete(i);
            break;
        case 12:
            sum_ |= static_cast<uint32_t>(b) << (8 * sumBytes_);
            if (++sumBytes_ == 4) {
                // crc2_ is one byte wide and is compared with the low byte of the sum. With the
                // header 56 04 E2 B0 and the payload 05 00 00 00 it is 0x56 ^ 0x05 = 0x53.
                if ((crc2_ ^ static_cast<uint8_t>(sum_)) != 0) {
                    Diagnostic("Queue 0x%x: CRC2 error (0x%x)\n", id_, sum_);
                    *error = true;
                }
                // A frame with a wrong sum still completes and is emitted before Feed returns; the
                // error flag is what tells the caller.
                complete(i);
            }
            break;
        default:
            state_ = 0;
            break;
        }
    }
    if (completedEnd_ >= 0)
        EmitUnit();
    if (unitStart_ > 0) {
        // Moving the rest to the front gives the frame in progress the whole capacity, which the
        // limit in fits() relies on.
        std::memmove(buffer_.get(), buffer_.get() + unitStart_, static_cast<size_t>(fill_ - unitStart_));
        fill_ -= unitStart_;
        unitStart_ = 0;
    }
}

// ---------------------------------------------------------------- FrameQueueSet

FrameQueueSet::FrameQueueSet() = default;

FrameQueueSet::FrameQueueSet(void* owner, void* razeContext, void* qbrContext, QueueTraceOutput trace,
                             QueueSideOutput raze, QueueSideOutput qbr, QueueDiagnostic diagnostic) {
    SetOutputs(owner, razeContext, qbrContext, trace, raze, qbr, diagnostic);
}

FrameQueueSet::~FrameQueueSet() {
    DeleteQueues();
}

// A FrameQueue copies its outputs when it is created, so queues that already exist keep the old
// ones until DeleteQueues removes them.
void FrameQueueSet::SetOutputs(void* owner, void* razeContext, void* qbrContext, QueueTraceOutput trace,
                               QueueSideOutput raze, QueueSideOutput qbr, QueueDiagnostic diagnostic) {
    owner_ = owner;
    razeContext_ = razeContext;
    qbrContext_ = qbrContext;
    trace_ = trace;
    raze_ = raze;
    qbr_ = qbr;
    diagnostic_ = diagnostic;
}

// Bits 8 to 13 are the side length in words and the rest selects the type. 0xE5CF8201 masks to
// 0x8001, type 2, with a side record of 2 * 4 = 8 bytes.
int FrameQueueSet::ClassifyHeader(uint32_t word) {
    if ((word >> 16) != kHeaderTag)
        return -1;
    const uint32_t h = word & 0xFFFF;
    if (h == 0xFFFF)
        return 7;
    // Type 0 has a zero low byte and bit 14 clear; bit 15 may be either.
    if ((h & 0xFF) == 0 && ((h >> 14) == 0 || (h >> 14) == 2))
        return 0;
    // Bits 8 to 13 carry the side-record length, not the type.
    switch (h & ~0x3F00u) {
    case 0x8001:
        return 2;
    case 0x8002:
        return 3;
    case 0x8003:
        return 4;
    case 0x8004:
        return 5;
    default:
        return (h & 0x8000) ? 6 : 1;
    }
}

// Creates the queue on first use. The reference holds until DeleteQueues.
FrameQueue& FrameQueueSet::QueueFor(uint32_t id) {
    auto& q = queues_[id];
    if (!q)
        q = std::make_unique<FrameQueue>(id, owner_, trace_, qbrContext_, qbr_, diagnostic_);
    return *q;
}

const FrameQueue* FrameQueueSet::Queue(uint32_t id) const {
    auto it = queues_.find(id);
    return it == queues_.end() ? nullptr : it->second.get();
}

void FrameQueueSet::Diagnostic(const char* text) {
    if (diagnostic_)
        diagnostic_(0, text, 0);
}

int FrameQueueSet::ClearAllQueues() {
    int held = 0;
    for (auto& [id, q] : queues_)
        held += q->Clear();
    return held;
}

void FrameQueueSet::DeleteQueues() {
    queues_.clear();
}

// sideLength_ includes the parameter word, hence the 4 taken off. The eight bytes of type 5 count
// as that one word, so its record comes out 4 bytes longer than sideLength_.
void FrameQueueSet::StartSide(int state, const uint8_t* first, int n) {
    side_.assign(first, first + n);
    sideLeft_ = sideLength_ - 4;
    state_ = state;
    if (sideLeft_ <= 0) {
        // A one-word side record is complete with its parameter word.
        if (raze_)
            raze_(razeContext_, side_.data(), static_cast<int>(side_.size()));
        side_.clear();
        state_ = 14;
    }
}

int FrameQueueSet::ProcessWord(uint32_t w) {
    const bool collecting = state_ >= 8 && state_ <= 13 && state_ != 11;
    // Some words are taken as they are even if they look like headers: the parameter word after
    // types 0 to 5, the word after type 7, and the first word after the parameter of a side
    // record. Type 7 thus lets a data word with the upper half 0xE5CF through. A header later in a
    // side record abandons that record.
    const bool forcedData = state_ <= 5 || state_ == 7 || (collecting && sideLeft_ == sideLength_ - 4);
    if (!forcedData) {
        const int type = ClassifyHeader(w);
        if (type >= 0) {
            state_ = type;
            if (type <= 5)
                sideLength_ = static_cast<int>(((w >> 8) & 0x3F) * 4);
            if (type == 3) {
                // Type 3 goes back to the queue that type 2 pushed. With an empty stack the id
                // comes from the parameter word instead.
                if (!stack_.empty()) {
                    queueId_ = stack_.back();
                    stack_.pop_back();
                } else {
                    idFromNextWord_ = true;
                }
            }
            return kWordTaken;
        }
    }
    uint8_t bytes[8];
    StoreLe32(bytes, w);
    switch (state_) {
    case 0:
        stack_.clear();
        // The keep value leaves the current queue selected, but the stack is emptied all the same.
        if (w != kKeepQueueId)
            queueId_ = w;
        QueueFor(queueId_);
        if (sideLength_ > 0)
            StartSide(8, bytes, 4);
        else
            state_ = 14;
        return kWordTaken;
    case 2:
        stack_.push_back(queueId_);
        queueId_ = w;
        QueueFor(queueId_);
        if (sideLength_ > 0)
            StartSide(9, bytes, 4);
        else
            state_ = 14;
        return kWordTaken;
    case 3: {
        if (idFromNextWord_) {
            queueId_ = w;
            idFromNextWord_ = false;
        }
        QueueFor(queueId_);
        // The side record starts with this filler in place of the parameter word, whether or not
        // that word supplied the id.
        const uint8_t aa[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        if (sideLength_ > 0)
            StartSide(10, aa, 4);
        else
            state_ = 14;
        return kWordTaken;
    }
    case 1:
    case 4:
        if (sideLength_ > 0)
            StartSide(12, bytes, 4);
        else
            state_ = 14;
        return kWordTaken;
    case 5: {
        const uint8_t marked[8] = {0xFC, 0xFD, 0xFE, 0xFF, bytes[0], bytes[1], bytes[2], bytes[3]};
        if (sideLength_ > 0)
            StartSide(13, marked, 8);
        else
            state_ = 14;
        return kWordTaken;
    }
    case 8:
    case 9:
    case 10:
    case 12:
    case 13:
        side_.insert(side_.end(), bytes, bytes + 4);
        sideLeft_ -= 4;
        if (sideLeft_ <= 0) {
            if (raze_)
                raze_(razeContext_, side_.data(), static_cast<int>(side_.size()));
            side_.clear();
            state_ = 14;
        }
        return kWordTaken;
    default: { // 6, 7, 11, 14: data of the current queue
        state_ = 14;
        int accepted = 0;
        bool completed = false, error = false;
        QueueFor(queueId_).Feed(bytes, 4, &accepted, &completed, &error);
        if (error) {
            // Frames finished before the error have already been emitted by Feed, so this drops
            // what the queues still hold.
            const int discarded = ClearAllQueues();
            char text[64];
            std::snprintf(text, sizeof text, "Clear All Queues: %d bytes.\n", discarded);
            Diagnostic(text);
            return kQueueError;
        }
        return accepted < 4 ? kQueueFull : kWordTaken;
    }
    }
}

// ---------------------------------------------------------------- PrimaryQueueFeeder

PrimaryQueueFeeder::PrimaryQueueFeeder(FrameQueueSet& set, void* owner, QueueTraceOutput insert)
    : set_(set), owner_(owner), insert_(insert) {}

void PrimaryQueueFeeder::Reset() {
    pending_.clear();
    skip_ = 0;
    marker_ = false;
}

void PrimaryQueueFeeder::Insert(const uint8_t* frame, int length) {
    if (insert_)
        insert_(owner_, frame, length);
}

// Words may straddle two records, so the bytes left over from the last call go in front of the new
// payload.
void PrimaryQueueFeeder::FeedData(const uint8_t* payload, int length) {
    work_.assign(pending_.begin(), pending_.end());
    work_.insert(work_.end(), payload, payload + length);
    size_t at = 0;
    const size_t n = work_.size();
    for (;;) {
        // skip_ outlives the call, so a skip longer than this payload goes on in the next one.
        if (skip_ > 0) {
            const size_t drop = std::min<size_t>(skip_, n - at);
            at += drop;
            skip_ -= static_cast<uint32_t>(drop);
            if (skip_ > 0)
                break;
        }
        if (n - at < 4)
            break;
        const uint32_t w = LoadLe32(work_.data() + at);
        // Tested before the skip word, whose pattern it also matches; a repeated marker therefore
        // arms again instead of skipping 0xDC bytes.
        if (w == kMarkerWord) {
            marker_ = true;
            at += 4;
            continue;
        }
        if (marker_) {
            marker_ = false;
            // After a marker, the low byte is the number of bytes to skip: 0xE5CFFE10 clears the
            // queues and drops the next 16. Another word is processed as usual and the marker is
            // forgotten.
            if ((w & 0xFFFFFF00u) == 0xE5CFFE00u) {
                set_.ClearAllQueues();
                skip_ = w & 0xFF;
                at += 4;
                continue;
            }
        }
        const int r = set_.ProcessWord(w);
        // A full queue loses the word but keeps the alignment; only a faulty
        // word shifts it by one byte.
        at += (r == FrameQueueSet::kQueueError) ? 1 : 4;
    }
    pending_.assign(work_.begin() + static_cast<long>(at), work_.end());
}

void PrimaryQueueFeeder::Feed(int8_t kind, const uint8_t* payload, int length) {
    if (length < 0)
        return;
    switch (kind) {
    case kQueuedData:
        FeedData(payload, length);
        break;
    case kQueuedLoss: {
        set_.ClearAllQueues();
        // A 0x56 frame of length 0 whose sum repeats its header: 0x56 ^ 0x00 ^ 0xE1 = 0xB7, and
        // the low sum byte 0x56 equals the header's.
        const uint8_t frame[8] = {0x56, 0x00, 0xE1, 0xB7, 0x56, 0x00, 0xE1, 0xB7};
        Insert(frame, 8);
        break;
    }
    case kQueuedErrorCount:
    case kQueuedBufferOverflow: {
        uint32_t c;
        if (!QueuedRecordCount(kind, payload, length, c))
            break;
        set_.ClearAllQueues();
        // Both heads are 0x56 headers of length 4 with a valid check byte. XORing head and count
        // gives a sum that covers the whole frame.
        const uint32_t head = kind == kQueuedErrorCount ? 0xB0E20456u : 0xB1E30456u;
        std::vector<uint8_t> frame;
        PutWord(frame, head);
        PutWord(frame, c);
        PutWord(frame, head ^ c);
        Insert(frame.data(), static_cast<int>(frame.size()));
        break;
    }
    case kQueuedTime:
        ApplyQueuedRecordTime(payload, length);
        break;
    default:
        break;
    }
}

bool QueuedRecordCount(int8_t kind, const uint8_t* payload, int length, uint32_t& count) {
    if (length < 4 || (kind != kQueuedErrorCount && kind != kQueuedBufferOverflow))
        return false;
    count = LoadLe32(payload);
    // 0xFFFF is rejected for error counts alone; as a buffer-overflow count it is passed on.
    return !(kind == kQueuedErrorCount && count == 0xFFFF);
}

void ApplyQueuedRecordTime(const uint8_t* payload, int length) {
    // A shorter record leaves the previous time in force.
    if (length >= 8)
        RecordTimeOverride = LoadLe64(payload);
}
