/*
 * Builds a fresh table by walking the database's groups and looking each group and parameter up in
 * the old one, so whatever is never looked up falls away.
 */
#include "L1Parameters.h"

L1ParamBlock MakeParamBlock(std::string name, IntVec values) {
    return {std::move(name), std::move(values)};
}

L1ParamEntry MakeL1ParamEntry(std::string name, L1ParamData data) {
    return {std::move(name), std::move(data)};
}

L1ParamTable BuildL1Parameters(const TraceFilterSet& master, const L1ParamTable& stored) {
    L1ParamTable rebuilt;
    for (const L1ValidationDef& group : master.l1Validations) {
        const L1ParamData* known = FindL1ParamData(stored, group.name);
        L1ParamData values;
        for (const L1ParameterItem& parameter : group.parameters) {
            // The parameter's name is its key text; the first text names the field.
            const IntVec* kept = known ? known->Find(parameter.paramKey) : nullptr;
            // With nothing stored, a default of 7 gives {7}; a stored list is copied whole, even
            // an empty one.
            IntVec list = kept ? *kept : IntVec{static_cast<int32_t>(parameter.defaultValue)};
            values.insert(MakeParamBlock(parameter.paramKey, std::move(list)));
        }
        rebuilt.insert(MakeL1ParamEntry(group.name, std::move(values)));
    }
    return rebuilt;
}

void RebuildL1Parameters(const TraceFilterSet& master, L1ParamTable& table) {
    // The new table is complete before the assignment, so table can serve as source and target.
    table = BuildL1Parameters(master, table);
}
