#include "TraceRecordSource.h"

FindMatch MatchRecord(TraceRecordSource& source, int64_t record, const FindCriteria& criteria) {
    try {
        if (criteria.mode == FindMode::Filter && criteria.includeLost && source.IsLostRecordNote(record))
            return FindMatch::Yes;
        return source.Match(record, criteria);
    } catch (...) {
        // A record that cannot be read is passed over.
        return FindMatch::No;
    }
}
