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

// Times two operations of a DefaultFilterList: reading all sections again, and applying one
// section by name. DefaultFilterSetup builds the module and SAP maps in memory, writes a matching
// Lumbrix.ini into a temporary program folder and gives the list pointers to its own members. Each
// benchmark constructs its setup before the timed loop, so only the list's work is measured.
constexpr int kSections = 200;
constexpr int kLinesPerSection = 50;
constexpr int kPsModules = 300;
constexpr int kSaps = 100;
constexpr int kL1Modules = 60;

// prefix, the number and suffix (appended: GCC 12 warns falsely on a literal
// plus a temporary string).
std::string Named(const char* prefix, int n, const char* suffix = "") {
    std::string name(prefix);
    name.append(std::to_string(n)).append(suffix);
    return name;
}

struct DefaultFilterSetup {
    DefaultFilterSetup() {
        TraceClassNames() = {"TRACE_FUNC", "TRACE_STATE", "TRACE_INFO", "TRACE_WARNING", "TRACE_ERROR"};
        for (int i = 0; i < kPsModules; ++i) {
            PsModuleItem item;
            item.name = Named("MOD_M", i);
            item.moduleId = i;
            item.on = 1;
            ps.emplace(i, item);
        }
        slavePs = ps;
        for (int i = 0; i < kSaps; ++i) {
            SapItem sap;
            sap.name = Named("S", i, "_SAP");
            sap.flags = 2;
            saps.emplace(i, sap);
        }
        slaveSaps = saps;
        for (int i = 0; i < kL1Modules; ++i) {
            L1ModuleEntry entry;
            entry.name = Named("L1_G", i);
            for (const char* suffix : {"_H", "_M", "_FT"})
                entry.classes.push_back({Named("C", i, suffix), 0, 1});
            l1.push_back(entry);
        }
        EnumContent variants;
        variants.enumerators = {{"V1", 0}, {"V2", 1}};
        db.MutableEnums().InsertEnum("lumbrix_default_filter_info", variants);
        std::string text;
        // Every twentieth section (0, 20, ... 180) carries the @V2 suffix, ten in all.
        for (int s = 0; s < kSections; ++s) {
            text.append(Named("[DefaultFilter_Filter ", s, s % 20 == 0 ? "@V2]\n" : "]\n"));
            text += "L1_Filter = H\n";
            // Starts at 1 because the L1_Filter line is already the first of the 50.
            for (int line = 1; line < kLinesPerSection; ++line) {
                const int n = (s * 7 + line) % kPsModules;
                switch (line % 3) {
                case 0:
                    text.append(Named("MOD_M", n, " = TRACE_STATE TRACE_ERROR\n"));
                    break;
                case 1:
                    text.append(Named("S", n % kSaps, "_SAP = 4 Local(256) Peer(256)\n"));
                    break;
                default:
                    text.append(Named("L1_G", n % kL1Modules, " = ")).append(Named("C", n % kL1Modules, "_M\n"));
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
    // Runs before the members are destroyed, so the program folder is reset while dir still
    // exists.
    ~DefaultFilterSetup() { ResetProgramFolder(); }

    TempDir dir;
    TargetTypeDB db;
    std::vector<std::string> imported;
    PsModuleMap ps, slavePs;
    PsSapMap saps, slaveSaps;
    std::vector<L1ModuleEntry> l1;
    std::vector<FilterSetting> filters;
    // Declared last because it is built on filters and holds pointers to the members above; it is
    // therefore also destroyed first.
    DefaultFilterList list{filters};
};

void BM_DefaultFilterRebuild200Sections(benchmark::State& state) {
    DefaultFilterSetup setup;
    for (auto _ : state) {
        // The count must be exact on every pass, so a reload has to replace the earlier filters
        // rather than add to them.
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
        // Section 150 has no variant suffix. It names just 16 PS modules, yet the result must hold
        // all 300.
        if (!setup.list.ApplyDefaultFilter("Filter 150") || setup.list.Result().psModules.size() != kPsModules) {
            state.SkipWithError("the default filter was not applied");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApplyDefaultFilterByName300Modules)->Unit(benchmark::kMillisecond);

} // namespace
