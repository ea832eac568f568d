#pragma once
// Entries of the filter model for tests: a PS module with its on flag and the
// classes that are on, a SAP with its filter byte, an L1 module with its
// classes (name, on), and the enumerations of the database the filter
// windows group by.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "TargetTypeDB.h"
#include "TraceFilterSet.h"

inline PsModuleItem Module(const std::string& name, uint8_t on = 0,
                           std::initializer_list<int> classesOn = {}) {
    PsModuleItem m;
    m.name = name;
    m.on = on;
    for (int c : classesOn)
        m.classOn[static_cast<size_t>(c)] = 1;
    return m;
}

inline SapItem Sap(const std::string& name, uint8_t flags = 0) {
    SapItem s;
    s.name = name;
    s.flags = flags;
    return s;
}

inline L1ModuleEntry L1Module(const std::string& name, uint8_t on,
                              std::vector<std::pair<std::string, uint8_t>> classes) {
    L1ModuleEntry m;
    m.name = name;
    m.on = on;
    for (auto& [n, o] : classes)
        m.classes.push_back({n, 0, o});
    return m;
}

// An enumeration of the database with the values 0, 1, ... in order (names
// such as "@modem_type" that declarations do not take).
inline void AddEnum(TargetTypeDB& db, const std::string& name, const std::vector<std::string>& values) {
    EnumContent content;
    int32_t v = 0;
    for (const std::string& value : values)
        content.enumerators.push_back({value, v++});
    db.MutableEnums().InsertEnum(name, content);
}
