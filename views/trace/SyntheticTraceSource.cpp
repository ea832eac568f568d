/*
 * Computes rows, lines and matches from the record number, so no record is stored. FormatLine
 * builds the line that RecordText returns and a text search scans, while a filter search goes
 * through Parse and compares numbers. Main keys map a row straight to the same record number;
 * other keys go through results_, which is guarded by mutex_. A result list starts in
 * AddResultList, grows through AddFound and AddListed and goes with ReleaseList.
 */
#include "SyntheticTraceSource.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string_view>

namespace {

constexpr const char* kLostNote = " msg lost in this frame.";

// The line of a record into a buffer; its length.
size_t FormatLine(int64_t record, char* out, size_t size) {
    // The fixed pieces are copied without a bounds check, so the buffer must hold the longest
    // line: 68 characters for a 19-digit record plus 24 for the note. Both callers pass 128 and
    // reject negative records first.
    char* p = out;
    char* end = out + size;
    *p++ = '#';
    p = std::to_chars(p, end, record).ptr;
    std::memcpy(p, " frame ", 7);
    p = std::to_chars(p + 7, end, record / 8).ptr;
    std::memcpy(p, " type ", 6);
    p = std::to_chars(p + 6, end, record % 4).ptr;
    std::memcpy(p, " value ", 7);
    p += 7;
    const uint32_t value = SyntheticTraceSource::ValueOf(record);
    static const char kHex[] = "0123456789ABCDEF";
    // Highest digit first and eight rounds, so leading zeros stay: 42 is written as 0000002A.
    for (int i = 7; i >= 0; --i)
        *p++ = kHex[(value >> (4 * i)) & 0xF];
    // 1000 is a multiple of 4, so a number ending in 998 is also of type 2: 998 and 1998 both
    // leave 2. IsLostRecordNote repeats this condition and must change with it.
    if (record % 4 == 2 && record % 1000 == 998) {
        const size_t n = std::strlen(kLostNote);
        std::memcpy(p, kLostNote, n);
        p += n;
    }
    return static_cast<size_t>(p - out);
}

// Folds ASCII letters alone, whatever the locale; other bytes must match exactly.
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool ContainsNeedle(std::string_view text, std::string_view needle, bool caseSensitive) {
    // An empty needle matches nothing. The size test also keeps the unsigned subtraction for last
    // from wrapping.
    if (needle.empty() || needle.size() > text.size())
        return false;
    if (caseSensitive)
        return text.find(needle) != std::string_view::npos;
    const size_t last = text.size() - needle.size();
    for (size_t i = 0; i <= last; ++i) {
        size_t j = 0;
        while (j < needle.size() && Upper(text[i + j]) == Upper(needle[j]))
            ++j;
        if (j == needle.size())
            return true;
    }
    return false;
}

struct Criterion {
    bool ok = false;
    int field = 0; // 0 type, 1 frame, 2 value, 3 record
    int op = 0;    // 0 ==, 1 !=, 2 <, 3 >, 4 <=, 5 >=
    int64_t number = 0;
};

// Wants exactly three words split by blanks: "frame >= 12" gives field 1, op 5 and number 12,
// while "frame>=12" or a fourth word leaves ok false.
Criterion Parse(const std::string& text) {
    Criterion c;
    std::istringstream in(text);
    std::string field, op, number, rest;
    if (!(in >> field >> op >> number) || (in >> rest))
        return c;
    static const char* const kFields[] = {"type", "frame", "value", "record"};
    static const char* const kOps[] = {"==", "!=", "<", ">", "<=", ">="};
    c.field = -1;
    for (int i = 0; i < 4; ++i)
        if (field == kFields[i])
            c.field = i;
    c.op = -1;
    for (int i = 0; i < 6; ++i)
        if (op == kOps[i])
            c.op = i;
    // The whole word has to be consumed, so "12x" and "0x10" fail, as does a number that overflows
    // int64_t. A minus sign is accepted, a plus sign is not.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), c.number);
    c.ok = c.field >= 0 && c.op >= 0 && error == std::errc() && end == number.data() + number.size();
    return c;
}

} // namespace

SyntheticTraceSource::SyntheticTraceSource(int64_t records) : records_(records) {}

uint32_t SyntheticTraceSource::ValueOf(int64_t record) {
    // The unsigned product wraps modulo 2^64 and its upper half is the value, so results are
    // repeatable: record 0 gives 0 and record 1 gives 9E3779B9.
    uint64_t x = static_cast<uint64_t>(record) * 0x9E3779B97F4A7C15ULL;
    return static_cast<uint32_t>(x >> 32);
}

int64_t SyntheticTraceSource::RowCount(int32_t key) const {
    if (IsMainKey(key))
        return records_.load(std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = results_.find(key);
    return it == results_.end() ? 0 : static_cast<int64_t>(it->second.records.size());
}

int64_t SyntheticTraceSource::RowToRecord(int32_t key, int64_t row) const {
    if (IsMainKey(key))
        return row >= 0 && row < records_.load(std::memory_order_relaxed) ? row : -1;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = results_.find(key);
    if (it == results_.end() || row < 0 || row >= static_cast<int64_t>(it->second.records.size()))
        return -1;
    return it->second.records[static_cast<size_t>(row)];
}

// Creates the list if the key has none. Unlike AddListed it also raises hits, so RowCount can
// exceed HitCount.
void SyntheticTraceSource::AddFound(int32_t key, int64_t record) {
    std::lock_guard<std::mutex> lock(mutex_);
    HitList& list = results_[key];
    list.records.push_back(record);
    ++list.hits;
}

void SyntheticTraceSource::AddListed(int32_t key, int64_t record) {
    std::lock_guard<std::mutex> lock(mutex_);
    results_[key].records.push_back(record);
}

int64_t SyntheticTraceSource::HitCount(int32_t key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = results_.find(key);
    return it == results_.end() ? 0 : it->second.hits;
}

int32_t SyntheticTraceSource::AddResultList(TraceViewKind kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Reports main keys as held too, not just the keys that have a result list.
    auto held = [&](int32_t key) { return IsMainKey(key) || results_.count(key) != 0; };
    const int32_t key = kind == TraceViewKind::Ps ? FirstFreePsResultKey(held) : FirstFreeL1ResultKey(held);
    // Inserting the empty list before the lock is released reserves the key, so a second thread
    // cannot be given the same one.
    results_[key];
    return key;
}

void SyntheticTraceSource::ReleaseList(int32_t key) {
    std::lock_guard<std::mutex> lock(mutex_);
    results_.erase(key);
}

// Returns a copy, which the caller can walk while other threads go on appending.
std::vector<int64_t> SyntheticTraceSource::ResultList(int32_t key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = results_.find(key);
    return it == results_.end() ? std::vector<int64_t>{} : it->second.records;
}

bool SyntheticTraceSource::HoldsList(int32_t key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_.count(key) != 0;
}

std::string SyntheticTraceSource::ColumnTitle(int column) const {
    static const char* const kTitles[] = {"Index", "Frame", "Type", "Value"};
    return column >= 0 && column < 4 ? kTitles[column] : "";
}

bool SyntheticTraceSource::ReadRow(int64_t record, TraceRow& row) {
    if (record < 0 || record >= records_.load(std::memory_order_relaxed))
        return false;
    rowsRead_.fetch_add(1, std::memory_order_relaxed);
    row.record = record;
    row.type = static_cast<int32_t>(record % 4);
    row.cells.resize(4);
    // Room for the longest int64_t, 20 characters with its sign; to_chars adds no terminator, so
    // the cell is assigned by range.
    char buffer[32];
    auto put = [&](std::string& cell, int64_t v) {
        cell.assign(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
    };
    put(row.cells[0], record);
    put(row.cells[1], record / 8);
    put(row.cells[2], record % 4);
    std::snprintf(buffer, sizeof buffer, "%08X", ValueOf(record));
    row.cells[3].assign(buffer);
    return true;
}

std::string SyntheticTraceSource::RecordText(int64_t record) {
    if (record < 0 || record >= records_.load(std::memory_order_relaxed))
        return {};
    char line[128];
    return std::string(line, FormatLine(record, line, sizeof line));
}

FindMatch SyntheticTraceSource::Match(int64_t record, const FindCriteria& criteria) {
    // The hook runs before the range check and without the lock, so it also sees records that are
    // then answered with No.
    if (matchHook_)
        matchHook_(record);
    if (record < 0 || record >= records_.load(std::memory_order_relaxed))
        return FindMatch::No;
    if (criteria.mode == FindMode::Text) {
        char line[128];
        const size_t n = FormatLine(record, line, sizeof line);
        return ContainsNeedle(std::string_view(line, n), criteria.text, criteria.caseSensitive) ? FindMatch::Yes
                                                                                          : FindMatch::No;
    }
    // One parse per thread and criterion.
    thread_local std::string parsedText;
    // Being thread_local, the cache needs no lock. Instances on one thread share it, which works
    // because Parse depends on the text alone.
    thread_local Criterion parsed;
    // An empty criterion equals the initial parsedText, so it is parsed on each call; it has no
    // words and ends as a syntax error.
    if (parsedText != criteria.criterion || parsedText.empty()) {
        parsedText = criteria.criterion;
        parsed = Parse(parsedText);
    }
    if (!parsed.ok)
        return FindMatch::SyntaxError;
    int64_t v = 0;
    switch (parsed.field) {
    case 0:
        v = record % 4;
        break;
    case 1:
        v = record / 8;
        break;
    case 2:
        // The unsigned value is widened, not sign-extended, so "value < 0" matches nothing.
        v = ValueOf(record);
        break;
    default:
        v = record;
        break;
    }
    switch (parsed.op) {
    case 0:
        return v == parsed.number ? FindMatch::Yes : FindMatch::No;
    case 1:
        return v != parsed.number ? FindMatch::Yes : FindMatch::No;
    case 2:
        return v < parsed.number ? FindMatch::Yes : FindMatch::No;
    case 3:
        return v > parsed.number ? FindMatch::Yes : FindMatch::No;
    case 4:
        return v <= parsed.number ? FindMatch::Yes : FindMatch::No;
    default:
        return v >= parsed.number ? FindMatch::Yes : FindMatch::No;
    }
}

bool SyntheticTraceSource::IsLostRecordNote(int64_t record) {
    return record >= 0 && record < records_.load(std::memory_order_relaxed) && record % 4 == 2 &&
           record % 1000 == 998;
}
