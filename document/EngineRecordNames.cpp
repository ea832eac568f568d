/*
 * Answers name lookups from the engine's live tables on every call and keeps no copy, so names
 * follow the loaded database.
 */
#include "EngineRecordNames.h"

#include "LumbrixTran.h"
#include "TargetTypeDB.h"
#include "TraceFilterSet.h"

namespace {
// Ids are looked up as signed keys, so 0xFFFFFFFF searches for -1. When the id is missing, name
// keeps its old content.
bool EngineNameOf(const LumbrixTran::IdNameMap& map, uint32_t id, std::string& name) {
    const auto it = map.find(static_cast<int32_t>(id));
    if (it == map.end())
        return false;
    name = it->second;
    return true;
}
} // namespace

bool EngineRecordNames::ModuleName(uint32_t moduleId, std::string& name) const {
    return EngineNameOf(engine_.moduleNames, moduleId, name);
}

bool EngineRecordNames::SapName(uint32_t sapId, std::string& name) const {
    return EngineNameOf(engine_.sapNames, sapId, name);
}

bool EngineRecordNames::TraceClassName(uint32_t traceClass, std::string& name) const {
    const std::vector<std::string>& names = TraceClassNames();
    if (traceClass >= names.size())
        return false;
    name = names[traceClass];
    return true;
}

bool EngineRecordNames::RawDataName(uint32_t moduleId, uint32_t index, std::string& name) const {
    std::string module;
    // The module's name serves only as a condition: for an unknown module the class is not looked
    // up and name stays untouched.
    return ModuleName(moduleId, module) && TraceClassName(index, name);
}

bool EngineRecordNames::MessageName(uint32_t msgId, std::string& name) const {
    // Without a message enumeration the pointer is null and no message has a name.
    const EnumContent* messages = engine_.primaryDb.GetMsgTypeEnum();
    return messages && messages->GetName(static_cast<int32_t>(msgId), name);
}
