/*
 * Turns chart rows into record numbers through the document's index, and record numbers into
 * fields or text matches through its PS store. Index calls take the record lock for one answer and
 * hand back plain values, so a row count can be out of date by the time it is used. ReadRow goes
 * through both stages; the two match functions start from record numbers and skip the index.
 */
#include "MscDocRowSource.h"

#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "LumbrixDoc.h"
#include "MscViewIndex.h"

int32_t MscDocRowSource::RowCount() const {
    ALockGuard guard(&doc_.RecordLock());
    return doc_.MscIndex().GetCount();
}

std::vector<int32_t> MscDocRowSource::Modules() const {
    ALockGuard guard(&doc_.RecordLock());
    // The reference points into the index, so the ids are copied out before the guard ends.
    const std::set<int32_t>& ids = doc_.MscIndex().Modules();
    return {ids.begin(), ids.end()};
}

int32_t MscDocRowSource::RowRecord(int32_t row) const {
    ALockGuard guard(&doc_.RecordLock());
    return doc_.MscIndex().GetRecord(row);
}

int32_t MscRowLookup::Find(const MscViewIndex& index, int32_t record) {
    const int32_t count = index.GetCount();
    if (count < checkedRows_) {
        // The index was emptied and filled again.
        checkedRows_ = 0;
        ordered_ = true;
    }
    for (; ordered_ && checkedRows_ < count; ++checkedRows_) {
        const int32_t r = index.GetRecord(checkedRows_);
        // Equal neighbours still count as ordered, since a record may fill several rows; only a
        // step down ends the binary search.
        if (checkedRows_ > 0 && r < lastRecord_)
            ordered_ = false;
        lastRecord_ = r;
    }
    if (!ordered_)
        return index.FindRow(record);
    // The first row whose record is not below the one looked for.
    int32_t low = 0;
    int32_t high = count;
    while (low < high) {
        // With records 3, 5, 5, 9 and 5 wanted, high goes 4, 2, 1, then low becomes 1: the first
        // of the two equal rows.
        const int32_t mid = low + (high - low) / 2;
        if (index.GetRecord(mid) < record)
            low = mid + 1;
        else
            high = mid;
    }
    return low < count && index.GetRecord(low) == record ? low : -1;
}

int32_t MscDocRowSource::FindRow(int32_t record) const {
    ALockGuard guard(&doc_.RecordLock());
    return lookup_.Find(doc_.MscIndex(), record);
}

bool MscDocRowSource::ReadRow(int32_t row, MscRow& out) {
    // RowRecord has released the lock by the time it returns. Both failure exits come before the
    // first write, so out keeps its old values.
    const int32_t record = RowRecord(row);
    if (record < 0)
        return false;
    PS_Trc_Prim prim;
    if (!doc_.Hub().GetPsDB().GetRecord(record, prim, false))
        return false;
    out.record = record;
    out.frame = prim.frameNumber;
    out.time = prim.timeStamp;
    out.source = static_cast<int32_t>(prim.srcModId);
    out.destination = static_cast<int32_t>(prim.destModId);
    out.message = static_cast<int32_t>(prim.msgId);
    return true;
}

std::string MscDocRowSource::ModuleName(int32_t id) const {
    return doc_.Engine().filterSet.GetModuleName(id);
}

std::string MscDocRowSource::MessageName(int32_t id) const {
    return GetMessageIdText(&doc_.Engine().primaryDb, id);
}

bool MscDocRowSource::MatchRecord(int32_t record, const MscSearch& search) {
    return doc_.Hub().GetPsDB().MatchRecordText(search.text, record, search.caseSensitive, search.columns, "") >= 0;
}

size_t MscDocRowSource::MatchFirstRecord(const int32_t* records, size_t count, const MscSearch& search) {
    // The find worker's own buffers (one worker a thread).
    thread_local std::vector<int64_t> indexes;
    thread_local std::vector<PS_Trc_Prim> held;
    thread_local std::vector<uint8_t> ok;
    thread_local std::vector<std::string> noExtra;
    thread_local std::vector<uint8_t> results;
    indexes.assign(records, records + count);
    // The buffers only grow, so they can be longer than this run; count, not their size, bounds
    // the work.
    if (held.size() < count)
        held.resize(count);
    if (noExtra.size() < count)
        noExtra.resize(count);
    // Flags left from the thread's previous run are cleared here, or an old hit could pass for a
    // new one.
    ok.assign(count, 0);
    results.assign(count, 0);
    PS_Trc_PrimDB& store = doc_.Hub().GetPsDB();
    store.GetRecords(indexes.data(), count, held.data(), ok.data());
    // A record that cannot be read has no text: it matches nothing.
    store.MatchHeldRecordTexts(search.text, indexes.data(), held.data(), ok.data(), noExtra.data(), count,
                               search.caseSensitive, search.columns, results.data());
    for (size_t i = 0; i < count; ++i)
        if (results[i] == 1)
            return i;
    // No index below count matched; callers test the result against count.
    return count;
}
