// The RAZE timeline's filter files ("RAZEFilter") from any bytes: the import
// must end without a crash or a read past the bytes, never hold more records
// per section than the bytes could carry, and whatever it read must survive
// an export and a second import unchanged (applied to lists of the ids read).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "McuFilterFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const McuFilterImport read = McuReadFilterBytes(bytes);
    size_t records = 0;
    for (const auto& section : read.sections)
        records += section.size();
    if (records * 12 > size || read.sectionsRead > 4)
        std::abort();
    if (read.status != McuFilterReadStatus::Ok)
        return 0;
    // The records read, as lists, written and read back.
    McuFilterLists lists;
    for (size_t k = 0; k < 4; ++k)
        for (const auto& [id, record] : read.sections[k])
            lists[k].push_back(record);
    const McuFilterImport again = McuReadFilterBytes(McuFilterFileBytes(lists));
    if (again.status != McuFilterReadStatus::Ok || again.sectionsRead != 4)
        std::abort();
    for (size_t k = 0; k < 4; ++k) {
        std::vector<McuFilterRecord> applied = lists[k];
        for (McuFilterRecord& r : applied)
            r.shown = r.colour = 0;
        McuApplyFilterSection(applied, again.sections[k]);
        if (applied != lists[k])
            std::abort();
    }
    return 0;
}
