/*
 * Builds one time-stamped record per line and adds it to both information stores, so the lines of
 * one list can carry different times.
 */
#include "LumInfoLog.h"

#include "LumbrixDoc.h"
#include "Time.h"
#include "TraceDecoder.h"

void LogLumInfo(CLumbrixDoc* doc, const std::string& text) {
    if (!doc)
        return;
    InfoText record;
    record.time = FileTimeToLocalFileTime(GetSystemTimeAsFileTime());
    record.text = TraceDecoder::kInfoPrefix + text;
    LoggingDB& hub = doc->Hub();
    hub.GetInfoDB().Add(record);
    // Moved only here, after the first store has taken the record.
    hub.GetSecondInfoDB().Add(std::move(record));
}

void LogLumInfo(CLumbrixDoc* doc, const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        LogLumInfo(doc, line);
}
