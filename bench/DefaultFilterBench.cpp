// The default filters: rebuilding the list from a default-filter file of 200
// sections (50 lines each), and applying one filter by name, over a database
// of 300 PS modules, 100 SAPs and 60 layer-1 modules.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "DefaultFilterList.h"
#include "ProgramFolder.h"
#include "TargetTypeDB.h"
#include "TempDir.h"

namespace {

constexpr int kSections = 200;
constexpr int kLinesPerSection = 50;
constexpr int kPsModules = 300;
constexpr int kSaps = 100;
constexpr int kL1Modules = 60;

struct DefaultFilterSetup {
    DefaultFilterSetup() {
        TraceClassNames() = {"TRACE_FUNC", "TRACE_STATE", "TRACE_INFO", "TRACE_WARNING", "TRACE_ERROR"};
        for (int i = 0; i < kPsModules; ++i) {
            PsModuleItem item;
            item.name = "MOD_M" + std::to_string(i);
            item.moduleId = i;
            item.on = 1;
            ps.emplace(i, item);
        }
        slavePs = ps;
        for (int i = 0; i < kSaps; ++i) {
            SapItem sap;
            sap.name = "S" + std::to_string(i) + "_SAP";
            sap.flags = 2;
            saps.emplace(i, sap);
        }
        slaveSaps = saps;
        for (int i = 0; i < kL1Modules; ++i) {
            L1ModuleEntry entry;
            entry.name = "L1_G" + std::to_string(i);
            for (const char* suffix : {"_H", "_M", "_FT"})
                entry.classes.push_back({"C" + std::to_string(i) + suffix, 0, 1});
            l1.push_back(entry);
        }
        EnumContent variants;
        variants.enumerators = {{"V1", 0}, {"V2", 1}};
        db.MutableEnums().InsertEnum("lumbrix_default_filter_info", variants);
        std::string text;
        for (int s = 0; s < kSections; ++s) {
            text += "[DefaultFilter_Filter " + std::to_string(s) + (s % 20 == 0 ? "@V2" : "") + "]\n";
            text += "L1_Filter = H\n";
            for (int line = 1; line < kLinesPerSection; ++line) {
                const int n = (s * 7 + line) % kPsModules;
                switch (line % 3) {
                case 0:
                    text += "MOD_M" + std::to_string(n) + " = TRACE_STATE TRACE_ERROR\n";
                    break;
                case 1:
                    text += "S" + std::to_string(n % kSaps) + "_SAP = 4 Local(256) Peer(256)\n";
                    break;
                default:
                    text += "L1_G" + std::to_string(n % kL1Modules) + " = C" + std::to_string(n % kL1Modules) +
                            "_M\n";
                    break;
                }
            }
            text += "\n";
        }
        SetProgramFolder(dir.Path());
        WriteWholeFile(dir.File("Lumbrix.ini"), text);
        list.SetDocument(&db, &imported);
        list.SetFilterSources(&ps, &saps, &slavePs, &slaveSaps, &l1);
    }
    ~DefaultFilterSetup() { ResetProgramFolder(); }

    TempDir dir;
    TargetTypeDB db;
    std::vector<std::string> imported;
    PsModuleMap ps, slavePs;
    PsSapMap saps, slaveSaps;
    std::vector<L1ModuleEntry> l1;
    std::vector<FilterSetting> filters;
    DefaultFilterList list{filters};
};

void BM_DefaultFilterRebuild200Sections(benchmark::State& state) {
    DefaultFilterSetup setup;
    for (auto _ : state) {
        if (!setup.list.LoadDefaultFilters() || setup.filters.size() != static_cast<size_t>(kSections)) {
            state.SkipWithError("the default filters were not read");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kSections);
}
BENCHMARK(BM_DefaultFilterRebuild200Sections)->Unit(benchmark::kMillisecond);

void BM_ApplyDefaultFilterByName300Modules(benchmark::State& state) {
    DefaultFilterSetup setup;
    for (auto _ : state) {
        if (!setup.list.ApplyDefaultFilter("Filter 150") || setup.list.Result().psModules.size() != kPsModules) {
            state.SkipWithError("the default filter was not applied");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApplyDefaultFilterByName300Modules)->Unit(benchmark::kMillisecond);

} // namespace
