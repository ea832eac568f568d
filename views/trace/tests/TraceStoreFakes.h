/*
 * The stores hand back copies from vectors a test fills directly, and each text search goes
 * through the same ReadRecord, so it also runs the hook and fails on unreadable records. The
 * filter fake logs each find request and returns one preset answer, while its criteria are parsed
 * here and decided by the caller's leaf function. The makers at the end fill in only the fields
 * their arguments cover.
 */
#pragma once
// In-memory layer-1 and system-trace stores of the view tests: records by
// index, notes, records that cannot be read, a text search like the
// stores' (upper-cased unless case-sensitive), and a hook every read runs
// (a test holds a worker there). Reads from several threads are safe while
// the records are not changed.
#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "L1TraceSource.h"
#include "SysTraceSource.h"
#include "TraceFilterServices.h"
#include "TraceFilterSet.h"

inline bool ContainsText(std::string text, std::string needle, bool caseSensitive) {
    // std::string::find reports an empty needle at position 0, so without this test an empty
    // search would match every record.
    if (needle.empty())
        return false;
    if (!caseSensitive) {
        // Only a to z are folded, so 'f' (102) becomes 'F' (70) and other bytes stay as they are.
        // Both strings are copies, so the caller's are not changed.
        for (char& c : text)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        for (char& c : needle)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    return text.find(needle) != std::string::npos;
}

struct VectorL1Store : L1TraceStore {
    std::vector<L1_Trace> records;
    std::map<int64_t, std::string> notes;
    std::set<int64_t> unreadable;
    std::function<void(int64_t)> onRead;
    // Counts attempts, failed ones and those made by TextMatches included. It is atomic because
    // several threads may read at once.
    std::atomic<int64_t> reads{0};

    int64_t RecordCount() override { return static_cast<int64_t>(records.size()); }
    bool ReadRecord(int64_t index, L1_Trace& out) override {
        ++reads;
        // The hook runs on the reading thread before the index is checked, so it also sees indexes
        // that are out of range or unreadable.
        if (onRead)
            onRead(index);
        if (index < 0 || index >= RecordCount() || unreadable.count(index))
            return false;
        out = records[static_cast<size_t>(index)];
        return true;
    }
    bool RecordNote(int64_t index, std::string& out) override {
        // Notes are looked up apart from the records: no hook, no count, and an unreadable record
        // can still have one.
        auto it = notes.find(index);
        if (it == notes.end())
            return false;
        out = it->second;
        return true;
    }
    bool TextMatches(int64_t index, const std::string& text, bool caseSensitive) override {
        L1_Trace r;
        return ReadRecord(index, r) && ContainsText(r.text, text, caseSensitive);
    }
};

struct VectorSysStore : SysTraceStore {
    std::vector<SYS_Trace> records;
    std::set<int64_t> unreadable;
    std::function<void(int64_t)> onRead;

    int64_t RecordCount() override { return static_cast<int64_t>(records.size()); }
    bool ReadRecord(int64_t index, SYS_Trace& out) override {
        if (onRead)
            onRead(index);
        if (index < 0 || index >= RecordCount() || unreadable.count(index))
            return false;
        out = records[static_cast<size_t>(index)];
        return true;
    }
    bool TextMatches(int64_t index, const std::string& text, bool caseSensitive) override {
        SYS_Trace r;
        return ReadRecord(index, r) && ContainsText(r.text, text, caseSensitive);
    }
};

// Criteria "#n" (operand n), "#a|#b" (either), anything else a syntax error;
// operands and saved filters set by the test.
struct FakeFilterServices : TraceFilterServices {
    std::vector<std::string> operands;
    std::map<std::string, std::vector<L1ModuleEntry>> saved;
    TraceFindByFilterResult answer;
    std::vector<TraceFindByFilterRequest> requests;

    TraceFindByFilterResult RunFindByFilter(const TraceFindByFilterRequest& request) override {
        requests.push_back(request);
        return answer;
    }
    FindMatch Evaluate(const std::string& criterion, const std::function<bool(int32_t)>& leaf) override {
        bool any = false;
        size_t at = 0;
        while (at < criterion.size()) {
            // For "#1|#2" the first part ends at 2 and the next starts at 3. An empty part between
            // two bars is shorter than two characters and so a syntax error.
            size_t end = criterion.find('|', at);
            if (end == std::string::npos)
                end = criterion.size();
            const std::string part = criterion.substr(at, end - at);
            if (part.size() < 2 || part[0] != '#' ||
                part.find_first_not_of("0123456789", 1) != std::string::npos)
                return FindMatch::SyntaxError;
            // The leaf stands left of the ||, so it is called for each operand even after one has
            // matched.
            any = leaf(std::stoi(part.substr(1))) || any;
            at = end + 1;
        }
        return criterion.empty() ? FindMatch::SyntaxError : (any ? FindMatch::Yes : FindMatch::No);
    }
    bool Operand(int32_t index, std::string& text) override {
        if (index < 0 || index >= static_cast<int32_t>(operands.size()))
            return false;
        text = operands[static_cast<size_t>(index)];
        return true;
    }
    const std::vector<L1ModuleEntry>* SavedL1Filter(const std::string& name) override {
        auto it = saved.find(name);
        // The pointer leads into the map and holds until that entry is erased.
        return it == saved.end() ? nullptr : &it->second;
    }
};

// Record makers.
inline L1_Trace L1Frame2G(uint32_t frame, FileTime time, int sim = 0, const std::string& text = "FRAME") {
    L1_Trace r;
    // sim 0 gives type 3, sim 1 gives 6 and sim 2 gives 7.
    r.recordType = sim == 0 ? 3 : 5 + sim;
    r.targetTime = frame;
    r.time = time;
    r.text = text;
    return r;
}
inline L1_Trace L1Frame3G(int32_t frame, FileTime time, int sim = 0, const std::string& text = "UFRAME") {
    L1_Trace r;
    // sim 0 gives type 5, sim 1 gives 22. The frame goes into ul1TimeStamp here, not targetTime.
    r.recordType = sim == 0 ? 5 : 21 + sim;
    r.ul1TimeStamp = frame;
    r.time = time;
    r.text = text;
    return r;
}
inline L1_Trace L1Line(const std::string& text, uint32_t module = 1, int32_t type = 40, uint32_t cls = 0) {
    L1_Trace r;
    r.recordType = type;
    r.moduleId = module;
    r.messageClass = cls;
    r.text = text;
    return r;
}
