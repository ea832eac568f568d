/*
 * Converts between a file time and the seven edit texts of a dialog. The checking direction walks
 * a rule table, collects a message for each bad field, and attempts the conversion only when every
 * field passed. The texts are indexed in the dialog's order and the rules run in their own order,
 * with LocalTimeField linking the two.
 */
#include "LocalTimeEntry.h"

#include <cstdint>
#include <cstdio>

namespace {

struct FieldRule {
    // Index into the texts and values; the rule's position in the table sets only the order of the
    // messages.
    LocalTimeField field;
    const char* name;
    unsigned short low;
    unsigned short high;
};

// In the order the fields are checked.
constexpr FieldRule kRules[] = {
    {kFieldYear, "year", 1601, 30287},
    {kFieldMonth, "month", 1, 12},
    {kFieldDay, "day", 1, 31},
    {kFieldHour, "hour", 0, 23},
    {kFieldMinute, "minute", 0, 59},
    {kFieldSecond, "second", 0, 59},
    {kFieldMillisecond, "milliesecond", 0, 999},
};

std::string Format(const char* format, unsigned short a, unsigned short b, const char* name) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, name);
    return text;
}

} // namespace

LocalTimeTexts LocalTimeFieldTexts(FileTime time) {
    SystemTime st;
    if (!FileTimeToSystemTime(time, &st))
        st = SystemTime{};
    // Must follow the order of LocalTimeField, hours first and the date last, because the loop
    // below copies by position.
    const uint16_t values[kLocalTimeFieldCount] = {st.hour, st.minute, st.second, st.milliseconds,
                                                   st.year, st.month,  st.day};
    LocalTimeTexts texts;
    for (int i = 0; i < kLocalTimeFieldCount; ++i)
        texts[i] = std::to_string(values[i]);
    return texts;
}

bool CheckLocalTimeFields(const LocalTimeTexts& texts, std::vector<std::string>& messages, FileTime* out) {
    unsigned short values[kLocalTimeFieldCount] = {};
    bool ok = true;
    for (const FieldRule& rule : kRules) {
        const std::string& text = texts[rule.field];
        if (text.empty()) {
            messages.push_back(std::string("Please enter ") + rule.name);
            ok = false;
            // Going on to the next field lets one call report all bad fields at once.
            continue;
        }
        unsigned short value = 0;
        // Only the leading number is read, so "12abc" counts as 12. A month of "13" gives "Please
        // enter integer between 1 ~ 12 in month".
        if (std::sscanf(text.c_str(), "%hu", &value) != 1 || value < rule.low || value > rule.high) {
            messages.push_back(
                Format("Please enter integer between %hu ~ %hu in %s", rule.low, rule.high, rule.name));
            ok = false;
            continue;
        }
        values[rule.field] = value;
    }
    if (!ok)
        return false;
    SystemTime st;
    st.year = values[kFieldYear];
    st.month = values[kFieldMonth];
    st.day = values[kFieldDay];
    st.dayOfWeek = 0;
    st.hour = values[kFieldHour];
    st.minute = values[kFieldMinute];
    st.second = values[kFieldSecond];
    st.milliseconds = values[kFieldMillisecond];
    FileTime converted = 0;
    // The table checks each field alone, so 30 February passes it and is caught only here.
    if (!SystemTimeToFileTime(st, &converted)) {
        messages.push_back("Failed to convert to file name");
        return false;
    }
    // A null out makes the call a pure check; on failure *out keeps its old value.
    if (out)
        *out = converted;
    return true;
}
