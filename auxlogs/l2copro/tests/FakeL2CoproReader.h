#pragma once
// A layer-2 coprocessor reader of the tests: records held in memory, their
// descriptions searched as text, their payloads matched by a "[i]=0x..."
// pattern of one byte, and the reads counted; a reset forgets the records. Records whose number is in
// unreadable fail to read.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "L2CoproLogReader.h"

class FakeL2CoproReader : public L2CoproLogReader {
public:
    std::vector<L2CoproRecord> records;
    std::vector<std::vector<uint8_t>> payloads;
    std::vector<std::string> texts;
    std::set<int> unreadable;
    mutable std::atomic<int64_t> reads{0}; // records read or searched
    // A text search that makes reads reach this count waits there (on its
    // thread) until ResumeFinds, at most 30 s: a test ends a find all
    // midway at a known record however fast the walk. -1: never.
    std::atomic<int64_t> pauseFindsAt{-1};
    void ResumeFinds() { pauseFindsAt = -1; }
    std::vector<L2CoproFilterGroup> groups;
    std::vector<L2CoproLengthFilter> lengths;
    uint8_t filterBlock[kFilterBlockSize] = {};
    bool filterFetched = false;
    int filterFetches = 0;
    int filterSettings = 0;

    // n records: type 1 + i % 4, target time i, local time 1000 + i, the
    // description "frame <i>".
    void Fill(int n) {
        records.reserve(records.size() + static_cast<size_t>(n));
        payloads.reserve(payloads.size() + static_cast<size_t>(n));
        texts.reserve(texts.size() + static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            L2CoproRecord r;
            r.frameType = static_cast<uint8_t>(1 + i % 4);
            r.length = 6;
            r.targetTime = static_cast<uint32_t>(i);
            r.localTime = 1000 + static_cast<uint64_t>(i);
            r.description = "frame " + std::to_string(i);
            records.push_back(r);
            payloads.push_back({static_cast<uint8_t>(i), 1, 2, 3, 4, 5});
            texts.push_back("line " + std::to_string(i) + "\n");
        }
    }

    bool OpenL2gFile(const std::string&) override { return true; }
    // Forgets the records, as the file reader forgets its file and index.
    void Reset() override {
        records.clear();
        payloads.clear();
        texts.clear();
    }
    int GetRecordCount() const override { return static_cast<int>(records.size()); }
    bool ReadRecord(int record, L2CoproRecord& out) const override {
        ++reads;
        if (record < 0 || record >= GetRecordCount() || unreadable.count(record))
            return false;
        out = records[static_cast<size_t>(record)];
        return true;
    }
    bool GetRecordData(int record, std::vector<uint8_t>& bytes, int& size, bool) const override {
        if (record < 0 || record >= GetRecordCount() || unreadable.count(record))
            return false;
        bytes = payloads[static_cast<size_t>(record)];
        size = static_cast<int>(bytes.size());
        return true;
    }
    std::string GetRecordText(int record) const override {
        return record >= 0 && record < GetRecordCount() ? texts[static_cast<size_t>(record)] : std::string();
    }
    std::string GetSummaryText(int record, const bool*) const override {
        return record >= 0 && record < GetRecordCount() ? records[static_cast<size_t>(record)].description : "";
    }
    int FindText(const std::string& text, int record, bool, bool notExist, const bool*) const override {
        const int64_t n = ++reads;
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pauseFindsAt.load() >= 0 && n >= pauseFindsAt.load() && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (record < 0 || record >= GetRecordCount() || unreadable.count(record))
            return -1;
        const bool found = records[static_cast<size_t>(record)].description.find(text) != std::string::npos;
        return found != notExist ? 0 : -1;
    }
    bool MatchRawData(const std::string& query, int record, bool notExist, bool& syntaxError) const override {
        unsigned at = 0;
        unsigned value = 0;
        if (std::sscanf(query.c_str(), "[%u]=0x%x", &at, &value) != 2) {
            syntaxError = true;
            return false;
        }
        if (record < 0 || record >= GetRecordCount() || unreadable.count(record))
            return false;
        const auto& bytes = payloads[static_cast<size_t>(record)];
        const bool match = at < bytes.size() && bytes[at] == value;
        return match != notExist;
    }
    std::string GetPDUDescription(uint8_t, uint8_t) const override { return {}; }

    bool LoadDll(const std::string&) override { return true; }
    bool LoadDllForDocument() override { return true; }
    void UnloadDll() override {}
    bool IsDllLoaded() const override { return true; }
    bool ReceiveCommand(int, const uint8_t*) override { return true; }
    bool GetFilterInfo(uint8_t (&block)[kFilterBlockSize]) override {
        ++filterFetches;
        std::copy(std::begin(filterBlock), std::end(filterBlock), block);
        return true;
    }
    void ParseFilterInfo(const uint8_t (&)[kFilterBlockSize]) override {}
    void SetFilterInfo() override { ++filterSettings; }
    std::vector<L2CoproFilterGroup>& FilterGroups() override { return groups; }
    std::vector<L2CoproLengthFilter>& LengthFilters() override { return lengths; }
    bool FilterInfoFetched() const override { return filterFetched; }
    void SetFilterInfoFetched(bool fetched) override { filterFetched = fetched; }
};
