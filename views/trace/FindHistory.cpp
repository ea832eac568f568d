/*
 * Keeps search texts newest first and stores them in a settings stream as a 32-bit count followed
 * by the strings. Adding leaves an equal older entry in place, whereas promoting removes each
 * equal entry before putting the text in front.
 */
#include "FindHistory.h"

#include <algorithm>

#include "RegData.h"
#include "SettingsStreams.h"

void AddToHistoryList(FindHistoryList& list, std::string_view text, size_t size) {
    if (text.empty())
        return;
    if (list.size() > size)
        list.pop_back();
    list.insert(list.begin(), std::string(text));
}

void PromoteInHistoryList(FindHistoryList& list, std::string_view text) {
    std::erase_if(list, [&](const std::string& s) { return s == text; });
    list.insert(list.begin(), std::string(text));
}

bool WriteHistory(ByteWriter& out, const FindHistoryList& list) {
    if (list.size() > static_cast<size_t>(kMaxSettingsStreamCount))
        return false;
    // Every string is checked before the count is written, so a refused list leaves the stream
    // untouched.
    for (const std::string& text : list) {
        if (!IsStorableSettingsString(text))
            return false;
    }
    out.U32(static_cast<uint32_t>(list.size()));
    for (const std::string& text : list)
        WriteCStringToStream(out, text);
    return true;
}

ByteReader& ReadHistory(ByteReader& in, FindHistoryList& list) {
    if (in.Failed())
        return in;
    list.clear();
    const uint32_t count = in.U32();
    if (in.Failed() || count > static_cast<uint32_t>(kMaxSettingsStreamCount)) {
        in.Fail();
        return in;
    }
    for (uint32_t i = 0; i < count; ++i) {
        std::string text;
        if (ReadCStringFromStream(in, text).Failed())
            return in;
        // Surplus and empty strings are still read, then dropped, so the stream ends up behind the
        // whole list.
        if (!text.empty() && list.size() < kFindHistoryKept)
            list.push_back(std::move(text));
    }
    return in;
}
