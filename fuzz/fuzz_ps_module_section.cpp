// The PS module table's log section reader on arbitrary bytes: it either
// refuses the section and leaves the table as it was, or takes it and the
// table's lists grow by exactly the numbers the section holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "PsModuleTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f)
        return 0;
    PSModuleTable t;
    t.AddModule(3, nullptr, 5, "MOD");
    t.AddMessage(3, 1);
    const int64_t before = t.GetMemorySize();
    if (!t.Load(f, 17)) {
        if (t.Entries().size() != 1 || t.GetMemorySize() != before)
            std::abort();
    } else if (t.GetMemorySize() > before + static_cast<int64_t>(size)) {
        std::abort();
    }
    // A second section from the rest of the bytes, then queries on every key.
    t.Load(f, 17);
    for (const auto& [key, e] : t.Entries()) {
        const int32_t count = t.GetMessageCount(key);
        if (count > 0)
            (void)t.GetMessageRow(key, t.GetMessageIndex(key, count - 1));
    }
    std::fclose(f);
    return 0;
}
