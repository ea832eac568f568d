#pragma once
// The data behind every item of the colour tree of the filter pages (group,
// module or trace class) and the text rules the tree applies to its items.
#include <cstdint>
#include <string_view>

#include "SettingsTypes.h" // ColorRef

struct ColorTreeItem {
    bool on = false;
    int module = -1;     // module index or PS module id; -1 for no module
    int traceClass = -1; // trace-class index within the module; -1 for a module or group
    ColorTreeItem() = default;
    ColorTreeItem(int moduleIn, int traceClassIn, bool onIn)
        : on(onIn), module(moduleIn), traceClass(traceClassIn) {}
    bool operator==(const ColorTreeItem&) const = default;
};

// The colour that always marks the warning class of the test module.
constexpr ColorRef kTstWarningColor = 0x840084;

// Whether switching the module on also switches on an earlier sibling
// "MOD_MMI": its first 8 characters are exactly "MOD_MMI_".
bool IsMmiSubmoduleName(std::string_view text);
// The name of the sibling that IsMmiSubmoduleName switches on.
inline constexpr std::string_view kMmiModuleName = "MOD_MMI";
// The colour a trace class keeps when it is given `color`: kTstWarningColor
// for "TRACE_WARNING" under "MOD_TST" (both without case), else `color`.
ColorRef TraceClassColorFor(std::string_view parentText, std::string_view itemText, ColorRef color);
// Whether a layer-1 trace class belongs to the "All H On" selection: its name
// ends in "_H", or, with more tags, in "_M" or "_FT"; a name ends in a tag
// when the tag's first occurrence lies at its very end ("X_H_H" does not).
bool HasLevelTag(std::string_view text, bool withMoreTags);
// The error and warning classes that "E/W On" switches on (exact names).
bool IsErrorWarningClass(std::string_view text);
