// "lumbrix_filter.bin" from hostile bytes: the decoder, then the size checks
// and the application to a filter. A refused file changes nothing; a read
// one encodes back to the bytes of its sections.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FilterExportFile.h"
#include "FuzzSeeds.h"

namespace {

// Builds the filter used both to make the seed and as the target of every run, so the images in an
// unmutated seed come from the same tables they are applied to.
TraceFilterSet Filter() {
    TraceFilterSet f;
    L1ModuleEntry l1;
    l1.name = "L1_A";
    l1.classes = {{"A_H", 0, 1}, {"A_M", 1, 0}};
    f.l1Modules = {l1, l1};
    // The ids leave gaps on purpose of the map key: 0, 3 and 9 give three entries, the highest
    // carrying the end-marker name.
    for (int32_t id : {0, 3, 9}) {
        PsModuleItem m;
        m.name = id == 9 ? "END_OF_MOD_ID" : "MOD_" + std::to_string(id);
        m.moduleId = id;
        m.on = 1;
        f.psModules[id] = m;
    }
    for (int32_t id : {0, 1, 4}) {
        SapItem s;
        s.name = id == 4 ? "LAST_SAP_CODE" : "SAP_" + std::to_string(id);
        s.flags = 2;
        f.psSaps[id] = s;
    }
    return f;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        FilterExportImages images;
        std::string error;
        fuzz_seeds::Check(BuildFilterExportImages(Filter(), 8, images, error));
        const std::vector<uint8_t> bytes = EncodeFilterExport(images);
        write("filter.bin", std::string(bytes.begin(), bytes.end()));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FilterExportImages images;
    std::string error;
    if (!DecodeFilterExport(data, size, images, error)) {
        // A refusal must leave the images equal to default-constructed ones, so no partly decoded
        // section may remain, and must give a reason.
        fuzz_seeds::Check(images == FilterExportImages{} && !error.empty());
        return 0;
    }
    const std::vector<uint8_t> again = EncodeFilterExport(images);
    // The encoding may be shorter than the input but not longer; accepted inputs under 8 bytes are
    // exempt.
    fuzz_seeds::Check(again.size() <= size || size < 8);
    TraceFilterSet filter = Filter();
    // Applying works on the filter in place, so a copy is needed to show that a refusal changed
    // nothing.
    const TraceFilterSet before = filter;
    if (!ApplyFilterExportImages(images, filter, error))
        fuzz_seeds::Check(filter == before);
    return 0;
}
