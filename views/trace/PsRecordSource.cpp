/*
 * Run-wise reads and searches built by looping over the virtual call for a single record, so a
 * store works without overriding them and may override them to take its lock once. The batch loops
 * turn one record's exception into that record's result and go on, while ReadTime lets it reach
 * the caller.
 */
#include "PsRecordSource.h"

#include <algorithm>

#include "DecodedRecords.h"

void PsRecordSource::RowsToRecords(int32_t key, int64_t first, int64_t count, int step,
                                   std::vector<int64_t>& records) const {
    records.resize(static_cast<size_t>(std::max<int64_t>(count, 0)));
    // With first 10, count 3 and step -1 the rows are 10, 9 and 8; a negative count has become an
    // empty list.
    for (size_t i = 0; i < records.size(); ++i)
        records[i] = RowToRecord(key, first + step * static_cast<int64_t>(i));
}

void PsRecordSource::ReadRecords(const int64_t* records, size_t count, std::vector<PS_Trc_Prim>& out,
                                 std::vector<uint8_t>& ok) {
    // Never shrinks, so out may hold entries of an earlier run past count; ok has exactly count
    // entries.
    if (out.size() < count)
        out.resize(count);
    ok.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        try {
            ok[i] = ReadRecord(records[i], out[i]) ? 1 : 0;
        } catch (...) {
            ok[i] = 0;
        }
    }
}

bool PsRecordSource::ReadTime(int64_t record, FileTime& time) {
    PS_Trc_Prim read;
    if (!ReadRecord(record, read))
        return false;
    time = read.time;
    return true;
}

void PsRecordSource::MatchHeldRecordTexts(std::string_view search, const int64_t* records, const PS_Trc_Prim* held,
                                          const uint8_t* take, const std::string* extraTexts, size_t count,
                                          bool caseSensitive, const bool* columns, uint8_t* results) {
    for (size_t i = 0; i < count; ++i) {
        results[i] = 0;
        if (!take[i])
            continue;
        try {
            results[i] =
                MatchHeldRecordText(search, records[i], held[i], caseSensitive, columns, extraTexts[i]) != -1 ? 1
                                                                                                              : 0;
        } catch (...) {
            results[i] = 2;
        }
    }
}
