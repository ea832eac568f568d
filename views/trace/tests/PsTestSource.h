/*
 * Answers the queries of the PS record source from plain containers that a test fills directly. A
 * row number goes through the list of its key to a record number, and ReadRecord turns that number
 * into a copy of the record, a refusal or an exception. Result lists are opened, filled and
 * released in the same map that the row queries read. One mutex guards the list methods and the
 * reads, but direct filling and the name lookups go without it, so the containers have to be set
 * up before another thread uses the source.
 */
#pragma once
// A PS record source of hand-made records for the PS view tests: records by
// number (some unreadable or throwing), keyed lists (key -1: every record),
// name tables, field layouts, time maps and boot segments, and a hook that
// runs at every read (tests hold a find-all worker there).
#include <cctype>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "PsRecordSource.h"
#include "TraceRecordSource.h"

struct PsTestSource : PsRecordSource {
    std::vector<PS_Trc_Prim> records;
    // Looked at before the throwing records, so a number held in both makes ReadRecord return
    // false and not throw.
    std::set<int64_t> unreadable;
    std::map<int64_t, std::string> throwing; // "" throws a non-standard exception
    std::map<int32_t, std::vector<int64_t>> lists;
    std::map<int32_t, std::string> modules, saps, messages;
    std::vector<std::string> classNames;
    std::map<int64_t, std::string> traceIds;
    int32_t hidden = kNoHiddenModule;
    std::map<std::string, std::pair<int32_t, int32_t>> fields; // "type|path" -> offset, size
    std::map<int32_t, std::string> localTypes;
    int mapCount1 = 0, mapCount2 = 0;
    std::vector<PsBootSegment> segments;
    std::function<void(int64_t)> readHook;
    // Mutable because const queries lock it too, and recursive so that a thread already holding it
    // can call the locking methods again.
    mutable std::recursive_mutex mutex;
    // Counts the ReadRecord calls that get past the hook, refused and throwing ones included.
    // MatchRecordText adds to it as well, since it reads through the same method.
    int reads = 0;

    // A record's number is its position in the vector. The returned reference may dangle after the
    // next Add, so finish changing one record before adding another.
    PS_Trc_Prim& Add(PS_Trc_Prim r) {
        records.push_back(std::move(r));
        return records.back();
    }

    int64_t RowCount(int32_t key) const override {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        // The integrated key needs no list: with 20 records it has 20 rows. A list stored under
        // that key takes over from this rule, here and in RowToRecord.
        if (key == kIntegratedKey && !lists.count(key))
            return static_cast<int64_t>(records.size());
        const auto it = lists.find(key);
        return it == lists.end() ? 0 : static_cast<int64_t>(it->second.size());
    }
    int64_t RowToRecord(int32_t key, int64_t row) const override {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (row < 0)
            return -1;
        // Rows equal record numbers here: with 3 records, row 2 is record 2 and row 3 gives -1.
        if (key == kIntegratedKey && !lists.count(key))
            return row < static_cast<int64_t>(records.size()) ? row : -1;
        const auto it = lists.find(key);
        if (it == lists.end() || row >= static_cast<int64_t>(it->second.size()))
            return -1;
        return it->second[static_cast<size_t>(row)];
    }
    // Tells an empty list from an unknown key, which RowCount cannot, as it returns 0 for both.
    bool HoldsKey(int32_t key) const override {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        return lists.count(key) != 0;
    }
    int32_t AddResultList() override {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        // The lock spans the choice of the key and the making of its list, so two threads cannot
        // be given the same key.
        const int32_t key = FirstFreePsResultKey([&](int32_t k) { return lists.count(k) != 0; });
        // Creates the empty list. Without it the key would still count as free, and AddFound would
        // drop its hits.
        lists[key];
        return key;
    }
    void AddFound(int32_t key, int64_t record) override {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        const auto it = lists.find(key);
        // A hit for a released key is dropped and does not bring the list back, so a worker may
        // still deliver after ReleaseList.
        if (it != lists.end())
            it->second.push_back(record);
    }
    int64_t HitCount(int32_t key) const override { return RowCount(key); }
    void ReleaseList(int32_t key) override {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        lists.erase(key);
    }
    int64_t RecordCount() const override { return static_cast<int64_t>(records.size()); }
    bool ReadRecord(int64_t record, PS_Trc_Prim& out) override {
        // Runs before the lock is taken, so a hook that blocks here does not keep other threads
        // out of the list queries.
        if (readHook)
            readHook(record);
        std::lock_guard<std::recursive_mutex> lock(mutex);
        ++reads;
        if (record < 0 || record >= static_cast<int64_t>(records.size()) || unreadable.count(record))
            return false;
        const auto t = throwing.find(record);
        if (t != throwing.end()) {
            if (t->second.empty())
                throw 5;
            throw std::runtime_error(t->second);
        }
        out = records[static_cast<size_t>(record)];
        return true;
    }
    // The record's text and name columns, and the extra text.
    int64_t MatchRecordText(std::string_view search, int64_t record, bool caseSensitive, const bool*,
                            std::string_view extraText) override {
        PS_Trc_Prim r;
        // A record that cannot be read counts as no match. The catch has to take any type, because
        // ReadRecord can throw an int.
        try {
            if (!ReadRecord(record, r))
                return -1;
        } catch (...) {
            return -1;
        }
        // The blank keeps the text "ab" and the name "cd" from matching "bc". The extra text
        // follows the name without one.
        std::string text = r.text + ' ';
        std::string name;
        if (MessageName(static_cast<int32_t>(r.msgId), name))
            text += name;
        text += extraText;
        auto fold = [&](std::string s) {
            if (!caseSensitive)
                for (char& c : s)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return s;
        };
        // An empty search is found at position 0, so it matches each record that can be read.
        return fold(text).find(fold(std::string(search))) != std::string::npos ? record : -1;
    }
    // On a miss the caller's name stays as it was.
    static bool Lookup(const std::map<int32_t, std::string>& map, int32_t id, std::string& name) {
        const auto it = map.find(id);
        if (it == map.end())
            return false;
        name = it->second;
        return true;
    }
    bool ModuleName(int32_t id, std::string& name) const override { return Lookup(modules, id, name); }
    bool SapName(int32_t id, std::string& name) const override { return Lookup(saps, id, name); }
    bool MessageName(int32_t id, std::string& name) const override { return Lookup(messages, id, name); }
    const std::vector<std::string>& TraceClassNames() const override { return classNames; }
    bool TraceIdName(int64_t id, std::string& name) const override {
        const auto it = traceIds.find(id);
        if (it == traceIds.end())
            return false;
        name = it->second;
        return true;
    }
    int32_t MessageIdOf(std::string_view name) const override {
        // The map runs by rising id, so when two ids share a name the lower one is returned.
        for (const auto& [id, n] : messages)
            if (n == name)
                return id;
        return -1;
    }
    int32_t ModuleIdOf(std::string_view name) const override {
        for (const auto& [id, n] : modules)
            if (n == name)
                return id;
        return -1;
    }
    int32_t HiddenModuleId() const override { return hidden; }
    bool FieldLayout(std::string_view type, std::string_view path, int32_t& offset, int32_t& size) const override {
        const auto it = fields.find(std::string(type) + "|" + std::string(path));
        if (it == fields.end())
            return false;
        offset = it->second.first;
        size = it->second.second;
        return true;
    }
    std::string LocalParamTypeName(int32_t id) const override {
        const auto it = localTypes.find(id);
        return it == localTypes.end() ? std::string() : it->second;
    }
    // Any group other than 1 gets the second count.
    int TimeMapCount(int group) const override { return group == 1 ? mapCount1 : mapCount2; }
    // Group g, SIM i maps stamp s to g * 1000 + i * 100 + s.
    uint32_t MapFrame(int group, int sim, uint32_t stamp, FileTime) const override {
        // Group 1, SIM 2, stamp 7 gives 1207, so the result shows which map was asked. The file
        // time plays no part.
        return static_cast<uint32_t>(group * 1000 + sim * 100) + stamp;
    }
    std::vector<PsBootSegment> BootSegments() const override { return segments; }
};

// Hand-made records.
inline PS_Trc_Prim PsRecord(int32_t kind) {
    PS_Trc_Prim r;
    r.kind = kind;
    return r;
}

inline PS_Trc_Prim PsStamped(int32_t kind, uint32_t stamp, FileTime time) {
    PS_Trc_Prim r = PsRecord(kind);
    r.timeStamp = stamp;
    r.time = time;
    return r;
}
