#pragma once
// The trace filter model of one target database and its stream forms: the
// full form carried inside the database stream (after the trace-class name
// list), the per-part forms used by workspaces, and the compact flag image
// kept in a log. Readers take the format version of the container they read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class ByteReader;
class ByteWriter;

struct PsModuleItem {
    std::string name;
    int32_t moduleId = 0;  // bit place in the module image, pair place in the class image
    uint8_t extraFlag = 0; // kept, never interpreted (1 = reached through the third channel)
    uint8_t on = 0;
    std::array<uint8_t, 16> classOn{};
    bool operator==(const PsModuleItem&) const = default;
};

struct SapItem {
    std::string name;
    int32_t sapValue = 0;
    uint8_t flags = 0; // bits 0-2 level, 3-5 size code, 6 Peer, 7 Local
    uint8_t mark = 0;  // neither streamed nor copied
    SapItem() = default;
    SapItem(const SapItem& o) : name(o.name), sapValue(o.sapValue), flags(o.flags) {}
    SapItem& operator=(const SapItem& o) {
        name = o.name;
        sapValue = o.sapValue;
        flags = o.flags;
        mark = 0;
        return *this;
    }
    bool operator==(const SapItem& o) const {
        return name == o.name && sapValue == o.sapValue && flags == o.flags;
    }
};

struct L1TraceClass {
    std::string name;
    uint32_t id = 0;
    uint8_t on = 0;
    bool operator==(const L1TraceClass&) const = default;
};

struct L1ModuleEntry {
    std::vector<L1TraceClass> classes;
    uint32_t id = 0;
    uint8_t on = 0;
    std::string name;
    // Five bytes for the L1 filter command: byte 0 the all-on flag, bytes 1-4
    // the class bits. False (bytes cleared) for more than 32 classes.
    bool BuildClassMask(uint8_t out[5]) const;
    // The inverse: on from byte 0 (1 = on), class i from bit i of bytes 1-4.
    // False, with nothing changed, for more than 32 classes or an image
    // shorter than 5 bytes.
    bool ApplyClassMask(const uint8_t* image, size_t imageSize);
    bool operator==(const L1ModuleEntry&) const = default;
};

struct BitField {
    std::string name;
    std::string text;
    uint8_t width = 0;
    uint8_t position = 0;
    std::vector<std::pair<int32_t, std::string>> valueNames;
    bool operator==(const BitField&) const = default;
};

struct BitFieldList {
    std::vector<BitField> fields;
    uint8_t nextBit = 0;
    // Places the field at nextBit and advances nextBit by its width.
    void Append(BitField field);
    void Clear() {
        fields.clear();
        nextBit = 0;
    }
    bool operator==(const BitFieldList&) const = default;
};

struct BitLayout {
    std::string name;
    uint32_t word0 = 0;
    uint32_t word1 = 1;
    uint16_t half0 = 0;
    uint8_t byte0 = 0, byte1 = 0, byte2 = 0;
    std::string text;
    std::map<int32_t, BitFieldList> fieldLists;
    bool operator==(const BitLayout&) const = default;
};

struct L1ParameterChoice {
    std::string name;
    uint32_t value = 0, min = 0, max = 0;
    bool operator==(const L1ParameterChoice&) const = default;
};

struct L1ParameterItem {
    std::string fieldName;
    std::string paramKey;
    uint32_t kind = 0;
    uint32_t defaultValue = 0;
    std::vector<L1ParameterChoice> choices;
    bool operator==(const L1ParameterItem&) const = default;
};

struct L1ValidationDef {
    std::string name;
    std::string text2;
    std::string text3;
    uint32_t messageId = 0;
    uint32_t value2 = 0;
    std::vector<L1ParameterItem> parameters;
    bool operator==(const L1ValidationDef&) const = default;
};

using PsModuleMap = std::map<int32_t, PsModuleItem>;
using PsSapMap = std::map<int32_t, SapItem>;
using BitLayoutMap = std::map<std::string, BitLayout>;

class TraceFilterSet {
public:
    PsModuleMap psModules;                      // part 0
    PsSapMap psSaps;                            // part 1
    BitLayoutMap bitLayouts;                    // part 3
    std::vector<L1ModuleEntry> l1Modules;       // part 2
    std::vector<L1ValidationDef> l1Validations; // part 4

    // Empties parts 0, 1, 2 and 4; the bit layouts keep their entries.
    void Clear();

    std::string GetModuleName(int32_t moduleId) const;
    std::string GetTraceClassName(int32_t moduleId, int classIndex) const;
    std::string GetSapName(int32_t sapId) const;
    // The key of the first module (ascending keys) with exactly that name;
    // false (id unchanged) when none has it.
    bool FindModuleId(const std::string& name, int32_t& id) const;

    // Images sent to the target. The caller sizes and clears the buffers:
    // the module image needs (max moduleId / 8 + 1) bytes, the class image
    // 2 * (max moduleId + 1), the SAP levels (max SAP id + 1). Entries whose
    // position lies outside bufferSize are skipped (false is returned).
    bool BuildModuleBitmap(uint8_t* buffer, size_t bufferSize) const;
    bool BuildTraceClassBitmap(uint8_t* buffer, size_t bufferSize) const;
    // False at the first SAP whose level is above 4 (or outside the buffer).
    bool BuildSapLevels(uint8_t* buffer, size_t bufferSize) const;

    // The inverse operations, for images read back from a filter file. An
    // entry whose place lies outside imageSize is refused (false) and left as
    // it was; nothing is read outside the image.
    // Module on flags from the module image.
    bool ApplyModuleBitmap(const uint8_t* image, size_t imageSize);
    // All 16 class flags of every module from the trace-class image.
    bool ApplyTraceClassBitmap(const uint8_t* image, size_t imageSize);
    // Per SAP in key order: flags become 0xF8 (size code 7, both options)
    // plus the level of the image byte's code (0, 1, 3, 5, 7 for levels 0 to
    // 4). Codes 2, 4 and 6, or a key outside the image, stop with false: that
    // SAP keeps 0xF8 (a key outside: its old flags), the later ones are not
    // changed.
    bool ApplySapLevels(const uint8_t* image, size_t imageSize);

    bool operator==(const TraceFilterSet&) const = default;
};

// The program-wide trace-class name list, replaced by every database read.
std::vector<std::string>& TraceClassNames();

void SetAllL1Filters(std::vector<L1ModuleEntry>& modules, uint8_t value);
void SelectL1ClassesBySuffix(L1ModuleEntry& entry, const std::string& suffix, bool clearOthers);
void EnableL1ClassByName(L1ModuleEntry& entry, const std::string& className);
void SetAllPsModules(PsModuleMap& modules, uint8_t value);

// Lookups by name in ascending key order: the first entry with that exact
// name, or end().
PsModuleMap::const_iterator FindModuleByName(const PsModuleMap& map, const std::string& name);
PsModuleMap::iterator FindModuleByName(PsModuleMap& map, const std::string& name);
PsSapMap::const_iterator FindSapByName(const PsSapMap& map, const std::string& name);
PsSapMap::iterator FindSapByName(PsSapMap& map, const std::string& name);

// ------------------------------------------------------------------ streams
// Every reader does nothing on a failed reader and fails it on short data.
// v and s are the format version and sub-version of the container.

void WriteStringVector(ByteWriter& out, const std::vector<std::string>& list);
ByteReader& ReadStringVector(ByteReader& in, std::vector<std::string>& list);

void WritePsModules(ByteWriter& out, const PsModuleMap& map);
ByteReader& ReadPsModules(ByteReader& in, PsModuleMap& map, int32_t v, int32_t s);
void WritePsSaps(ByteWriter& out, const PsSapMap& map);
ByteReader& ReadPsSaps(ByteReader& in, PsSapMap& map, int32_t v, int32_t s);
void WriteL1Modules(ByteWriter& out, const std::vector<L1ModuleEntry>& modules);
ByteReader& ReadL1Modules(ByteReader& in, std::vector<L1ModuleEntry>& modules, int32_t v, int32_t s);
void WriteL1ParameterItem(ByteWriter& out, const L1ParameterItem& item);
ByteReader& ReadL1ParameterItem(ByteReader& in, L1ParameterItem& item);
void WriteL1Validations(ByteWriter& out, const std::vector<L1ValidationDef>& defs);
ByteReader& ReadL1Validations(ByteReader& in, std::vector<L1ValidationDef>& defs, int32_t v, int32_t s);
void WriteBitLayouts(ByteWriter& out, const BitLayoutMap& map);
ByteReader& ReadBitLayouts(ByteReader& in, BitLayoutMap& map, int32_t v, int32_t s);

// The full form: parts 0, 1, 2, 4, then 3 (present when v > 2). The writer
// always writes the version-5 form.
void WriteTraceFilterSet(ByteWriter& out, const TraceFilterSet& set);
ByteReader& ReadTraceFilterSet(ByteReader& in, TraceFilterSet& set, int32_t v, int32_t s);
// With the database block version in force.
ByteReader& ReadTraceFilterSet(ByteReader& in, TraceFilterSet& set);

// The workspace/file form: parts 0, 1 and 2 (read as version 5).
void WriteFilterSetParts(ByteWriter& out, const TraceFilterSet& set);
ByteReader& ReadFilterSetParts(ByteReader& in, TraceFilterSet& set);

// The flag image: on/classOn of modules, SAP flags, L1 module and class on
// bytes, in the order of the set. A short image leaves the rest unchanged.
void WriteTraceFilterFlags(const TraceFilterSet& set, ByteWriter& out);
ByteReader& ReadTraceFilterFlags(TraceFilterSet& set, ByteReader& in);
