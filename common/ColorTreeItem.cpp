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

namespace {
// The first occurrence of the tag lies at the very end of the text: "A_H_H"
// does not end in "_H" this way.
bool EndsInTag(std::string_view text, std::string_view tag) {
    const size_t at = text.find(tag);
    return at != std::string_view::npos && at + tag.size() == text.size();
}
} // namespace

bool HasLevelTag(std::string_view text, bool withMoreTags) {
    if (EndsInTag(text, "_H"))
        return true;
    return withMoreTags && (EndsInTag(text, "_M") || EndsInTag(text, "_FT"));
}

bool IsErrorWarningClass(std::string_view text) {
    return text == "TRACE_ERROR" || text == "TRACE_WARNING";
}
