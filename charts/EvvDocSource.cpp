/*
 * Answers the event view's questions from the document. The lock is taken per call, so the indexes
 * may grow between two calls.
 */
#include "EvvDocSource.h"

#include "ACriticalSection.h"
#include "LumbrixDoc.h"

int32_t EvvDocSource::ColumnCount() const {
    ALockGuard guard(&doc_.RecordLock());
    return doc_.RecordIndexes().Count();
}

int32_t EvvDocSource::ColumnRecord(int64_t column) const {
    ALockGuard guard(&doc_.RecordLock());
    return doc_.RecordIndexes().At(column);
}

int64_t EvvDocSource::ColumnOf(int32_t record) const {
    ALockGuard guard(&doc_.RecordLock());
    return doc_.RecordIndexes().Search(record);
}

int64_t EvvDocSource::RecordToRow(int64_t record) const {
    ALockGuard guard(&doc_.RecordLock());
    return doc_.L1ViewIndexes().RecordToRow(L1ViewIndexMap::kMainKey, record);
}

int64_t EvvDocSource::RowToRecord(int64_t row) const {
    ALockGuard guard(&doc_.RecordLock());
    return doc_.L1ViewIndexes().RowToRecord(L1ViewIndexMap::kMainKey, row);
}

bool EvvDocSource::ReadRecord(int64_t record, EvvRecord& out) {
    // Rejects -1, the answer for no record, along with numbers past the store's end. On failure
    // out keeps its old contents.
    if (record < 0 || record >= doc_.Hub().GetL1DB().GetCount())
        return false;
    if (!doc_.Hub().GetL1DB().GetRecord(record, trace_, false))
        return false;
    // The next read reuses trace_, so the values are handed over in out.
    out.frame = trace_.frame;
    out.type = trace_.recordType;
    out.text = trace_.text;
    return true;
}
