#pragma once
// A bus-monitor record store behind the shared callbacks, for tests: the
// records live in a vector; Install registers the callbacks on a shared
// data object. One store at a time (the callbacks are plain functions).
#include <atomic>
#include <string>
#include <vector>

#include "BmSharedData.h"
#include "DecodedRecords.h"

struct BmFakeStore {
    static inline std::vector<ASMTrace> records;
    // Fetches of an index at or above failFrom fail.
    static inline std::atomic<int> failFrom{INT32_MAX};
    static inline std::atomic<long> fetches{0};

    static bool Get(int index, ASMTrace* out) {
        ++fetches;
        if (index < 0 || index >= static_cast<int>(records.size()) || index >= failFrom.load())
            return false;
        *out = records[static_cast<size_t>(index)];
        return true;
    }
    // A run read at once, as the program's store reads one.
    static inline std::atomic<long> runs{0};
    static void GetRun(const int* indexes, int count, ASMTrace* out, uint8_t* ok) {
        ++runs;
        for (int i = 0; i < count; ++i) {
            const int index = indexes[i];
            ok[i] = index >= 0 && index < static_cast<int>(records.size()) && index < failFrom.load() ? 1 : 0;
            if (ok[i])
                out[i] = records[static_cast<size_t>(index)];
        }
    }
    static ASMTrace* New() { return new ASMTrace; }
    static void Free(ASMTrace* r) { delete r; }

    static void Install(BM_DLL_Shared_Data_T& shared) {
        shared.RegisterCallBack(&Get, &New, &Free, nullptr, nullptr);
        failFrom = INT32_MAX;
        fetches = 0;
        runs = 0;
    }
    // A memory write ("*0x..." text), a time stamp or a lost-bytes note.
    static ASMTrace Write(const std::string& text, uint32_t frame = 0, uint64_t time = 0) {
        ASMTrace r;
        r.type = 0;
        r.id = frame;
        r.text = text;
        r.time = time;
        return r;
    }
    static ASMTrace Stamp(uint32_t stamp, uint64_t time = 0) {
        ASMTrace r;
        r.type = 3;
        r.id = stamp;
        r.text = "TimeStamp";
        r.time = time;
        return r;
    }
    static ASMTrace Lost(int bytes) {
        ASMTrace r;
        r.type = 2;
        r.text = "BM trace lost. Drop " + std::to_string(bytes) + " bytes";
        return r;
    }
};
