/*
 * Turns trace filter settings held in maps and vectors into compact byte images and reads such
 * images back. Each Build method has an Apply counterpart that uses the same bit places, so both
 * sides of a pair must change together. The Build methods on the maps write into buffers that the
 * caller owns, and test on flags for exactly 1, the value the Apply methods store. The free
 * functions at the end edit the same entries in bulk or find them by name.
 */
#include "TraceFilterSet.h"

#include <algorithm>
#include <cctype>

// A position set by the caller is overwritten. Widths 3 then 5 get positions 0 and 3 and leave
// nextBit at 8. The total width must stay below 256 to fit nextBit.
void BitFieldList::Append(BitField field) {
    field.position = nextBit;
    nextBit = static_cast<uint8_t>(nextBit + field.width);
    fields.push_back(std::move(field));
}

void TraceFilterSet::Clear() {
    psModules.clear();
    psSaps.clear();
    l1Modules.clear();
    l1Validations.clear();
}

std::string TraceFilterSet::GetModuleName(int32_t moduleId) const {
    auto it = psModules.find(moduleId);
    return it == psModules.end() ? std::string() : it->second.name;
}

// The class names are shared by all modules, so moduleId only has to exist. An unknown module or
// an index outside the list gives an empty string.
std::string TraceFilterSet::GetTraceClassName(int32_t moduleId, int classIndex) const {
    const auto& names = TraceClassNames();
    if (!psModules.count(moduleId) || classIndex < 0 || static_cast<size_t>(classIndex) >= names.size())
        return {};
    return names[static_cast<size_t>(classIndex)];
}

std::string TraceFilterSet::GetSapName(int32_t sapId) const {
    auto it = psSaps.find(sapId);
    return it == psSaps.end() ? std::string() : it->second.name;
}

bool TraceFilterSet::FindModuleId(const std::string& name, int32_t& id) const {
    for (const auto& [key, item] : psModules) {
        if (item.name == name) {
            id = key;
            return true;
        }
    }
    return false;
}

// Bits are only ORed in, so a module that is off never clears its bit. Module 10 sets bit 2 of
// byte 1 (0x04).
bool TraceFilterSet::BuildModuleBitmap(uint8_t* buffer, size_t bufferSize) const {
    bool all = true;
    for (const auto& [key, item] : psModules) {
        if (item.on != 1)
            continue;
        const auto n = static_cast<uint32_t>(item.moduleId);
        if (item.moduleId < 0 || n / 8 >= bufferSize) {
            all = false;
            continue;
        }
        buffer[n / 8] |= static_cast<uint8_t>(1u << (n % 8));
    }
    return all;
}

// Both bytes of a module are assigned whole, whether or not its on flag is set. Module 3 owns
// bytes 6 and 7, and its class 9 is bit 1 of byte 7.
bool TraceFilterSet::BuildTraceClassBitmap(uint8_t* buffer, size_t bufferSize) const {
    bool all = true;
    for (const auto& [key, item] : psModules) {
        const auto n = static_cast<size_t>(static_cast<uint32_t>(item.moduleId));
        if (item.moduleId < 0 || 2 * n + 1 >= bufferSize) {
            all = false;
            continue;
        }
        uint8_t lo = 0, hi = 0;
        for (int i = 0; i < 8; ++i) {
            if (item.classOn[i] == 1)
                lo |= static_cast<uint8_t>(1u << i);
            if (item.classOn[i + 8] == 1)
                hi |= static_cast<uint8_t>(1u << i);
        }
        buffer[2 * n] = lo;
        buffer[2 * n + 1] = hi;
    }
    return all;
}

// The place is the map key, not sapValue. Flags 0x1A hold level 2, whose code is 3, so the byte
// becomes 0x1B. Bytes written before a failure stay in the buffer.
bool TraceFilterSet::BuildSapLevels(uint8_t* buffer, size_t bufferSize) const {
    static constexpr uint8_t kLevelCode[5] = {0, 1, 3, 5, 7};
    for (const auto& [key, item] : psSaps) {
        const uint8_t level = item.flags & 7;
        if (level > 4 || key < 0 || static_cast<size_t>(key) >= bufferSize)
            return false;
        buffer[key] = static_cast<uint8_t>((item.flags & ~7) | kLevelCode[level]);
    }
    return true;
}

// A clear bit switches its module off, so the image replaces the old state instead of adding to
// it.
bool TraceFilterSet::ApplyModuleBitmap(const uint8_t* image, size_t imageSize) {
    bool all = true;
    for (auto& [key, item] : psModules) {
        const auto n = static_cast<uint32_t>(item.moduleId);
        if (item.moduleId < 0 || n / 8 >= imageSize) {
            all = false;
            continue;
        }
        item.on = (image[n / 8] >> (n % 8)) & 1;
    }
    return all;
}

bool TraceFilterSet::ApplyTraceClassBitmap(const uint8_t* image, size_t imageSize) {
    bool all = true;
    for (auto& [key, item] : psModules) {
        const auto n = static_cast<size_t>(static_cast<uint32_t>(item.moduleId));
        if (item.moduleId < 0 || 2 * n + 1 >= imageSize) {
            all = false;
            continue;
        }
        for (int i = 0; i < 8; ++i) {
            item.classOn[i] = (image[2 * n] >> i) & 1;
            item.classOn[i + 8] = (image[2 * n + 1] >> i) & 1;
        }
    }
    return all;
}

bool TraceFilterSet::ApplySapLevels(const uint8_t* image, size_t imageSize) {
    for (auto& [key, item] : psSaps) {
        if (key < 0 || static_cast<size_t>(key) >= imageSize)
            return false;
        // Only the low three bits of the image byte count: 0x1B has code 3, level 2, and gives
        // 0xFA.
        item.flags = 0xF8;
        uint8_t level;
        switch (image[key] & 7) {
        case 0:
            level = 0;
            break;
        case 1:
            level = 1;
            break;
        case 3:
            level = 2;
            break;
        case 5:
            level = 3;
            break;
        case 7:
            level = 4;
            break;
        default:
            return false;
        }
        item.flags |= level;
    }
    return true;
}

bool L1ModuleEntry::BuildClassMask(uint8_t out[5]) const {
    for (int i = 0; i < 5; ++i)
        out[i] = 0;
    // Four bytes of class bits hold 32 classes. Class 9 lands in bit 1 of out[2].
    if (classes.size() > 32)
        return false;
    if (on == 1)
        out[0] = 1;
    for (size_t i = 0; i < classes.size(); ++i)
        if (classes[i].on)
            out[1 + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    return true;
}

bool L1ModuleEntry::ApplyClassMask(const uint8_t* image, size_t imageSize) {
    if (classes.size() > 32 || imageSize < 5)
        return false;
    on = image[0] == 1 ? 1 : 0;
    for (size_t i = 0; i < classes.size(); ++i)
        classes[i].on = (image[1 + i / 8] >> (i % 8)) & 1;
    return true;
}

// The list is created on the first call and the same object is returned each time, so a change
// through the reference is seen by every caller.
std::vector<std::string>& TraceClassNames() {
    static std::vector<std::string> names;
    return names;
}

void SetAllL1Filters(std::vector<L1ModuleEntry>& modules, uint8_t value) {
    for (auto& m : modules) {
        m.on = value;
        for (auto& c : m.classes)
            c.on = value;
    }
}

// The match is case-sensitive, and an empty suffix matches every class. With "_H" and clearOthers,
// SEARCH_H goes on and SEARCH_M off.
void SelectL1ClassesBySuffix(L1ModuleEntry& entry, const std::string& suffix, bool clearOthers) {
    bool any = false;
    for (auto& c : entry.classes) {
        // The size test must come first: a name shorter than the suffix would make the subtraction
        // wrap.
        const bool match = c.name.size() >= suffix.size() &&
                           c.name.compare(c.name.size() - suffix.size(), suffix.size(), suffix) == 0;
        if (match)
            c.on = 1;
        else if (clearOthers)
            c.on = 0;
        // Classes left on from before count too, so without clearOthers they keep the entry on.
        any = any || c.on == 1;
    }
    entry.on = any ? 1 : 0;
}

// Ignores case, stops at the first match and leaves entry.on to the caller.
void EnableL1ClassByName(L1ModuleEntry& entry, const std::string& className) {
    for (auto& c : entry.classes) {
        if (c.name.size() != className.size())
            continue;
        bool same = true;
        // std::tolower is undefined for negative values other than EOF, hence the casts to
        // unsigned char.
        for (size_t i = 0; i < c.name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(c.name[i])) ==
                   std::tolower(static_cast<unsigned char>(className[i]));
        if (same) {
            c.on = 1;
            return;
        }
    }
}

void SetAllPsModules(PsModuleMap& modules, uint8_t value) {
    for (auto& [key, item] : modules) {
        item.on = value;
        item.classOn.fill(value);
    }
}

namespace {
// Map is deduced with its constness, so one body serves both overloads. The maps are ordered by
// id, so a name needs a linear scan.
template <class Map> auto FindByName(Map& map, const std::string& name) {
    return std::find_if(map.begin(), map.end(), [&](const auto& entry) { return entry.second.name == name; });
}
} // namespace

PsModuleMap::const_iterator FindModuleByName(const PsModuleMap& map, const std::string& name) {
    return FindByName(map, name);
}
PsModuleMap::iterator FindModuleByName(PsModuleMap& map, const std::string& name) {
    return FindByName(map, name);
}
PsSapMap::const_iterator FindSapByName(const PsSapMap& map, const std::string& name) {
    return FindByName(map, name);
}
PsSapMap::iterator FindSapByName(PsSapMap& map, const std::string& name) {
    return FindByName(map, name);
}
