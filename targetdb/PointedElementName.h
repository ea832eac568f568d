#pragma once
#include <cstdint>
#include <string>

// The name an element of an array of pointed-to structures is shown under:
// "[k](type)".
inline std::string PointedElementName(int64_t index, const std::string& typeName) {
    std::string name = "[";
    name += std::to_string(index);
    name += "](";
    name += typeName;
    name += ')';
    return name;
}
