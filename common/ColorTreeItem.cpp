#include "ColorTreeItem.h"

#include <string>

#include "IniFile.h" // EqualsNoCase

bool IsMmiSubmoduleName(std::string_view text) {
    return text.starts_with("MOD_MMI_");
}

ColorRef TraceClassColorFor(std::string_view parentText, std::string_view itemText, ColorRef color) {
    if (EqualsNoCase(std::string(itemText), "TRACE_WARNING") &&
        EqualsNoCase(std::string(parentText), "MOD_TST"))
        return kTstWarningColor;
    return color;
}

bool HasLevelTag(std::string_view text, bool withMoreTags) {
    if (text.ends_with("_H"))
        return true;
    return withMoreTags && (text.ends_with("_M") || text.ends_with("_FT"));
}

bool IsErrorWarningClass(std::string_view text) {
    return text == "TRACE_ERROR" || text == "TRACE_WARNING";
}
