/*
 * Keeps, for each module key, the numbers of the records its list shows, together with a message
 * count, window, name and show state, and stores the lists as sections at the end of a file.
 * AddMessage grows the lists; the row and index lookups read them, except that the integrated list
 * may be counted without being stored, in which case row and record number are the same. Save and
 * WriteCopy write what lies beyond their own marks, savedCount and copiedCount, and move those
 * marks after a successful flush. The resets_ counter lets bytes prepared ahead of a Save be
 * recognised as outdated.
 */
#include "PsModuleTable.h"

#include <algorithm>
#include <set>
#include <vector>

#include "ByteStream.h"
#include "RecordIndexFormat.h"

namespace {

// Buffers the section and hands it to the file in 64 KiB chunks.
class SectionWriter {
public:
    // The 8 spare bytes cover the value that reaches the limit, so the buffer does not have to
    // grow again.
    explicit SectionWriter(FILE* f) : f_(f) { buf_.reserve(kChunk + 8); }
    // Values go out little-endian whatever the host's order. The buffer grows by 4 bytes at a
    // time, so it is flushed at exactly 65536 bytes, after 16384 values.
    void U32(uint32_t v) {
        uint8_t b[4];
        StoreLe32(b, v);
        buf_.insert(buf_.end(), b, b + 4);
        if (buf_.size() >= kChunk)
            Flush();
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    // Bytes already in the section's form, after what is buffered.
    void Bytes(const std::vector<uint8_t>& bytes) {
        // What is buffered, such as the key and count of this list, has to reach the file before
        // the bytes that follow it.
        Flush();
        if (ok_ && !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size())
            ok_ = false;
    }
    // Has to be called at the end, since no destructor writes the rest. It also reports a failure
    // from any earlier write, because ok_ never returns to true.
    bool Finish() {
        Flush();
        return ok_ && std::fflush(f_) == 0;
    }

private:
    static constexpr size_t kChunk = 65536;
    void Flush() {
        if (ok_ && !buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size())
            ok_ = false;
        // Emptied even after a failure, so a writer that has failed can take further values
        // without growing.
        buf_.clear();
    }
    FILE* f_;
    std::vector<uint8_t> buf_;
    bool ok_ = true;
};

// Reads n record numbers, growing the list only as bytes arrive; false on a
// short read or a number above INT32_MAX.
bool ReadIndexes(FILE* f, uint32_t n, std::vector<int32_t>& out) {
    constexpr uint32_t kChunkEntries = 16384;
    uint8_t buf[kChunkEntries * 4];
    while (n > 0) {
        const uint32_t take = std::min(n, kChunkEntries);
        // fread counts whole 4-byte entries, so one cut off at the end of the file makes this a
        // short read. For 20000 entries the passes take 16384 and 3616.
        if (std::fread(buf, 4, take, f) != take)
            return false;
        for (uint32_t i = 0; i < take; ++i) {
            const uint32_t v = LoadLe32(buf + 4 * i);
            if (v > static_cast<uint32_t>(INT32_MAX))
                return false;
            out.push_back(static_cast<int32_t>(v));
        }
        n -= take;
    }
    return true;
}

bool SeekEnd(FILE* f) {
    return fseeko(f, 0, SEEK_END) == 0;
}

// Ten entries with 7 done leave 3. A mark beyond the list gives 0, not a negative number;
// WriteCopy can set such a mark for an integrated list that is only counted.
int32_t UnsavedFrom(const PSModuleEntry& e, int32_t done) {
    const int64_t size = e.messageIndexes.Count();
    return done >= size ? 0 : static_cast<int32_t>(size - done);
}

} // namespace

bool PSModuleTable::SetProgressCallback(ProgressFunction progress) {
    if (!progress)
        return false;
    progress_ = progress;
    return true;
}

// For a key already present this replaces window, state and name and leaves its record list and
// counts alone.
void PSModuleTable::AddModule(int32_t key, PsModuleView* window, int32_t showState, const std::string& name) {
    PSModuleEntry& e = map_[key];
    e.window = window;
    e.showState = showState;
    e.name = name;
}

void PSModuleTable::AssignKeys(const PSModuleTable& other) {
    // Clearing the map below would otherwise destroy the very keys about to be copied.
    if (this == &other)
        return;
    map_.clear();
    ++resets_;
    // Takes over the keys alone; the entries start with default values, without records, names or
    // windows.
    for (const auto& [key, entry] : other.map_)
        map_.try_emplace(key);
}

// Records for a key not in the table are dropped. For the integrated key the number is stored only
// with force, but the count rises either way, so IsListed can tell the two forms apart.
void PSModuleTable::AddMessage(int32_t key, int32_t recordIndex, bool force) {
    auto it = map_.find(key);
    if (it == map_.end())
        return;
    if (key != kIntegratedKey || force)
        it->second.messageIndexes.Append(recordIndex);
    ++it->second.messageCount;
}

// True when the stored list is complete: 5 numbers for 5 messages. An empty entry, or 3 numbers
// for 5 messages, is false, and the integrated list then falls back to row equals record.
bool PSModuleTable::IsListed(const PSModuleEntry& e) {
    return e.messageCount > 0 && e.messageIndexes.Count() == e.messageCount;
}

int32_t PSModuleTable::GetMessageIndex(int32_t key, int32_t row) const {
    const PSModuleEntry* e = FindEntry(map_, key);
    // In this form the row comes back as it is, without a range check and even without an entry
    // for the key. The other lists give -1 for a row outside them.
    if (key == kIntegratedKey && !(e && IsListed(*e)))
        return row;
    if (!e || row < 0 || row >= e->messageIndexes.Count())
        return -1;
    return e->messageIndexes.At(row);
}

// The reverse of GetMessageIndex and bound to the same IsListed rule; the two must change together
// or rows and records would no longer match.
int32_t PSModuleTable::GetMessageRow(int32_t key, int32_t recordIndex) const {
    const PSModuleEntry* e = FindEntry(map_, key);
    if (key == kIntegratedKey && !(e && IsListed(*e)))
        return recordIndex;
    return e ? static_cast<int32_t>(e->messageIndexes.FindExact(recordIndex)) : -1;
}

int32_t PSModuleTable::GetMessageCount(int32_t key) const {
    const PSModuleEntry* e = FindEntry(map_, key);
    return e ? e->messageCount : 0;
}

PsModuleView* PSModuleTable::FindWindow(int32_t key) const {
    const PSModuleEntry* e = FindEntry(map_, key);
    return e ? e->window : nullptr;
}

int PSModuleTable::SetWindow(int32_t key, PsModuleView* window) {
    PSModuleEntry* e = FindEntry(map_, key);
    if (!e)
        return 0;
    e->window = window;
    return 1;
}

// The value 5 alone counts as shown. SetShown writes 5 or 0, but SetShowState stores whatever it
// is given, and any other value reads as not shown.
bool PSModuleTable::IsShown(int32_t key) const {
    const PSModuleEntry* e = FindEntry(map_, key);
    return e && e->showState == 5;
}

void PSModuleTable::SetShown(int32_t key, bool shown) {
    SetShowState(key, shown ? 5 : 0);
}

void PSModuleTable::SetShowState(int32_t key, int32_t showCommand) {
    if (PSModuleEntry* e = FindEntry(map_, key))
        e->showState = showCommand;
}

int32_t PSModuleTable::ToggleShown(int32_t key) {
    PSModuleEntry* e = FindEntry(map_, key);
    return e ? (e->showState = ToggledShowState(e->showState)) : 0;
}

int32_t PSModuleTable::GetAutoScroll(int32_t key) const {
    const PSModuleEntry* e = FindEntry(map_, key);
    return e ? e->autoScroll : 0;
}

// Returns the new setting; 0 therefore means either switched off or no such key.
int32_t PSModuleTable::ToggleAutoScroll(int32_t key) {
    PSModuleEntry* e = FindEntry(map_, key);
    return e ? (e->autoScroll = e->autoScroll ? 0 : 1) : 0;
}

void PSModuleTable::SetName(int32_t key, const std::string& name) {
    PSModuleEntry* e = FindEntry(map_, key);
    if (!e)
        return;
    e->name = name;
    if (e->window)
        e->window->SetModuleName(key, name);
}

void PSModuleTable::OnViewClosed(int32_t key) {
    PSModuleEntry* e = FindEntry(map_, key);
    if (!e)
        return;
    e->showState = 0;
    // The air-message entry and keys -21 to -1 keep their window pointer after closing; for other
    // keys it is dropped, so FindWindow gives null afterwards.
    if (key != kAirMessageKey && !(key >= -21 && key <= -1))
        e->window = nullptr;
}

void PSModuleTable::Remove(int32_t key) {
    map_.erase(key);
    ++resets_;
}

// The map is ordered by key, so starting at lower_bound reaches all keys from lowestKey up.
// Entries keep window, name and state. Both write marks go back to 0 so a refilled list is written
// from its start, and the reset count marks prepared bytes as outdated even if the list grows back
// to its old length.
void PSModuleTable::ClearMessagesFrom(int32_t lowestKey) {
    ++resets_;
    for (auto it = map_.lower_bound(lowestKey); it != map_.end(); ++it) {
        PSModuleEntry& e = it->second;
        e.messageIndexes.Clear();
        e.messageCount = e.savedCount = e.copiedCount = 0;
    }
}

void PSModuleTable::ClearMessages() {
    ClearMessagesFrom(INT32_MIN);
}

void PSModuleTable::ClearModuleMessages() {
    ClearMessagesFrom(kAirMessageKey);
}

const PSModuleEntry* PSModuleTable::Find(int32_t key) const {
    return FindEntry(map_, key);
}

int32_t PSModuleTable::CountSavedEntries() const {
    int32_t n = 0;
    for (const auto& [key, e] : map_)
        if (IsSavedKey(key))
            ++n;
    return n;
}

// Must agree with what Save writes: 4 bytes for the entry count, 8 for each key and length, 4 per
// unsaved number. Two lists with 3 and 0 unsaved numbers give 4 + 20 + 8 = 32.
int64_t PSModuleTable::GetSaveSize() const {
    int64_t size = 4;
    for (const auto& [key, e] : map_)
        if (IsSavedKey(key))
            size += 8 + 4 * static_cast<int64_t>(UnsavedFrom(e, e.savedCount));
    return size;
}

int64_t PSModuleTable::GetMemorySize() const {
    int64_t size = 0;
    for (const auto& [key, e] : map_)
        size += 4 * e.messageIndexes.Count();
    return size;
}

// Appends a section with the numbers added since the last Save. A list with nothing new still gets
// its key and a zero length, because the entry count in front includes it.
bool PSModuleTable::Save(FILE* f, const PreparedLists* prepared) {
    if (!f || !SeekEnd(f))
        return false;
    SectionWriter out(f);
    out.I32(CountSavedEntries());
    for (const auto& [key, e] : map_) {
        if (IsSavedKey(key)) {
            const int32_t n = UnsavedFrom(e, e.savedCount);
            out.I32(key);
            out.U32(static_cast<uint32_t>(n));
            const int64_t end = e.savedCount + int64_t{n};
            int64_t i = e.savedCount;
            const PreparedEntries* ready = nullptr;
            if (prepared && n > 0)
                if (const auto it = prepared->find(key); it != prepared->end())
                    ready = &it->second;
            // Prepared bytes may cover just the first part. With savedCount 100, 150 numbers in
            // the list and bytes up to 140, the block supplies 100 to 139 and the loop below 140
            // to 149.
            if (ready && ready->Holds(i, resets_, end)) {
                out.Bytes(ready->bytes);
                i = ready->to;
            }
            for (; i < end; ++i)
                out.I32(e.messageIndexes.At(i));
        }
        Progress();
    }
    if (!out.Finish())
        return false;
    // Reached only after a successful flush, so after a failure the same numbers are still due at
    // the next Save.
    for (auto& [key, e] : map_)
        if (IsSavedKey(key))
            e.savedCount = static_cast<int32_t>(e.messageIndexes.Count());
    return true;
}

void PSModuleTable::BeginPrepared(PreparedLists& p) const {
    p.clear();
    for (const auto& [key, e] : map_)
        if (IsSavedKey(key))
            p[key].Begin(e.savedCount, e.messageIndexes.Count(), resets_);
}

// The limit is handed to each list in turn, not shared among them. A list whose key has gone from
// the table is dropped and does not hold back the result.
bool PSModuleTable::PrepareStep(PreparedLists& p, int64_t max) const {
    bool done = true;
    for (auto& [key, list] : p) {
        const PSModuleEntry* e = FindEntry(map_, key);
        if (!e) {
            list.Drop();
            continue;
        }
        // The call stands left of && so that it runs for this list even when an earlier one is
        // unfinished.
        done = PrepareEntryStep(list, e->messageIndexes, resets_, max) && done;
    }
    return done;
}

PSModuleTable::WriteMarks PSModuleTable::GetWriteMarks() const {
    WriteMarks marks;
    for (const auto& [key, e] : map_)
        marks.emplace(key, std::make_pair(e.savedCount, e.copiedCount));
    return marks;
}

// Marks only move back: 120 against a remembered 100 becomes 100, while 0 after a clear stays 0.
// Keys added since the marks were taken are left alone.
void PSModuleTable::RewindWriteMarks(const WriteMarks& marks) {
    for (auto& [key, e] : map_) {
        const auto it = marks.find(key);
        if (it == marks.end())
            continue;
        e.savedCount = std::min(e.savedCount, it->second.first);
        e.copiedCount = std::min(e.copiedCount, it->second.second);
    }
}

bool PSModuleTable::WriteCopy(FILE* f, int32_t recordOffset) {
    if (!f || !SeekEnd(f))
        return false;
    SectionWriter out(f);
    out.I32(CountSavedEntries());
    for (const auto& [key, e] : map_) {
        if (!IsSavedKey(key))
            continue;
        // Records before the copy are not in it: a list filled again after
        // it was cleared can name them.
        const int64_t from = e.copiedCount;
        // The integrated list goes out empty, which Load reads as one covering all the records.
        const int64_t end = key == kIntegratedKey ? from : from + UnsavedFrom(e, e.copiedCount);
        uint32_t n = 0;
        // The length stands before the numbers, so they are counted in a first pass with the same
        // test as the second. With recordOffset 1000, the numbers 990, 1000 and 1005 give length 2
        // and the values 0 and 5.
        for (int64_t i = from; i < end; ++i)
            n += e.messageIndexes.At(i) >= recordOffset ? 1 : 0;
        out.I32(key);
        out.U32(n);
        for (int64_t i = from; i < end; ++i)
            if (const int32_t number = e.messageIndexes.At(i); number >= recordOffset)
                out.I32(number - recordOffset);
    }
    if (!out.Finish())
        return false;
    for (auto& [key, e] : map_)
        if (IsSavedKey(key))
            e.copiedCount = e.messageCount;
    return true;
}

bool PSModuleTable::Load(FILE* f, int32_t psRecordCount) {
    if (!f)
        return false;
    uint32_t raw = 0;
    if (!ReadLe32(f, &raw))
        return false;
    const int32_t count = static_cast<int32_t>(raw);
    if (count < 1)
        return true;

    // The whole section is read before anything is applied, so that a damaged
    // one leaves the table as it was.
    struct Staged {
        int32_t key;
        std::vector<int32_t> indexes;
    };
    std::vector<Staged> staged;
    std::set<int32_t> seen;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t key = 0, n = 0;
        if (!ReadLe32(f, &key) || !ReadLe32(f, &n))
            return false;
        const int32_t k = static_cast<int32_t>(key);
        // A key that is never saved, or one that comes twice, marks the section as damaged.
        if (!IsSavedKey(k) || !seen.insert(k).second)
            return false;
        Staged s{k, {}};
        if (!ReadIndexes(f, n, s.indexes))
            return false;
        staged.push_back(std::move(s));
    }

    // Numbers are added to what an entry already holds, so sections written by successive saves
    // build up the full list when loaded one after another.
    for (const Staged& s : staged) {
        auto [it, inserted] = map_.try_emplace(s.key);
        PSModuleEntry& e = it->second;
        if (inserted)
            e.showState = 0;
        if (!s.indexes.empty())
            e.messageIndexes.Append(s.indexes.data(), static_cast<int64_t>(s.indexes.size()));
        e.messageCount += static_cast<int32_t>(s.indexes.size());
        // An empty integrated list stands for all the records, so the count is set, not added to,
        // and rows map straight to record numbers.
        if (s.key == kIntegratedKey && s.indexes.empty())
            e.messageCount = psRecordCount;
        // These numbers came from the file, so the next Save starts after them.
        e.savedCount = static_cast<int32_t>(e.messageIndexes.Count());
        Progress();
    }
    return true;
}
