#pragma once
// A hand-made layer-1 store for the event view: records in a vector, the
// document's frame index (one entry per frame change), and a layer-1 view
// whose row r shows record r + rowOffset.
#include <string>
#include <vector>

#include "EvvChart.h"
#include "RecordIndexTable.h"

class EvvTestSource : public EvvRecordSource {
public:
    std::vector<EvvRecord> records;
    RecordIndexTable frames;
    int64_t rowOffset = 0;
    int reads = 0;

    void Add(uint32_t frame, const std::string& text, int32_t type = 1) {
        frames.Append(static_cast<int32_t>(frame), static_cast<int32_t>(records.size()));
        records.push_back(EvvRecord{frame, type, text});
    }

    int32_t ColumnCount() const override { return frames.Count(); }
    int32_t ColumnRecord(int64_t column) const override { return frames.At(column); }
    int64_t ColumnOf(int32_t record) const override { return frames.Search(record); }
    int64_t RecordToRow(int64_t record) const override {
        return record >= 0 && record < static_cast<int64_t>(records.size()) ? record - rowOffset : -1;
    }
    int64_t RowToRecord(int64_t row) const override {
        const int64_t record = row + rowOffset;
        return row >= 0 && record < static_cast<int64_t>(records.size()) ? record : -1;
    }
    bool ReadRecord(int64_t record, EvvRecord& out) override {
        ++reads;
        if (record < 0 || record >= static_cast<int64_t>(records.size()))
            return false;
        out = records[static_cast<size_t>(record)];
        return true;
    }
};

// A pattern file given as text (no file search).
inline TraceParser::FileSearch EvvPatternFile(const std::string& path) {
    return [path](const std::string&) { return path; };
}
