/*
 * Stands in for a real row source with rows scripted by a test, and notes what a search asks of
 * it. Add fills the rows and the module list first; the reading overrides then answer from those
 * by row position, while MatchRecord decides by record number. MatchRecord and Tested share one
 * mutex, so a search may run on another thread while the test asks for the list so far.
 */
#pragma once
// A chart's rows written by hand: modules, rows (record number = 100 + row
// unless given), names, rows that cannot be read, and the find's match as a
// set of hit records (or every record). Records tested by the find are
// listed in order.
#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "MscRowSource.h"

class MscTestRows : public MscRowSource {
public:
    std::vector<int32_t> modules;
    std::vector<MscRow> rows;
    std::map<int32_t, std::string> moduleNames;
    std::map<int32_t, std::string> messageNames;
    // Holds row positions, not record numbers; hits below holds record numbers.
    std::set<int32_t> unreadable;
    std::set<int32_t> hits;
    bool matchAll = false;

    // A row from source to destination with message id message.
    void Add(int32_t source, int32_t destination, int32_t message, int32_t record = -1) {
        MscRow r;
        // A given record number does not shift later defaults: after rows 100 and 7, the third row
        // still gets 102. A negative number selects the default.
        r.record = record >= 0 ? record : 100 + static_cast<int32_t>(rows.size());
        r.frame = 1000 + static_cast<uint32_t>(rows.size());
        r.time = 50 + static_cast<uint32_t>(rows.size());
        r.source = source;
        r.destination = destination;
        r.message = message;
        rows.push_back(r);
        // A row with the same source and destination adds its module once.
        for (int32_t id : {source, destination})
            if (std::find(modules.begin(), modules.end(), id) == modules.end())
                modules.push_back(id);
        std::sort(modules.begin(), modules.end());
    }

    int32_t RowCount() const override { return static_cast<int32_t>(rows.size()); }
    std::vector<int32_t> Modules() const override { return modules; }
    int32_t RowRecord(int32_t row) const override {
        return row >= 0 && row < RowCount() ? rows[static_cast<size_t>(row)].record : -1;
    }
    int32_t FindRow(int32_t record) const override {
        // If two rows carry the same record number, the first one is found.
        for (int32_t row = 0; row < RowCount(); ++row)
            if (rows[static_cast<size_t>(row)].record == record)
                return row;
        return -1;
    }
    bool ReadRow(int32_t row, MscRow& out) override {
        // On failure out keeps its previous content.
        if (row < 0 || row >= RowCount() || unreadable.count(row))
            return false;
        out = rows[static_cast<size_t>(row)];
        return true;
    }
    std::string ModuleName(int32_t id) const override {
        const auto it = moduleNames.find(id);
        return it == moduleNames.end() ? std::string() : it->second;
    }
    std::string MessageName(int32_t id) const override {
        const auto it = messageNames.find(id);
        return it == messageNames.end() ? "MsgID = " + std::to_string(id) : it->second;
    }
    bool MatchRecord(int32_t record, const MscSearch& search) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Noted before the verdict, so misses are listed too, and a record tested twice appears
        // twice.
        tested.push_back(record);
        lastSearch = search;
        return matchAll || hits.count(record) != 0;
    }
    std::vector<int32_t> Tested() {
        std::lock_guard<std::mutex> lock(mutex_);
        return tested;
    }

    std::vector<int32_t> tested;
    MscSearch lastSearch;

private:
    std::mutex mutex_;
};
