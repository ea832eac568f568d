#pragma once
// The position a view hands to the others when the user selects a row, and
// the one it follows when another view moved: typed values (record indexes
// of the stores, the record's local time, the target time stamp). The same
// type travels between the main program and the view libraries.
//
// The header word is written as the version of the "SYNC" record
// (CSyncSwitch). Inserting a type already present keeps the first value. A
// one-word item uses the low 32 bits of its value; a two-word item (local
// time, load-analysis time) is the whole value, low word first.
#include <cstdint>
#include <map>

struct SyncToken_Struct {
    enum Item : int32_t {
        kPsRecord = 1,
        kL1Record = 2,
        kSysRecord = 3,
        kInfoRecord = 4,
        kLocalTime = 5,  // FILETIME, two words
        kTargetTime = 6, // the layer-1 frame number nearest to the record
        kQbitTime = 9,   // load-analysis time, two words
        kSwTraceUnits = 10,
        kL2CoproRecord = 11,
        kBusMonitorRecord = 12,
    };

    int32_t header = 1;
    std::map<int32_t, uint64_t> items;

    // Keeps the first value of a type.
    void Insert(int32_t type, uint64_t value) { items.emplace(type, value); }
    bool Has(int32_t type) const { return items.count(type) != 0; }
    // The value's low and high word; false when the type is absent.
    bool GetItem(int32_t type, uint32_t& low, uint32_t& high) const {
        auto it = items.find(type);
        if (it == items.end())
            return false;
        low = static_cast<uint32_t>(it->second);
        high = static_cast<uint32_t>(it->second >> 32);
        return true;
    }
    uint64_t Value(int32_t type) const {
        auto it = items.find(type);
        return it == items.end() ? 0 : it->second;
    }
    bool operator==(const SyncToken_Struct&) const = default;
};
