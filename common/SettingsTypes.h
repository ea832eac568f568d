#pragma once
// The small value types held by the settings object: window placements and
// worksheets, colour tables, named string lists, L1 parameter values and the
// find-by-filter sets.
#include <compare>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FilterSetting.h"
#include "TraceFilterSet.h"

// 0x00BBGGRR; white (0xFFFFFF) means no colour.
using ColorRef = uint32_t;

// Show states of windows.
constexpr int32_t kShowStateShown = 5;  // SW_SHOW
constexpr int32_t kShowStateHidden = 0; // SW_HIDE

// A window's placement in the stored 44-byte layout: length, flags, show
// command, minimised and maximised positions, normal rectangle.
struct WindowPlacement {
    uint32_t length = 44;
    uint32_t flags = 0;
    uint32_t showCmd = 0;
    int32_t minX = 0, minY = 0;
    int32_t maxX = 0, maxY = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const WindowPlacement&) const = default;
};

// One window's placement with its view values: splitA the auto-scroll flag
// of a trace or PS log view, splitB the upper pane height of the frame's
// splitter, showState 5 while open and 0 once closed, splitC and splitD the
// layout values engineering-mode views keep. A new entry is (1, 200, 5, 0, 0).
struct ViewPlacement {
    WindowPlacement placement;
    int32_t splitA = 1;
    int32_t splitB = 200;
    int32_t showState = kShowStateShown;
    int32_t splitC = 0;
    int32_t splitD = 0;
    bool operator==(const ViewPlacement&) const = default;
};

// The windows of one family in one worksheet, by view id; the name is used
// only in the first worksheet list, as the worksheet's name.
struct WindowMap {
    std::map<int32_t, ViewPlacement> views;
    std::string name;
    bool operator==(const WindowMap&) const = default;
};

// Trace-class colours: PS module id -> the colour of each trace class, by
// trace-class index; the name text is never stored.
struct TraceClassColorMap {
    std::map<int32_t, std::vector<int32_t>> colors;
    std::string name;

    // 0 when the module is absent or the index lies beyond its array.
    int32_t GetTraceClassColor(int32_t moduleId, int classIndex) const;
    // Nothing when the module is absent or the index lies beyond its array.
    void SetTraceClassColor(int32_t moduleId, int classIndex, int32_t color);
    bool operator==(const TraceClassColorMap&) const = default;
};

// A map from int to int with a name; the SAP colour table ("SapColor").
struct SapColorMap {
    std::map<int32_t, int32_t> colors;
    std::string name = "SapColor";
    bool operator==(const SapColorMap&) const = default;
};

// The two operations that serve every map from int to int.
int32_t IntMapLookupOrZero(const std::map<int32_t, int32_t>& map, int32_t key);
int IntMapSetExisting(std::map<int32_t, int32_t>& map, int32_t key, int32_t value);

// A named list of criteria: name, text, two parallel string lists and a
// number that is never stored.
struct NamedStringList {
    std::string name;
    std::string text;
    std::vector<std::string> listA;
    std::vector<std::string> listB;
    int32_t value = 0;
    bool operator==(const NamedStringList&) const = default;
};

// The user's values of one L1 parameter group: parameter name -> values.
using IntVec = std::vector<int32_t>;
class L1ParamData : public std::map<std::string, IntVec> {
public:
    using std::map<std::string, IntVec>::map;
    L1ParamData() = default;
    L1ParamData(const L1ParamData&) = default;
    L1ParamData(L1ParamData&&) = default;
    L1ParamData& operator=(const L1ParamData&) = default;
    L1ParamData& operator=(L1ParamData&&) = default;
    virtual ~L1ParamData() = default;
    // The values stored under name (exact match), or null.
    const IntVec* Find(const std::string& name) const {
        const auto it = this->find(name);
        return it == this->end() ? nullptr : &it->second;
    }
};
// Group name -> the group's values.
using L1ParamTable = std::map<std::string, L1ParamData>;

// One line of an engineering-mode graph: item id, shape, line style.
struct EmGraphItem {
    int32_t itemId = 0;
    int32_t shape = 0;
    int32_t lineStyle = 0;
    auto operator<=>(const EmGraphItem&) const = default;
};
struct EmGraphConfig {
    std::set<EmGraphItem> items;
    float zoom = 0;
    bool operator==(const EmGraphConfig&) const = default;
};

