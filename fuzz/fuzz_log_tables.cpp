// The readers of the frame index ("info of Frame") and the chart index
// ("info of Msc view") on hostile section bytes. The first byte picks the
// table (even: the frame index, odd: the chart index); the rest is read as
// consecutive blocks until one fails. Nothing may crash or hang, whatever
// the counts say, and the lookups must stay inside the table.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "MscViewIndex.h"
#include "RecordIndexTable.h"

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

void ReadFrames(FILE* in) {
    RecordIndexTable t;
    for (int block = 0; block < 64 && t.ReadFromFile(in); ++block) {
    }
    const int32_t n = t.Count();
    Check(t.At(-1) == -1 && t.At(n) == -1);
    for (const int32_t probe : {INT32_MIN, -1, 0, 1, 1000, INT32_MAX}) {
        const int64_t floor = t.Search(probe);
        const int64_t ceiling = t.SearchCeiling(probe);
        Check(n == 0 ? floor == -1 : floor >= 0 && floor < n);
        Check(ceiling >= 0 && (n == 0 || ceiling < n));
    }
    // What was read writes again as one block its reader takes whole.
    RecordIndexTable copy;
    for (int32_t i = 0; i < n; ++i)
        copy.Append(i, t.At(i));
    FILE* out = std::tmpfile();
    if (!out)
        return;
    Check(copy.AppendToFile(out));
    std::rewind(out);
    RecordIndexTable again;
    Check(again.ReadFromFile(out) && again.Count() == n);
    std::fclose(out);
}

void ReadChart(FILE* in) {
    MscViewIndex m;
    for (int block = 0; block < 64 && m.ReadFromFile(in); ++block) {
    }
    const int32_t n = m.GetCount();
    Check(m.GetRecord(-1) == -1 && m.GetRecord(n) == -1);
    if (n > 0)
        Check(m.FindRow(m.GetRecord(n - 1)) <= n - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    FILE* in = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
    if (!in)
        return 0;
    if (data[0] % 2 == 0)
        ReadFrames(in);
    else
        ReadChart(in);
    std::fclose(in);
    return 0;
}
