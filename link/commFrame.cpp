#include "commFrame.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "ByteStream.h"
#include "FrameScan.h"
#include "L1Statistics.h"
#include "PsFrameTypes.h"
#include "PSStatistics.h"
#include "RecordTime.h"
#include "TargetCapability.h"
#include "Time.h"

namespace {
constexpr uint8_t kLeadL1 = 0xA5;
constexpr uint8_t kLeadL1NoCheck = 0xA6;
constexpr uint8_t kLeadPs = 0x55;
constexpr uint8_t kLeadShortSum = 0x56;
constexpr uint8_t kLeadLongSum = 0x57;
constexpr uint8_t kLeadShort = 0x58;
constexpr uint8_t kLeadLong = 0x59;
constexpr uint8_t kLeadAsm = 'G';
constexpr uint8_t kEscape5A = 0x5A;
constexpr uint8_t kEscape77 = 0x77;

// Sleeps of the reading rule: on an empty source, and between the refills of
// a look-ahead.
constexpr uint32_t kEmptyPollMs = 1;
constexpr uint32_t kLookAheadPollMs = 10;
constexpr int kLookAheadReads = 4;

} // namespace

commFrame::commFrame() : capability_(&TargetCapability::Global()) {
    l1Stats_ = &L1Statistics::Global();
    psStats_ = &PSStatistics::Global();
}

commFrame::~commFrame() {
    Detach();
}

void commFrame::SetCapability(const TargetCapability* capability) {
    capability_ = capability ? capability : &TargetCapability::Global();
}

void commFrame::SetStatistics(L1Statistics* l1, PSStatistics* ps) {
    l1Stats_ = l1 ? l1 : &L1Statistics::Global();
    psStats_ = ps ? ps : &PSStatistics::Global();
}

bool commFrame::MakeBuffers() {
    if (!readBuf_)
        readBuf_.reset(new (std::nothrow) uint8_t[kReadBufferSize]);
    // The escape decoder's block copies may write a little beyond a body.
    if (!l1Buf_)
        l1Buf_.reset(new (std::nothrow) uint8_t[kL1BufferSize + kScanSlack]);
    if (!payloadBuf_)
        payloadBuf_.reset(new (std::nothrow) uint8_t[kPayloadBufferSize + kScanSlack]);
    if (readBuf_ && l1Buf_ && payloadBuf_)
        return true;
    FreeBuffers();
    return false;
}

void commFrame::FreeBuffers() {
    readBuf_.reset();
    l1Buf_.reset();
    payloadBuf_.reset();
    fill_ = pos_ = 0;
    chunks_ = 0;
}

bool commFrame::JoinFinishedRun() {
    if (!IsStarted())
        return true;
    if (running_.load(std::memory_order_acquire))
        return false; // a run is in progress: its settings stay as they are
    Join();
    return true;
}

bool commFrame::Setup(BufBase* source, L1FrameCallback l1Frame, L1ErrorCallback l1Error, void* l1Context,
                      PsFrameCallback psFrame, PsErrorCallback psError, void* psContext, uint8_t escapeMode,
                      bool l1DeliveryOff, bool extendedLeads) {
    if (!JoinFinishedRun() || !source || !MakeBuffers())
        return false;
    source_ = source;
    l1Frame_ = l1Frame;
    l1Error_ = l1Error;
    l1Context_ = l1Context;
    psFrame_ = psFrame;
    psError_ = psError;
    psContext_ = psContext;
    escapeMode_ = escapeMode;
    l1DeliveryOff_ = l1DeliveryOff;
    extendedLeads_ = extendedLeads;
    fill_ = pos_ = 0;
    chunks_ = 0;
    stop_.store(0, std::memory_order_relaxed);
    return true;
}

bool commFrame::Start(BufBase* source, L1FrameCallback l1Frame, L1ErrorCallback l1Error, void* l1Context,
                      PsFrameCallback psFrame, PsErrorCallback psError, void* psContext, uint8_t escapeMode,
                      bool l1DeliveryOff, bool extendedLeads) {
    if (!Setup(source, l1Frame, l1Error, l1Context, psFrame, psError, psContext, escapeMode, l1DeliveryOff,
               extendedLeads))
        return false;
    ResetRunFigures();
    running_.store(true, std::memory_order_release);
    if (AThread::Start())
        return true;
    running_.store(false, std::memory_order_release);
    source_ = nullptr;
    l1Frame_ = nullptr;
    psFrame_ = nullptr;
    l1Context_ = nullptr;
    psContext_ = nullptr;
    return false;
}

bool commFrame::Restart() {
    if (!JoinFinishedRun())
        return false;
    stop_.store(0, std::memory_order_relaxed);
    ResetRunFigures();
    running_.store(true, std::memory_order_release);
    if (AThread::Start())
        return true;
    running_.store(false, std::memory_order_release);
    return false;
}

// A run's statistics and seen flags start from nothing. Done before the
// thread starts, so whoever started the run reads the new run's figures
// at once, and again when the run begins (a run called directly).
void commFrame::ResetRunFigures() {
    l1Stats_->Reset();
    psStats_->Reset();
    psSeen_.store(false, std::memory_order_relaxed);
    l1Seen_.store(false, std::memory_order_relaxed);
    busMonitorSeen_.store(false, std::memory_order_relaxed);
    frameStarts_.store(0, std::memory_order_relaxed);
}

void commFrame::Stop() {
    if (!IsStarted())
        return;
    stop_.store(1, std::memory_order_relaxed);
    Join();
}

void commFrame::Detach() {
    Stop();
    source_ = nullptr;
    l1Frame_ = nullptr;
    psFrame_ = nullptr;
    ALockGuard guard(asmLock_);
    asmRecord_ = nullptr;
}

void commFrame::SetAsmOutputs(bool busMonitorDetection, AsmRecordCallback asmRecord,
                              AsmErrorCallback asmError, void* asmContext, std::FILE* firstRawFile,
                              std::FILE* secondRawFile, RawFileFullCallback rawFileFull,
                              void* rawFileFullContext) {
    ALockGuard guard(asmLock_);
    busMonitorDetection_.store(busMonitorDetection, std::memory_order_relaxed);
    asmRecord_ = asmRecord;
    asmError_ = asmError;
    asmContext_ = asmContext;
    firstRawFile_ = firstRawFile;
    secondRawFile_ = secondRawFile;
    rawFileFull_ = rawFileFull;
    rawFileFullContext_ = rawFileFullContext;
}

// ---------------------------------------------------------------- reading

void commFrame::NoteChunk(int start) {
    if (chunks_ > 0 && chunkStart_[chunks_ - 1] >= start)
        --chunks_; // the chunk before held no byte
    chunkStart_[chunks_] = start;
    chunkTime_[chunks_] = source_->LastReadTime();
    ++chunks_;
}

void commFrame::PublishFrameTime() const {
    const int last = pos_ > 0 ? pos_ - 1 : 0;
    int i = chunks_ - 1;
    while (i > 0 && chunkStart_[i] > last)
        --i;
    SetFrameReceiveTime(i >= 0 ? chunkTime_[i] : 0);
}

bool commFrame::Refill() {
    pos_ = fill_ = 0;
    chunks_ = 0;
    while (stop_.load(std::memory_order_relaxed) != 1) {
        const int n = source_->ReadSome(readBuf_.get(), kReadBufferSize);
        if (n > 0) {
            fill_ = std::min(n, kReadBufferSize);
            NoteChunk(0);
            SyncEscapeTables();
            return true;
        }
        if (stop_.load(std::memory_order_relaxed) == 1)
            break;
        SleepMs(kEmptyPollMs);
    }
    return false;
}

bool commFrame::TakeByteSlow(uint8_t& b) {
    if (!Refill())
        return false;
    b = readBuf_[pos_++];
    return true;
}

bool commFrame::TakeBlockSlow(uint8_t* dst, int count) {
    while (count > 0) {
        if (pos_ >= fill_ && !Refill())
            return false;
        const int n = std::min(fill_ - pos_, count);
        std::memcpy(dst, readBuf_.get() + pos_, static_cast<size_t>(n));
        pos_ += n;
        dst += n;
        count -= n;
    }
    return true;
}

// The byte k places after the byte taken last, without consuming it.
bool commFrame::PeekAhead(int k, uint8_t& b) {
    const int index = pos_ + k - 1;
    if (index < fill_) {
        b = readBuf_[index];
        return true;
    }
    const int unread = fill_ - pos_;
    if (unread > 0 && pos_ > 0)
        std::memmove(readBuf_.get(), readBuf_.get() + pos_, static_cast<size_t>(unread));
    // The chunks keep their times: the first kept one may start before pos_.
    int kept = 0;
    for (int i = 0; i < chunks_; ++i) {
        const int end = i + 1 < chunks_ ? chunkStart_[i + 1] : fill_;
        if (end <= pos_)
            continue;
        chunkStart_[kept] = std::max(0, chunkStart_[i] - pos_);
        chunkTime_[kept] = chunkTime_[i];
        ++kept;
    }
    chunks_ = kept;
    pos_ = 0;
    fill_ = unread;
    // Each read adds a chunk; a chunk starts below k, so there are at most k.
    for (int attempt = 0; attempt < kLookAheadReads && fill_ < k && chunks_ < kMaxChunks; ++attempt) {
        if (attempt > 0)
            SleepMs(kLookAheadPollMs);
        if (stop_.load(std::memory_order_relaxed) == 1)
            break;
        const int n = source_->ReadSome(readBuf_.get() + fill_, kReadBufferSize - fill_);
        if (n > 0) {
            NoteChunk(fill_);
            fill_ += std::min(n, kReadBufferSize - fill_);
            SyncEscapeTables();
        } else if (stop_.load(std::memory_order_relaxed) == 1)
            break;
    }
    if (k - 1 < fill_) {
        b = readBuf_[k - 1];
        return true;
    }
    return false;
}

// Decodes what waits in the read buffer of a frame body into `out` while
// `want` > 0 and the bytes are plain or complete escapes (see
// DecodeEscaped). Returns the bytes put out.
int commFrame::DecodeBytes(const EscapeRules& rules, uint8_t* out, int& want, uint8_t& x) {
    int produced = 0;
    pos_ += DecodeEscaped(readBuf_.get() + pos_, fill_ - pos_, out, want, rules, x, produced);
    return produced;
}

// ---------------------------------------------------------------- escapes

// One byte of an 0xA5 frame: only the 0x77 escapes apply.
bool commFrame::Take77(uint8_t& b) {
    if (!TakeByte(b))
        return false;
    if (b != kEscape77 || !escapes77_)
        return true;
    uint8_t second;
    return TakeByte(second) && DecodeEscape77(escapeMode_, second, b);
}

// One raw byte inside a 0x55 frame. With `embedded`, every raw 0xA5 opens a
// complete L1 frame, which is parsed and delivered first; when it fails the
// byte is unreadable.
bool commFrame::TakePsRaw(uint8_t& b, bool embedded) {
    for (;;) {
        if (!TakeByte(b))
            return false;
        if (b != kLeadL1 || !embedded)
            return true;
        if (const int code = ParseA5()) {
            ReportL1Error(kLeadL1, code);
            return false;
        }
    }
}

// One decoded byte inside a 0x55 frame. `escapes5A` off: 0x5A and 0xA5 are
// plain data (payload escape mode 2). `from5A` tells whether the byte came
// from a 0x5A escape.
bool commFrame::TakePsByte(uint8_t& b, bool escapes5A, bool* from5A) {
    uint8_t raw;
    if (!TakePsRaw(raw, escapes5A))
        return false;
    uint8_t second;
    if (raw == kEscape5A && escapes5A) {
        if (!TakePsRaw(second, true))
            return false;
        if (second == 0x01)
            b = 0xA5;
        else if (second == 0x5A)
            b = 0x5A;
        else
            return false;
        if (from5A)
            *from5A = true;
        return true;
    }
    if (raw == kEscape77 && escapes77_) {
        return TakePsRaw(second, escapes5A) && DecodeEscape77(escapeMode_, second, b);
    }
    b = raw;
    return true;
}

// A byte of a 0x55 frame outside the payload: taken straight from the read
// buffer unless it opens an escape or an embedded frame.
bool commFrame::TakePsHeaderByte(uint8_t& b) {
    if (pos_ < fill_) {
        const uint8_t raw = readBuf_[pos_];
        if (raw != kEscape5A && raw != kLeadL1 && (raw != kEscape77 || !escapes77_)) {
            b = raw;
            ++pos_;
            return true;
        }
    }
    return TakePsByte(b, true, nullptr);
}

// ---------------------------------------------------------------- frames

// 0xA5: length (2), payload, XOR check; 0x77 escapes.
int commFrame::ParseA5() {
    uint8_t lo, hi;
    if (!Take77(lo))
        return 1;
    if (!Take77(hi))
        return 2;
    const int length = lo | hi << 8;
    if (length > kMaxL1Length)
        return 3;
    uint8_t x = kLeadL1 ^ lo ^ hi;
    uint8_t* out = l1Buf_.get();
    int k = 0;
    int want = length;
    while (want > 0) {
        if (pos_ >= fill_ && !Refill())
            return 5;
        k += DecodeBytes(l1Rules_, out + k, want, x);
        if (want > 0 && pos_ < fill_) { // an escape the decoder leaves to Take77
            uint8_t b;
            if (!Take77(b))
                return 5;
            out[k++] = b;
            x ^= b;
            --want;
        }
    }
    uint8_t check;
    if (!Take77(check))
        return 6;
    if (check != x)
        return 7;
    l1Length_ = length;
    l1Seen_.store(true, std::memory_order_relaxed);
    if (!l1DeliveryOff_ && l1Frame_) {
        PublishFrameTime();
        l1Frame_(out, length, l1Context_);
    }
    return 0;
}

// 0xA6: length (2), header check, payload; no escapes, payload not verified.
int commFrame::ParseA6() {
    uint8_t lo, hi, check;
    if (!TakeByte(lo))
        return 1;
    if (!TakeByte(hi))
        return 2;
    const int length = lo | hi << 8;
    if (length > kMaxL1Length)
        return 3;
    if (!TakeByte(check))
        return 6;
    if (check != (kLeadL1NoCheck ^ lo ^ hi))
        return check * 256 + 8;
    // A payload whole in the read buffer is delivered in place.
    const uint8_t* payload = readBuf_.get() + pos_;
    if (fill_ - pos_ >= length) {
        pos_ += length;
    } else {
        if (!TakeBlock(l1Buf_.get(), length))
            return 5;
        payload = l1Buf_.get();
    }
    l1Length_ = length;
    l1Seen_.store(true, std::memory_order_relaxed);
    if (!l1DeliveryOff_ && l1Frame_) {
        PublishFrameTime();
        l1Frame_(payload, length, l1Context_);
    }
    return 0;
}

int commFrame::DeliverPs(const uint8_t* payload, int length) {
    payloadLength_ = length;
    psSeen_.store(true, std::memory_order_relaxed);
    if (!psFrame_)
        return 9;
    PublishFrameTime();
    psFrame_(&psType_, payload, length, psContext_);
    return 0;
}

// The payload of a 0x55 frame: `expected` bytes as the length field counts
// them. `counted`: a byte from a 0x5A escape counts two.
int commFrame::Read55Payload(int expected, bool escapes5A, bool counted, uint8_t& xorSum, int& length) {
    // A member: a refill may change the escape mode.
    const EscapeRules& rules = !escapes5A ? psPlainRules_ : counted ? psCountedRules_ : psRules_;
    uint8_t* out = payloadBuf_.get();
    uint8_t x = xorSum;
    int k = 0;
    while (expected > 0) {
        if (pos_ >= fill_ && !Refill())
            return 6;
        k += DecodeBytes(rules, out + k, expected, x);
        if (expected > 0 && pos_ < fill_) { // an escape or a raw 0xA5 left to TakePsByte
            bool from5A = false;
            uint8_t b;
            if (!TakePsByte(b, escapes5A, &from5A))
                return 6;
            out[k++] = b;
            x ^= b;
            expected -= (counted && from5A) ? 2 : 1;
        }
    }
    xorSum = x;
    length = k;
    return 0;
}

// 0x55: length (2, big-endian, type + payload), type, payload, XOR check.
int commFrame::Parse55() {
    uint8_t hi, lo, type;
    if (!TakePsHeaderByte(hi))
        return 1;
    if (!TakePsHeaderByte(lo))
        return 2;
    const int lengthField = hi << 8 | lo;
    if (lengthField == 0)
        return 3;
    if (!TakePsHeaderByte(type))
        return 4;
    if (!IsKnownPsFrameType(type))
        return type * 256 + 5;
    const uint8_t checksumMode = checksumMode_.load(std::memory_order_relaxed);
    const bool counted = checksumMode == 2 || checksumMode == 3;
    const bool escapes5A = !(counted && payloadEscapeMode_.load(std::memory_order_relaxed) == 2);
    uint8_t x = kLeadPs ^ hi ^ lo ^ type;
    int length = 0;
    if (const int code = Read55Payload(lengthField - 1, escapes5A, counted, x, length))
        return code;
    uint8_t check;
    if (!TakePsHeaderByte(check))
        return 7;
    if (checksumMode == 3 ? check != 0xFF : check != x)
        return 8;
    psType_ = type;
    return DeliverPs(payloadBuf_.get(), length);
}

// The checks after the header of a 0x56 to 0x59 frame: type, payload, sum.
// `header` holds the frame's bytes before the payload.
int commFrame::FinishPs(uint8_t lead, uint8_t type, int length, const uint8_t* header, int headerSize) {
    if (!IsKnownPsFrameType(type))
        return type * 256 + 5;
    // A payload whole in the read buffer, its sum too (a refill would
    // overwrite it), is checked and delivered in place.
    const bool summed = lead == kLeadShortSum || lead == kLeadLongSum;
    const uint8_t* payload = readBuf_.get() + pos_;
    if (fill_ - pos_ >= length + (summed ? 4 : 0)) {
        pos_ += length;
    } else {
        if (!TakeBlock(payloadBuf_.get(), length))
            return 6;
        payload = payloadBuf_.get();
    }
    if (summed) {
        uint8_t sumBytes[4];
        if (!TakeBlock(sumBytes, 4))
            return 19;
        uint32_t sum = LoadLe32(header);
        if (headerSize == 8)
            sum ^= LoadLe32(header + 4);
        // The whole words before the last one.
        if (length > 4)
            sum ^= XorLe32Words(payload, (length - 1) / 4);
        if (length >= 4) {
            sum ^= LoadLe32(payload + length - 4);
        } else if (length > 0) {
            // The last word of a payload of 1 to 3 bytes reaches back into
            // the header bytes before it on the wire.
            uint8_t word[4];
            for (int i = 0; i < 4; ++i) {
                const int index = length - 4 + i;
                word[i] = index < 0 ? header[headerSize + index] : payload[index];
            }
            sum ^= LoadLe32(word);
        }
        if (LoadLe32(sumBytes) != sum)
            return 20;
    }
    psType_ = type;
    return DeliverPs(payload, length);
}

// 0x56 / 0x58: length (1), type, header check, payload [, sum].
int commFrame::ParseShortPs(uint8_t lead) {
    uint8_t header[4] = {lead, 0, 0, 0};
    if (!TakeByte(header[1]))
        return 1;
    if (!TakeByte(header[2]))
        return 4;
    if (!TakeByte(header[3]))
        return 9;
    const int expected = lead ^ header[1] ^ header[2];
    if (header[3] != expected)
        return ((expected * 256) + header[3]) * 256 + 0x0A;
    return FinishPs(lead, header[2], header[1], header, 4);
}

// 0x57 / 0x59: length (3), two bytes, type, header check, payload [, sum].
int commFrame::ParseLongPs(uint8_t lead) {
    uint8_t header[8] = {lead, 0, 0, 0, 0, 0, 0, 0};
    // A header whole in the read buffer is taken at once (a bad length
    // still leaves the bytes after it untaken).
    const bool whole = fill_ - pos_ >= 7;
    if (whole) {
        std::memcpy(header + 1, readBuf_.get() + pos_, 7);
        pos_ += 3;
    }
    static constexpr int kLengthCodes[3] = {1, 11, 12};
    for (int i = 0; i < 3 && !whole; ++i)
        if (!TakeByte(header[1 + i]))
            return kLengthCodes[i];
    const int length = header[1] | header[2] << 8 | header[3] << 16;
    if (length == 0 || length > kMaxLongPsLength)
        return 13;
    if (whole)
        pos_ += 4;
    for (int i = 4; i < 8 && !whole; ++i)
        if (!TakeByte(header[i]))
            return 10 + i; // 14 to 17
    uint8_t expected = 0;
    for (int i = 0; i < 7; ++i)
        expected ^= header[i];
    if (header[7] != expected)
        return 18;
    return FinishPs(lead, header[6], length, header, 8);
}

// 'G': type and six bytes, more by type. -1 when done, else the ASM error
// code (0x100 OR type for an unknown type, 0 when bytes could not be had).
int commFrame::ParseAsm() {
    uint8_t record[11] = {};
    if (!TakeBlock(record, 7))
        return 0;
    const uint8_t type = record[0];
    switch (type) {
    case 0xC2:
    case 0xC3:
        if (!TakeBlock(record + 7, 4))
            return 0;
        busMonitorSeen_.store(true, std::memory_order_relaxed);
        DeliverAsmRecord(record, 11);
        return -1;
    case 0xC5:
        if (!busMonitorSeen_.load(std::memory_order_relaxed))
            WriteRaw(currentRawFile_ == 0xC8 ? 0 : 1, record, 7, nullptr, 0);
        DeliverAsmRecord(record, 7);
        return -1;
    case 0xC6:
        DeliverAsmRecord(record, 7);
        return -1;
    case 0xC7:
    case 0xC8: {
        const int bits = std::popcount(record[3]) + std::popcount(record[4]) + std::popcount(record[5]) +
                         std::popcount(record[6]);
        const int length = record[2] * 4 * bits; // at most 32,640
        if (!TakeBlock(payloadBuf_.get(), length))
            return 0;
        uint8_t head[7] = {record[0],
                           record[1],
                           record[2],
                           static_cast<uint8_t>(length),
                           static_cast<uint8_t>(length >> 8),
                           static_cast<uint8_t>(length >> 16),
                           static_cast<uint8_t>(length >> 24)};
        WriteRaw(type == 0xC8 ? 0 : 1, head, sizeof head, payloadBuf_.get(), static_cast<size_t>(length));
        currentRawFile_ = type;
        return -1;
    }
    default:
        return 0x100 | type;
    }
}

// A bus-monitor record b0 b1 'E' T x0..x7 whose b0 was taken; delivered as
// T b0 b1 x0..x7. A record cut short by stopping is dropped.
bool commFrame::ParseBusMonitor(uint8_t b0) {
    uint8_t wire[11];
    if (!TakeBlock(wire, 11))
        return false;
    uint8_t record[11] = {wire[2], b0, wire[0]};
    std::memcpy(record + 3, wire + 3, 8);
    busMonitorSeen_.store(true, std::memory_order_relaxed);
    DeliverAsmRecord(record, 11);
    return true;
}

// One ASM callback and the ASM context, taken together under the lock.
template <class Callback> std::pair<Callback, void*> commFrame::AsmCallback(Callback commFrame::*member) {
    ALockGuard guard(asmLock_);
    return {this->*member, asmContext_};
}

void commFrame::DeliverAsmRecord(const uint8_t* record, int length) {
    const auto [callback, context] = AsmCallback(&commFrame::asmRecord_);
    if (callback) {
        PublishFrameTime();
        callback(record, length, context);
    }
}

// Writes a raw block to the first (0) or second (1) raw file under the lock;
// reports the file full after the lock is left.
void commFrame::WriteRaw(int which, const uint8_t* data, size_t size, const uint8_t* extra,
                         size_t extraSize) {
    RawFileFullCallback full = nullptr;
    void* fullContext = nullptr;
    long long position = -1;
    {
        ALockGuard guard(asmLock_);
        std::FILE* file = which == 0 ? firstRawFile_ : secondRawFile_;
        if (!file)
            return;
        std::fwrite(data, 1, size, file);
        if (extraSize)
            std::fwrite(extra, 1, extraSize, file);
        // The position is taken while the file is certainly still ours: the
        // owner may swap and close it as soon as the lock is free.
        position = ftello(file);
        full = rawFileFull_;
        fullContext = rawFileFullContext_;
    }
    if (position > kRawFileLimit && full)
        full(which, fullContext);
}

// ---------------------------------------------------------------- reports

void commFrame::ReportL1Error(uint8_t lead, int code) {
    if (stop_.load(std::memory_order_relaxed) == 1 || !l1Error_)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "Get L1 Frame (0x%02X) failed (0x%X)", lead,
                  static_cast<unsigned>(code));
    PublishFrameTime();
    l1Error_(std::string(text), l1Context_);
}

void commFrame::ReportPsError(uint8_t lead, int code) {
    char text[64];
    std::snprintf(text, sizeof text, "Get PS Frame (0x%02X) failed (0x%X)", lead,
                  static_cast<unsigned>(code));
    ReportPsText(text);
}

void commFrame::ReportPsText(const char* text) {
    if (stop_.load(std::memory_order_relaxed) == 1 || !psError_)
        return;
    PublishFrameTime();
    psError_(std::string(text), psContext_);
}

void commFrame::ReportAsmError(int code) {
    if (stop_.load(std::memory_order_relaxed) == 1)
        return;
    const auto [callback, context] = AsmCallback(&commFrame::asmError_);
    if (callback) {
        PublishFrameTime();
        callback(code, context);
    }
}

// ---------------------------------------------------------------- the run

bool commFrame::IsLead(uint8_t b) const {
    switch (b) {
    case kLeadL1:
    case kLeadPs:
        return !extendedLeads_;
    case kLeadL1NoCheck:
        return extendedLeads_ || capability_->IsSupported(TargetCapability::kL1NoCheckSumEnabled);
    case kLeadShortSum:
    case kLeadLongSum:
    case kLeadShort:
    case kLeadLong:
        return extendedLeads_ || capability_->IsSupported(TargetCapability::kPsNoCheckSumEnabled);
    case kLeadAsm:
        return capability_->IsSupported(TargetCapability::kTarskEnabled);
    default:
        return false;
    }
}

// A dump replay changes the escape mode as it opens each segment, from inside
// the source's read: the escape tables follow it after every read.
void commFrame::SyncEscapeTables() {
    const bool on = escapeMode_ == 1 || escapeMode_ == 2;
    escapes77_ = on;
    const uint8_t mode77 = on ? escapeMode_ : 0;
    l1Rules_ = psPlainRules_ = {on ? ScanStops{kEscape77} : ScanStops{}, false, mode77, false};
    psRules_ = {on ? ScanStops{kEscape5A, kLeadL1, kEscape77} : ScanStops{kEscape5A, kLeadL1}, true,
                mode77, false};
    psCountedRules_ = psRules_;
    psCountedRules_.counted = true;
}

int commFrame::Run() {
    if (!source_) {
        running_.store(false, std::memory_order_release);
        return -1;
    }
    running_.store(true, std::memory_order_release);

    // Escape bytes of this run's escape mode; other modes than 1 and 2 have
    // no flow-control escapes.
    SyncEscapeTables();
    // Bytes that may start something; every other byte is skipped in bulk.
    uint8_t candidate[256] = {};
    for (int b :
         {kLeadL1, kLeadPs, kLeadL1NoCheck, kLeadShortSum, kLeadLongSum, kLeadShort, kLeadLong, kLeadAsm})
        candidate[b] = 1;

    ResetRunFigures();
    uint64_t starts = 0;

    while (stop_.load(std::memory_order_relaxed) != 1) {
        const bool detection = busMonitorDetection_.load(std::memory_order_relaxed);
        pos_ += detection ? FindFrameOrBusRecord(readBuf_.get() + pos_, fill_ - pos_)
                          : FindFrameLead(readBuf_.get() + pos_, fill_ - pos_);
        uint8_t b;
        if (!TakeByte(b))
            break;
        if (detection) {
            uint8_t t, e;
            if (PeekAhead(3, t) && (t == 0xC2 || t == 0xC3) && PeekAhead(2, e) && e == 'E') {
                ParseBusMonitor(b);
                continue;
            }
        }
        if (!candidate[b] || !IsLead(b))
            continue;
        if (stop_.load(std::memory_order_relaxed) == 1)
            break;
        frameStarts_.store(++starts, std::memory_order_relaxed);
        if ((starts & 0xFF) == 0 && source_->TakeOverflowFlag())
            ReportPsText("Lumbrix processing buffer full!");
        int code = 0;
        switch (b) {
        case kLeadL1:
            if ((code = ParseA5()) != 0)
                ReportL1Error(b, code);
            break;
        case kLeadL1NoCheck:
            if ((code = ParseA6()) != 0)
                ReportL1Error(b, code);
            break;
        case kLeadPs:
            code = Parse55();
            break;
        case kLeadShortSum:
        case kLeadShort:
            code = ParseShortPs(b);
            break;
        case kLeadLongSum:
        case kLeadLong:
            code = ParseLongPs(b);
            break;
        case kLeadAsm:
            if ((code = ParseAsm()) >= 0)
                ReportAsmError(code);
            code = 0;
            break;
        default:
            break;
        }
        if (code != 0 && b != kLeadL1 && b != kLeadL1NoCheck)
            ReportPsError(b, code);
    }

    SetFrameReceiveTime(0);
    l1Stats_->WriteReport();
    psStats_->WriteReport();
    psSeen_.store(false, std::memory_order_relaxed);
    l1Seen_.store(false, std::memory_order_relaxed);
    if (psContext_ && psRunEnd_)
        psRunEnd_(psContext_);
    running_.store(false, std::memory_order_release);
    return 0;
}
