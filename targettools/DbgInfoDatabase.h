#pragma once
// The debug-information ("DbgInfo") database of a target build: a "LUMI" file
// made beside the build that maps code addresses to the functions and source
// files that hold them. Trace lines carry raw code addresses after "Caller
// Address:"; this turns them into "File: %s, Function: %s, Line: %s".
//
// File layout (little-endian; a text is a byte string ended by a zero byte,
// at most 1,023 bytes before it):
//   "LUMI", i32 major (<= 1), i32 minor (0 with major 1), texts project,
//   second name (unused), software version, build time, u32 function table
//   position, u32 file table position.
//   Function table: {text name, u32 start, u32 end} until an empty name; bit 0
//   of both addresses is cleared on reading.
//   File table: {text name, u32 count, count x (u32 first, u32 last)} until an
//   empty name.
//
// One database is loaded at a time; a lookup naming another path loads that
// one first. The tables, the two result caches and the loaded path sit under
// one lock, so the user-interface thread and the threads that store SYS
// records may look up at the same time; nothing else is called under it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The texts of a trace line's caller address: the address ("0x..." up to the
// next blank after "Caller Address") and the line (after "Line:", empty when
// the text has none). False when the text holds no "Caller Address" or no
// "0x" after it.
bool ParseCallerAddressText(const std::string& text, std::string& address, std::string& line);
// "File: %s, Function: %s, Line: %s", or without the line part when line is empty.
std::string FormatCallerAddress(const std::string& file, const std::string& function, const std::string& line);

class DbgInfoDatabase {
public:
    static constexpr char kMagic[4] = {'L', 'U', 'M', 'I'};
    static constexpr size_t kMaxTextLength = 1023;
    static constexpr int32_t kNewestMajor = 1;
    static constexpr int32_t kNewestMinor = 0;
    static constexpr char kNoMatch[] = "N/A";

    static constexpr char kMissingText[] = "The DbgInfo DB doesn't exist!\r\nThe file path: %s";
    static constexpr char kOpenFailedText[] = "Failed to open DbgInfo DB File!\r\nThe file path: %s";
    static constexpr char kBadHeaderText[] = "The header of DbgInfo DB is wrong!";
    static constexpr char kNewerVersionText[] =
        "Failed to parse file whose version is newer than DbgInfo DB %d.%d\r\nPlease use the latest version of Lumbrix!";
    static constexpr char kProjectText[] = "The Project Name in DbgInfo DB is wrong!";
    static constexpr char kVersionText[] = "The SW Version in DbgInfo DB is wrong!";
    static constexpr char kBuildTimeText[] = "The Build Time in DbgInfo DB is wrong!";
    static constexpr char kParseFailedText[] = "Failed to parse DbgInfo DB!";

    struct FunctionRange {
        uint32_t start = 0; // first address
        uint32_t end = 0;   // address behind the function
    };
    struct AddressRange {
        uint32_t first = 0;
        uint32_t last = 0; // included
    };

    // LoadDbgInfoDB: reads the file at path into the tables (the old ones are
    // emptied first); on success path becomes the loaded path. False with the
    // reason (one of the texts above).
    bool Load(const std::string& path, std::string& error);
    // The same on bytes already read; path is the name the checks look at.
    bool LoadBytes(const uint8_t* data, size_t size, const std::string& path, std::string& error);

    // LookupCallerAddress: loads path when it is not the loaded one (false,
    // with the reason in error, when that fails), then the address (hex
    // digits, "0x" allowed): every function with start <= a < end and every
    // file range with first <= a <= last, in name order joined by ", ", "N/A"
    // for none. Answers are cached per address text until another database
    // is loaded.
    bool LookupCallerAddress(const std::string& path, const std::string& address, std::string& file,
                             std::string& function, std::string& error);
    // The lookup as "File: %s, Function: %s[, Line: %s]" in result; false with
    // the reason in result. fileOut (when given) receives the file text.
    bool ConvertCallerAddress(const std::string& path, const std::string& address, const std::string& line,
                              std::string& result, std::string* fileOut = nullptr);
    // The caller address and line of a trace text converted; false when the
    // text holds no caller address (result empty) or the lookup failed
    // (result: the reason).
    bool ConvertCallerAddressInText(const std::string& text, const std::string& path, std::string& result,
                                    std::string* fileOut = nullptr);

    std::string LoadedPath() const;
    size_t FunctionCount() const;
    size_t FileCount() const;
    // Lookups answered from the tables (not from the caches) since the last load.
    uint64_t TableLookups() const;
    // Empties the tables, the caches and the loaded path.
    void Clear();

    // The address of an address text: a leading "0x" removed, the rest read as
    // hexadecimal up to the first other character (too large: 0xFFFFFFFF).
    static uint32_t ParseAddress(const std::string& text);

private:
    // Ranges in output order (name order, then range order) with, per
    // elementary segment of the address space, the names of the ranges that
    // cover it. A lookup touches little memory: a small coarse table, one
    // block of bounds, the segment's postings and the names' bytes.
    struct RangeIndex {
        struct Entry {
            uint64_t low = 0;  // included
            uint64_t high = 0; // excluded
            uint32_t name = 0; // index into names
        };
        struct NameRef {
            uint32_t offset = 0; // into text
            uint32_t length = 0;
        };
        static constexpr size_t kCoarseStep = 32;
        std::string text; // every name's bytes, one after another
        std::vector<NameRef> names;
        std::vector<Entry> entries;
        // Segment i is [bounds[i], bounds[i + 1]); its names are
        // postings[offsets[i] .. offsets[i + 1]) in ascending entry order.
        std::vector<uint64_t> bounds;
        std::vector<uint64_t> coarse; // bounds[0], bounds[kCoarseStep], ...
        std::vector<uint32_t> offsets;
        std::vector<NameRef> postings;
        bool indexed = false; // false: too many overlaps, scanned instead

        // A name (its id is names.size() before the call).
        void AddName(const std::string& name);
        void Build();
        // The names covering address joined by ", " into out ("N/A" for
        // none); out's storage is reused.
        void Lookup(uint32_t address, std::string& out) const;
        void Clear() { *this = RangeIndex(); }

    private:
        // The segment holding address; false when none does.
        bool SegmentOf(uint64_t address, size_t& segment) const;
        void Append(NameRef name, std::string& out) const;
    };

    void ClearLocked();
    bool LoadLocked(const std::string& path, std::string& error);
    bool ParseLocked(const uint8_t* data, size_t size, const std::string& path, std::string& error);
    bool LookupLocked(const std::string& path, const std::string& address, std::string& file,
                      std::string& function, std::string& error);

    mutable std::mutex mutex_;
    std::string loadedPath_;
    std::map<std::string, FunctionRange> functions_;
    std::map<std::string, std::vector<AddressRange>> files_;
    RangeIndex functionIndex_;
    RangeIndex fileIndex_;
    // The function and file caches: both answers of an address text are
    // found together, so one slot holds the two. The caches are bounded: an
    // address text has one slot (by its hash), and a later text of the same
    // slot takes it over; the answer it held is then read from the tables
    // again, the same answer. Slots keep their strings' storage, so a lookup
    // that misses allocates nothing once the slot has held a longer answer.
    struct CacheSlot {
        std::string address;
        std::string file;
        std::string function;
        bool used = false;
    };
    static constexpr size_t kCacheSlots = size_t{1} << 14;
    std::vector<CacheSlot> cache_; // kCacheSlots once the first lookup ran
    uint64_t tableLookups_ = 0;
};
