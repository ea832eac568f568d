/*
 * Compiles filter settings into compact arrays and tests records against them. PS modules and SAPs
 * are found by binary search on their id, while L1 modules and classes are addressed directly by
 * position. The compiled filters hold copies, so a change to the settings takes effect only after
 * compiling again.
 */
#include "WorksheetFilters.h"

#include <algorithm>

#include "DecodedRecords.h"

namespace {

// Items must be in ascending id order. The pointer refers into the vector and is valid only while
// that stays unchanged.
template <class Item> const Item* FindById(const std::vector<Item>& items, int32_t id) {
    const auto it =
        std::lower_bound(items.begin(), items.end(), id, [](const Item& item, int32_t v) { return item.id < v; });
    return it != items.end() && it->id == id ? &*it : nullptr;
}

bool IsSapKind(int32_t kind) {
    return kind == 1 || kind == 4 || kind == 5 || kind == 9 || kind == 10;
}

} // namespace

PsFilterPart::PsFilterPart(const PsModuleMap& modules, const PsSapMap& saps) {
    modules_.reserve(modules.size());
    // The entries are copied in the map's order, which must be ascending by id for FindById to
    // work.
    for (const auto& [id, item] : modules) {
        Module m;
        m.id = id;
        m.on = item.on != 0;
        for (size_t c = 0; c < item.classOn.size(); ++c) {
            if (item.classOn[c])
                m.classes = static_cast<uint16_t>(m.classes | (1u << c));
        }
        modules_.push_back(m);
    }
    saps_.reserve(saps.size());
    for (const auto& [id, item] : saps)
        saps_.push_back({id, item.flags & 0x07});
}

const PsFilterPart::Module* PsFilterPart::FindModule(int32_t id) const {
    return FindById(modules_, id);
}

const PsFilterPart::Sap* PsFilterPart::FindSap(int32_t id) const {
    return FindById(saps_, id);
}

bool PsFilterPart::HasModules(const PS_Trc_Prim& record) const {
    return FindModule(static_cast<int32_t>(record.srcModId)) && FindModule(static_cast<int32_t>(record.destModId));
}

bool PsFilterPart::Passes(const PS_Trc_Prim& record, bool lone255) const {
    const Module* source = FindModule(static_cast<int32_t>(record.srcModId));
    const Module* dest = source ? FindModule(static_cast<int32_t>(record.destModId)) : nullptr;
    if (!source || !dest)
        return false;
    if (IsPsTraceKind(record.kind)) {
        const unsigned c = record.traceClass;
        if (c < 16) {
            const uint16_t bit = static_cast<uint16_t>(1u << c);
            // Module flag and class bit must come from the same entry: a source that is on without
            // the class and a destination that is off with it do not pass together.
            return (source->on && (source->classes & bit)) || (dest->on && (dest->classes & bit));
        }
        // The destination must have an entry, but its flag does not count here.
        return lone255 && c == 255 && source->on;
    }
    if (IsSapKind(record.kind)) {
        const Sap* sap = FindSap(static_cast<int32_t>(record.sapId));
        return sap && sap->level > 0 && (source->on || dest->on);
    }
    return false;
}

L1FilterPart::L1FilterPart(const std::vector<L1ModuleEntry>& modules) {
    modules_.reserve(modules.size());
    for (const L1ModuleEntry& entry : modules) {
        Module m;
        m.on = entry.on != 0;
        m.classes.reserve(entry.classes.size());
        for (const L1TraceClass& c : entry.classes)
            m.classes.push_back(c.on);
        // Modules that are off are stored too, because Passes uses moduleId as the index into this
        // list.
        modules_.push_back(std::move(m));
    }
}

bool L1FilterPart::Passes(const L1_Trace& record) const {
    // The record's class (the low byte of its definition's class word) is
    // the class's position in the module's list: its bit in the filter mask.
    if (record.moduleId >= modules_.size())
        return false;
    const Module& m = modules_[record.moduleId];
    // The size check comes before the indexing; a module with an empty class list passes nothing.
    return m.on && record.messageClass < m.classes.size() && m.classes[record.messageClass] != 0;
}

// Gives one compiled filter per setting, in the same order.
std::vector<WorksheetFilter> CompileWorksheetFilters(const std::vector<FilterSetting>& filters) {
    std::vector<WorksheetFilter> out;
    out.reserve(filters.size());
    for (const FilterSetting& f : filters) {
        WorksheetFilter w;
        w.viewSlot = f.viewSlot;
        w.ps = PsFilterPart(f.psModules, f.psSaps);
        w.l1 = L1FilterPart(f.l1Modules);
        out.push_back(std::move(w));
    }
    return out;
}
