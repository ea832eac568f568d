/*
 * Builds the engine's id-to-name tables for modules, SAPs and traces from the primary database and
 * the decoder's trace messages, and finds a module's id by searching those names.
 */
#include "LumbrixTran.h"

namespace {

void FillFromEnum(const EnumContent* content, LumbrixTran::IdNameMap& names) {
    names.clear();
    // The old names are already gone here, so a database without the enumeration leaves an empty
    // table.
    if (!content)
        return;
    for (const Enumerator& e : content->enumerators)
        names.emplace(e.value, e.name);
}

} // namespace

void LumbrixTran::BuildIdentifierNameTables() {
    FillFromEnum(primaryDb.GetModuleTypeEnum(), moduleNames);
    FillFromEnum(primaryDb.GetSapTypeEnum(), sapNames);
    traceIdNames.clear();
    for (const auto& [id, def] : decoder.TraceMessages())
        traceIdNames.emplace(id, def.name);
}

// When no name matches, id keeps the caller's value.
bool LumbrixTran::FindModuleId(const std::string& name, int32_t& id) const {
    for (const auto& [moduleId, moduleName] : moduleNames) {
        if (moduleName == name) {
            id = moduleId;
            return true;
        }
    }
    return false;
}
