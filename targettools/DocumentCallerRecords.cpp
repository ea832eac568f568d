/*
 * Feeds the conversion loop from a document's PS or SYS store, as ps_ selects, and writes
 * converted results into a comment table. Each call takes the record lock for itself, so it is not
 * held across the whole loop, and the count is a snapshot that later reads do not renew.
 */
#include "DocumentCallerRecords.h"

#include <exception>

#include "CommentTable.h"
#include "LumbrixDoc.h"

int64_t DocumentCallerRecords::Count() {
    ALockGuard lock(doc_.RecordLock());
    return ps_ ? doc_.Hub().GetPsDB().GetCount() : doc_.Hub().GetSysDB().GetCount();
}

CallerAddressRecordSource::Fetch DocumentCallerRecords::Read(int64_t index, CallerAddressRecord& out) {
    ALockGuard lock(doc_.RecordLock());
    try {
        if (ps_) {
            // A refused record costs only itself, whereas an exception gives kStop and ends the
            // loop.
            if (!doc_.Hub().GetPsDB().GetRecord(index, psRecord_, false))
                return kSkip;
            out.kind = psRecord_.kind;
            out.text = psRecord_.text;
            out.localTime = static_cast<uint64_t>(psRecord_.time);
            out.time = psRecord_.timeStamp;
            out.secondsTime = psRecord_.legacyTime;
        } else {
            if (!doc_.Hub().GetSysDB().GetRecord(index, sysRecord_, false))
                return kSkip;
            out.kind = 0;
            out.text = sysRecord_.text;
            out.localTime = static_cast<uint64_t>(sysRecord_.time);
            out.time = sysRecord_.timeStamp;
            out.secondsTime = sysRecord_.legacyTime;
        }
    } catch (const std::exception&) {
        return kStop;
    }
    return kRead;
}

void AddCallerAddressComment(CommentTable& comments, int32_t kind, int64_t index, const CallerAddressRecord& record,
                             const std::string& result) {
    const int32_t position = comments.AddComment(kind, record.localTime, static_cast<int32_t>(index), record.text,
                                                 result, record.time, comments.CurrentGroup());
    // The seconds time is not among AddComment's arguments, so it is filled in afterwards, and
    // only when the returned position lies inside the table.
    if (position >= 0 && static_cast<size_t>(position) < comments.Count())
        comments.MutableAt(static_cast<size_t>(position)).secondsTime = record.secondsTime;
}
