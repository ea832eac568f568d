/*
 * Converts the log's index structures between memory and little-endian bytes, building on a few
 * word readers and writers. The file functions work at the current position and stop at the first
 * failure without rewinding, so sections must be read in the order they were written. Raw-frame
 * headers and layer-1 lengths are coded in memory buffers instead, and the caller does the file
 * transfer.
 */
#include "RecordIndexFormat.h"

#include <cstring>

#include "ByteStream.h"
#include "DecodedRecords.h"

bool WriteLe32(FILE* f, uint32_t v) {
    uint8_t b[4];
    StoreLe32(b, v);
    return f && std::fwrite(b, 1, 4, f) == 4;
}

bool WriteLe64(FILE* f, uint64_t v) {
    uint8_t b[8];
    StoreLe64(b, v);
    return f && std::fwrite(b, 1, 8, f) == 8;
}

bool ReadLe32(FILE* f, uint32_t* v) {
    uint8_t b[4];
    if (!f || std::fread(b, 1, 4, f) != 4)
        return false;
    *v = LoadLe32(b);
    return true;
}

bool ReadLe64(FILE* f, uint64_t* v) {
    uint8_t b[8];
    if (!f || std::fread(b, 1, 8, f) != 8)
        return false;
    *v = LoadLe64(b);
    return true;
}

// Any width other than 8 reads 4 bytes. The cast through int32_t extends the sign, so FF FF FF FF
// becomes -1.
bool ReadPosition(FILE* f, int width, int64_t* v) {
    if (width == 8) {
        uint64_t u;
        if (!ReadLe64(f, &u))
            return false;
        *v = static_cast<int64_t>(u);
        return true;
    }
    uint32_t u;
    if (!ReadLe32(f, &u))
        return false;
    *v = static_cast<int32_t>(u);
    return true;
}

int64_t FileSizeOf(FILE* f) {
    if (!f)
        return -1;
    const off_t here = ftello(f);
    if (here < 0 || fseeko(f, 0, SEEK_END) != 0)
        return -1;
    const off_t end = ftello(f);
    // Callers go on reading from the old position, so failing to restore it fails the call even
    // when the size is known. A failed ftello at the end also comes out as -1.
    if (fseeko(f, here, SEEK_SET) != 0)
        return -1;
    return end;
}

// The parts nest: frame numbers are written only behind a stamp, which gives 3, 7 or 19 bytes, the
// same as Size().
int RawFrameHeader::Encode(uint8_t* out) const {
    out[0] = frameType;
    out[1] = static_cast<uint8_t>(length);
    out[2] = static_cast<uint8_t>(length >> 8);
    if (!hasStamp)
        return kBaseSize;
    StoreLe32(out + 3, timeStamp);
    if (!hasFrameNumbers)
        return kBaseSize + kStampSize;
    StoreLe32(out + 7, frameNumber);
    StoreLe32(out + 11, frameNumber2);
    // An sfnLow of -1 is stored as 0xFFFF, and the signed cast in DecodeExtra brings it back.
    StoreLe16(out + 15, static_cast<uint16_t>(sfnLow));
    StoreLe16(out + 17, sfn);
    return kMaxSize;
}

// The caller sets both flags and supplies enough bytes, as nothing is checked here. Offsets are 3
// less than in Encode because the input starts after the base.
void RawFrameHeader::DecodeExtra(const uint8_t* in) {
    if (!hasStamp)
        return;
    timeStamp = LoadLe32(in);
    if (!hasFrameNumbers)
        return;
    frameNumber = LoadLe32(in + 4);
    frameNumber2 = LoadLe32(in + 8);
    sfnLow = static_cast<int16_t>(LoadLe16(in + 12));
    sfn = LoadLe16(in + 14);
}

int EncodeL1RawLength(uint32_t length, uint8_t* out) {
    if (length > kMaxL1RawLength)
        return 0;
    int n = 0;
    // Length 300 becomes AC 02: the low seven bits 2C with bit 7 set, then 2. Testing at the end
    // gives length 0 one byte, so a result of 0 can only mean a refused length.
    do {
        uint8_t b = length & 0x7F;
        length >>= 7;
        if (length)
            b |= 0x80;
        out[n++] = b;
    } while (length);
    return n;
}

// AC 02 gives 44 + 2 x 128 = 300. On failure the output length is left unchanged.
int DecodeL1RawLength(const uint8_t* in, size_t available, uint32_t* length) {
    uint32_t v = 0;
    for (int i = 0; i < 3; ++i) {
        if (static_cast<size_t>(i) >= available)
            return 0;
        v |= static_cast<uint32_t>(in[i] & 0x7F) << (7 * i);
        if (!(in[i] & 0x80)) {
            *length = v;
            return i + 1;
        }
    }
    return 0; // a fourth byte would follow: not a length this format writes
}

namespace {
constexpr char kBusMonitorMagic[5] = {'A', 'S', 'M', 'B', 'M'};

// Writer and checker both build the header here, so they cannot drift apart. The memset supplies
// the 12 zero bytes that follow the magic and the 1.
void BusMonitorHeader(uint8_t (&out)[kBusMonitorFileHeaderSize]) {
    std::memset(out, 0, sizeof out);
    std::memcpy(out, kBusMonitorMagic, 5);
    StoreLe32(out + 5, 1);
}

// Smallest stored form of an InfoText in any log version (a bare text count).
constexpr int64_t kMinInfoTextBytes = 4;
} // namespace

bool WriteBusMonitorFileHeader(FILE* f) {
    uint8_t head[kBusMonitorFileHeaderSize];
    BusMonitorHeader(head);
    return f && std::fwrite(head, 1, sizeof head, f) == sizeof head;
}

bool IsBusMonitorFileHeader(const uint8_t* bytes, size_t size) {
    uint8_t head[kBusMonitorFileHeaderSize];
    BusMonitorHeader(head);
    // The size test comes first, so a short buffer is never compared.
    return size >= sizeof head && std::memcmp(bytes, head, sizeof head) == 0;
}

bool WriteInfoBlock(FILE* f, uint32_t count, const std::function<const InfoText&(uint32_t)>& recordAt,
                    int64_t* regionStart) {
    if (regionStart)
        *regionStart = -1;
    if (!f)
        return false;
    // A count equal to the empty marker would read back as an empty block, so it is refused with
    // nothing written.
    if (count == 0 || count == kEmptyIndexBlock)
        return count == 0 && WriteLe32(f, kEmptyIndexBlock);
    if (!WriteLe32(f, count))
        return false;
    if (regionStart)
        *regionStart = ftello(f);
    for (uint32_t i = 0; i < count; ++i) {
        if (!recordAt(i).Write(f))
            return false;
    }
    return true;
}

bool ReadInfoBlock(FILE* f, LogVersion version, const std::function<bool(InfoText&)>& add, uint32_t* count,
                   int64_t* regionStart) {
    if (count)
        *count = 0;
    if (regionStart)
        *regionStart = -1;
    if (!f)
        return false;
    uint32_t n;
    if (!ReadLe32(f, &n))
        return false;
    if (n == kEmptyIndexBlock)
        return true;
    const int64_t here = ftello(f);
    const int64_t size = FileSizeOf(f);
    // Rejects a damaged count before the loop: with 100 bytes left, at most 25 records are
    // accepted. Dividing the remainder avoids multiplying the count, and a failed size query (-1)
    // is caught by the second test.
    if (here < 0 || size < here || static_cast<int64_t>(n) > (size - here) / kMinInfoTextBytes)
        return false;
    // Set before the records are read, so after a later failure it holds the declared count, not
    // the number added.
    if (count)
        *count = n;
    if (regionStart)
        *regionStart = here;
    // One object serves the whole block; add may take its content, and the next Read fills it
    // again.
    InfoText record;
    for (uint32_t i = 0; i < n; ++i) {
        if (!record.Read(f, version) || !add(record))
            return false;
    }
    return true;
}

namespace {
template <class Entry> bool WriteTable(FILE* f, const SegmentedArray<Entry>* table) {
    if (table)
        return table->WriteToFile(f);
    // A zero count keeps the place of a null table, so the tables after it are still found in
    // order.
    return WriteLe32(f, 0);
}

template <class Entry> bool ReadTable(FILE* f, SegmentedArray<Entry>* table) {
    if (table)
        return table->ReadFromFile(f);
    // The table must be read even when unwanted, to move the file position to the next one.
    SegmentedArray<Entry> scratch;
    return scratch.ReadFromFile(f);
}
} // namespace

// The order of the operands is the order in the file and must match ReadLocalTimeSection.
bool WriteLocalTimeSection(FILE* f, const LocalTimeSection& t) {
    return f && WriteTable(f, t.l1LocalTimes) && WriteTable(f, t.sysLocalTimes) &&
           WriteTable(f, t.psLocalTimes) && WriteTable(f, t.l1FrameByIndex) &&
           WriteTable(f, t.l1TargetTimeByIndex);
}

bool ReadLocalTimeSection(FILE* f, const MutableLocalTimeSection& t) {
    return f && ReadTable(f, t.l1LocalTimes) && ReadTable(f, t.sysLocalTimes) &&
           ReadTable(f, t.psLocalTimes) && ReadTable(f, t.l1FrameByIndex) &&
           ReadTable(f, t.l1TargetTimeByIndex);
}
