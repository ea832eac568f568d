/*
 * Turns a CheckpointBlock into bytes and back. The encoder writes tag, length and body, then the
 * CRC; the decoder checks that frame before it parses a single body field. The Put and Get helpers
 * form pairs, so a change of field order or width in one must be made in its partner too. Counts
 * are tested against the bytes left before memory is reserved. Reading from a file adds a check
 * that the listed positions fit the block's own place in the log.
 */
#include "CheckpointBlock.h"

#include <zlib.h>

#include <cstring>
#include <limits>

#include "ByteStream.h"
#include "RecordIndexFormat.h"

namespace {

void PutStep(ByteWriter& w, uint64_t v) {
    // The low seven bits go first, and the high bit says that more follow: 300 becomes AC 02, and
    // 0 becomes the single byte 00.
    while (v >= 0x80) {
        w.U8(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    w.U8(static_cast<uint8_t>(v));
}

// An unsigned LEB128 number of at most 63 bits.
bool GetStep(ByteReader& r, uint64_t& v) {
    v = 0;
    // Shifts run from 0 to 56, nine bytes in all; a ninth byte that still has its high bit set
    // falls out of the loop and is refused.
    for (int shift = 0; shift < 63; shift += 7) {
        const uint8_t b = r.U8();
        if (r.Failed())
            return false;
        v |= static_cast<uint64_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0)
            return v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    }
    return false;
}

// A count of entries of at least entrySize bytes each that the rest of the
// body can hold.
bool GetCount(ByteReader& r, size_t entrySize, uint32_t& n) {
    n = r.U32();
    // Dividing avoids the overflow that n * entrySize could have. With 30 bytes left and entries
    // of 12, a count of 2 passes and 3 fails.
    return r.Ok() && n <= r.Remaining() / entrySize;
}

void PutStore(ByteWriter& w, const CheckpointStorePart& s) {
    w.U32(static_cast<uint32_t>(s.firstRecord));
    w.U32(static_cast<uint32_t>(s.positions.size()));
    // An empty list writes no first position, and GetStore skips it under the same condition.
    // Positions 1000, 1300, 1310 are stored as 1000 in eight bytes and then the steps 300 and 10.
    // A position lower than the one before would give a step of more than 63 bits, which GetStep
    // refuses.
    if (!s.positions.empty()) {
        w.I64(s.positions.front());
        for (size_t i = 1; i < s.positions.size(); ++i)
            PutStep(w, static_cast<uint64_t>(s.positions[i] - s.positions[i - 1]));
    }
    w.U32(static_cast<uint32_t>(s.firstTime));
    w.U32(static_cast<uint32_t>(s.localTimes.size()));
    for (const KeyValue64& e : s.localTimes) {
        w.I32(e.key);
        w.U64(e.value);
    }
}

bool GetStore(ByteReader& r, CheckpointStorePart& s) {
    s.firstRecord = r.U32();
    uint32_t n;
    // The smallest step takes one byte, so the bytes left bound n and with it the reserve below.
    if (!GetCount(r, 1, n))
        return false;
    s.positions.clear();
    s.positions.reserve(n);
    if (n > 0) {
        int64_t position = r.I64();
        if (r.Failed() || position < 0)
            return false;
        s.positions.push_back(position);
        for (uint32_t i = 1; i < n; ++i) {
            uint64_t step;
            // The step is compared with the room left below the int64 maximum, so the addition
            // cannot overflow. A step of 0 is accepted, so positions may repeat but not go back.
            if (!GetStep(r, step) ||
                step > static_cast<uint64_t>(std::numeric_limits<int64_t>::max() - position))
                return false;
            position += static_cast<int64_t>(step);
            s.positions.push_back(position);
        }
    }
    s.firstTime = r.U32();
    uint32_t m;
    // An entry is a 4-byte key and an 8-byte value; the reserved field is not stored and is set to
    // 0 on reading.
    if (!GetCount(r, 12, m))
        return false;
    s.localTimes.resize(m);
    for (KeyValue64& e : s.localTimes) {
        e.key = r.I32();
        e.reserved = 0;
        e.value = r.U64();
    }
    return r.Ok();
}

void PutTable(ByteWriter& w, const CheckpointTablePart& t) {
    w.U32(static_cast<uint32_t>(t.first));
    w.U32(static_cast<uint32_t>(t.entries.size()));
    for (const KeyValue32& e : t.entries) {
        w.I32(e.key);
        w.U32(e.value);
    }
}

bool GetTable(ByteReader& r, CheckpointTablePart& t) {
    t.first = r.U32();
    uint32_t k;
    // Eight bytes an entry: key and value, four each.
    if (!GetCount(r, 8, k))
        return false;
    t.entries.resize(k);
    for (KeyValue32& e : t.entries) {
        e.key = r.I32();
        e.value = r.U32();
    }
    return r.Ok();
}

void PutNumbers(ByteWriter& w, const std::vector<int32_t>& numbers) {
    w.U32(static_cast<uint32_t>(numbers.size()));
    for (int32_t v : numbers)
        w.I32(v);
}

bool GetNumbers(ByteReader& r, std::vector<int32_t>& numbers) {
    uint32_t n;
    if (!GetCount(r, 4, n))
        return false;
    numbers.resize(n);
    for (int32_t& v : numbers)
        v = r.I32();
    return r.Ok();
}

// Reads the fields in the order EncodeCheckpointBlock writes them. On false, b may be partly
// filled.
bool DecodeBody(ByteReader& r, CheckpointBlock& b) {
    b.mapPosition = r.I64();
    b.previous = r.I64();
    b.sequence = r.U32();
    b.timeShift = r.I64();
    for (CheckpointStorePart& s : b.stores) {
        if (!GetStore(r, s))
            return false;
    }
    if (!GetTable(r, b.l1Frames) || !GetTable(r, b.l1TargetTimes))
        return false;
    b.firstInfo = r.U32();
    uint32_t n;
    // The smallest stored information record: its time and an empty text.
    if (!GetCount(r, 12, n))
        return false;
    b.infos.clear();
    b.infos.reserve(n);
    // InfoText::Write is called without a version, so the texts are read back in one fixed form,
    // whatever the version of the log around them.
    const LogVersion current{4, 0};
    for (uint32_t i = 0; i < n; ++i) {
        InfoText t;
        if (!t.Read(r, current))
            return false;
        b.infos.push_back(std::move(t));
    }
    // Even a module list without records takes 12 bytes: key, first and its record count.
    if (!GetCount(r, 12, n))
        return false;
    b.psModules.clear();
    b.psModules.resize(n);
    for (CheckpointModuleList& list : b.psModules) {
        list.key = r.I32();
        list.first = r.U32();
        if (!GetNumbers(r, list.records))
            return false;
    }
    b.firstFrameEntry = r.U32();
    if (!GetNumbers(r, b.frameEntries))
        return false;
    b.firstChartRow = r.U32();
    if (!GetNumbers(r, b.chartRows) || !GetNumbers(r, b.chartModules))
        return false;
    // Bytes left over after the last list make the body invalid, just as missing ones do.
    return r.Ok() && r.AtEnd();
}

} // namespace

uint32_t CheckpointCrc(const uint8_t* bytes, size_t n) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GB a call; a block is far below.
    crc = crc32(crc, bytes, static_cast<uInt>(n));
    return static_cast<uint32_t>(crc);
}

void EncodeCheckpointBlock(const CheckpointBlock& b, std::vector<uint8_t>& out) {
    // out may already hold data; the CRC must start at this block's tag, not at the start of the
    // vector.
    const size_t start = out.size();
    ByteWriter w(&out);
    w.Bytes(kCheckpointTag, kCheckpointTagSize);
    const size_t lengthAt = w.Size();
    // Holds the place of the body length, which is known only once the body is written.
    w.U32(0);
    w.I64(b.mapPosition);
    w.I64(b.previous);
    w.U32(b.sequence);
    w.I64(b.timeShift);
    for (const CheckpointStorePart& s : b.stores)
        PutStore(w, s);
    PutTable(w, b.l1Frames);
    PutTable(w, b.l1TargetTimes);
    w.U32(static_cast<uint32_t>(b.firstInfo));
    w.U32(static_cast<uint32_t>(b.infos.size()));
    for (const InfoText& t : b.infos)
        t.Write(w);
    w.U32(static_cast<uint32_t>(b.psModules.size()));
    for (const CheckpointModuleList& list : b.psModules) {
        w.I32(list.key);
        w.U32(static_cast<uint32_t>(list.first));
        PutNumbers(w, list.records);
    }
    w.U32(static_cast<uint32_t>(b.firstFrameEntry));
    PutNumbers(w, b.frameEntries);
    w.U32(static_cast<uint32_t>(b.firstChartRow));
    PutNumbers(w, b.chartRows);
    PutNumbers(w, b.chartModules);
    // The 4 subtracted are the length field itself. This must come before the CRC, which covers
    // the length too.
    w.PatchU32(lengthAt, static_cast<uint32_t>(w.Size() - lengthAt - 4));
    w.U32(CheckpointCrc(out.data() + start, out.size() - start));
}

bool DecodeCheckpointBlock(const uint8_t* bytes, size_t size, CheckpointBlock& block, int64_t* blockSize) {
    // The size test comes first so that the tag, the length and a CRC are there to be read.
    if (size < static_cast<size_t>(kCheckpointFrameSize) ||
        std::memcmp(bytes, kCheckpointTag, kCheckpointTagSize) != 0)
        return false;
    const uint32_t body = LoadLe32(bytes + kCheckpointTagSize);
    // The subtraction cannot wrap, since size is at least the frame size. With 120 bytes present,
    // the body may have at most 104.
    if (body > kMaxCheckpointBody || body > size - static_cast<size_t>(kCheckpointFrameSize))
        return false;
    // A body of 100 bytes gives 112 covered bytes; the CRC lies at offset 112 and the whole block
    // is 116 bytes long.
    const size_t covered = kCheckpointTagSize + 4 + static_cast<size_t>(body);
    if (LoadLe32(bytes + covered) != CheckpointCrc(bytes, covered))
        return false;
    ByteReader r(bytes + kCheckpointTagSize + 4, body);
    // Clears what the caller passed in. If the body then fails to decode, block is left partly
    // filled.
    block = CheckpointBlock();
    if (!DecodeBody(r, block))
        return false;
    if (blockSize)
        *blockSize = static_cast<int64_t>(covered + 4);
    return true;
}

bool ReadCheckpointBlockAt(FILE* f, int64_t position, int64_t fileSize, int64_t lowest,
                           CheckpointBlock& block, int64_t* blockSize) {
    if (!f || position < 0 || fileSize - position < kCheckpointFrameSize)
        return false;
    // The caller's file position is kept here and restored below on success and failure alike.
    const int64_t here = ftello(f);
    if (here < 0)
        return false;
    uint8_t head[kCheckpointTagSize + 4];
    // Only the tag and length are read first, so a wrong length is caught before the buffer for
    // the body is allocated.
    bool ok = fseeko(f, position, SEEK_SET) == 0 && std::fread(head, 1, sizeof head, f) == sizeof head &&
              std::memcmp(head, kCheckpointTag, kCheckpointTagSize) == 0;
    const uint32_t body = ok ? LoadLe32(head + kCheckpointTagSize) : 0;
    // In a file of 1000 bytes, a block at 900 may have a body of at most 84.
    ok = ok && body <= kMaxCheckpointBody &&
         static_cast<int64_t>(body) <= fileSize - position - kCheckpointFrameSize;
    std::vector<uint8_t> bytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(body) + kCheckpointFrameSize);
        std::memcpy(bytes.data(), head, sizeof head);
        const size_t rest = bytes.size() - sizeof head;
        ok = std::fread(bytes.data() + sizeof head, 1, rest, f) == rest;
    }
    ok = ok && DecodeCheckpointBlock(bytes.data(), bytes.size(), block, blockSize);
    fseeko(f, here, SEEK_SET);
    if (!ok)
        return false;
    // Every record the block names was stored before it was written.
    for (const CheckpointStorePart& s : block.stores) {
        // Testing the first and last position is enough, because GetStore lets them only stay
        // equal or rise. On false, block already holds the decoded content and must not be used.
        if (!s.positions.empty() && (s.positions.front() < lowest || s.positions.back() >= position))
            return false;
    }
    return true;
}
