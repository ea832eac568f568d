/*
 * Computes records, names and searchable text from the record number alone, so the same number
 * gives the same record each time. MatchRecordText goes through ReadRecord, which checks the range
 * and calls MakeRecord. Result lists keep record numbers in a map under one mutex, while the
 * record count and the read counter are atomics outside it. AddResultList must make a list before
 * AddFound can fill it.
 */
#include "PsSyntheticSource.h"

#include <algorithm>
#include <cctype>

#include "DecodedRecords.h"
#include "TraceRecordSource.h"

namespace {

constexpr int kModules = 64;
constexpr int kSaps = 16;
constexpr int kMessages = 256;

// An empty search matches here, as MatchRecordText never passes an empty text.
bool Contains(std::string_view text, std::string_view search, bool caseSensitive) {
    if (caseSensitive)
        return text.find(search) != std::string_view::npos;
    const auto it = std::search(text.begin(), text.end(), search.begin(), search.end(), [](char a, char b) {
        // The casts are needed because toupper is undefined for negative char values.
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

} // namespace

void PsSyntheticSource::MakeRecord(int64_t n, PS_Trc_Prim& r) {
    r.Clear();
    // The unsigned product wraps modulo 2^64, and each id below takes its own bits of it. Record 1
    // gives source 60, destination 10, SAP 15, message 185 and class 1; record 0 gives 0 for all
    // of them.
    const uint64_t h = static_cast<uint64_t>(n) * 0x9E3779B97F4A7C15ull;
    r.kind = n % 4 == 3 ? kPsTrace : kPsPrimitive;
    r.frameNumber = static_cast<uint32_t>(n / 8);
    r.frameNumber2 = static_cast<uint32_t>(n % 8);
    r.timeStamp = static_cast<uint32_t>(n / 4);
    r.time = PsSyntheticSource::kStartTime + static_cast<FileTime>(n) * 10000;
    r.srcModId = static_cast<uint32_t>((h >> 8) % kModules);
    r.destModId = static_cast<uint32_t>((h >> 16) % kModules);
    r.sapId = static_cast<uint32_t>((h >> 24) % kSaps);
    r.msgId = static_cast<uint32_t>((h >> 32) % kMessages);
    r.traceClass = static_cast<uint8_t>((h >> 40) % 8);
    if (r.kind == kPsTrace)
        r.text = "trace line " + std::to_string(n) + " value " + std::to_string(h >> 48);
}

// An unknown or released key counts 0 rows, the same as an empty list; HoldsKey tells the two
// apart.
int64_t PsSyntheticSource::RowCount(int32_t key) const {
    if (key == kIntegratedKey)
        return records_.load();
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = results_.find(key);
    return it == results_.end() ? 0 : static_cast<int64_t>(it->second.size());
}

int64_t PsSyntheticSource::RowToRecord(int32_t key, int64_t row) const {
    if (row < 0)
        return -1;
    if (key == kIntegratedKey)
        return row < records_.load() ? row : -1;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = results_.find(key);
    if (it == results_.end() || row >= static_cast<int64_t>(it->second.size()))
        return -1;
    // The stored number is not checked against the current count; after SetRecordCount lowers
    // that, ReadRecord refuses the record.
    return it->second[static_cast<size_t>(row)];
}

bool PsSyntheticSource::HoldsKey(int32_t key) const {
    if (key == kIntegratedKey)
        return true;
    std::lock_guard<std::mutex> lock(mutex_);
    return results_.count(key) != 0;
}

int32_t PsSyntheticSource::AddResultList() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lambda reads the map directly because the mutex is already held and is not recursive.
    // Finding the key and inserting its empty list under one lock keeps two callers from getting
    // the same key.
    const int32_t key = FirstFreePsResultKey([&](int32_t k) { return results_.count(k) != 0; });
    results_[key];
    return key;
}

void PsSyntheticSource::AddFound(int32_t key, int64_t record) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = results_.find(key);
    // A hit for a released list is dropped; results_[key] would bring the list back.
    if (it != results_.end())
        it->second.push_back(record);
}

int64_t PsSyntheticSource::HitCount(int32_t key) const {
    return RowCount(key);
}

void PsSyntheticSource::ReleaseList(int32_t key) {
    std::lock_guard<std::mutex> lock(mutex_);
    results_.erase(key);
}

bool PsSyntheticSource::ReadRecord(int64_t record, PS_Trc_Prim& out) {
    if (record < 0 || record >= records_.load())
        return false;
    // Relaxed order is enough for a tally that guards no other data. Searches count too, refused
    // numbers do not.
    read_.fetch_add(1, std::memory_order_relaxed);
    MakeRecord(record, out);
    return true;
}

int64_t PsSyntheticSource::MatchRecordText(std::string_view search, int64_t record, bool caseSensitive,
                                           const bool* columns, std::string_view extraText) {
    PS_Trc_Prim r;
    if (!ReadRecord(record, r))
        return -1;
    const bool trace = r.kind == kPsTrace;
    if (columns && !columns[trace ? 0 : 1])
        return -1;
    std::string text = trace ? "Trace " : "Primitive ";
    std::string name;
    if (!columns || columns[2])
        text += std::to_string(r.frameNumber) + ' ';
    if (!columns || columns[3])
        text += std::to_string(r.timeStamp) + ' ';
    if ((!columns || columns[4]) && ModuleName(static_cast<int32_t>(r.srcModId), name))
        text += name + ' ';
    if (!trace && (!columns || columns[5]) && ModuleName(static_cast<int32_t>(r.destModId), name))
        text += name + ' ';
    if (!trace && (!columns || columns[6]) && SapName(static_cast<int32_t>(r.sapId), name))
        text += name + ' ';
    if (!columns || columns[7]) {
        if (trace)
            text += r.text;
        else if (MessageName(static_cast<int32_t>(r.msgId), name))
            text += name;
    }
    text += extraText;
    return Contains(text, search, caseSensitive) ? record : -1;
}

bool PsSyntheticSource::ModuleName(int32_t id, std::string& name) const {
    if (id < 0 || id >= kModules)
        return false;
    name = "MOD_" + std::to_string(id);
    return true;
}

bool PsSyntheticSource::SapName(int32_t id, std::string& name) const {
    if (id < 0 || id >= kSaps)
        return false;
    name = "SAP_" + std::to_string(id);
    return true;
}

bool PsSyntheticSource::MessageName(int32_t id, std::string& name) const {
    if (id < 0 || id >= kMessages)
        return false;
    name = "MSG_ID_" + std::to_string(id);
    return true;
}

const std::vector<std::string>& PsSyntheticSource::TraceClassNames() const {
    // MakeRecord's classes run from 0 to 7, so each needs an entry here.
    static const std::vector<std::string> names = {"TRACE_INFO",  "TRACE_WARNING", "TRACE_ERROR",
                                                   "TRACE_FUNC",  "TRACE_STATE",   "TRACE_GROUP_1",
                                                   "TRACE_GROUP_2", "TRACE_GROUP_3"};
    return names;
}
