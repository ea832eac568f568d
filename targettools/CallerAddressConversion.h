#pragma once
// "Convert all PS traces" / "Convert all SYS traces": every record of an open
// log whose text holds a caller address gets the conversion as its comment.
// The log's records come through a source (the document's stores); the
// comments and the progress go to callbacks, so the loop runs without a
// window and a benchmark can drive it over a real log.
#include <cstdint>
#include <functional>
#include <string>

#include "DbgInfoDatabase.h"

struct CallerAddressRecord {
    int32_t kind = 0;       // PS: the record's kind (trace texts are 0, 16, 17)
    std::string text;       // the record's text
    uint64_t localTime = 0; // FILETIME
    uint32_t time = 0;      // target time
    uint32_t secondsTime = 0;
};

class CallerAddressRecordSource {
public:
    enum Fetch { kRead = 0, kSkip = 1, kStop = 2 };
    virtual int64_t Count() = 0;
    // kSkip: this record cannot be read; kStop: the reading gives up.
    virtual Fetch Read(int64_t index, CallerAddressRecord& out) = 0;

protected:
    ~CallerAddressRecordSource() = default;
};

struct CallerAddressConversionHooks {
    // A converted record: its index, fields and the result text.
    std::function<void(int64_t index, const CallerAddressRecord& record, const std::string& result)> addComment;
    // The progress bar advances one step (range 1 to the record count, a step
    // after every count / 50 records, after each when fewer than 50); false:
    // cancelled, the loop ends.
    std::function<bool()> step;
};

// The comment kinds of the two stores.
inline constexpr int32_t kSysCallerCommentKind = 1;
inline constexpr int32_t kPsCallerCommentKind = 2;
inline constexpr const char* kConvertingCallerAddressText = "Converting caller address...";
inline constexpr const char* kProgressFailedText = "Failed to create progress dialog.";

// Converts every record of source (ps: only the trace-text kinds) with the
// DbgInfo database at path; the number of records converted.
int64_t ConvertCallerAddresses(DbgInfoDatabase& database, const std::string& path,
                               CallerAddressRecordSource& source, bool ps, const CallerAddressConversionHooks& hooks);
