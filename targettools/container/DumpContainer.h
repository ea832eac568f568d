#pragma once
// The memory-dump container ("MemoryDump.bin"): the version-4 layout (a
// compressed table of entries, then one zlib stream per memory region) and
// the legacy "DBGINFO" layout (fixed RAM regions, register and DSP blocks,
// the RAZE buffer, uncompressed). The writers of the dump and the extractor's
// reader share every constant and transformation from here.
//
// All integers are little-endian. Entry names and their lengths are stored
// transformed (TransformName, TransformNameLength); the legacy layout stores
// its RAM sizes and register counts scrambled by the transformations A-E.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

namespace DumpContainer {

inline constexpr std::string_view kMagicV4 = "DBGINFOV4";
inline constexpr std::string_view kMagicLegacy = "DBGINFO";
inline constexpr std::string_view kTableTag = "TABE";
inline constexpr std::string_view kRazeTag = "RAZE_BIN";
// compress2 level of the table and of every entry.
inline constexpr int kCompressLevel = 5;
// A table record without its name: length, three sizes and the position.
inline constexpr uint32_t kRecordFixedSize = 24;
// The table header behind "TABE": count, size, compressed size, checksum,
// first entry position.
inline constexpr uint32_t kTableHeaderSize = 24;
// At most this many bytes of RAZE configuration come from the target.
inline constexpr uint32_t kRazeConfigRoom = 2048;
// The trailer "File Incomplete! ErrorCode = %d!" with one digit.
inline constexpr size_t kTrailerSize = 31;

// Trailer codes.
enum TrailerCode : int {
    kReadFailed = 0,       // a read failed and was not retried
    kWriteFailed = 1,      // an entry (or the legacy file) could not be written
    kRazeConfigFailed = 2, // the RAZE configuration block could not be written
    kStopped = 3,          // the user stopped the dump
    kTableFailed = 4,      // the table could not be compressed or written
};
// "File Incomplete! ErrorCode = %d!".
std::string TrailerText(int code);
// The code of a trailer at the end of bytes; -1 when there is none.
int TrailerCodeAtEnd(const uint8_t* data, size_t size);

// Names and name lengths as stored (both layouts), and back.
uint32_t TransformNameLength(uint32_t length);
uint32_t RestoreNameLength(uint32_t stored);
std::string TransformName(std::string_view name);
std::string RestoreName(std::string_view stored);

// The legacy layout's scrambled sizes and counts, and back.
enum class Scramble { A, B, C, D, E };
uint32_t ScrambleValue(Scramble kind, uint32_t value);
uint32_t UnscrambleValue(Scramble kind, uint32_t stored);

// Adler-32 (start value 1) of bytes.
uint32_t Checksum(const uint8_t* data, size_t size);

} // namespace DumpContainer

// One memory type of a dump, in the order of the container's entries.
class CMemoryTypeInfo {
public:
    CMemoryTypeInfo() = default;
    CMemoryTypeInfo(std::string name, uint32_t typeValue) : name(std::move(name)), typeValue(typeValue) {}
    virtual ~CMemoryTypeInfo() = default;
    CMemoryTypeInfo(const CMemoryTypeInfo&) = default;
    CMemoryTypeInfo& operator=(const CMemoryTypeInfo&) = default;

    // "raze" or "fcore_raze" (without regard to case): one entry of all blocks.
    bool IsRaze() const;
    void AddBlock(uint32_t address, uint32_t size) {
        blockAddresses.push_back(address);
        blockSizes.push_back(size);
    }
    uint64_t TotalSize() const;

    std::string name;
    uint32_t typeValue = 0;
    uint32_t step = 0xFFFFFFFFu; // bytes per read request; unset
    uint8_t fcore = 0;           // 1: the F-core read command
    std::vector<uint32_t> blockAddresses;
    std::vector<uint32_t> blockSizes;
};

// One entry of a version-4 container (a table record).
struct MemoryDumpEntry {
    std::string name;      // plain until WriteDumpEntry, stored form after
    uint32_t nameLength = 0; // likewise
    uint32_t uncompressedSize = 0;
    uint32_t compressedSize = 0;
    uint32_t checksum = 1;
    uint64_t position = 0;
    // Where in the memory-type list the entry comes from.
    size_t typeIndex = 0;
    size_t firstBlock = 0;
    size_t blockCount = 0;
};

// The planned entries of a memory-type list: per type in order, one per block
// of an ordinary type ("%s_0x%08X.bin"), one "sla_mem.bin" or
// "fcore_raze_mem.bin" for a RAZE type (its size the sum of its blocks).
std::vector<MemoryDumpEntry> BuildDumpTable(const std::vector<CMemoryTypeInfo>& types);
// 24 plus the plain name length for every planned entry.
uint64_t DumpTableSize(const std::vector<MemoryDumpEntry>& entries);

// The RAZE configuration block: "RAZE_BIN", u32 length + 4, the bytes.
std::vector<uint8_t> RazeConfigBlock(const uint8_t* config, uint32_t length);

// Writes one version-4 entry while its content is produced: Begin writes the
// name and room for the sizes, Append deflates (level 5, zlib wrapper) and
// writes as it goes, End completes the stream and fills the sizes in, in the
// entry record too, which then holds the stored name and length. The output
// is that of compress2 over the whole content, without holding it whole.
class DumpEntryWriter {
public:
    DumpEntryWriter() = default;
    ~DumpEntryWriter();
    DumpEntryWriter(const DumpEntryWriter&) = delete;
    DumpEntryWriter& operator=(const DumpEntryWriter&) = delete;

    // False: the file could not be written ("Failed to write memory dump file.")
    // or zlib could not start ("Failed to compress memory dump file.").
    bool Begin(MemoryDumpEntry& entry, FILE* file, std::string& error);
    bool Append(const uint8_t* data, size_t size, std::string& error);
    // The entry's uncompressed size must equal what was appended.
    bool End(std::string& error);
    // Drops an unfinished entry (the file keeps what was written).
    void Abandon();
    bool Active() const { return entry_ != nullptr; }
    uint64_t Appended() const { return appended_; }

private:
    bool Deflate(int flush, std::string& error);

    MemoryDumpEntry* entry_ = nullptr;
    FILE* file_ = nullptr;
    z_stream stream_{};
    bool streamOpen_ = false;
    int64_t sizesPosition_ = 0;
    uint64_t appended_ = 0;
    uint64_t compressed_ = 0;
    uint32_t adler_ = 1;
    std::vector<uint8_t> out_;
};

// The whole content at once (through DumpEntryWriter).
bool WriteDumpEntry(const uint8_t* content, size_t size, MemoryDumpEntry& entry, FILE* file, std::string& error);
// The room kept for the compressed table behind the table header: the most a
// table of tableSize bytes can compress to, so that the table always fits
// whatever its records hold (the entries begin at the stored first entry
// position, which the reader seeks to).
uint64_t TableReservation(uint64_t tableSize);
// Serialises the records of entries 0..lastComplete (-1: none; their names
// already stored) into a zeroed buffer of tableSize bytes, compresses it and
// writes the table header and the compressed table at the file's current
// position (just behind "TABE"); firstEntryPosition is stored as given. A
// compressed table larger than reservation is not written.
// "Failed to compress table." / "Failed to write table.".
bool WriteDumpTable(const std::vector<MemoryDumpEntry>& entries, int64_t lastComplete, uint64_t tableSize,
                    uint64_t reservation, uint64_t firstEntryPosition, FILE* file, std::string& error);

// A version-4 container written in file order: Open writes the magic, "TABE"
// and the zeroed room of the table for the planned entries; each entry is
// written while its content arrives; Finish writes the table of the entries
// completed so far and, with an error code, the trailer.
class DumpContainerWriter {
public:
    // False ("Failed to write table."): the reservation could not be written.
    bool Open(FILE* file, std::vector<MemoryDumpEntry> planned, std::string& error);
    const std::vector<MemoryDumpEntry>& Entries() const { return entries_; }
    uint64_t TableSize() const { return tableSize_; }
    uint64_t FirstEntryPosition() const { return firstEntryPosition_; }
    // The entries completed so far.
    size_t Completed() const { return completed_; }

    // Adds bytes to the next entry's planned size (the RAZE configuration
    // block in front of the ring).
    void AddToNextEntry(uint32_t bytes) {
        if (completed_ < entries_.size())
            entries_[completed_].uncompressedSize += bytes;
    }
    // The next planned entry (index Completed()).
    bool BeginEntry(std::string& error);
    bool Append(const uint8_t* data, size_t size, std::string& error) { return entry_.Append(data, size, error); }
    bool EndEntry(std::string& error);
    bool InEntry() const { return entry_.Active(); }
    // Leaves the unfinished entry out of the table; then the table, and the
    // trailer when errorCode >= 0. A table that cannot be written sets code 4.
    // The result is the final error code (-1: complete).
    int Finish(int errorCode, std::string& error);

private:
    FILE* file_ = nullptr;
    std::vector<MemoryDumpEntry> entries_;
    uint64_t tableSize_ = 0;
    uint64_t reservation_ = 0;
    int64_t tablePosition_ = 0;
    uint64_t firstEntryPosition_ = 0;
    size_t completed_ = 0;
    DumpEntryWriter entry_;
};

// The legacy layout, written in file order.
class LegacyDumpWriter {
public:
    explicit LegacyDumpWriter(FILE* file) : file_(file) {}
    bool Magic();
    bool FirstSizes(uint32_t externalSize, uint32_t internalSize);  // A, B
    bool SecondSizes(uint32_t externalSize, uint32_t internalSize); // C, C
    bool RegisterCount(uint32_t count);                             // D
    bool RegisterSize(uint32_t size);                               // E
    // A named section: the size field is 0 until EndSection.
    bool BeginSection(std::string_view name);
    bool EndSection();
    bool Bytes(const uint8_t* data, size_t size);
    bool Trailer(int code);

private:
    bool U32(uint32_t value);

    FILE* file_;
    int64_t sectionSizePosition_ = -1;
    uint64_t sectionBytes_ = 0;
};

// What a container holds, as the reader finds it. Positions are byte offsets
// into the bytes given to the reader.
struct DumpContainerContents {
    enum class Layout { V4, Legacy } layout = Layout::V4;
    struct Item {
        std::string name; // plain
        uint32_t uncompressedSize = 0;
        uint32_t compressedSize = 0; // version 4; legacy: = uncompressedSize
        uint32_t checksum = 0;       // version 4 only
        uint64_t dataPosition = 0;   // the content's first byte
    };
    std::vector<Item> items;
    int trailerCode = -1; // -1: complete
    // Version 4: the table header.
    uint32_t entryCount = 0;
    uint32_t tableSize = 0;
    uint64_t firstEntryPosition = 0;
};

// Reads the table (version 4) or walks the regions (legacy) of bytes; false
// with the reason in error for anything not a container or not readable.
// Never reads past size; an item whose bytes are not all present is refused.
bool ReadDumpContainer(const uint8_t* data, size_t size, DumpContainerContents& out, std::string& error);
// The plain content of an item (decompressed and checked for a version-4
// entry); false with the reason.
bool ExtractDumpItem(const uint8_t* data, size_t size, const DumpContainerContents& contents,
                     const DumpContainerContents::Item& item, std::vector<uint8_t>& content, std::string& error);
