/*
 * Writes and reads memory dump containers in two layouts. For version 4, Open reserves zeroed room
 * for a table, BeginEntry and EndEntry frame each deflated entry in planned order, and Finish goes
 * back to fill in the table and adds a trailer when there is an error code. The legacy writer puts
 * down scrambled sizes, raw regions and named sections in sequence, patching each section's size
 * once it ends. Reading detects the layout by its magic, checks the structure and collects items
 * that refer to positions in the input; ExtractDumpItem later copies or decompresses one of them.
 */
#include "DumpContainer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "ByteStream.h"

namespace DumpContainer {
namespace {
// The format's constants of the reversible transformations.
constexpr uint32_t kNameLengthKey = 0x5A3C96E1u;
constexpr uint8_t kNameByteKey = 0xA7;
constexpr uint32_t kScrambleA = 0x7E3A1C55u; // A: constant minus the value
constexpr uint32_t kScrambleB = 0x13579BDFu; // B: the negated value minus a constant
constexpr uint32_t kScrambleC = 0x2468ACE0u; // C: the value plus a constant
constexpr uint32_t kScrambleD = 0x0F1E2D3Cu; // D: constant minus the value
constexpr uint32_t kScrambleE = 0x6B5A4938u; // E: the value plus a constant
constexpr std::string_view kTrailerHead = "File Incomplete! ErrorCode = ";
} // namespace

std::string TrailerText(int code) {
    std::string text(kTrailerHead);
    text += std::to_string(code);
    text += '!';
    return text;
}

int TrailerCodeAtEnd(const uint8_t* data, size_t size) {
    // The trailer has a fixed size, so it is looked for at one place only. A result of -1 means
    // there is none, which the readers take as a container that was completed.
    if (size < kTrailerSize)
        return -1;
    const char* tail = reinterpret_cast<const char*>(data + size - kTrailerSize);
    if (std::memcmp(tail, kTrailerHead.data(), kTrailerHead.size()) != 0)
        return -1;
    const char digit = tail[kTrailerHead.size()];
    if (digit < '0' || digit > '4' || tail[kTrailerHead.size() + 1] != '!')
        return -1;
    return digit - '0';
}

// XOR with the same key undoes itself, so storing and restoring are the same operation.
uint32_t TransformNameLength(uint32_t length) { return length ^ kNameLengthKey; }
uint32_t RestoreNameLength(uint32_t stored) { return stored ^ kNameLengthKey; }

// Reversed byte order, each byte changed by its key and its distance from the
// end.
std::string TransformName(std::string_view name) {
    // After the reversal, index 0 is the name's last character. "AB" becomes 0x42, 0x41, which are
    // then changed by 0xA7 and 0xA8 into 0xE5, 0xE9. The key wraps at 256, and the length stays
    // the same.
    std::string stored(name.rbegin(), name.rend());
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = char(uint8_t(stored[i]) ^ uint8_t(kNameByteKey + i));
    return stored;
}

std::string RestoreName(std::string_view stored) {
    std::string name(stored);
    for (size_t i = 0; i < name.size(); ++i)
        name[i] = char(uint8_t(name[i]) ^ uint8_t(kNameByteKey + i));
    // The bytes must be changed back before the reversal, because the key depends on the position
    // in the stored order.
    std::reverse(name.begin(), name.end());
    return name;
}

// The arithmetic is modulo 2^32, so every value can be restored even when it wraps. Kind B turns 1
// into 0xECA86420, and kind C turns 0x10 into 0x2468ACF0.
uint32_t ScrambleValue(Scramble kind, uint32_t value) {
    switch (kind) {
    case Scramble::A: return kScrambleA - value;
    case Scramble::B: return 0u - value - kScrambleB;
    case Scramble::C: return value + kScrambleC;
    case Scramble::D: return kScrambleD - value;
    case Scramble::E: return value + kScrambleE;
    }
    return value;
}

// Kinds A, B and D are their own inverse: constant minus (constant minus value) gives the value
// again. C and E need the opposite operation.
uint32_t UnscrambleValue(Scramble kind, uint32_t stored) {
    switch (kind) {
    case Scramble::A: return kScrambleA - stored;
    case Scramble::B: return 0u - stored - kScrambleB;
    case Scramble::C: return stored - kScrambleC;
    case Scramble::D: return kScrambleD - stored;
    case Scramble::E: return stored - kScrambleE;
    }
    return stored;
}

uint32_t Checksum(const uint8_t* data, size_t size) {
    // This call returns Adler-32's start value 1, which is also the checksum of empty content;
    // DumpEntryWriter starts from the same 1.
    uLong adler = adler32(0L, Z_NULL, 0);
    while (size > 0) {
        // zlib takes a uInt length, which can be narrower than size_t, so large content goes in
        // pieces of at most 1 GiB.
        const uInt chunk = uInt(std::min<size_t>(size, 1u << 30));
        adler = adler32(adler, data, chunk);
        data += chunk;
        size -= chunk;
    }
    return uint32_t(adler);
}

} // namespace DumpContainer

using namespace DumpContainer;

namespace {
bool WriteAll(FILE* file, const void* data, size_t size) {
    return size == 0 || std::fwrite(data, 1, size, file) == size;
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    // The lowest byte goes first whatever the host's byte order: 0x12345678 is stored as 78 56 34
    // 12.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void PutU64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
bool EqualsNoCase(std::string_view a, std::string_view b) {
    // The cast to uint8_t matters because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y));
           });
}
} // namespace

bool CMemoryTypeInfo::IsRaze() const { return EqualsNoCase(name, "raze") || EqualsNoCase(name, "fcore_raze"); }

uint64_t CMemoryTypeInfo::TotalSize() const {
    uint64_t total = 0;
    for (uint32_t size : blockSizes)
        total += size;
    return total;
}

// Plans the entries in type and block order. Names and name lengths are still plain here;
// DumpEntryWriter::Begin replaces both with their stored form.
std::vector<MemoryDumpEntry> BuildDumpTable(const std::vector<CMemoryTypeInfo>& types) {
    std::vector<MemoryDumpEntry> entries;
    for (size_t t = 0; t < types.size(); ++t) {
        const CMemoryTypeInfo& type = types[t];
        if (type.blockSizes.empty())
            continue;
        // All blocks of such a type share one entry, so their contents have to be appended one
        // after the other to reach the summed size.
        if (type.IsRaze()) {
            MemoryDumpEntry entry;
            entry.name = EqualsNoCase(type.name, "raze") ? "sla_mem.bin" : "fcore_raze_mem.bin";
            entry.uncompressedSize = uint32_t(type.TotalSize());
            entry.typeIndex = t;
            entry.firstBlock = 0;
            entry.blockCount = type.blockSizes.size();
            entry.nameLength = uint32_t(entry.name.size());
            entries.push_back(std::move(entry));
            continue;
        }
        for (size_t b = 0; b < type.blockSizes.size(); ++b) {
            MemoryDumpEntry entry;
            char address[16];
            // The address tells blocks of one type apart, as in "ram_0x00008000.bin". With eight
            // digits the text takes 15 characters plus the terminator, exactly filling the array,
            // so a longer pattern needs a larger one.
            std::snprintf(address, sizeof address, "_0x%08X.bin", type.blockAddresses[b]);
            entry.name = type.name;
            entry.name += address;
            entry.nameLength = uint32_t(entry.name.size());
            entry.uncompressedSize = type.blockSizes[b];
            entry.typeIndex = t;
            entry.firstBlock = b;
            entry.blockCount = 1;
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

// Works before and after the names are transformed, since that keeps their length. A 20-byte name
// makes a 44-byte record: 24 bytes of fields plus the name.
uint64_t DumpTableSize(const std::vector<MemoryDumpEntry>& entries) {
    uint64_t size = 0;
    for (const MemoryDumpEntry& entry : entries)
        size += kRecordFixedSize + entry.name.size();
    return size;
}

std::vector<uint8_t> RazeConfigBlock(const uint8_t* config, uint32_t length) {
    std::vector<uint8_t> block;
    block.reserve(kRazeTag.size() + 4 + length);
    block.insert(block.end(), kRazeTag.begin(), kRazeTag.end());
    // The stored length counts its own four bytes as well: a 16-byte configuration stores 20.
    PutU32(block, length + 4);
    block.insert(block.end(), config, config + length);
    return block;
}

// ------------------------------------------------------------ entries

DumpEntryWriter::~DumpEntryWriter() { Abandon(); }

// Frees the zlib state and forgets the entry, and may be called repeatedly. Bytes already written
// stay in the file. Afterwards Append and End return false until the next Begin.
void DumpEntryWriter::Abandon() {
    if (streamOpen_)
        deflateEnd(&stream_);
    streamOpen_ = false;
    entry_ = nullptr;
    file_ = nullptr;
}

bool DumpEntryWriter::Begin(MemoryDumpEntry& entry, FILE* file, std::string& error) {
    // An earlier stream must be released before stream_ is overwritten, or its zlib memory would
    // leak.
    Abandon();
    stream_ = z_stream{};
    if (deflateInit(&stream_, kCompressLevel) != Z_OK) {
        error = "Failed to compress memory dump file.";
        return false;
    }
    // Set only after deflateInit succeeded, so that Abandon never ends a stream that was not
    // started.
    streamOpen_ = true;
    entry_ = &entry;
    file_ = file;
    appended_ = 0;
    compressed_ = 0;
    adler_ = 1;
    out_.resize(64 * 1024);
    entry.position = uint64_t(ftello(file));
    // The stored form replaces the plain name in the entry itself, so WriteDumpTable can later
    // copy the same bytes. A second Begin on the same entry would transform the name again.
    entry.name = TransformName(entry.name);
    entry.nameLength = TransformNameLength(uint32_t(entry.name.size()));
    std::vector<uint8_t> head;
    head.reserve(16 + entry.name.size()); // reserved before the first field (no release-build warning)
    PutU32(head, entry.nameLength);
    head.insert(head.end(), entry.name.begin(), entry.name.end());
    // The sizes follow the 4-byte length and the name. For an entry at 100 with a 10-byte name
    // they sit at 114 and the compressed stream starts at 126.
    sizesPosition_ = int64_t(entry.position) + int64_t(head.size());
    // Zeros hold the place of uncompressed size, compressed size and checksum, which are known
    // only when End runs.
    head.resize(head.size() + 12, 0);
    if (!WriteAll(file, head.data(), head.size())) {
        error = "Failed to write memory dump file.";
        Abandon();
        return false;
    }
    return true;
}

bool DumpEntryWriter::Deflate(int flush, std::string& error) {
    for (;;) {
        stream_.next_out = out_.data();
        stream_.avail_out = uInt(out_.size());
        const int rc = deflate(&stream_, flush);
        // Z_BUF_ERROR is no failure here: it comes when the previous round filled the buffer
        // exactly and nothing is left to do. That round produces no bytes and ends the loop.
        if (rc == Z_STREAM_ERROR) {
            error = "Failed to compress memory dump file.";
            return false;
        }
        const size_t produced = out_.size() - stream_.avail_out;
        if (!WriteAll(file_, out_.data(), produced)) {
            error = "Failed to write memory dump file.";
            return false;
        }
        compressed_ += produced;
        // Without a flush, room left in the buffer proves that deflate has consumed all input.
        // When finishing, only Z_STREAM_END proves that the stream's end has been written.
        if (flush == Z_FINISH ? rc == Z_STREAM_END : stream_.avail_out != 0)
            return true;
    }
}

bool DumpEntryWriter::Append(const uint8_t* data, size_t size, std::string& error) {
    // With no entry open, the result is false and error stays as it was, keeping the message of
    // the failure that abandoned the entry.
    if (!entry_)
        return false;
    while (size > 0) {
        const uInt chunk = uInt(std::min<size_t>(size, 1u << 30));
        // The checksum covers the content before compression, as ExtractDumpItem compares it with
        // the decompressed bytes.
        adler_ = uint32_t(adler32(adler_, data, chunk));
        // zlib declares next_in without const by default, but deflate does not change the input.
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = chunk;
        if (!Deflate(Z_NO_FLUSH, error)) {
            Abandon();
            return false;
        }
        appended_ += chunk;
        data += chunk;
        size -= chunk;
    }
    return true;
}

bool DumpEntryWriter::End(std::string& error) {
    if (!entry_)
        return false;
    stream_.next_in = nullptr;
    stream_.avail_in = 0;
    if (!Deflate(Z_FINISH, error)) {
        Abandon();
        return false;
    }
    // The appended bytes must add up to the size planned for the entry, and the compressed size
    // must fit its 32-bit field.
    if (appended_ != entry_->uncompressedSize || compressed_ > 0xFFFFFFFFu) {
        error = "Failed to compress memory dump file.";
        Abandon();
        return false;
    }
    entry_->compressedSize = uint32_t(compressed_);
    entry_->checksum = adler_;
    std::vector<uint8_t> sizes;
    PutU32(sizes, entry_->uncompressedSize);
    PutU32(sizes, entry_->compressedSize);
    PutU32(sizes, entry_->checksum);
    // The end is remembered so that, after the sizes are patched, the file stands behind the
    // stream again and the next entry follows there.
    const int64_t end = ftello(file_);
    const bool ok = end >= 0 && fseeko(file_, sizesPosition_, SEEK_SET) == 0 &&
                    WriteAll(file_, sizes.data(), sizes.size()) && fseeko(file_, end, SEEK_SET) == 0;
    // Comes after the last use of file_ and entry_, since it clears both.
    Abandon();
    if (!ok) {
        error = "Failed to write memory dump file.";
        return false;
    }
    return true;
}

bool WriteDumpEntry(const uint8_t* content, size_t size, MemoryDumpEntry& entry, FILE* file, std::string& error) {
    // Set before Begin because End compares the appended bytes with it.
    entry.uncompressedSize = uint32_t(size);
    DumpEntryWriter writer;
    return writer.Begin(entry, file, error) && writer.Append(content, size, error) && writer.End(error);
}

// The bound covers even content that does not compress. As WriteDumpTable always compresses
// exactly tableSize bytes, the room set aside before the entries suffices for the table written
// after them.
uint64_t TableReservation(uint64_t tableSize) { return compressBound(uLong(tableSize)); }

// Writes header and compressed table at the current file position, with records for entries 0 to
// lastComplete; -1 gives a table without records.
bool WriteDumpTable(const std::vector<MemoryDumpEntry>& entries, int64_t lastComplete, uint64_t tableSize,
                    uint64_t reservation, uint64_t firstEntryPosition, FILE* file, std::string& error) {
    std::vector<uint8_t> table;
    table.reserve(size_t(tableSize));
    uint32_t count = 0;
    for (int64_t i = 0; i <= lastComplete && i < int64_t(entries.size()); ++i) {
        const MemoryDumpEntry& entry = entries[size_t(i)];
        PutU32(table, entry.nameLength);
        table.insert(table.end(), entry.name.begin(), entry.name.end());
        PutU32(table, entry.uncompressedSize);
        PutU32(table, entry.compressedSize);
        PutU32(table, entry.checksum);
        PutU64(table, entry.position);
        ++count;
    }
    if (table.size() > tableSize) {
        error = "Failed to compress table.";
        return false;
    }
    // Zeros fill the places of entries that were not completed. With three planned 44-byte records
    // and one complete, 88 zeros follow the first record: the size stays 132, the count is 1, and
    // the checksum includes the zeros.
    table.resize(size_t(tableSize), 0);
    // Goes into compress2 as the capacity and comes back as the length actually used.
    uLongf compressedSize = compressBound(uLong(table.size()));
    std::vector<uint8_t> compressed(compressedSize);
    if (compress2(compressed.data(), &compressedSize, table.data(), uLong(table.size()), kCompressLevel) != Z_OK) {
        error = "Failed to compress table.";
        return false;
    }
    compressed.resize(compressedSize);
    // A table larger than its reservation would run into the entries.
    if (compressed.size() > reservation) {
        error = "Failed to write table.";
        return false;
    }
    // These 24 bytes must match the field order in ReadV4. Any reserved bytes behind the
    // compressed table keep the zeros from Open.
    std::vector<uint8_t> head;
    PutU32(head, count);
    PutU32(head, uint32_t(tableSize));
    PutU32(head, uint32_t(compressedSize));
    PutU32(head, Checksum(table.data(), table.size()));
    PutU64(head, firstEntryPosition);
    if (!WriteAll(file, head.data(), head.size()) || !WriteAll(file, compressed.data(), compressed.size())) {
        error = "Failed to write table.";
        return false;
    }
    return true;
}

// ------------------------------------------------------------ version-4 file

bool DumpContainerWriter::Open(FILE* file, std::vector<MemoryDumpEntry> planned, std::string& error) {
    file_ = file;
    entries_ = std::move(planned);
    completed_ = 0;
    // The table's room is fixed by the planned names, so the plan must be complete before the
    // first entry is written.
    tableSize_ = DumpTableSize(entries_);
    reservation_ = TableReservation(tableSize_);
    bool ok = WriteAll(file, kMagicV4.data(), kMagicV4.size()) && WriteAll(file, kTableTag.data(), kTableTag.size());
    tablePosition_ = ftello(file);
    firstEntryPosition_ = uint64_t(tablePosition_) + kTableHeaderSize + reservation_;
    static const uint8_t zeros[4096] = {};
    // Filling the room with zeros also moves the file to firstEntryPosition_, where the first
    // BeginEntry writes.
    for (uint64_t left = kTableHeaderSize + reservation_; ok && left > 0;) {
        const size_t chunk = size_t(std::min<uint64_t>(left, sizeof zeros));
        ok = WriteAll(file, zeros, chunk);
        left -= chunk;
    }
    if (!ok || tablePosition_ < 0) {
        error = "Failed to write table.";
        return false;
    }
    return true;
}

bool DumpContainerWriter::BeginEntry(std::string& error) {
    // completed_ is both the count of finished entries and the index of the next one. Once the
    // plan is used up, the result is false without a message.
    if (completed_ >= entries_.size())
        return false;
    return entry_.Begin(entries_[completed_], file_, error);
}

bool DumpContainerWriter::EndEntry(std::string& error) {
    if (!entry_.End(error))
        return false;
    // Advances only on success, so an entry that failed never gets a table record.
    ++completed_;
    return true;
}

int DumpContainerWriter::Finish(int errorCode, std::string& error) {
    // An entry still open is dropped: its bytes remain in the file, but no record refers to them.
    entry_.Abandon();
    const int64_t end = ftello(file_);
    std::string tableError;
    // completed_ is made signed before the subtraction, so that zero finished entries give -1 and
    // not a huge unsigned number.
    if (end < 0 || fseeko(file_, tablePosition_, SEEK_SET) != 0 ||
        !WriteDumpTable(entries_, int64_t(completed_) - 1, tableSize_, reservation_, firstEntryPosition_, file_,
                        tableError)) {
        // A failed table takes precedence over the code the caller passed in.
        errorCode = kTableFailed;
        error = tableError.empty() ? "Failed to write table." : tableError;
    }
    // Done even after a table failure, because the trailer must be the last thing in the file for
    // TrailerCodeAtEnd to find it.
    if (end >= 0)
        fseeko(file_, end, SEEK_SET);
    // A negative code stands for a complete container and leaves the trailer out.
    if (errorCode >= 0) {
        const std::string text = TrailerText(errorCode);
        WriteAll(file_, text.data(), text.size());
    }
    return errorCode;
}

// ------------------------------------------------------------ legacy writer

bool LegacyDumpWriter::U32(uint32_t value) {
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
    return Bytes(bytes, 4);
}

bool LegacyDumpWriter::Magic() { return WriteAll(file_, kMagicLegacy.data(), kMagicLegacy.size()); }

// This pair precedes the internal RAM. SecondSizes repeats both values before the external RAM
// with another scramble, and ReadLegacy rejects the file if the pairs differ.
bool LegacyDumpWriter::FirstSizes(uint32_t externalSize, uint32_t internalSize) {
    return U32(ScrambleValue(Scramble::A, externalSize)) && U32(ScrambleValue(Scramble::B, internalSize));
}

bool LegacyDumpWriter::SecondSizes(uint32_t externalSize, uint32_t internalSize) {
    return U32(ScrambleValue(Scramble::C, externalSize)) && U32(ScrambleValue(Scramble::C, internalSize));
}

bool LegacyDumpWriter::RegisterCount(uint32_t count) { return U32(ScrambleValue(Scramble::D, count)); }
bool LegacyDumpWriter::RegisterSize(uint32_t size) { return U32(ScrambleValue(Scramble::E, size)); }

bool LegacyDumpWriter::BeginSection(std::string_view name) {
    const std::string stored = TransformName(name);
    if (!U32(TransformNameLength(uint32_t(stored.size()))) || !WriteAll(file_, stored.data(), stored.size()))
        return false;
    // Taken before the placeholder is written, so EndSection can return to it.
    sectionSizePosition_ = ftello(file_);
    if (!U32(0))
        return false;
    // Must follow the placeholder: U32 goes through Bytes, which has already counted those four
    // bytes because the section position is set.
    sectionBytes_ = 0;
    return sectionSizePosition_ >= 0;
}

bool LegacyDumpWriter::EndSection() {
    if (sectionSizePosition_ < 0)
        return false;
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(uint32_t(sectionBytes_) >> (8 * i));
    const int64_t end = ftello(file_);
    // WriteAll is used in place of Bytes, so the patched size field is not counted as section
    // content.
    const bool ok = end >= 0 && fseeko(file_, sectionSizePosition_, SEEK_SET) == 0 && WriteAll(file_, bytes, 4) &&
                    fseeko(file_, end, SEEK_SET) == 0;
    // Closes the section even when patching failed; -1 is the mark for no open section.
    sectionSizePosition_ = -1;
    return ok;
}

bool LegacyDumpWriter::Bytes(const uint8_t* data, size_t size) {
    if (!WriteAll(file_, data, size))
        return false;
    // Only bytes written while a section is open count towards its size; the RAM and register data
    // before the sections do not.
    if (sectionSizePosition_ >= 0)
        sectionBytes_ += size;
    return true;
}

bool LegacyDumpWriter::Trailer(int code) {
    const std::string text = TrailerText(code);
    return WriteAll(file_, text.data(), text.size());
}

// ------------------------------------------------------------ reader

namespace {
bool ReadV4(const uint8_t* data, size_t size, DumpContainerContents& out, std::string& error) {
    out.layout = DumpContainerContents::Layout::V4;
    ByteReader in(data, size);
    in.Skip(kMagicV4.size());
    if (in.View(kTableTag.size()) != kTableTag) {
        error = "The table tag is missing.";
        return false;
    }
    out.entryCount = in.U32();
    out.tableSize = in.U32();
    const uint32_t compressedSize = in.U32();
    const uint32_t checksum = in.U32();
    out.firstEntryPosition = in.U64();
    const std::string_view compressed = in.View(compressedSize);
    // One check after all header reads covers the fields and the compressed bytes together.
    if (in.Failed()) {
        error = "The table is truncated.";
        return false;
    }
    if (out.entryCount == 0)
        return true; // neither the records nor the first position are used
    // Each record takes at least 24 bytes plus a name of one byte.
    if (uint64_t(out.entryCount) * (kRecordFixedSize + 1) > out.tableSize || out.tableSize > size) {
        error = "The table's entry count does not fit its size.";
        return false;
    }
    // The checks above keep this allocation within the input's size. Files from Open pass them, as
    // the reservation alone is larger than the table.
    std::vector<uint8_t> table(out.tableSize);
    uLongf tableLength = out.tableSize;
    if (uncompress(table.data(), &tableLength, reinterpret_cast<const Bytef*>(compressed.data()), compressedSize) !=
            Z_OK ||
        tableLength != out.tableSize || Checksum(table.data(), table.size()) != checksum) {
        error = "The table is damaged.";
        return false;
    }
    ByteReader records(table);
    // Reads exactly entryCount records, so the zeros that pad an incomplete table are never taken
    // for records.
    for (uint32_t i = 0; i < out.entryCount; ++i) {
        const uint32_t nameLength = RestoreNameLength(records.U32());
        if (nameLength == 0 || nameLength > records.Remaining()) {
            error = "A table record is damaged.";
            return false;
        }
        DumpContainerContents::Item item;
        const std::string_view storedName = records.View(nameLength);
        item.name = RestoreName(storedName);
        item.uncompressedSize = records.U32();
        item.compressedSize = records.U32();
        item.checksum = records.U32();
        const uint64_t position = records.U64();
        if (records.Failed()) {
            error = "A table record is damaged.";
            return false;
        }
        // The entry repeats its record's fields at its position.
        ByteReader entry(data, size);
        // The operands run from left to right in the order of the entry's fields, so they must not
        // be rearranged. The last one ensures that the whole compressed stream lies within the
        // input.
        if (position > size || !entry.Seek(size_t(position)) || RestoreNameLength(entry.U32()) != nameLength ||
            entry.View(nameLength) != storedName || entry.U32() != item.uncompressedSize ||
            entry.U32() != item.compressedSize || entry.U32() != item.checksum || entry.Failed() ||
            entry.Remaining() < item.compressedSize) {
            error = "Entry ";
            error += item.name;
            error += " is truncated or does not match the table.";
            return false;
        }
        // Having read the repeated fields, the reader stands at the first byte of the compressed
        // stream.
        item.dataPosition = entry.Position();
        out.items.push_back(std::move(item));
    }
    return true;
}

bool ReadLegacy(const uint8_t* data, size_t size, DumpContainerContents& out, std::string& error) {
    out.layout = DumpContainerContents::Layout::Legacy;
    // The content ends where a trailer begins.
    const size_t end = out.trailerCode >= 0 ? size - kTrailerSize : size;
    // Ending the reader before the trailer keeps its text from being parsed as another section.
    ByteReader in(data, end);
    in.Skip(kMagicLegacy.size());
    // Records the region's position without copying and steps over it. If it does not fit, no item
    // is added.
    auto region = [&](const char* name, uint32_t length) {
        if (length > in.Remaining())
            return false;
        DumpContainerContents::Item item;
        item.name = name;
        item.uncompressedSize = item.compressedSize = length;
        item.dataPosition = in.Position();
        in.Skip(length);
        out.items.push_back(std::move(item));
        return true;
    };
    // An incomplete container ends anywhere; without a trailer it is damaged.
    auto truncated = [&] {
        // Returning true keeps the items found so far, so an incomplete dump still yields its
        // whole regions.
        if (out.trailerCode >= 0)
            return true;
        error = "The container is truncated.";
        return false;
    };
    const uint32_t external = UnscrambleValue(Scramble::A, in.U32());
    const uint32_t internal = UnscrambleValue(Scramble::B, in.U32());
    // Failed is tested first, so a length from a failed read is never used.
    if (in.Failed() || !region("internal_ram.bin", internal))
        return truncated();
    const uint32_t external2 = UnscrambleValue(Scramble::C, in.U32());
    const uint32_t internal2 = UnscrambleValue(Scramble::C, in.U32());
    if (in.Failed())
        return truncated();
    // Contradicting sizes are an error even when a trailer marks the container as incomplete.
    if (external2 != external || internal2 != internal) {
        error = "The RAM sizes do not agree.";
        return false;
    }
    if (!region("external_ram.bin", external))
        return truncated();
    const uint32_t registers = UnscrambleValue(Scramble::D, in.U32());
    if (in.Failed())
        return truncated();
    // Every register block takes at least its size field.
    if (registers > in.Remaining() / 4) {
        error = "The register block count does not fit the file.";
        return false;
    }
    for (uint32_t i = 0; i < registers; ++i) {
        const uint32_t length = UnscrambleValue(Scramble::E, in.U32());
        std::string name = "bb_reg_";
        name += std::to_string(i);
        name += ".bin";
        if (in.Failed() || !region(name.c_str(), length))
            return truncated();
    }
    // Sections carry no count: name and size pairs follow until the content ends.
    while (!in.AtEnd()) {
        const uint32_t nameLength = RestoreNameLength(in.U32());
        if (in.Failed() || nameLength == 0 || nameLength > in.Remaining())
            return truncated();
        const std::string name = RestoreName(in.View(nameLength));
        const uint32_t length = in.U32();
        if (in.Failed() || !region(name.c_str(), length))
            return truncated();
    }
    return true;
}
} // namespace

bool ReadDumpContainer(const uint8_t* data, size_t size, DumpContainerContents& out, std::string& error) {
    out = DumpContainerContents{};
    std::string_view head(reinterpret_cast<const char*>(data), std::min(size, kMagicV4.size()));
    // Must come after the reset of out and before ReadLegacy, which needs the code to find the
    // content's end and to judge truncation.
    out.trailerCode = TrailerCodeAtEnd(data, size);
    if (head == kMagicV4)
        return ReadV4(data, size, out, error);
    // head holds no more bytes than the version-4 magic, so the legacy magic can match only if it
    // is not longer.
    if (head.substr(0, kMagicLegacy.size()) == kMagicLegacy)
        return ReadLegacy(data, size, out, error);
    error = "Not a memory dump container.";
    return false;
}

bool ExtractDumpItem(const uint8_t* data, size_t size, const DumpContainerContents& contents,
                     const DumpContainerContents::Item& item, std::vector<uint8_t>& content, std::string& error) {
    // The size is compared with what is left after the position; adding the two instead could
    // overflow.
    if (item.dataPosition > size || item.compressedSize > size - item.dataPosition) {
        error = "The entry is truncated.";
        return false;
    }
    const uint8_t* bytes = data + item.dataPosition;
    if (contents.layout == DumpContainerContents::Layout::Legacy) {
        // Legacy regions are stored raw and carry no checksum, so a copy is all there is to do.
        content.assign(bytes, bytes + item.compressedSize);
        return true;
    }
    // zlib shrinks no content more than about 1032 to 1: a larger claim is
    // refused before anything is allocated for it.
    if (uint64_t(item.uncompressedSize) > uint64_t(item.compressedSize) * 1032 + 64) {
        error = "Entry ";
        error += item.name;
        error += " claims more content than its stream can hold.";
        return false;
    }
    // A 100-byte stream gets here with a claim of at most 103264 bytes, 100 times 1032 plus 64.
    content.assign(item.uncompressedSize, 0);
    // Passes the capacity in and receives the decompressed length, so content shorter than claimed
    // is noticed below; longer content makes uncompress itself fail.
    uLongf length = item.uncompressedSize;
    const int rc = uncompress(content.data(), &length, bytes, item.compressedSize);
    if (rc != Z_OK || length != item.uncompressedSize || Checksum(content.data(), content.size()) != item.checksum) {
        error = "Entry ";
        error += item.name;
        error += " does not decompress to its size and checksum.";
        return false;
    }
    return true;
}
