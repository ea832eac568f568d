#pragma once
// What the layer view shows for one snapshot report, without the window: by
// the report's status, the assembled report segments (memory and assert
// modes), the target files cached beside the log (normal mode), the JPEG of
// a screen capture, or a status text.
#include <cstdint>
#include <string>

#include "GdiSnapshotAssembler.h"
#include "GdiSnapshotReader.h"

// The status column texts of the snapshot list ("" for other statuses);
// n is the snapshot number of normal mode.
std::string GdiReportStatusText(int32_t status, uint32_t n);

struct GdiShowContext {
    GdiRecordSource* source = nullptr;
    std::string logFolder;   // empty: no log file, nothing is shown for files
    std::string logFileName; // with its extension
    bool logComplete = true; // false while a capture still adds records
    // The record index of the oldest queued target-file request, -1 when none.
    int64_t oldestPendingRecord = -1;
    GdiReadOptions read;
};

struct GdiShowOutcome {
    std::string status; // the status text ("" when none)
    GdiSnapshotImages images;
    bool shown = false;     // images hold a snapshot
    bool fromCache = false; // read from the cached files
    bool jpeg = false;      // a screen capture at jpegPath
    std::string jpegPath;
};

GdiShowOutcome ShowGdiSnapshot(const GdiShowContext& context, int64_t record);
