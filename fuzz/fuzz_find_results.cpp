// The find-result block of a log's info block on arbitrary bytes: reading
// never crashes or hangs, keeps only keys of the two result kinds with
// titles of at most the longest allowed, and what it kept is written and
// read back to the same entries (order aside: the writer sorts by kind and
// key).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "FindResultMap.h"

namespace {
std::vector<FindResultEntry> Sorted(std::vector<FindResultEntry> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const FindResultEntry& a, const FindResultEntry& b) { return a.key < b.key; });
    return entries;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!in)
        return 0;
    FindResultMap map;
    map.ReadFromLog(in);
    std::fclose(in);
    size_t recordCount = 0;
    for (const FindResultEntry& e : map.Entries()) {
        if (!FindResultMap::IsPsResultKey(e.key) && !FindResultMap::IsL1ResultKey(e.key))
            std::abort();
        if (e.title.size() > FindResultMap::kMaxTitleLength)
            std::abort();
        recordCount += e.records.size();
    }
    // Every kept record number came from the input: no more than it can hold.
    if (recordCount > size / 4)
        std::abort();

    char* buffer = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&buffer, &length);
    if (!out)
        return 0;
    const bool written = map.WriteToLog(out);
    std::fclose(out);
    if (written && !map.Entries().empty()) {
        FILE* again = fmemopen(buffer, length, "rb");
        FindResultMap copy;
        if (!again || !copy.ReadFromLog(again) || Sorted(copy.Entries()) != Sorted(map.Entries()))
            std::abort();
        std::fclose(again);
    }
    std::free(buffer);
    return 0;
}
