#pragma once
// The seven fields of "Adjust Local Time" and their checks. Texts are read as
// C's "%hu" reads them; each field has its accepted range (the year's upper
// bound is 30287) and its name in the messages ("milliesecond" as the dialog
// has always spelt it).
#include <array>
#include <string>
#include <vector>

#include "Time.h"

// Field order of the dialog's edits.
enum LocalTimeField : int {
    kFieldHour = 0,
    kFieldMinute,
    kFieldSecond,
    kFieldMillisecond,
    kFieldYear,
    kFieldMonth,
    kFieldDay,
    kLocalTimeFieldCount
};
using LocalTimeTexts = std::array<std::string, kLocalTimeFieldCount>;

// The fields of a time, each written with "%hu"; all "0" when the time
// cannot be split.
LocalTimeTexts LocalTimeFieldTexts(FileTime time);

// Checks every field in the order year, month, day, hour, minute, second,
// millisecond and appends one message per failing field: "Please enter %s"
// for an empty one, "Please enter integer between %hu ~ %hu in %s" for one
// that does not read or lies outside its range. When all pass the time is
// converted ("Failed to convert to file name" when that fails, e.g. day 31
// of a 30-day month). True, with *out set, only when nothing failed.
bool CheckLocalTimeFields(const LocalTimeTexts& texts, std::vector<std::string>& messages, FileTime* out);
