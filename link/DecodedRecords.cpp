#include "DecodedRecords.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "ByteStream.h"

FileTime LegacyTimeToFileTime(uint32_t seconds) {
    return FileTimeToLocalFileTime(UnixSecondsToFileTime(static_cast<int64_t>(seconds)));
}

namespace {

// Makes buffer a copy of n bytes at data, or none when there are no bytes;
// true when it holds a copy. The allocation capacity describes is written
// into when buffer still holds it and it is large enough; a new one is
// rounded up so that slightly longer frames fit it too.
bool AssignBytes(std::unique_ptr<uint8_t[]>& buffer, BufferCapacity& capacity, const void* data, size_t n) {
    if (!data || !n) {
        buffer.reset();
        capacity = {};
        return false;
    }
    if (buffer && buffer.get() == capacity.buffer && n <= capacity.bytes) {
        std::memmove(buffer.get(), data, n);
        return true;
    }
    const size_t bytes = (n + 63) & ~size_t{63};
    auto copy = std::make_unique_for_overwrite<uint8_t[]>(bytes);
    std::memcpy(copy.get(), data, n);
    buffer = std::move(copy);
    capacity = {buffer.get(), static_cast<uint32_t>(bytes)};
    return true;
}

// Where a stored form comes from. Both kinds answer Get (all n bytes or
// failure) and MayHold (false when n bytes cannot be present, which a memory
// source knows and a file source learns by reading).
class FileSource {
public:
    explicit FileSource(FILE* f) : f_(f) {}
    bool Get(void* dst, size_t n) { return std::fread(dst, 1, n, f_) == n; }
    bool MayHold(size_t) const { return true; }
    void Fail() {}

private:
    FILE* f_;
};

class MemorySource {
public:
    explicit MemorySource(ByteReader& r) : r_(r) {}
    bool Get(void* dst, size_t n) { return r_.Bytes(dst, n); }
    bool MayHold(size_t n) { return r_.Need(n); }
    void Fail() { r_.Fail(); }

private:
    ByteReader& r_;
};

template <class Src> bool GetU8(Src& s, uint8_t& v) {
    return s.Get(&v, 1);
}
template <class Src> bool GetU16(Src& s, uint16_t& v) {
    uint8_t b[2];
    if (!s.Get(b, 2))
        return false;
    v = LoadLe16(b);
    return true;
}
template <class Src> bool GetI16(Src& s, int16_t& v) {
    uint16_t u;
    if (!GetU16(s, u))
        return false;
    v = static_cast<int16_t>(u);
    return true;
}
template <class Src> bool GetU32(Src& s, uint32_t& v) {
    uint8_t b[4];
    if (!s.Get(b, 4))
        return false;
    v = LoadLe32(b);
    return true;
}
template <class Src> bool GetI32(Src& s, int32_t& v) {
    uint32_t u;
    if (!GetU32(s, u))
        return false;
    v = static_cast<int32_t>(u);
    return true;
}
template <class Src> bool GetU64(Src& s, uint64_t& v) {
    uint8_t b[8];
    if (!s.Get(b, 8))
        return false;
    v = LoadLe64(b);
    return true;
}

// A 32-bit count n and n bytes ending in NUL; the text ends at the first NUL.
// Read in bounded chunks so that memory grows only with the bytes present.
template <class Src> bool GetText(Src& s, std::string& out) {
    out.clear();
    uint32_t n;
    if (!GetU32(s, n))
        return false;
    if (n > kMaxStoredTextBytes) {
        s.Fail();
        return false;
    }
    if (!s.MayHold(n))
        return false;
    constexpr size_t kChunk = 64 * 1024;
    size_t got = 0;
    while (got < n) {
        const size_t k = std::min<size_t>(kChunk, n - got);
        out.resize(got + k);
        if (!s.Get(out.data() + got, k)) {
            out.clear();
            return false;
        }
        got += k;
    }
    const size_t nul = out.find('\0');
    if (nul != std::string::npos)
        out.resize(nul);
    return true;
}

// A 16-bit length and that many bytes into a new buffer; a buffer whose bytes
// are missing is dropped with its length.
template <class Src>
bool GetBuffer(Src& s, std::unique_ptr<uint8_t[]>& buffer, BufferCapacity& capacity, uint16_t& length) {
    buffer.reset();
    capacity = {};
    length = 0;
    uint16_t n;
    if (!GetU16(s, n))
        return false;
    if (n == 0)
        return true;
    if (!s.MayHold(n))
        return false;
    auto bytes = std::make_unique_for_overwrite<uint8_t[]>(n);
    if (!s.Get(bytes.get(), n))
        return false;
    buffer = std::move(bytes);
    capacity = {buffer.get(), n};
    length = n;
    return true;
}

// The 32-bit time of 3.3 and 3.4 logs.
template <class Src> bool GetLegacyTime(Src& s, uint32_t& legacy, FileTime& time) {
    if (!GetU32(s, legacy))
        return false;
    time = LegacyTimeToFileTime(legacy);
    return true;
}

bool IsLegacyTimeVersion(LogVersion v) {
    return v.IsAtLeast(3, 3) && !v.IsAtLeast(3, 5);
}

// A record's stored form written field by field through a local pointer into
// a span claimed at once (the writer's position moves once per record). The
// caller sizes the span with TextSize/BufferSize and the fixed fields.
class StoredSpan {
public:
    explicit StoredSpan(uint8_t* p) : p_(p) {}
    void U8(uint8_t v) { *p_++ = v; }
    void U16(uint16_t v) {
        StoreLe16(p_, v);
        p_ += 2;
    }
    void U32(uint32_t v) {
        StoreLe32(p_, v);
        p_ += 4;
    }
    void U64(uint64_t v) {
        StoreLe64(p_, v);
        p_ += 8;
    }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    // A text: its length with the terminating NUL, its bytes, the NUL.
    void Text(const std::string& text) {
        U32(static_cast<uint32_t>(text.size() + 1));
        Bytes(text.data(), text.size());
        U8(0);
    }
    // A buffer stored as its length and bytes; a length without a buffer is
    // stored as no bytes at all.
    void Buffer(const std::unique_ptr<uint8_t[]>& buffer, uint16_t length) {
        const uint16_t n = buffer ? length : 0;
        U16(n);
        Bytes(buffer.get(), n);
    }
    const uint8_t* End() const { return p_; }

    static size_t TextSize(const std::string& text) { return 4 + text.size() + 1; }
    static size_t BufferSize(const std::unique_ptr<uint8_t[]>& buffer, uint16_t length) {
        return 2 + (buffer ? length : 0);
    }

private:
    void Bytes(const void* source, size_t n) {
        if (n)
            std::memcpy(p_, source, n);
        p_ += n;
    }
    uint8_t* p_;
};

// Claims size bytes of w and lets fill write them through a StoredSpan (the
// sizes of the fields fill writes must add up to size).
template <class Fill> void WriteSpan(ByteWriter& w, size_t size, Fill fill) {
    uint8_t* at = w.Claim(size);
    if (!at)
        return;
    StoredSpan s(at);
    fill(s);
    assert(s.End() == at + size);
}

// Appends the stored form at the FILE's current position in one transfer.
template <class Record> bool WriteStoredForm(const Record& record, FILE* f) {
    if (!f)
        return false;
    thread_local std::vector<uint8_t> scratch;
    scratch.clear();
    ByteWriter w(&scratch);
    record.Write(w);
    const bool ok = std::fwrite(scratch.data(), 1, scratch.size(), f) == scratch.size();
    if (scratch.capacity() > (1u << 20))
        std::vector<uint8_t>().swap(scratch);
    return ok;
}

template <class Src> bool ReadStored(L1_Trace& r, Src& s, LogVersion v) {
    r = L1_Trace();
    if (!GetU32(s, r.frame) || !GetU32(s, r.targetTime) || !GetI32(s, r.recordType) ||
        !GetU32(s, r.moduleId) || !GetU32(s, r.messageClass))
        return false;
    if (L1_Trace::IsTimed(r.recordType)) {
        if (v.IsAtLeast(3, 5)) {
            if (!GetU64(s, r.time))
                return false;
        } else if (IsLegacyTimeVersion(v)) {
            if (!GetLegacyTime(s, r.legacyTime, r.time))
                return false;
        }
    }
    if (!GetText(s, r.text))
        return false;
    if (v.IsAtLeast(3, 7) && !GetU32(s, r.messageId))
        return false;
    // Logs of the current form keep the UL1 time stamp of every group-2
    // record, as Write stores it; 3.8 .. 3.x logs only that of type 5.
    const bool hasStamp =
        v.IsAtLeast(4, 0) ? L1_Trace::IsGroup2(r.recordType) : (r.recordType == 5 && v.IsAtLeast(3, 8));
    if (hasStamp && !GetI32(s, r.ul1TimeStamp)) {
        r.ul1TimeStamp = -1;
        return false;
    }
    return true;
}

template <class Src> bool ReadStored(SYS_Trace& r, Src& s, LogVersion v) {
    r = SYS_Trace();
    if (!GetU32(s, r.frameNumber) || !GetU32(s, r.timeStamp))
        return false;
    if (v.IsAtLeast(3, 5)) {
        if (!GetU64(s, r.time) || !GetI16(s, r.sfnLow) || !GetU16(s, r.sfn))
            return false;
    } else if (IsLegacyTimeVersion(v)) {
        if (!GetLegacyTime(s, r.legacyTime, r.time))
            return false;
    }
    if (!GetText(s, r.text))
        return false;
    if (v.IsAtLeast(3, 7) && !GetU32(s, r.frameNumber2))
        return false;
    return true;
}

template <class Src> bool ReadStored(PS_Trc_Prim& r, Src& s, LogVersion v) {
    r.Clear();
    r.time = 0;
    if (!GetU32(s, r.frameNumber) || !GetU32(s, r.timeStamp) || !GetI32(s, r.kind) ||
        !GetU32(s, r.srcModId) || !GetU32(s, r.destModId) || !GetU32(s, r.msgId) || !GetU32(s, r.sapId))
        return false;
    if (v.IsAtLeast(3, 5)) {
        if (!GetU64(s, r.time) || !GetI16(s, r.sfnLow) || !GetU16(s, r.sfn))
            return false;
    } else if (v == LogVersion{3, 2}) {
        if (!GetText(s, r.legacyText))
            return false;
    } else if (IsLegacyTimeVersion(v)) {
        if (!GetLegacyTime(s, r.legacyTime, r.time))
            return false;
    }
    if (!GetText(s, r.text) || !GetU8(s, r.traceClass))
        return false;
    if (!GetBuffer(s, r.localParam, r.localCapacity, r.localLen) ||
        !GetBuffer(s, r.peerMsg, r.peerCapacity, r.peerLen))
        return false;
    if (v.IsAtLeast(3, 6) && (!GetU32(s, r.localAddr) || !GetU32(s, r.peerAddr)))
        return false;
    if (v.IsAtLeast(3, 7) && (!GetU32(s, r.traceId) || !GetU32(s, r.frameNumber2)))
        return false;
    return true;
}

template <class Src> bool ReadStored(InfoText& r, Src& s, LogVersion v) {
    r = InfoText();
    if (v.IsAtLeast(3, 5)) {
        if (!GetU64(s, r.time))
            return false;
    } else if (IsLegacyTimeVersion(v)) {
        if (!GetLegacyTime(s, r.legacyTime, r.time))
            return false;
    }
    return GetText(s, r.text);
}

template <class Record> bool ReadStoredFromFile(Record& record, FILE* f, LogVersion v) {
    if (!f)
        return false;
    FileSource s(f);
    return ReadStored(record, s, v);
}

template <class Record> bool ReadStoredFromMemory(Record& record, ByteReader& r, LogVersion v) {
    MemorySource s(r);
    return ReadStored(record, s, v);
}

} // namespace

// ---------------------------------------------------------------- L1_Trace

L1_Trace::L1_Trace(const L1_Trace& other) {
    *this = other;
}

L1_Trace& L1_Trace::operator=(const L1_Trace& other) {
    if (this == &other)
        return *this;
    frame = other.frame;
    targetTime = other.targetTime;
    ul1TimeStamp = other.ul1TimeStamp;
    moduleId = other.moduleId;
    messageId = other.messageId;
    messageClass = other.messageClass;
    time = other.time;
    legacyTime = other.legacyTime;
    text = other.text;
    recordType = other.recordType;
    // The raw bytes come along only with a buffer and a length.
    const bool raw =
        AssignBytes(rawBytes, rawCapacity, other.rawBytes.get(), other.rawBytes ? other.rawLength : 0);
    rawLength = raw ? other.rawLength : 0;
    firstByte = raw ? other.firstByte : 0;
    return *this;
}

void L1_Trace::SetRawBytes(const void* data, uint32_t length) {
    const bool raw = AssignBytes(rawBytes, rawCapacity, data, length);
    rawLength = raw ? length : 0;
    firstByte = raw ? rawBytes[0] : 0;
}

void L1_Trace::Write(ByteWriter& w) const {
    const bool timed = IsTimed(recordType);
    const bool group2 = IsGroup2(recordType);
    const size_t size = 5 * 4 + (timed ? 8 : 0) + StoredSpan::TextSize(text) + 4 + (group2 ? 4 : 0);
    WriteSpan(w, size, [&](StoredSpan& s) {
        s.U32(frame);
        s.U32(targetTime);
        s.I32(recordType);
        s.U32(moduleId);
        s.U32(messageClass);
        if (timed)
            s.U64(time);
        s.Text(text);
        s.U32(messageId);
        if (group2)
            s.I32(ul1TimeStamp);
    });
}

bool L1_Trace::Write(FILE* f) const {
    return WriteStoredForm(*this, f);
}

bool L1_Trace::Read(FILE* f, LogVersion version) {
    return ReadStoredFromFile(*this, f, version);
}

bool L1_Trace::Read(ByteReader& r, LogVersion version) {
    return ReadStoredFromMemory(*this, r, version);
}

// ---------------------------------------------------------------- SYS_Trace

SYS_Trace::SYS_Trace(const SYS_Trace& other) {
    *this = other;
}

SYS_Trace& SYS_Trace::operator=(const SYS_Trace& other) {
    if (this == &other)
        return *this;
    frameNumber = other.frameNumber;
    frameNumber2 = other.frameNumber2;
    timeStamp = other.timeStamp;
    sfnLow = other.sfnLow;
    sfn = other.sfn;
    time = other.time;
    legacyTime = other.legacyTime;
    text = other.text;
    // The raw frame and its type come along only with a buffer and a length.
    const bool raw =
        AssignBytes(rawFrame, rawCapacity, other.rawFrame.get(), other.rawFrame ? other.rawLength : 0);
    rawLength = raw ? other.rawLength : 0;
    frameType = raw ? other.frameType : 0;
    return *this;
}

void SYS_Trace::SetRawFrame(uint8_t type, const void* data, uint32_t length) {
    frameType = type;
    rawLength = AssignBytes(rawFrame, rawCapacity, data, length) ? length : 0;
}

void SYS_Trace::Write(ByteWriter& w) const {
    const size_t size = 4 + 4 + 8 + 2 + 2 + StoredSpan::TextSize(text) + 4;
    WriteSpan(w, size, [&](StoredSpan& s) {
        s.U32(frameNumber);
        s.U32(timeStamp);
        s.U64(time);
        s.I16(sfnLow);
        s.U16(sfn);
        s.Text(text);
        s.U32(frameNumber2);
    });
}

bool SYS_Trace::Write(FILE* f) const {
    return WriteStoredForm(*this, f);
}

bool SYS_Trace::Read(FILE* f, LogVersion version) {
    return ReadStoredFromFile(*this, f, version);
}

bool SYS_Trace::Read(ByteReader& r, LogVersion version) {
    return ReadStoredFromMemory(*this, r, version);
}

// ---------------------------------------------------------------- PS_Trc_Prim

PS_Trc_Prim::PS_Trc_Prim(const PS_Trc_Prim& other) {
    *this = other;
}

PS_Trc_Prim& PS_Trc_Prim::operator=(const PS_Trc_Prim& other) {
    if (this == &other)
        return *this;
    frameNumber = other.frameNumber;
    frameNumber2 = other.frameNumber2;
    timeStamp = other.timeStamp;
    kind = other.kind;
    srcModId = other.srcModId;
    destModId = other.destModId;
    msgId = other.msgId;
    sapId = other.sapId;
    traceId = other.traceId;
    legacyText = other.legacyText;
    time = other.time;
    legacyTime = other.legacyTime;
    sfnLow = other.sfnLow;
    sfn = other.sfn;
    text = other.text;
    traceClass = other.traceClass;
    deferredTextOffset = other.deferredTextOffset;
    // Buffers are duplicated only when present with a length; the lengths
    // are copied as they are.
    AssignBytes(localParam, localCapacity, other.localParam.get(), other.localParam ? other.localLen : 0);
    AssignBytes(peerMsg, peerCapacity, other.peerMsg.get(), other.peerMsg ? other.peerLen : 0);
    AssignBytes(rawFrame, rawCapacity, other.rawFrame.get(), other.rawFrame ? other.rawLength : 0);
    localLen = other.localLen;
    peerLen = other.peerLen;
    rawLength = other.rawLength;
    localAddr = other.localAddr;
    peerAddr = other.peerAddr;
    frameType = other.frameType;
    return *this;
}

void PS_Trc_Prim::Clear() {
    // Field by field: the decoders reuse one record, and the texts keep
    // their capacity.
    frameNumber = 0;
    frameNumber2 = 0;
    timeStamp = 0;
    kind = kPsEmpty;
    srcModId = 0;
    destModId = 0;
    msgId = 0;
    sapId = 0;
    traceId = 0;
    legacyText.clear();
    legacyTime = 0;
    sfnLow = -1;
    sfn = 0;
    text.clear();
    traceClass = 0;
    deferredTextOffset = -1;
    localParam.reset();
    peerMsg.reset();
    localCapacity = {};
    peerCapacity = {};
    localLen = 0;
    peerLen = 0;
    localAddr = 0;
    peerAddr = 0;
    frameType = 0;
    rawFrame.reset();
    rawCapacity = {};
    rawLength = 0;
}

void PS_Trc_Prim::SetLocalParam(const void* data, uint16_t length) {
    localLen = AssignBytes(localParam, localCapacity, data, length) ? length : 0;
}

void PS_Trc_Prim::SetPeerMsg(const void* data, uint16_t length) {
    peerLen = AssignBytes(peerMsg, peerCapacity, data, length) ? length : 0;
}

void PS_Trc_Prim::SetRawFrame(const void* data, uint32_t length) {
    rawLength = AssignBytes(rawFrame, rawCapacity, data, length) ? length : 0;
}

void PS_Trc_Prim::Write(ByteWriter& w) const {
    const size_t size = 7 * 4 + 8 + 2 + 2 + StoredSpan::TextSize(text) + 1 +
                        StoredSpan::BufferSize(localParam, localLen) +
                        StoredSpan::BufferSize(peerMsg, peerLen) + 4 * 4;
    WriteSpan(w, size, [&](StoredSpan& s) {
        s.U32(frameNumber);
        s.U32(timeStamp);
        s.I32(kind);
        s.U32(srcModId);
        s.U32(destModId);
        s.U32(msgId);
        s.U32(sapId);
        s.U64(time);
        s.I16(sfnLow);
        s.U16(sfn);
        s.Text(text);
        s.U8(traceClass);
        s.Buffer(localParam, localLen);
        s.Buffer(peerMsg, peerLen);
        s.U32(localAddr);
        s.U32(peerAddr);
        s.U32(traceId);
        s.U32(frameNumber2);
    });
}

bool PS_Trc_Prim::Write(FILE* f) const {
    return WriteStoredForm(*this, f);
}

bool PS_Trc_Prim::ReadFromFile(FILE* f, LogVersion version) {
    return ReadStoredFromFile(*this, f, version);
}

bool PS_Trc_Prim::Read(ByteReader& r, LogVersion version) {
    return ReadStoredFromMemory(*this, r, version);
}

// ---------------------------------------------------------------- InfoText

void InfoText::Write(ByteWriter& w) const {
    const size_t size = 8 + StoredSpan::TextSize(text);
    WriteSpan(w, size, [&](StoredSpan& s) {
        s.U64(time);
        s.Text(text);
    });
}

bool InfoText::Write(FILE* f) const {
    return WriteStoredForm(*this, f);
}

bool InfoText::Read(FILE* f, LogVersion version) {
    return ReadStoredFromFile(*this, f, version);
}

bool InfoText::Read(ByteReader& r, LogVersion version) {
    return ReadStoredFromMemory(*this, r, version);
}
