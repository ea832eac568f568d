/*
 * Walks the record source in index order, converts each eligible text through the database and
 * passes results and progress to the hooks; a stop from the source or a cancelled step ends the
 * walk early.
 */
#include "CallerAddressConversion.h"

#include "DecodedRecords.h"

int64_t ConvertCallerAddresses(DbgInfoDatabase& database, const std::string& path,
                               CallerAddressRecordSource& source, bool ps, const CallerAddressConversionHooks& hooks) {
    const int64_t count = source.Count();
    // Integer division can give more than 50 steps: 99 records step after each one, 120 step after
    // every second, 60 times.
    const int64_t every = count < 50 ? 1 : count / 50;
    int64_t converted = 0;
    CallerAddressRecord record;
    std::string result;
    for (int64_t i = 0; i < count; ++i) {
        const CallerAddressRecordSource::Fetch fetch = source.Read(i, record);
        if (fetch == CallerAddressRecordSource::kStop)
            break;
        if (fetch == CallerAddressRecordSource::kRead && (!ps || IsPsTraceKind(record.kind)) &&
            database.ConvertCallerAddressInText(record.text, path, result)) {
            ++converted;
            if (hooks.addComment)
                hooks.addComment(i, record, result);
        }
        if ((i + 1) % every == 0 && hooks.step && !hooks.step())
            break;
    }
    return converted;
}
