#pragma once
// Lookups in the engine's two union-selection tables: which member of an
// enclosing structure selects the alternative of one of its unions, and which
// union member a value of that selector names.
#include <cstdint>
#include <string>

#include "LumbrixTran.h"

// The selector member of the union field of the structure (null: the table
// has no entry for it).
inline const std::string* FindUnionSelector(const UnionSelectorTable& table, const std::string& structName,
                                            const std::string& unionField) {
    const auto range = table.equal_range(structName);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.text2 == unionField)
            return &it->second.text3;
    return nullptr;
}

// The union member the selector's value names (null: no entry).
inline const std::string* FindUnionMember(const UnionMemberTable& table, const std::string& structName,
                                          const std::string& selector, int32_t value) {
    const auto range = table.equal_range(structName);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.text2 == selector && it->second.number == value)
            return &it->second.text3;
    return nullptr;
}
