/*
 * Parses a database image into name-ordered tables, builds a range index from each and answers
 * address lookups with the joined names. A conversion first picks the address out of the text,
 * then runs the locked lookup, which loads the database if the path differs, tries the cache slot
 * for the address text and only then asks the two indexes. Entry points that touch the shared
 * state take the mutex; the Locked helpers expect it to be held, because std::mutex must not be
 * locked twice by one thread.
 */
#include "DbgInfoDatabase.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>
#include <sys/stat.h>

#include "ByteStream.h"
#include "TextFormat.h"

namespace {
// Turns every character that occurs in from into to, so that a dotted "1.2.3" can be matched
// against a path spelling it "1_2_3".
std::string DbgInfoReplaced(std::string text, std::string_view from, char to) {
    for (char& c : text)
        if (from.find(c) != std::string_view::npos)
            c = to;
    return text;
}

// A zero-ended text of at most kMaxTextLength bytes; false (reader failed)
// when it is longer or the bytes end first.
bool DbgInfoReadText(ByteReader& in, std::string& out) {
    out.clear();
    const size_t left = in.Remaining();
    const uint8_t* from = in.Current();
    // One byte beyond the text limit is searched, for the zero itself: a text of 1,023 bytes
    // passes, one of 1,024 fails.
    const size_t limit = std::min(left, DbgInfoDatabase::kMaxTextLength + 1);
    const void* zero = left ? std::memchr(from, 0, limit) : nullptr;
    if (!zero) {
        // The failed state lets the table loops' callers tell a broken text from the empty name
        // that ends a table.
        in.Fail();
        return false;
    }
    const size_t length = static_cast<const uint8_t*>(zero) - from;
    out.assign(reinterpret_cast<const char*>(from), length);
    in.Skip(length + 1);
    return true;
}

// The word at pos: blanks skipped, then up to the next blank.
std::string DbgInfoWordAt(const std::string& text, size_t pos) {
    pos = text.find_first_not_of(' ', pos);
    if (pos == std::string::npos)
        return {};
    const size_t end = text.find(' ', pos);
    return text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

// Past this many covering entries per range on average the segment index
// would grow with the square of the overlaps: such a file is scanned.
constexpr size_t kMaxPostingsPerEntry = 16;
} // namespace

bool ParseCallerAddressText(const std::string& text, std::string& address, std::string& line) {
    static constexpr std::string_view kCaller = "Caller Address";
    address.clear();
    line.clear();
    const size_t caller = text.find(kCaller);
    if (caller == std::string::npos)
        return false;
    // The search starts one character past the label, so "Caller Address: 0x10" matches but
    // "Caller Address0x10" does not. When that start lies beyond the end, find returns npos.
    const size_t hex = text.find("0x", caller + kCaller.size() + 1);
    if (hex == std::string::npos)
        return false;
    address = DbgInfoWordAt(text, hex);
    // Searched from the start of the text, so a "Line:" standing before the address counts too.
    // "Line: 42 end" gives "42".
    const size_t label = text.find("Line:");
    if (label != std::string::npos)
        line = DbgInfoWordAt(text, label + 5);
    return true;
}

std::string FormatCallerAddress(const std::string& file, const std::string& function, const std::string& line) {
    std::string out = "File: ";
    out += file;
    out += ", Function: ";
    out += function;
    if (!line.empty()) {
        out += ", Line: ";
        out += line;
    }
    return out;
}

uint32_t DbgInfoDatabase::ParseAddress(const std::string& text) {
    size_t i = text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0 ? 2 : 0;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0)
            break;
        value = value * 16 + static_cast<uint64_t>(digit);
        // Checked after each digit, so value cannot outgrow 64 bits however long the text is:
        // "0x1FFFFFFFF" stops at its ninth digit. A text without a leading hex digit gives 0.
        if (value > 0xFFFFFFFFull)
            return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(value);
}

// ------------------------------------------------------------ range index

void DbgInfoDatabase::RangeIndex::Build() {
    bounds.clear();
    coarse.clear();
    offsets.clear();
    postings.clear();
    indexed = false;
    bounds.reserve(entries.size() * 2);
    for (const Entry& e : entries) {
        // An empty or inverted range covers no address. An inverted one would also meet its
        // closing event before its opening one and stay active through all later segments.
        if (e.low >= e.high)
            continue;
        bounds.push_back(e.low);
        bounds.push_back(e.high);
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    // No bounds means that no range covers anything. The index still counts as built, and the
    // empty coarse table makes its lookups end in kNoMatch.
    if (bounds.size() < 2) {
        bounds.clear();
        indexed = true;
        return;
    }
    // Sweep: entries opening and closing at each bound; the active set is
    // kept in entry order so that each segment's list is already sorted.
    struct Event {
        uint64_t at;
        uint32_t entry;
        bool open;
    };
    std::vector<Event> events;
    events.reserve(entries.size() * 2);
    for (uint32_t i = 0; i < entries.size(); ++i) {
        if (entries[i].low >= entries[i].high)
            continue;
        events.push_back({entries[i].low, i, true});
        events.push_back({entries[i].high, i, false});
    }
    // The order of events at one address does not matter: a range kept here never opens and closes
    // at the same bound, and the active set is sorted by entry number on insertion.
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
    const size_t budget = entries.size() * kMaxPostingsPerEntry + 1024;
    std::vector<uint32_t> active;
    size_t next = 0;
    offsets.reserve(bounds.size());
    // Ranges A [16, 48) and B [32, 64) give bounds 16, 32, 48, 64 and the segments A; A, B; B, so
    // offsets become 0, 1, 3, 4. Events at the last bound are left alone, as they can only be
    // closings.
    for (size_t s = 0; s + 1 < bounds.size(); ++s) {
        for (; next < events.size() && events[next].at == bounds[s]; ++next) {
            const Event& ev = events[next];
            const auto at = std::lower_bound(active.begin(), active.end(), ev.entry);
            if (ev.open)
                active.insert(at, ev.entry);
            else if (at != active.end() && *at == ev.entry)
                active.erase(at);
        }
        offsets.push_back(static_cast<uint32_t>(postings.size()));
        for (const uint32_t entry : active)
            postings.push_back(names[entries[entry].name]);
        // 100 entries allow 2,624 postings. Beyond the budget the partial lists are dropped and
        // indexed stays false, which sends lookups to the entry scan: slower, with the same
        // answer.
        if (postings.size() > budget) {
            bounds.clear();
            offsets.clear();
            postings.clear();
            return;
        }
    }
    // The closing offset gives the last segment an end, so offsets[segment + 1] exists for every
    // segment.
    offsets.push_back(static_cast<uint32_t>(postings.size()));
    for (size_t i = 0; i < bounds.size(); i += kCoarseStep)
        coarse.push_back(bounds[i]);
    indexed = true;
}

void DbgInfoDatabase::RangeIndex::AddName(const std::string& name) {
    names.push_back({static_cast<uint32_t>(text.size()), static_cast<uint32_t>(name.size())});
    text += name;
}

bool DbgInfoDatabase::RangeIndex::SegmentOf(uint64_t address, size_t& segment) const {
    // The block of bounds from the coarse table, then the bound within it.
    const auto c = std::upper_bound(coarse.begin(), coarse.end(), address);
    if (c == coarse.begin())
        return false;
    // With 100 bounds, an address equal to bounds[40] falls between coarse entries 1 and 2, so the
    // search starts at bound 32, stops at 41 and yields segment 40.
    const size_t block = static_cast<size_t>(c - coarse.begin() - 1) * kCoarseStep;
    const auto from = bounds.begin() + static_cast<std::ptrdiff_t>(block);
    const auto to = bounds.begin() + static_cast<std::ptrdiff_t>(std::min(block + kCoarseStep + 1, bounds.size()));
    const auto it = std::upper_bound(from, to, address);
    if (it == bounds.end())
        return false; // at or past the last bound
    segment = static_cast<size_t>(it - bounds.begin()) - 1;
    return true;
}

void DbgInfoDatabase::RangeIndex::Append(NameRef name, std::string& out) const {
    if (!out.empty())
        out += ", ";
    out.append(text, name.offset, name.length);
}

// Both branches list names in entry order, so their output is identical. A name appears once per
// covering range, hence twice when two ranges of one file overlap at the address. Clearing out
// first matters, because Append puts a separator before anything added to a non-empty text.
void DbgInfoDatabase::RangeIndex::Lookup(uint32_t address, std::string& out) const {
    out.clear();
    if (indexed) {
        size_t segment = 0;
        if (SegmentOf(address, segment)) {
            for (uint32_t p = offsets[segment]; p < offsets[segment + 1]; ++p)
                Append(postings[p], out);
        }
    } else {
        for (const Entry& e : entries)
            if (e.low <= address && address < e.high)
                Append(names[e.name], out);
    }
    if (out.empty())
        out = kNoMatch;
}

// ------------------------------------------------------------ loading

bool DbgInfoDatabase::Load(const std::string& path, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    return LoadLocked(path, error);
}

bool DbgInfoDatabase::LoadBytes(const uint8_t* data, size_t size, const std::string& path, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    ClearLocked();
    return ParseLocked(data, size, path, error);
}

bool DbgInfoDatabase::LoadLocked(const std::string& path, std::string& error) {
    ClearLocked();
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        error = FillFirstString(kMissingText, path);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    // Opening a directory as a stream can succeed on some systems, so the file mode is checked as
    // well.
    if (!in || S_ISDIR(info.st_mode)) {
        error = FillFirstString(kOpenFailedText, path);
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseLocked(bytes.data(), bytes.size(), path, error);
}

// Expects the tables to be cleared by the caller. That is why the header, version and name checks
// may return at once, while failures that can follow stored records go through parseFailed, which
// clears again.
bool DbgInfoDatabase::ParseLocked(const uint8_t* data, size_t size, const std::string& path, std::string& error) {
    ByteReader in(data, size);
    char magic[4] = {};
    if (!in.Bytes(magic, 4) || std::memcmp(magic, kMagic, 4) != 0) {
        error = kBadHeaderText;
        return false;
    }
    auto parseFailed = [&] {
        ClearLocked();
        error = kParseFailedText;
        return false;
    };
    // The index keeps name positions in 32 bits; no real file comes near.
    if (size > UINT32_MAX)
        return parseFailed();
    const int32_t major = in.I32();
    const int32_t minor = in.I32();
    if (in.Failed())
        return parseFailed();
    // 1.0 and 0.9 pass; 1.1 and 2.0 are refused.
    if (major > kNewestMajor || (major == kNewestMajor && minor > kNewestMinor)) {
        error = FormatText(kNewerVersionText, kNewestMajor, kNewestMinor);
        return false;
    }
    std::string project, second, version, buildTime;
    if (!DbgInfoReadText(in, project))
        return parseFailed();
    if (path.find(project) == std::string::npos) {
        error = kProjectText;
        return false;
    }
    // The second text is read only to move past it.
    if (!DbgInfoReadText(in, second) || !DbgInfoReadText(in, version))
        return parseFailed();
    if (path.find(DbgInfoReplaced(version, ".", '_')) == std::string::npos) {
        error = kVersionText;
        return false;
    }
    if (!DbgInfoReadText(in, buildTime))
        return parseFailed();
    // Slashes, colons and blanks all become underscores: "10:20:30" must occur in the path as
    // "10_20_30".
    if (path.find(DbgInfoReplaced(buildTime, "/: ", '_')) == std::string::npos) {
        error = kBuildTimeText;
        return false;
    }
    const uint32_t functionTable = in.U32();
    const uint32_t fileTable = in.U32();
    if (in.Failed() || !in.Seek(functionTable))
        return parseFailed();
    std::string name;
    while (DbgInfoReadText(in, name) && !name.empty()) {
        FunctionRange range;
        range.start = in.U32() & ~1u;
        range.end = in.U32() & ~1u;
        if (in.Failed())
            break;
        functions_.emplace(name, range); // a repeated name keeps its first record
    }
    // The loop above ends both on the empty name and on a failed read; only the latter rejects the
    // file.
    if (in.Failed() || !in.Seek(fileTable))
        return parseFailed();
    while (DbgInfoReadText(in, name) && !name.empty()) {
        // A range takes 8 bytes, so with 80 bytes left a count above 10 fails before any memory is
        // reserved for it.
        const uint32_t count = in.U32();
        // Never trust the count further than the bytes present.
        if (in.Failed() || count > in.Remaining() / 8) {
            in.Fail();
            break;
        }
        std::vector<AddressRange> ranges(count);
        for (AddressRange& r : ranges) {
            r.first = in.U32();
            r.last = in.U32();
        }
        files_.emplace(name, std::move(ranges));
    }
    if (in.Failed())
        return parseFailed();

    // The index in output order: names in map (name) order, ranges in file order.
    for (const auto& [fn, range] : functions_) {
        // The name's id is the size of names before the call to AddName, so the entry has to be
        // pushed first.
        functionIndex_.entries.push_back({range.start, range.end, static_cast<uint32_t>(functionIndex_.names.size())});
        functionIndex_.AddName(fn);
    }
    for (const auto& [file, ranges] : files_) {
        const auto id = static_cast<uint32_t>(fileIndex_.names.size());
        fileIndex_.AddName(file);
        // The included last address becomes an excluded bound. Adding in 64 bits keeps 0xFFFFFFFF
        // + 1 from wrapping to 0, which would turn the range into an inverted one.
        for (const AddressRange& r : ranges)
            fileIndex_.entries.push_back({r.first, uint64_t{r.last} + 1, id});
    }
    functionIndex_.Build();
    fileIndex_.Build();
    // Set last, so a path counts as loaded only once both indexes are complete.
    loadedPath_ = path;
    return true;
}

// ------------------------------------------------------------ lookups

bool DbgInfoDatabase::LookupCallerAddress(const std::string& path, const std::string& address, std::string& file,
                                          std::string& function, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    return LookupLocked(path, address, file, function, error);
}

bool DbgInfoDatabase::LookupLocked(const std::string& path, const std::string& address, std::string& file,
                                   std::string& function, std::string& error) {
    // A failed load leaves the loaded path empty, so the next lookup tries the file again. While
    // the path stays the same, the file is not reread.
    if (path != loadedPath_ || loadedPath_.empty()) {
        if (!LoadLocked(path, error))
            return false;
    }
    if (cache_.empty())
        cache_.resize(kCacheSlots);
    // The mask works as a modulo only because kCacheSlots is a power of two; it yields 0 to
    // 16,383.
    CacheSlot& slot = cache_[std::hash<std::string>{}(address) & (kCacheSlots - 1)];
    // Without the used flag, an empty address text would match a fresh slot and return empty
    // names.
    if (slot.used && slot.address == address) {
        file = slot.file;
        function = slot.function;
        return true;
    }
    // The cache key is the text, not the value: "0x10" and "10" are looked up separately, with
    // equal answers.
    const uint32_t value = ParseAddress(address);
    functionIndex_.Lookup(value, function);
    fileIndex_.Lookup(value, file);
    slot.address = address;
    slot.file = file;
    slot.function = function;
    slot.used = true;
    ++tableLookups_;
    return true;
}

bool DbgInfoDatabase::ConvertCallerAddress(const std::string& path, const std::string& address,
                                           const std::string& line, std::string& result, std::string* fileOut) {
    std::string file, function, error;
    // On failure the reason takes the place of the result and fileOut is left untouched.
    if (!LookupCallerAddress(path, address, file, function, error)) {
        result = error;
        return false;
    }
    result = FormatCallerAddress(file, function, line);
    if (fileOut)
        *fileOut = file;
    return true;
}

bool DbgInfoDatabase::ConvertCallerAddressInText(const std::string& text, const std::string& path,
                                                 std::string& result, std::string* fileOut) {
    result.clear();
    std::string address, line;
    // A text without a caller address returns here, before the lock is taken or a database loaded.
    if (!ParseCallerAddressText(text, address, line))
        return false;
    return ConvertCallerAddress(path, address, line, result, fileOut);
}

// ------------------------------------------------------------ state

void DbgInfoDatabase::ClearLocked() {
    loadedPath_.clear();
    functions_.clear();
    files_.clear();
    functionIndex_.Clear();
    fileIndex_.Clear();
    // Cached answers belong to the tables just emptied; the next lookup sizes the cache anew with
    // unused slots.
    cache_.clear();
    tableLookups_ = 0;
}

void DbgInfoDatabase::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    ClearLocked();
}

std::string DbgInfoDatabase::LoadedPath() const {
    // The copy is made under the lock, so the caller's string is unaffected by a later load.
    std::lock_guard<std::mutex> lock(mutex_);
    return loadedPath_;
}

size_t DbgInfoDatabase::FunctionCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return functions_.size();
}

size_t DbgInfoDatabase::FileCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_.size();
}

uint64_t DbgInfoDatabase::TableLookups() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tableLookups_;
}
